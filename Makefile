# The two set-up commands: `make run` builds and starts kobcfg, `make test` builds and runs every test.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build run test test-plain test-sanitize fuzz fuzz-smoke bench format clean

all: build

build:
	cmake -S . -B build $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)

run: build
	./build/kobcfg

# The suite twice: as built for users, then under AddressSanitizer and UndefinedBehaviorSanitizer.
test: fuzz-smoke test-plain test-sanitize

test-plain: build
	cd build && ctest --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKOBCFG_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

# libFuzzer targets need clang.
fuzz:
	CXX=clang++ cmake -S . -B build-fuzz -DKOBCFG_FUZZ=ON -DKOBCFG_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS)

# A short run of every fuzz target; part of `make test`.
fuzz-smoke: fuzz
	@set -e; for t in build-fuzz/fuzz/fuzz_*; do \
	  [ -x "$$t" ] || continue; \
	  name=$$(basename $$t); echo "== $$name"; mkdir -p build-fuzz/corpus/$$name; \
	  if ! "$$t" -max_total_time=20 -print_final_stats=0 build-fuzz/corpus/$$name fuzz/seeds/$$name \
	      > build-fuzz/$$name.log 2>&1; then tail -n 40 build-fuzz/$$name.log; exit 1; fi; \
	  tail -n 1 build-fuzz/$$name.log; \
	done

# Never part of `make test`. Bench-only needs (ncursesw headers, strace) are installed when
# missing. Built as users get the program (the default build type).
bench:
	@missing=""; \
	[ -e /usr/include/ncursesw/curses.h ] || missing="$$missing libncurses-dev"; \
	command -v strace >/dev/null 2>&1 || missing="$$missing strace"; \
	if [ -n "$$missing" ]; then \
	  echo "== installing$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then apt-get install -y $$missing; \
	  else sudo apt-get install -y $$missing; fi; \
	fi
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOBCFG_BENCH=ON -DKOBCFG_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	cmake --build build-bench --target run_benchmarks

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-sanitize build-fuzz build-bench
