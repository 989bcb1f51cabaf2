#!/usr/bin/env bash
# usage: tests/cppcheck.sh ARG...
# cppcheck, as the clang preset runs it on each source. From 2.11 on, cppcheck
# stops following a function's branches after a few, says so, and fails the
# build, unless it is asked to follow them all; older ones lack that option.
if cppcheck --help | grep -q -- '--check-level='; then
    set -- --check-level=exhaustive "$@"
fi
exec cppcheck "$@"
