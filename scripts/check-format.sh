#!/usr/bin/env bash
# Fails when a C++ source differs from what the committed .clang-format gives, naming the file and
# the first line that differs. `scripts/check-format.sh --fix` rewrites them instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

mapfile -t sources < <(find src tests tools bench -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${sources[@]}"
    exit 0
fi

# One warning per differing place, "file:line:column: ..."; the first of each file is named.
report="$(printf '%s\0' "${sources[@]}" | xargs -0 -n 16 -P "$(nproc)" clang-format --dry-run 2>&1 |
    sed -n 's/^\([^:]*\):\([0-9]*\):[0-9]*: .*/\1:\2/p' | sort -s -t: -k1,1 -u)"
if [ -n "$report" ]; then
    sed 's/$/: not in the committed format (scripts\/check-format.sh --fix)/' <<<"$report"
    echo "check-format: $(wc -l <<<"$report") file(s) to format"
    exit 1
fi
