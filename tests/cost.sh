#!/usr/bin/env bash
# usage: cost.sh PROGRAM BASELINE
# A whole piped run of PROGRAM may execute at most 5% more instructions than
# the same run of BASELINE, the least program doing the same reads and writes.
set -euo pipefail

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" <<<'a b c' 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

program=$(instructions "$1")
baseline=$(instructions "$2")
echo "instructions: program $program, baseline $baseline"
((program > 0 && baseline > 0 && program * 100 <= baseline * 105))
