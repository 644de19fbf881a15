#!/bin/sh
# Painting sits below the windows: gdi32 includes no header of user32, the
# common controls or the dialog host, and its objects need no symbol that
# theirs define, so user32 and the dialog host may call gdi32 and never the
# reverse.
# Usage: gdi32_below_user32.sh NM PLATFORM_SOURCE_DIR OBJECT...
# (an object is one file's, or a unity batch of one folder's files)
set -eu
nm=$1
src=$2
shift 2
needed=$(mktemp)
above=$(mktemp)
trap 'rm -f "$needed" "$above"' EXIT
status=0

if grep -nE '#include "(user32|comctl32|dialog_host)/|#include "platform/machine/dialog_host.h"' \
     "$src"/gdi32/*.cpp "$src"/gdi32/*.h; then
  echo "gdi32 includes the header(s) above of a library that sits on it"
  status=1
fi

gdi=
upper=
for o in "$@"; do
  case $o in
    */gdi32/* | */unity_gdi32_*) gdi="$gdi $o" ;;
    */user32/* | */comctl32/* | */dialog_host/* | */unity_user32_* | */unity_comctl32_* | */unity_dialog_host_*)
      upper="$upper $o" ;;
  esac
done
[ -n "$gdi" ] && [ -n "$upper" ] || { echo "no gdi32 objects or no user32 objects among the arguments"; exit 1; }
# shellcheck disable=SC2086 # one word an object
"$nm" --undefined-only $gdi | awk 'NF == 2 && $1 == "U" {print $2}' >"$needed"
# shellcheck disable=SC2086
"$nm" --defined-only $upper | awk 'NF == 3 && $2 ~ /^[TDBR]$/ {print $3}' >"$above"
[ -s "$above" ] || { echo "no names read from the objects of user32"; exit 1; }
sort -u -o "$needed" "$needed"
sort -u -o "$above" "$above"
if [ -n "$(comm -12 "$needed" "$above")" ]; then
  echo "gdi32 needs these names of user32, the common controls or the dialog host:"
  comm -12 "$needed" "$above" | c++filt
  status=1
fi
exit $status
