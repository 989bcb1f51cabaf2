#!/usr/bin/env bash
# usage: cost.sh VALGRIND PROGRAM BASELINE
# A whole piped run of PROGRAM may execute at most 5% more instructions than
# the same run of BASELINE, the least program doing the same reads and writes.
set -euo pipefail

instructions() {
    "$1" --tool=callgrind --callgrind-out-file=/dev/null "$2" <<<'a b c' 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

program=$(instructions "$1" "$2")
baseline=$(instructions "$1" "$3")
echo "instructions: program $program, baseline $baseline"
((program > 0 && baseline > 0 && program * 100 <= baseline * 105))
