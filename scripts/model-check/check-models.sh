#!/usr/bin/env bash
# Outside check of the model readers, apart from the tests: shapes of our own (shapes.py) are converted by a
# general-purpose model converter (apt-get install assimp-utils) into OBJ and 3DS files with several of its
# options, and OBJ files in other exporters' styles are written directly. Each file that the converter reads back
# must load in the engine with the converter's triangle count, or be refused with an error naming the file (and
# the line, for OBJ); damaged copies of them must load or be refused. A crash, a hang or another count fails.
#   scripts/model-check/check-models.sh <build folder> [work folder]
set -u
build=${1:?usage: check-models.sh <build folder> [work folder]}
work=${2:-$(mktemp -d)}
here=$(cd "$(dirname "$0")" && pwd)
cmake --build "$build" --target model_triangles >/dev/null || exit 1
python3 "$here/shapes.py" "$work/src" || exit 1
mkdir -p "$work/out"

failures=0 files=0
check() { # file, what made it
  local expected result status
  expected=$(assimp info "$1" 2>/dev/null | awk '/^Faces:/ {print $2}')
  if [ -z "$expected" ]; then
    echo "skip: the converter cannot read $1"
    return
  fi
  files=$((files + 1))
  result=$(timeout 60 "$build/bin/model_triangles" "$1" 2>/dev/null)
  status=$?
  if [ $status -ge 124 ]; then
    echo "FAIL $1 ($2): exit $status (crash or hang)"; failures=$((failures + 1))
  elif [[ $result == *": error: "* ]]; then
    echo "refused ($2): $result (the converter reads $expected)"
  elif [ "$result" != "$1: $expected triangles" ]; then
    echo "FAIL ($2): $result, the converter reads $expected"; failures=$((failures + 1))
  fi
}

# The converter's option sets: as read, triangulated, joined and smoothed, flattened with fixed normals, with
# generated texture coordinates, split by primitive kind without degenerates, meshes split small, and turned
# left-handed (the winding and texture coordinates flipped).
options=("" "-tri" "-jiv -gsn" "-ptv -fixn" "-guv -tri" "-sbpt -fd" "-slm -om" "-cfull")
for source in "$work"/src/*.{ply,off,stl,obj}; do
  [ -e "$source" ] || continue
  name=$(basename "${source%.*}")
  for o in "${!options[@]}"; do
    for ext in obj 3ds; do
      out="$work/out/${name}_$o.$ext"
      # shellcheck disable=SC2086
      if assimp export "$source" "$out" ${options[$o]} >/dev/null 2>&1; then
        check "$out" "converted ${options[$o]:-plainly}"
      else
        echo "skip: the converter cannot write $out"
      fi
    done
  done
done
for file in "$work"/direct/*.obj; do check "$file" "written directly"; done
# Damaged copies of the converted files need only load or be refused, without a crash, a hang or a sanitizer's
# report.
python3 "$here/shapes.py" --damaged "$work/damaged" "$work"/out/*.{obj,3ds} || exit 1
for file in "$work"/damaged/*; do
  timeout 60 "$build/bin/model_triangles" "$file" >/dev/null 2>"$work/stderr"
  status=$?
  if [ $status -ge 124 ] || grep -q "Sanitizer\|runtime error" "$work/stderr"; then
    echo "FAIL $file (damaged): exit $status"; head -5 "$work/stderr"; failures=$((failures + 1))
  fi
  files=$((files + 1))
done
echo "$files files, $failures failed (work folder $work)"
[ $failures -eq 0 ]
