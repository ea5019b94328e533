# Hardening for every build type and every KOBCFG_LINK: a position-independent executable with
# full RELRO and immediate binding, the strong stack protector, _FORTIFY_SOURCE and, where the
# compiler has it, control-flow protection. A distribution's own flags (CMAKE_CXX_FLAGS from
# CXXFLAGS, which debhelper fills from dpkg-buildflags) come first and are never redefined.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)

# Position-independent code everywhere; executables are linked -pie here rather than by CMake, so
# that a target marked KOBCFG_STATIC_PIE links -static-pie alone (the two together either lose
# the static link or draw a warning, depending on the compiler).
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(is_pie_executable "$<AND:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>,$<NOT:$<BOOL:$<TARGET_PROPERTY:KOBCFG_STATIC_PIE>>>>")
add_link_options("$<${is_pie_executable}:-pie>"
                 "$<$<BOOL:$<TARGET_PROPERTY:KOBCFG_STATIC_PIE>>:-static-pie>")

# _FORTIFY_SOURCE needs the optimiser: Debug builds at -Og, the level meant for debugging, unless
# its flags name a level of their own.
if(NOT CMAKE_CXX_FLAGS_DEBUG MATCHES "(^| )-O")
    string(APPEND CMAKE_CXX_FLAGS_DEBUG " -Og")
endif()

foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "KOBCFG_HAS${flag}" has_flag)
    check_cxx_compiler_flag(${flag} ${has_flag})
    if(${has_flag})
        add_compile_options(${flag})
    endif()
endforeach()

# The sanitizers check the same calls themselves and their interceptors do not mix with the
# checked variants, so sanitizer and fuzz builds go without it.
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
set(flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}")
if(NOT KOBCFG_SANITIZE AND NOT KOBCFG_FUZZ AND NOT flags MATCHES "_FORTIFY_SOURCE")
    # Some compilers define it themselves when optimising; a second definition would warn.
    set(CMAKE_REQUIRED_FLAGS "-O2")
    check_cxx_source_compiles("#include <cstdio>
        #ifndef _FORTIFY_SOURCE
        #error not predefined
        #endif
        int main() {}" KOBCFG_FORTIFY_PREDEFINED)
    unset(CMAKE_REQUIRED_FLAGS)
    if(NOT KOBCFG_FORTIFY_PREDEFINED)
        if(flags MATCHES "(^| )-O([1-3sgz]|fast)?( |$)")
            add_compile_definitions(_FORTIFY_SOURCE=2)
        else()
            message(STATUS "No optimisation in the flags: built without _FORTIFY_SOURCE")
        endif()
    endif()
endif()

add_link_options(LINKER:-z,relro LINKER:-z,now)
