#!/bin/sh
# The product library exports no test helper: every pattern below names a
# switch, inspection or test machine of qvplatform_testing. Each pattern must
# match a name the testing library defines (so the list keeps naming real
# helpers) and none the product library exports. The product keeps one door
# for the testing library: the hook table, alone in its namespace.
# Usage: no_test_helpers_exported.sh NM LIBQVPLATFORM LIBQVPLATFORM_TESTING
set -eu
nm=$1
product=$(mktemp)
testing=$(mktemp)
trap 'rm -f "$product" "$testing"' EXIT
"$nm" -D -C --defined-only "$2" | cut -d' ' -f3- >"$product"
"$nm" -C --defined-only "$3" | grep -E '^[0-9a-f]+ [TWDBR] ' | cut -d' ' -f3- >"$testing"
[ -s "$product" ] || { echo "no exported names read from $2"; exit 1; }

status=0
while IFS= read -r pattern; do
  case $pattern in '' | '#'*) continue ;; esac
  if grep -E -- "$pattern" "$product"; then
    echo "libqvplatform.so exports the test helper(s) above ($pattern)"
    status=1
  fi
  if ! grep -qE -- "$pattern" "$testing"; then
    echo "no name of the testing library matches '$pattern': the pattern is stale"
    status=1
  fi
done <<'PATTERNS'
# the test machine and its dump
ScopedMachine
^qv::platform::testing::
# fault switches
::fail[A-Z][A-Za-z]*\(
::inject[A-Z][A-Za-z]*\(
::(set|reset)[A-Za-z]*Missing\(
::(refuse|deny)KeyDeletion\(
::makeKeyReadOnly\(
::(set|reset)OsProfile\(
::setAdministrator\(
::actAsPlainUser\(
::setDefaultLcids\(
::setPendingInstallWaits\(
# machine facts a test sets up
^qv::platform::drives::
^qv::platform::files::(setInUse|setCreationTime)\(
^qv::platform::services::(defineService|removeAllServices)\(
# inspections
^qv::platform::heap::
^qv::platform::cursor::
::(pendingInstallWaitCalls|pendingMoves|isInUse|callsOf|uninstalledInfs|launches|printerCommands|readSpoolFile)\(
PATTERNS

hooks=$(grep -c '^qv::platform::hooks::' "$product" || true)
if [ "$hooks" != 1 ] || ! grep -q '^qv::platform::hooks::testHooks()$' "$product"; then
  echo "the product library's hook namespace must hold testHooks() alone:"
  grep '^qv::platform::hooks::' "$product" || true
  status=1
fi
exit $status
