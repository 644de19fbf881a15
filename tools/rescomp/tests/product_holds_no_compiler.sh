#!/bin/sh
# The product library holds the decoders of templates and bitmaps and none of
# the resource compiler: the dialog script's parser and the encoders are
# defined by the compiler's library alone.
# Usage: product_holds_no_compiler.sh NM LIBQVPLATFORM LIBQV_RESCOMP
set -eu
nm=$1
product=$(mktemp)
compiler=$(mktemp)
trap 'rm -f "$product" "$compiler"' EXIT
"$nm" -C --defined-only "$2" | cut -d' ' -f3- >"$product"
"$nm" -C --defined-only "$3" | grep -E '^[0-9a-f]+ [TW] ' | cut -d' ' -f3- >"$compiler"

status=0
for name in parseDialogScript encodeDialog encodeDib encodeBmpFile dibOfBmpFile; do
  pattern="^qv::platform::rc::$name\("
  if grep -E -- "$pattern" "$product"; then
    echo "libqvplatform.so defines the compiler's $name (above)"
    status=1
  fi
  if ! grep -qE -- "$pattern" "$compiler"; then
    echo "the compiler's library defines no $name: the list is stale"
    status=1
  fi
done
for name in decodeDialog decodeDib; do
  if ! grep -qE -- "^qv::platform::rc::$name\(" "$product"; then
    echo "libqvplatform.so lost the decoder $name"
    status=1
  fi
done
exit $status
