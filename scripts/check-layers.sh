#!/usr/bin/env bash
# Fails, naming the file and line, on an include under src/ that goes up the layers:
#
#     foundation < wire < controls < model < device < views < update, import, settings < app
#     and inside device: link < dispatch < transfers
#
# A folder includes itself and the folders below it; folders of one rank (update, import, settings)
# do not include each other. Framework and standard headers (<...>) are not checked.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root/src"

status=0
find . -type f \( -name '*.h' -o -name '*.cpp' \) -print | sed 's|^\./||' | sort |
    xargs awk '
    function folderOf(path,    parts, n)
    {
        n = split(path, parts, "/")
        if (n < 2)
            return ""
        if (parts[1] == "device" && n >= 3)
            return parts[1] "/" parts[2]
        return parts[1]
    }
    function rankOf(folder)
    {
        return (folder in rank) ? rank[folder] : -1
    }
    BEGIN {
        rank["foundation"] = 0; rank["wire"] = 10; rank["controls"] = 20; rank["model"] = 30
        rank["device/link"] = 40; rank["device/dispatch"] = 41; rank["device/transfers"] = 42
        rank["views"] = 50; rank["update"] = 60; rank["import"] = 60; rank["settings"] = 60
        rank["app"] = 70
        failures = 0
    }
    FNR == 1 {
        from = folderOf(FILENAME)
        if (rankOf(from) < 0)
        {
            printf "src/%s: a file outside the layers (%s)\n", FILENAME, from
            failures++
        }
    }
    /^[ \t]*#[ \t]*include[ \t]*"/ {
        target = $0
        sub(/^[^"]*"/, "", target)
        sub(/".*$/, "", target)
        to = folderOf(target)
        if (to == "")
            next    # a file of the same folder, named without one
        if (to == from)
            next
        if (rankOf(to) < 0 || rankOf(to) >= rankOf(from))
        {
            printf "src/%s:%d: includes \"%s\" (%s), which is not below %s\n", FILENAME, FNR, target, to, from
            failures++
        }
    }
    END {
        if (failures > 0)
        {
            printf "check-layers: %d include(s) against the layers\n", failures
            exit 1
        }
    }' || status=1
exit "$status"
