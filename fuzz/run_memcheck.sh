#!/usr/bin/env bash
# Runs the whole test suite under valgrind memcheck: every test executable and every program
# the end-to-end tests start. Fails on any invalid access, use of uninitialised memory, or
# definite or indirect leak. Valgrind's own reports go to $BUILD/valgrind/<pid>.log so that
# the tests still see the programs' exact messages; a process with a finding exits 99.
#
#   MEMCHECK_BUILD  build directory (default build-memcheck; plain Debug build, no sanitizer)
#   JOBS            parallel tests (default: number of cores)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${MEMCHECK_BUILD:-$ROOT/build-memcheck}
JOBS=${JOBS:-$(nproc)}
LOGS="$BUILD/valgrind"
# Some tests run the programs as an unprivileged user: the logs are written to a scratch
# directory anyone may write to, then moved beside the build.
SCRATCH=$(mktemp -d /tmp/idf-memcheck.XXXXXX)
chmod 1777 "$SCRATCH"
trap 'rm -rf "$SCRATCH"' EXIT

VALGRIND="valgrind;--tool=memcheck;--error-exitcode=99;--leak-check=full"
VALGRIND+=";--errors-for-leak-kinds=definite,indirect;--show-leak-kinds=definite,indirect"
# A forked child stays silent until it runs a program: otherwise it would create the log of
# its pid as root, and the program, started as another user under the same pid, could not.
# No gdb server either: its pipe file, named by the pid, would be left from the same clash.
VALGRIND+=";--track-origins=yes;--trace-children=yes;--child-silent-after-fork=yes;--vgdb=no"
# Shells and coreutils that the tests start on the way are not ours to check.
VALGRIND+=";--trace-children-skip=/bin/*,/usr/bin/*"
VALGRIND+=";--suppressions=$ROOT/fuzz/valgrind.supp;--log-file=$SCRATCH/%p.log"

# The emulator property puts valgrind in front of every test command; the end-to-end tests'
# children are followed through --trace-children.
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DIDF_SANITIZE=OFF \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$VALGRIND" >/dev/null
cmake --build "$BUILD" -j"$JOBS"
rm -rf "$LOGS"

# The allocation-failure tests replace operator new, which valgrind replaces in turn, so
# their failures never happen under it; AddressSanitizer covers them in the normal suite.
status=0
# The tests labelled "build" (install tree, package, manual pages, layering) check what the
# build makes, not the code's memory.
ctest --test-dir "$BUILD" --output-on-failure -j"$JOBS" --timeout 3600 \
    -E '^test_idf_outlines_memory$' -LE '^build$' || status=1
mkdir -p "$LOGS"
cp "$SCRATCH"/*.log "$LOGS"/ 2>/dev/null || true

# A child's finding shows in its log even where the test did not look at the exit status.
found=$(grep -lE 'ERROR SUMMARY: [1-9]|definitely lost: [1-9]|indirectly lost: [1-9]' \
        "$LOGS"/*.log 2>/dev/null || true)
if [ -n "$found" ]; then
    echo "memcheck findings:"
    for log in $found; do
        echo "== $log"
        grep -E '^==[0-9]+== (Invalid|Conditional|Use of|Syscall|Mismatched|[0-9,]+ bytes in)' \
            "$log" | head -5
    done
    status=1
fi
[ $status -eq 0 ] && echo "memcheck: no errors, no leaks"
exit $status
