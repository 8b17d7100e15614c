#!/usr/bin/env bash
# Runs each test program that needs no window once whole, in one process, its tests in a shuffled order with a
# seed of its own, printed before the run: a test that passes only after another, or one that leaves shared state
# behind for a later one, fails here on some run, and the printed command replays that order. Suites that need
# variables of their own run alone under CTest and are left out here. Called by ./test after CTest.
#   scripts/shuffled-runs.sh <test build folder> [jobs]
# The exit code is 0 when every program passed (or skipped every case on this machine), 1 otherwise; each program's
# output is kept in <build>/shuffled-runs/<program>.log, its results in results/<program>.json there, and the
# cases are counted as ./test counts them, the skipped ones listed apart.
set -euo pipefail

# One program: the description file and the seed; prints "PASS name seed", "SKIP name seed" (every case skipped on
# this machine) or "FAIL name seed".
if [ "${1:-}" = --one ]; then
  description=$2 seed=$3
  # shellcheck disable=SC1090
  source "$description"
  status=0
  # Half an hour for a whole program: the slowest takes about five minutes on a quiet machine and more than ten beside
  # eight busy loops.
  limit=1800
  timeout --kill-after=30 "$limit" env "${ENVIRONMENT[@]}" "$PROGRAM" --gtest_shuffle "--gtest_random_seed=$seed" \
    "--gtest_filter=$FILTER" "--gtest_output=json:$RESULT" >"$LOG" 2>&1 || status=$?
  if [ "$status" -eq 124 ]; then echo "(stopped after $limit s)" >>"$LOG"; fi
  case $status in
    0) verdict=PASS ;;
    77) verdict=SKIP ;;
    *) verdict=FAIL ;;
  esac
  echo "$verdict $(basename "$PROGRAM") $seed"
  exit 0
fi

build=$(cd "$1" && pwd)
jobs=${2:-$(nproc)}
work="$build/shuffled-runs"
rm -rf "$work"
mkdir -p "$work/results"

# The value of set(NAME "value") in a CTest include file, its list split into lines.
value_of() { sed -n "s/^set($2 \"\(.*\)\")\$/\1/p" "$1" | tr ';' '\n'; }

runs="$work/runs"
: >"$runs"
programs=0
for include in "$build"/tests/*_include.cmake; do
  [ -e "$include" ] || continue
  value_of "$include" MIREFALL_LABELS | grep -qx window && continue
  program=$(value_of "$include" MIREFALL_PROGRAM)
  name=$(basename "$program")
  if [ ! -x "$program" ]; then
    echo "$name is not built: $program" >&2
    exit 1
  fi
  # The suites with variables of their own, left out.
  excluded=$(value_of "$include" MIREFALL_SUITE_ENVIRONMENT | sed -n 's/^\([^:]*\):.*/\1.*/p' | sort -u | paste -sd: -)
  description="$work/$name.sh"
  {
    printf 'PROGRAM=%q\n' "$program"
    printf 'LOG=%q\n' "$work/$name.log"
    printf 'RESULT=%q\n' "$work/results/$name.json"
    printf 'FILTER=%q\n' "*${excluded:+-$excluded}"
    printf 'ENVIRONMENT=('
    while IFS= read -r word; do
      if [ -n "$word" ]; then printf '%q ' "$word"; fi
    done < <(value_of "$include" MIREFALL_ENVIRONMENT)
    printf ')\n'
  } >"$description"
  # gtest takes seeds 1..99999 (0 would mean the time).
  seed=$((((RANDOM << 15) | RANDOM) % 99999 + 1))
  echo "$name: $program --gtest_shuffle --gtest_random_seed=$seed"
  printf '%s\n%s\n' "$description" "$seed" >>"$runs"
  programs=$((programs + 1))
done
if [ "$programs" -eq 0 ]; then
  echo "No test program without a window in $build/tests (is the test build configured?)" >&2
  exit 1
fi

xargs -d '\n' -n 2 -P "$jobs" bash "$0" --one <"$runs" >"$work/verdicts"
failed=0
while read -r verdict name seed; do
  if [ "$verdict" = FAIL ]; then
    failed=$((failed + 1))
    echo
    echo "FAILED in a shuffled order: $name --gtest_shuffle --gtest_random_seed=$seed ($work/$name.log)"
    if grep -q '^\[  FAILED  \]' "$work/$name.log"; then
      grep '^\[  FAILED  \] [^ ]*\.' "$work/$name.log" | sort -u | sed 's/^/    /'
    else
      tail -n 15 "$work/$name.log" | sed 's/^/    /'
    fi
  fi
done <"$work/verdicts"
# The cases as ./test counts them: a skipped one is listed apart, never counted as passed.
cmake -D RESULTS="$work/results" -D SLOWEST=OFF -P "$(dirname "$0")/test-results.cmake"
passed=$(grep -c '^PASS' "$work/verdicts" || true)
skipped=$(grep -c '^SKIP' "$work/verdicts" || true)
echo "$passed of $programs test programs without a window passed in a shuffled order" \
  "($skipped skipped every case on this machine)"
[ "$failed" -eq 0 ] && [ "$(wc -l <"$work/verdicts")" -eq "$programs" ]
