#!/usr/bin/env bash
# usage: fortify.sh CMAKE GENERATOR CXX SOURCE DIR
# A hardened Release build of SOURCE, in a scratch build under DIR, compiles
# the program with _FORTIFY_SOURCE=2 where no flag gives a level, and, once
# reconfigured with a level of its own in CMAKE_CXX_FLAGS, with that level
# alone. Skipped (77) where CXX fortifies by default, as no build of it adds
# a level.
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

# compile ARG...: configures the scratch build with ARG, builds the program
# and prints its compile's line. The build's output is shown only where it
# fails: a package build's log, which holds the tests', is checked for
# compiles that lack the package's flags, as these do.
compile() {
    if ! { "$cmake" -S "$source" -B "$scratch/build" "$@" &&
        "$cmake" --build "$scratch/build" --config Release --target secwatch --verbose; } \
        >"$scratch/log" 2>&1; then
        cat "$scratch/log" >&2
        return 1
    fi
    ! grep -E '_FORTIFY_SOURCE.{0,3} (macro )?redefined' "$scratch/log" >&2 ||
        { echo "FAIL: the build redefined _FORTIFY_SOURCE (above)" >&2; return 1; }
    grep -E -- ' -c .*/main\.cpp"?$' "$scratch/log" ||
        { echo "FAIL: the build compiled no main.cpp" >&2; return 1; }
}

first=$(compile -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release \
    -DSECWATCH_HARDENING=ON -DBUILD_TESTING=OFF)
grep -qE -- '-D_FORTIFY_SOURCE=2( |$)' <<<"$first" ||
    { echo "FAIL: with no level given, the program was not compiled at level 2: $first" >&2; exit 1; }

again=$(compile "-DCMAKE_CXX_FLAGS=-O2 -D_FORTIFY_SOURCE=3")
grep -qE -- '-D_FORTIFY_SOURCE=3( |$)' <<<"$again" ||
    { echo "FAIL: reconfigured with level 3, the program was not compiled at it: $again" >&2; exit 1; }
! grep -qE -- '-D_FORTIFY_SOURCE=2( |$)' <<<"$again" ||
    { echo "FAIL: reconfigured with level 3, the program was compiled at level 2 too: $again" >&2; exit 1; }
echo "level 2 where no flag gives one; reconfigured with level 3, that level alone"
