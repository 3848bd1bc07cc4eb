#!/usr/bin/env bash
# Checks the naming rules in .clang-tidy over src/ and tools/, with the compile commands of a configured
# build (the default preset's unless a build folder is given). Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
[ -f "$build/compile_commands.json" ] || cmake --preset default >/dev/null
mapfile -t files < <(git ls-files 'src/*.cpp' 'tools/*.cpp' | sed "s|^|$PWD/|")
# clang-tidy's lowerCamelCase also accepts the k prefix that the convention leaves out.
if git grep -nE '\bconst(expr)?\b.*\bk[A-Z][A-Za-z0-9]*(\[\])? *(=|\{)' -- 'src/*' 'tools/*' 'tests/*' 'bench/*'; then
  echo "constants are named in lowerCamelCase, without a k prefix" >&2
  exit 1
fi
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! run-clang-tidy-14 -p "$build" -quiet -j"$(nproc)" "${files[@]}" >"$log" 2>&1 || grep -q 'error:' "$log"; then
  grep -A3 'error:' "$log" || cat "$log"
  exit 1
fi
