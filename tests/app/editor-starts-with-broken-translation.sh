#!/usr/bin/env bash
# On a Chinese system whose translation file is not text, the editor still starts quietly: its own
# copy of the install folder, with that file broken, beside a link to the editor.
#
#     editor-starts-with-broken-translation.sh EDITOR [SECONDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
editor="$1"
seconds="${2:-3}"

work="$(mktemp -d "$(dirname "$editor")/broken-translation.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# The editor finds its install folder beside its own file: a hard link keeps that file in the copy.
ln "$editor" "$work/Strovane" 2>/dev/null || cp "$editor" "$work/Strovane"
mkdir -p "$work/Resource"
cp -r "$(dirname "$editor")/Resource/Strovane" "$work/Resource/"
printf '"Search" = "\xc3\x28\xff"\n\x00\x01\x02' >"$work/Resource/Strovane/File/SimplifiedChinese.lng"

# The interface language list only: the C library's locale stays one the machine has.
export LANGUAGE=zh_CN
"$here/editor-starts-quietly.sh" "$work/Strovane" "$seconds"
