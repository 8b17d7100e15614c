#!/usr/bin/env bash
# Runs every test case of the window test programs alone: one process per case, each on an X server of its own,
# with the environment and the launcher CTest gives the case's suite (read from the files the build writes for
# CTest), so that a case that passes only after others fails here. Not part of CI.
#   scripts/window-tests-alone.sh [-j jobs] [-B build folder] [-f gtest filter] [-t seconds]
# -j: cases side by side (default 3); -B: the test build (default build/test); -f: only the cases this gtest filter
# takes (default every case); -t: a case still running after that long fails (default 600).
# Each case's output goes to <build>/window-alone/<program>/<case>.log; the summary names every failing case
# with its failure messages, and every case that skipped itself. The exit code is 0 when no case failed, 1
# otherwise.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

# One case: the time limit, the program's description file, the case's full name, the log; prints "PASS name",
# "SKIP name" or "FAIL name".
if [ "${1:-}" = --one ]; then
  limit=$2 description=$3 name=$4 log=$5
  # shellcheck disable=SC1090
  source "$description"
  suite=${name%.*}
  suite_environment=()
  for entry in "${SUITE_ENVIRONMENT[@]}"; do
    if [ "${entry%%:*}" = "$suite" ]; then suite_environment+=("${entry#*:}"); fi
  done
  # A program that cannot be started (being linked again by a build) is waited for, up to ten minutes.
  for _ in $(seq 20); do
    status=0
    timeout --kill-after=30 "$limit" env "${ENVIRONMENT[@]}" "${suite_environment[@]}" "${LAUNCHER[@]}" "$PROGRAM" \
      "--gtest_filter=$name" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 126 ] && [ "$status" -ne 127 ]; then break; fi
    sleep 30
  done
  [ "$status" -eq 124 ] && echo "(stopped after $limit s)" >>"$log"
  # A filter that matches nothing passes in gtest: a case that did not run has not passed. A skipped case passes
  # under CTest, and is named as skipped.
  if [ "$status" -ne 0 ]; then
    echo "FAIL $name"
  elif grep -q '^\[  PASSED  \] 1 test' "$log"; then
    echo "PASS $name"
  elif grep -q '^\[  SKIPPED \] 1 test' "$log"; then
    echo "SKIP $name"
  else
    echo "FAIL $name"
  fi
  exit 0
fi

jobs=3
build="$root/build/test"
filter="*"
limit=600
while getopts "j:B:f:t:" option; do
  case $option in
  j) jobs=$OPTARG ;;
  B) build=$(cd "$OPTARG" && pwd) ;;
  f) filter=$OPTARG ;;
  t) limit=$OPTARG ;;
  *) sed -n '5,6p' "$0" >&2; exit 2 ;;
  esac
done

work="$build/window-alone"
rm -rf "$work"
mkdir -p "$work"

# The value of set(NAME "value") in a CTest include file, its list split into lines.
value_of() { sed -n "s/^set($2 \"\(.*\)\")\$/\1/p" "$1" | tr ';' '\n'; }

# Each test program whose CTest tests carry the window label: its description (program, environment, per-suite
# environment, launcher) as bash arrays, and its cases.
cases="$work/cases"
: >"$cases"
programs=0
for include in "$build"/tests/*_include.cmake; do
  [ -e "$include" ] || continue
  labels=$(value_of "$include" MIREFALL_LABELS)
  grep -qx window <<<"$labels" || continue
  program=$(value_of "$include" MIREFALL_PROGRAM)
  name=$(basename "$program")
  if [ ! -x "$program" ]; then
    echo "$name is not built: $program" >&2
    exit 1
  fi
  description="$work/$name.sh"
  {
    printf 'PROGRAM=%q\n' "$program"
    for array in ENVIRONMENT SUITE_ENVIRONMENT LAUNCHER; do
      printf '%s=(' "$array"
      while IFS= read -r word; do
        if [ -n "$word" ]; then printf '%q ' "$word"; fi
      done < <(value_of "$include" "MIREFALL_$array")
      printf ')\n'
    done
  } >"$description"
  mkdir -p "$work/$name"
  # Listing starts nothing, as CTest lists them. Suite lines start at the margin, case lines are indented; either
  # may end with a comment on its type or parameter.
  # shellcheck disable=SC1090
  (source "$description" && env "${ENVIRONMENT[@]}" "$PROGRAM" --gtest_list_tests "--gtest_filter=$filter") |
    awk -v description="$description" -v logs="$work/$name" '
      /^[^ ]/ { suite = $1; next }
      /^  [^ ]/ { full = suite $1; log_name = full; gsub("/", "_", log_name)
                  print description "\t" full "\t" logs "/" log_name ".log" }' >>"$cases"
  programs=$((programs + 1))
done
if [ "$programs" -eq 0 ]; then
  echo "No window test program in $build/tests (is the test build configured?)" >&2
  exit 1
fi
total=$(wc -l <"$cases")
if [ "$total" -eq 0 ]; then
  echo "The window test programs list no case for the filter $filter" >&2
  exit 1
fi

echo "Running $total cases of $programs window programs alone, $jobs at a time; logs in $work"
start=$(date +%s)
tr '\t' '\n' <"$cases" | xargs -d '\n' -n 3 -P "$jobs" "$0" --one "$limit" | tee "$work/results" |
  grep --line-buffered '^FAIL' || true
end=$(date +%s)

failed=$(grep -c '^FAIL' "$work/results" || true)
passed=$(grep -c '^PASS' "$work/results" || true)
skipped=$(grep -c '^SKIP' "$work/results" || true)
echo
echo "$passed of $total cases passed alone, $skipped skipped themselves, $failed failed, in $((end - start)) s"
if [ "$((passed + skipped + failed))" -ne "$total" ]; then
  echo "$((total - passed - skipped - failed)) cases gave no result" >&2
fi
grep '^SKIP' "$work/results" | sort | sed 's/^SKIP /skipped: /'
grep '^FAIL' "$work/results" | sort | while read -r _ name; do
  log=$(awk -F '\t' -v name="$name" '$2 == name { print $3; exit }' "$cases")
  echo
  echo "FAILED: $name ($log)"
  # The failure lines gtest prints, else the end of the output (a crash, a sanitizer report, a timeout).
  if grep -q -e ': Failure$' -e '^Failure$' "$log"; then
    grep -A 6 -e ': Failure$' -e '^Failure$' "$log" | head -n 40 | sed 's/^/    /'
  else
    tail -n 15 "$log" | sed 's/^/    /'
  fi
done
[ "$failed" -eq 0 ] && [ "$((passed + skipped + failed))" -eq "$total" ]
