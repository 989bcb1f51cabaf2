#!/usr/bin/env bash
# usage: fortify.sh CMAKE GENERATOR CXX SOURCE DIR
# A hardened Release build of SOURCE, configured in a scratch build under
# DIR, compiles the program with _FORTIFY_SOURCE=2 where no flag gives a
# level, and, once reconfigured with a level of its own in CMAKE_CXX_FLAGS,
# with that level alone, as the compile commands that CMake writes say.
# Skipped (77) where CXX fortifies by default, as no build of it adds a level.
set -euo pipefail
cmake=$1 generator=$2 cxx=$3 source=$4

if "$cxx" -O2 -dM -E -x c++ /dev/null | grep -q '_FORTIFY_SOURCE'; then
    echo "the compiler fortifies calls by default"
    exit 77
fi
scratch=$(mktemp -d "$5/fortify.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# A package build's flags in the environment would add flags of their own.
unset CXXFLAGS LDFLAGS

# compile ARG...: configures the scratch build with ARG and prints the
# command that compiles the program; configure's output only where it fails.
compile() {
    "$cmake" -S "$source" -B "$scratch/build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@" >"$scratch/log" 2>&1 ||
        { cat "$scratch/log" >&2; return 1; }
    grep -E '"command": .*main\.cpp' "$scratch/build/compile_commands.json" ||
        { echo "FAIL: the build compiles no main.cpp" >&2; return 1; }
}

first=$(compile -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CONFIGURATION_TYPES=Release -DSECWATCH_HARDENING=ON -DBUILD_TESTING=OFF)
grep -qE -- '-D_FORTIFY_SOURCE=2( |$)' <<<"$first" ||
    { echo "FAIL: with no level given, the program is not compiled at level 2: $first" >&2; exit 1; }

again=$(compile "-DCMAKE_CXX_FLAGS=-O2 -D_FORTIFY_SOURCE=3")
grep -qE -- '-D_FORTIFY_SOURCE=3( |$)' <<<"$again" ||
    { echo "FAIL: reconfigured with level 3, the program is not compiled at it: $again" >&2; exit 1; }
! grep -qE -- '-D_FORTIFY_SOURCE=2( |$)' <<<"$again" ||
    { echo "FAIL: reconfigured with level 3, the program is compiled at level 2 too: $again" >&2; exit 1; }
echo "level 2 where no flag gives one; reconfigured with level 3, that level alone"
