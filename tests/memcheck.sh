#!/usr/bin/env bash
# usage: memcheck.sh VALGRIND PROGRAM
# A piped run and a run on empty input show no memory error and leak nothing
# (definitely or indirectly) under valgrind's memory check.
set -euo pipefail
check() {
    "$1" -q --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect "$2" >/dev/null
}
check "$1" "$2" <<<'a b c'
check "$1" "$2" </dev/null
echo "no memory errors nor leaks"
