#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/targets/*.cpp) with clang, libFuzzer and the
# address and undefined-behaviour sanitizers into build-fuzz/, then runs each
# for the given number of seconds, seeded from fuzz/corpus/<target>/.
#
#   fuzz/run.sh [seconds] [target...]     (default: 60 seconds, every target)
#
# FUZZ_JOBS targets run at a time (default 2); FUZZ_BUILD_JOBS compile jobs
# (default 4). With FUZZ_RUNS=n a target also stops once it has run n inputs,
# whichever comes first; give a generous time then (e.g. FUZZ_RUNS=10000000
# fuzz/run.sh 4800). What a run finds (crash, leak, undefined behaviour, time-out)
# is left in build-fuzz/artifacts/<target>/; once the fault is fixed, keep the
# input as fuzz/regressions/<target>/<what-it-shows>, and the replay test
# (tst_fuzzreplay) feeds it to its target in every normal test run. Inputs a
# run adds to its working corpus stay in build-fuzz/corpus/<target>/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds=${1:-60}
[[ $# -gt 0 ]] && shift
jobs=${FUZZ_JOBS:-2}
build=build-fuzz

# Only the compiler and its runtime come on top of what the normal build needs
# (scripts/setup.sh): Debian's clang with the sanitizers' and libFuzzer's
# runtime of the same version.
install_missing() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    ((${#missing[@]})) || return 0
    if [[ $(id -u) -eq 0 ]]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" ||
            { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"; }
    else
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
}
command -v clang++ >/dev/null || install_missing clang libclang-rt-dev
version=$(clang++ --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)
install_missing "libclang-rt-$version-dev"

if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DQUIB_FUZZ=ON
fi

targets=("$@")
if ((${#targets[@]} == 0)); then
    for source in fuzz/targets/*.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
fi
cmake --build "$build" --parallel "${FUZZ_BUILD_JOBS:-4}" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {
    local name=$1
    local corpus=$build/corpus/$name artifacts=$build/artifacts/$name
    mkdir -p "$corpus" "$artifacts" "$build/logs"
    local options=(-max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-10}" -rss_limit_mb=2048
        -artifact_prefix="$artifacts/" -print_final_stats=1)
    [[ -n ${FUZZ_RUNS:-} ]] && options+=(-runs="$FUZZ_RUNS")
    [[ -f fuzz/dict/$name.dict ]] && options+=(-dict="fuzz/dict/$name.dict")
    "$build/bin/fuzz_$name" "${options[@]}" "$corpus" "fuzz/corpus/$name" \
        >"$build/logs/$name.log" 2>&1
}

running=0
for name in "${targets[@]}"; do
    if ((running >= jobs)); then
        wait -n || true
        running=$((running - 1))
    fi
    echo "fuzzing $name for $seconds s${FUZZ_RUNS:+ or $FUZZ_RUNS inputs} (log: $build/logs/$name.log)"
    (run_one "$name" && echo ok >"$build/logs/$name.result" || echo FAULT >"$build/logs/$name.result") &
    running=$((running + 1))
done
wait

failed=0
printf '\n%-18s %12s  %s\n' target runs result
for name in "${targets[@]}"; do
    result=$(cat "$build/logs/$name.result" 2>/dev/null || echo "no result")
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$name.log" | tail -1)
    if [[ $result != ok ]]; then
        failed=1
        artifact=$(grep -o "Test unit written to .*" "$build/logs/$name.log" | tail -1 | sed 's/Test unit written to //')
        result="$result ${artifact:-(see the log)}"
    fi
    printf '%-18s %12s  %s\n' "$name" "${runs:-?}" "$result"
done
exit $failed
