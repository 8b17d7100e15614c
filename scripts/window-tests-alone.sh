#!/usr/bin/env bash
# Runs every test case of the window test sessions alone: one process per case, each on an X server of its own,
# with the command CTest runs the case's session with (its environment, its launcher and the X server's options),
# read from CTest's own list of its tests, so that a case that passes only after others fails here. Every CTest
# test that carries the window label is a session: one per suite of a window program, and sessions of their own,
# such as the window surfaces on an X server without shared memory, whose cases run alone on such a server too.
# Not part of CI.
#   scripts/window-tests-alone.sh [-j jobs] [-B build folder] [-f gtest filter] [-t seconds]
# -j: cases side by side (default 3); -B: the test build (default build/test); -f: only the cases this gtest filter
# takes (default every case); -t: a case still running after that long fails (default 600).
# Each run keeps its logs in a folder of its own, <build>/window-alone/<date and time>-<process>/, a case's output
# in <session>/<case>.log (a slash in either name written as an underscore); the summary names every failing case
# with its failure messages, and every case that skipped itself. The exit code is 0 when no case failed, 1 otherwise.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

# One case: the time limit, the session's description file, the case's full name, the log; prints "PASS session
# name", "SKIP session name" or "FAIL session name".
if [ "${1:-}" = --one ]; then
  limit=$2 description=$3 name=$4 log=$5
  # shellcheck disable=SC1090
  source "$description"
  # A program that cannot be started (being linked again by a build) is waited for, up to ten minutes.
  for _ in $(seq 20); do
    status=0
    timeout --kill-after=30 "$limit" "${COMMAND[@]}" "--gtest_filter=$name" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 126 ] && [ "$status" -ne 127 ]; then break; fi
    sleep 30
  done
  [ "$status" -eq 124 ] && echo "(stopped after $limit s)" >>"$log"
  # A filter that matches nothing passes in gtest: a case that did not run has not passed. A skipped case passes
  # under CTest, and is named as skipped.
  if [ "$status" -ne 0 ]; then
    verdict=FAIL
  elif grep -q '^\[  PASSED  \] 1 test' "$log"; then
    verdict=PASS
  elif grep -q '^\[  SKIPPED \] 1 test' "$log"; then
    verdict=SKIP
  else
    verdict=FAIL
  fi
  echo "$verdict $SESSION $name"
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
  *) sed -n '8,10p' "$0" >&2; exit 2 ;;
  esac
done

# Earlier runs' logs stay.
work="$build/window-alone/$(date +%Y%m%d-%H%M%S)-$$"
mkdir -p "$work"

# CTest's own list of its window tests, a line each: its name, then the words of its command, tab-separated.
(cd "$build" && ctest --show-only=json-v1 -L window) >"$work/ctest.json"
cmake -D "JSON=$work/ctest.json" -D "OUT=$work/sessions" -P "$root/scripts/ctest-commands.cmake"

# The cases of a program, those the gtest filter takes, sorted: listing starts nothing, as CTest lists them. Suite
# lines start at the margin, case lines are indented; either may end with a comment on its type or parameter.
list_cases() {
  local program=$1 filter=$2
  shift 2
  env "$@" "$program" --gtest_list_tests "--gtest_filter=$filter" |
    awk '/^[^ ]/ { suite = $1; next } /^  [^ ]/ { print suite $1 }' | LC_ALL=C sort
}

# Each session: its description (its name, and its command without its gtest options, as a bash array) and its
# cases: those of its own filter that the filter given here takes too.
cases="$work/cases"
: >"$cases"
sessions=0
while IFS=$'\t' read -r -a test; do
  session=${test[0]}
  command=()
  session_filter="*"
  for word in "${test[@]:1}"; do
    case $word in
    --gtest_filter=*) session_filter=${word#--gtest_filter=} ;;
    --gtest_*) ;;
    *) command+=("$word") ;;
    esac
  done
  if [ "${#command[@]}" -eq 0 ]; then
    echo "CTest's test $session has no command: its program is not built in $build" >&2
    exit 1
  fi
  # The program is the last word of the command; its variables are the words NAME=value that follow env.
  program=${command[-1]}
  environment=()
  for word in "${command[@]:1}"; do
    if [[ $word =~ ^[A-Za-z_][A-Za-z0-9_]*= ]]; then environment+=("$word"); else break; fi
  done
  # A session's name may hold a slash (a parameterised suite's): its files are named with an underscore there.
  files="$work/${session//\//_}"
  description="$files.sh"
  {
    printf 'SESSION=%q\n' "$session"
    printf 'COMMAND=('
    printf '%q ' "${command[@]}"
    printf ')\n'
  } >"$description"
  mkdir -p "$files"
  LC_ALL=C comm -12 <(list_cases "$program" "$session_filter" "${environment[@]}") \
    <(list_cases "$program" "$filter" "${environment[@]}") |
    awk -v description="$description" -v logs="$files" '
      { log_name = $0; gsub("/", "_", log_name); print description "\t" $0 "\t" logs "/" log_name ".log" }' >>"$cases"
  sessions=$((sessions + 1))
done <"$work/sessions"
if [ "$sessions" -eq 0 ]; then
  echo "CTest lists no window test in $build (is the test build configured?)" >&2
  exit 1
fi
total=$(wc -l <"$cases")
if [ "$total" -eq 0 ]; then
  echo "The window test sessions list no case for the filter $filter" >&2
  exit 1
fi

echo "Running $total cases of $sessions window test sessions alone, $jobs at a time; logs in $work"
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
grep '^FAIL' "$work/results" | sort | while read -r _ session name; do
  log="$work/${session//\//_}/${name//\//_}.log"
  echo
  echo "FAILED: $name in $session ($log)"
  # The failure lines gtest prints, else the end of the output (a crash, a sanitizer report, a timeout).
  if grep -q -e ': Failure$' -e '^Failure$' "$log"; then
    grep -A 6 -e ': Failure$' -e '^Failure$' "$log" | head -n 40 | sed 's/^/    /'
  else
    tail -n 15 "$log" | sed 's/^/    /'
  fi
done
[ "$failed" -eq 0 ] && [ "$((passed + skipped + failed))" -eq "$total" ]
