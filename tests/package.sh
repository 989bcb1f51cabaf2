#!/usr/bin/env bash
# usage: package.sh BUILD_DIR VERSION
# Installs from the build tree, builds the Debian package, unpacks it into a
# temporary root and runs the packaged program through a piped session.
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/stopwatch share/man/man1/stopwatch.1; do
    [[ -f $work/prefix/$file ]] || fail "cmake --install did not install $file"
done

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
debs=("$work"/package/*.deb)
((${#debs[@]} == 1)) || fail "expected one package, found ${#debs[@]}"
deb=${debs[0]}
[[ $(dpkg-deb -f "$deb" Package) == stopwatch ]] || fail "package name"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "version is not $version"
[[ $(dpkg-deb -f "$deb" Maintainer) == *@* ]] || fail "no maintainer"
[[ $(dpkg-deb -f "$deb" Depends) == *libc6* ]] || fail "run-time dependencies not found"
description=$(dpkg-deb -f "$deb" Description)
(($(wc -l <<<"$description") > 1)) || fail "no long description"

dpkg-deb -x "$deb" "$work/root"
program=$work/root/usr/bin/stopwatch
page=$work/root/usr/share/man/man1/stopwatch.1
[[ -x $program ]] || fail "the package holds no program"
[[ -f $page ]] || fail "the package holds no manual page"
MANWIDTH=80 man -l "$page" | grep -q 'stopwatch - ' || fail "man -l does not show the page"

# The figures depend on the real clock, so they are compared as N.
shape=$("$program" <<<'a b c' | sed -E 's/-?[0-9]+/N/g')
expected="Enter x and hit return to call doStart() ... startTime set to N
Enter x and hit return to call elapsedTime() (while running)...The current (live) elapsed time is  N seconds (since start)
The stopwatch is still running...
Enter x and hit return to call doStop()... endTime set to N
It took a total of N seconds between start and stop of the watch"
[[ $shape == "$expected" ]] || fail "the packaged program wrote:
$shape"
echo "package $(basename "$deb") holds a working program and its manual page"
