#!/usr/bin/env bash
# Fails when a tracked C or C++ source is not formatted as the repository's
# .clang-format says, by Debian's clang-format 14 (other versions format some
# constructs differently, so the version is pinned).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages clang-format-14:clang-format-14

mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h' | grep -v '^tests/fixtures/')
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if clang-format-14 --dry-run --Werror "${files[@]}" 2>"$log"; then
    echo "format: ${#files[@]} files as .clang-format says"
    exit 0
fi
echo "format: not as .clang-format says (clang-format-14 -i FILE formats one):"
grep -o '^[^:]*:[0-9]*:[0-9]*: error' "$log" | cut -d: -f1 | sort -u | sed 's/^/  /'
exit 1
