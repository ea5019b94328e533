# `make run` builds and starts kobcfg, `make test` sets itself up, builds and runs every test and
# check, `make install` / `make uninstall` put the program, its manual page and the shell
# completions in place, `make deb` builds the Debian package.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# Where `make install` puts the files: GNU's lower-case names, PREFIX as the older spelling.
PREFIX ?= /usr/local
prefix ?= $(PREFIX)
exec_prefix ?= $(prefix)
bindir ?= $(exec_prefix)/bin
datarootdir ?= $(prefix)/share
mandir ?= $(datarootdir)/man
bashcompletiondir ?= $(datarootdir)/bash-completion/completions
zshcompletiondir ?= $(datarootdir)/zsh/site-functions
DESTDIR ?=
ARGS ?=
# More options for the ctest runs of test-plain and test-sanitize (-R REGEX, say).
CTEST_FLAGS ?=
# Where `make build`, `program`, `run`, `install` and `uninstall` build the program.
BUILD_DIR ?= build
# Compiler:build type pairs that `make test` builds with warnings as errors.
BUILD_CHECKS ?= g++:Release clang++:Release
ALL_BUILD_CHECKS = $(foreach cxx,g++ clang++,$(foreach type,Debug Release RelWithDebInfo MinSizeRel,$(cxx):$(type)))

.PHONY: all build program run test test-setup test-plain test-sanitize test-terminals check-builds \
	check-all-builds check-install install install-strip uninstall deb fuzz fuzz-smoke bench format \
	clean

all: build

build:
	cmake -S . -B "$(BUILD_DIR)" $(CMAKE_FLAGS)
	cmake --build "$(BUILD_DIR)" -j $(JOBS)

# The program alone: no GoogleTest needed.
program:
	cmake -S . -B "$(BUILD_DIR)" $(CMAKE_FLAGS)
	cmake --build "$(BUILD_DIR)" -j $(JOBS) --target kobcfg

# Starts kobcfg in build/run/, so that the KOB.CFG a save creates stays out of the checkout.
# ARGS passes options or a FILE (relative to build/run/).
run: program
	@mkdir -p "$(BUILD_DIR)/run"
	@echo "== kobcfg in $(BUILD_DIR)/run/ (a new KOB.CFG is saved there)"
	cd "$(BUILD_DIR)/run" && ../kobcfg $(ARGS)

# The folders go to CMake as they are given; under the prefix they go relative to it, as
# CMake's own defaults are, so that a later `cmake --install --prefix DIR` still follows DIR.
in_prefix = $(patsubst $(prefix)/%,%,$(1))
INSTALL_DIRS = -DCMAKE_INSTALL_BINDIR="$(call in_prefix,$(bindir))" \
	-DCMAKE_INSTALL_MANDIR="$(call in_prefix,$(mandir))" \
	-DKOBCFG_BASH_COMPLETION_DIR="$(call in_prefix,$(bashcompletiondir))" \
	-DKOBCFG_ZSH_COMPLETION_DIR="$(call in_prefix,$(zshcompletiondir))"
INSTALLED = $(bindir)/kobcfg $(mandir)/man1/kobcfg.1 $(bashcompletiondir)/kobcfg \
	$(zshcompletiondir)/_kobcfg

install:
	cmake -S . -B "$(BUILD_DIR)" $(CMAKE_FLAGS) $(INSTALL_DIRS)
	cmake --build "$(BUILD_DIR)" -j $(JOBS) --target kobcfg
	DESTDIR="$(DESTDIR)" cmake --install "$(BUILD_DIR)" --prefix "$(prefix)" $(INSTALL_STRIP)

# The same, the program stripped of its symbols and debugging information.
install-strip:
	$(MAKE) --no-print-directory install INSTALL_STRIP=--strip

# Removes what `make install` with the same folders and DESTDIR puts in place (folders stay).
# Builds and configures nothing, so that it can run where the build is gone or not the user's.
uninstall:
	@for file in $(INSTALLED); do \
	  if [ -e "$(DESTDIR)$$file" ] || [ -L "$(DESTDIR)$$file" ]; then \
	    echo "rm -f $(DESTDIR)$$file"; rm -f "$(DESTDIR)$$file"; \
	  fi; \
	done

# The Debian package (debian/), built from a copy of the source in DEB_DIR so that the checkout
# stays clean: kobcfg_<version>_<arch>.deb, its -dbgsym package and the .changes land there.
DEB_DIR ?= build-deb
deb:
	@rm -rf "$(DEB_DIR)/source" && mkdir -p "$(DEB_DIR)/source"
	@if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then \
	  git ls-files -z --cached --others --exclude-standard | \
	    tar --null -T - --ignore-failed-read -cf - 2> /dev/null; \
	else tar --exclude='./build*' --exclude=./.git -cf - .; fi | tar -xf - -C "$(DEB_DIR)/source"
	cd "$(DEB_DIR)/source" && dpkg-buildpackage -us -uc -b -J$(JOBS)

# Everything, with warnings as errors: the set-up, the fuzz smoke run, the suite as built for
# users and under AddressSanitizer and UBSan, other compilers and build types, the install. Each
# step runs whatever failed before it; the run ends with one line for the whole of it,
# "make test: N passed, N failed, N skipped" (ctest's tests, and each other step as one check).
TEST_STEPS ?= fuzz-smoke test-plain test-sanitize check-builds check-install
test:
	@bash tests/run_checks.sh "$(MAKE)" $(TEST_STEPS)

# Installs what `make test` needs (as root), or says how.
test-setup:
	@bash tests/need.sh

test-plain:
	cmake -S . -B build -DKOBCFG_WERROR=ON -DKOBCFG_TESTS=ON $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)
	cd build && ctest --output-on-failure --no-tests=error -j $(JOBS) $(CTEST_FLAGS)

test-sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKOBCFG_SANITIZE=ON -DKOBCFG_WERROR=ON $(CMAKE_FLAGS)
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure --no-tests=error -j $(JOBS) $(CTEST_FLAGS)

# Builds everything (tests included) with each compiler:type of BUILD_CHECKS, warnings as errors.
check-builds:
	@set -e; mkdir -p build-check; for check in $(BUILD_CHECKS); do \
	  cxx=$${check%%:*}; type=$${check#*:}; dir=build-check/$$cxx-$$type; \
	  echo "== $$cxx $$type, warnings as errors"; \
	  if ! { CXX=$$cxx cmake -S . -B $$dir -DCMAKE_BUILD_TYPE=$$type -DKOBCFG_WERROR=ON \
	           -DKOBCFG_TESTS=ON $(CMAKE_FLAGS) && cmake --build $$dir -j $(JOBS); } > $$dir.log 2>&1; \
	  then grep -E -A5 'error|warning' $$dir.log | head -n 60; exit 1; fi; \
	done

# Every build type with both compilers.
check-all-builds:
	$(MAKE) --no-print-directory check-builds BUILD_CHECKS="$(ALL_BUILD_CHECKS)"

# The hardening of every compiler, build type and link; `make install` and `make uninstall` into
# a temporary DESTDIR.
check-install:
	JOBS=$(JOBS) bash tests/hardening_check.sh
	bash tests/install_check.sh
	bash tests/package_check.sh

# The program in real terminal emulators under Xvfb (tests/emulators/); never part of `make test`.
# Installs the emulators, Xvfb, xdotool and ImageMagick when missing. EMU_ONLY="xterm kitty"
# narrows the emulators, EMU_KEEP=DIR keeps a screenshot of each failure.
test-terminals: build
	bash tests/emulators/run.sh "$(BUILD_DIR)/kobcfg"

# libFuzzer targets need clang.
fuzz:
	CXX=clang++ cmake -S . -B build-fuzz -DKOBCFG_FUZZ=ON -DKOBCFG_TESTS=OFF -DKOBCFG_WERROR=ON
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

# Never part of `make test`. Bench-only needs (ncursesw headers, the terminal types without
# back-colour erase, strace) are installed when missing. Built as users get the program (the
# default build type); CMAKE_FLAGS=-DKOBCFG_BENCH_CPUS=10-13 pins the runs elsewhere.
bench:
	@missing=""; \
	[ -e /usr/include/ncursesw/curses.h ] || missing="$$missing libncurses-dev"; \
	command -v strace >/dev/null 2>&1 || missing="$$missing strace"; \
	infocmp kitty-direct >/dev/null 2>&1 || missing="$$missing ncurses-term"; \
	if [ -n "$$missing" ]; then \
	  echo "== installing$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then apt-get install -y $$missing; \
	  else sudo apt-get install -y $$missing; fi; \
	fi
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOBCFG_BENCH=ON -DKOBCFG_TESTS=OFF \
	  $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS)
	cmake --build build-bench --target run_benchmarks

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-sanitize build-fuzz build-bench build-check build-deb
