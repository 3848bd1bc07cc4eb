#!/usr/bin/env bash
# Fuzzes each libFuzzer target for SECONDS (default 60), one after the other, starting from its seed corpus
# in tests/fuzz/corpus. Usage: scripts/fuzz.sh [SECONDS] [TARGET...] (targets: line_interpreter
# xmodem_receiver xmodem_sender profile_file message_typist). New inputs collect in build-fuzz/corpus/TARGET;
# a crash is saved in build-fuzz/crashes and fails the run: once its cause is fixed, copy it into the
# target's seed corpus as a regression input.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(line_interpreter xmodem_receiver xmodem_sender profile_file message_typist)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)" >/dev/null
mkdir -p build-fuzz/crashes
status=0
for t in "${targets[@]}"; do
  work="build-fuzz/corpus/$t"
  log="build-fuzz/fuzz-$t.log"
  mkdir -p "$work"
  extra=()
  # The settings file may be of any size; the other inputs are short by nature.
  [ "$t" = profile_file ] && extra=(-max_len=262144)
  if ! "build-fuzz/tests/fuzz/fuzz_$t" "$work" "tests/fuzz/corpus/$t" -max_total_time="$seconds" \
      -print_final_stats=1 -artifact_prefix="build-fuzz/crashes/$t-" "${extra[@]}" >"$log" 2>&1; then
    status=1
    echo "$t: CRASH, see $log and build-fuzz/crashes/"
  fi
  done_line=$(grep -E '^#[0-9]+[[:space:]]+(DONE|NEW|REDUCE|pulse|INITED)' "$log" | tail -1 || true)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(sed -n 's/.* cov: \([0-9]*\) .*/\1/p' <<<"$done_line")
  ft=$(sed -n 's/.* ft: \([0-9]*\) .*/\1/p' <<<"$done_line")
  printf '%-18s %4ss  executions %10s  cov: %5s  ft: %6s  corpus: %s files\n' \
    "$t" "$seconds" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$(ls "$work" | wc -l)"
done
exit $status
