#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in build-fuzz, seeds their
# corpora from the test fixtures and runs every target for FUZZ_SECONDS, all at once.
#
#   FUZZ_SECONDS  run time per target (default 60)
#   FUZZ_TARGETS  targets to run (default: all)
#   FUZZ_FORK     >0: that many worker processes per target, carrying on after a finding
#                 (long runs); 0: stop at the first finding (default, used by CI)
#   FUZZ_BUILD    build directory (default build-fuzz)
#   FUZZ_TIMEOUT  seconds one input may take before it counts as a hang (default 10 with
#                 workers; 30 otherwise, so that a smoke run does not fail on an input that is
#                 merely slow under the sanitizers, such as a circle of 65536 sides)
#
# Fails when a target finds a crash, a hang, a leak or a sanitizer report; the input is
# then in $FUZZ_BUILD/artifacts/<target>/ and the log in $FUZZ_BUILD/logs/<target>.log.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_EACH=${FUZZ_SECONDS:-60}
FORK=${FUZZ_FORK:-0}
BUILD=${FUZZ_BUILD:-$ROOT/build-fuzz}
if [ "$FORK" -gt 0 ]; then TIMEOUT=${FUZZ_TIMEOUT:-10}; else TIMEOUT=${FUZZ_TIMEOUT:-30}; fi

CXX=${FUZZ_CXX:-clang++} cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DIDF_FUZZ=ON -DIDF_BUILD_TESTS=OFF >/dev/null
# The targets are declared once, in fuzz/CMakeLists.txt, which lists them for this script.
TARGETS=${FUZZ_TARGETS:-$(tr '\n' ' ' <"$BUILD/fuzz/fuzz_targets.txt")}
[ -n "${TARGETS// /}" ] || { echo "error: no fuzz targets in $BUILD/fuzz/fuzz_targets.txt" >&2; exit 1; }
cmake --build "$BUILD" --target $TARGETS -j"$(nproc)"

rm -rf "$BUILD/seeds"
python3 "$ROOT/fuzz/make_corpus.py" "$ROOT" "$BUILD/seeds"
mkdir -p "$BUILD/logs" "$BUILD/scratch"

dict_of() {
    case $1 in
        fuzz_tracelift) echo "-dict=$ROOT/fuzz/dxf.dict" ;;
        fuzz_vrml_layer | fuzz_layer_repair) echo "" ;;
        *) echo "-dict=$ROOT/fuzz/idf.dict" ;;
    esac
}

max_len_of() {
    case $1 in
        fuzz_vrml_layer) echo 4096 ;;
        fuzz_layer_repair) echo 512 ;;
        *) echo 16384 ;;
    esac
}

run_one() {
    local target=$1
    local corpus="$BUILD/corpus/$target"
    local artifacts="$BUILD/artifacts/$target"
    local extra=()
    mkdir -p "$corpus" "$artifacts" "$BUILD/seeds/$target"
    if [ "$FORK" -gt 0 ]; then
        extra=(-fork="$FORK" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
    fi
    # The targets write their scratch files below TMPDIR; a run leaves none behind.
    TMPDIR="$BUILD/scratch" \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$BUILD/fuzz/$target" "$corpus" "$BUILD/seeds/$target" $(dict_of "$target") \
        -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -timeout="$TIMEOUT" \
        -max_len="$(max_len_of "$target")" -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "${extra[@]}" >"$BUILD/logs/$target.log" 2>&1
}

declare -A pids
for target in $TARGETS; do
    run_one "$target" &
    pids[$target]=$!
done

status=0
for target in $TARGETS; do
    if wait "${pids[$target]}"; then
        result=ok
    else
        result=FAILED
        status=1
    fi
    # The last status line: "#N DONE cov: ..." alone, "#N: cov: ..." with workers.
    summary=$(grep -aE '^#[0-9]+(:|[[:space:]]+(DONE|pulse|NEW|REDUCE)).*cov:' "$BUILD/logs/$target.log" |
              tail -1 || true)
    printf '%-20s %-6s %s\n' "$target" "$result" "$summary"
    if [ "$result" = FAILED ]; then
        grep -aE 'ERROR|SUMMARY|runtime error|Test unit written' "$BUILD/logs/$target.log" | head -5
    fi
done
exit $status
