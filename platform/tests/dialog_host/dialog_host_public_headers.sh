#!/bin/sh
# The dialog host is user32's driver, a program like any other: it sees the
# platform through the public headers (platform/include, user32's driver
# interface among them), never the insides of another of its libraries.
# Usage: dialog_host_public_headers.sh PLATFORM_SOURCE_DIR
set -eu
src=$1
# Read by the host still, each until a public call gives what it reads
# (none now: a header added here must leave again).
still=""

inside=$(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$src"/dialog_host/*.cpp "$src"/dialog_host/*.h |
  while IFS= read -r line; do
    header=$(printf '%s\n' "$line" | sed -E 's/^[^#]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/')
    case " $still " in *" $header "*) continue ;; esac
    case $header in dialog_host/*) continue ;; esac
    [ -f "$src/include/$header" ] && continue
    # Anything else of the platform's tree is one of its libraries' insides.
    [ -f "$src/$header" ] || [ -f "$src/dialog_host/$header" ] || continue
    [ -f "$src/dialog_host/$header" ] && [ ! -f "$src/$header" ] && continue
    printf '%s\n' "$line"
  done)
if [ -n "$inside" ]; then
  printf '%s\n' "$inside"
  echo "the dialog host includes the header(s) above, of another library's insides: use the public calls"
  exit 1
fi
for h in $still; do
  if ! grep -qE "#[[:space:]]*include[[:space:]]*\"$h\"" "$src"/dialog_host/*.cpp "$src"/dialog_host/*.h; then
    echo "$h is read no more: take it off the list in $0"
    exit 1
  fi
done
