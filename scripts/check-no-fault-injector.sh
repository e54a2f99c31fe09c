#!/usr/bin/env bash
# check-no-fault-injector.sh PROGRAM...: fails when a 32-bit Windows program
# holds the file-system fault injector (src/platform/fault_injector.h), which
# can make a program fail or end at will and belongs in test builds only.
# Give each program as linked, before stripping: its symbol table must name
# the platform layer's file class, so that the absence of
# platform::FaultInjector means something. release.sh runs it on the
# release tree's programs.
set -euo pipefail
nm=i686-w64-mingw32-nm
status=0
for program in "$@"; do
  symbols=$("$nm" -C "$program" 2>/dev/null || true)
  if ! grep -q 'platform::File::Open' <<<"$symbols"; then
    echo "check-no-fault-injector: $program names no platform::File::Open; give it unstripped" >&2
    status=1
  elif injector=$(grep 'platform::FaultInjector' <<<"$symbols"); then
    echo "check-no-fault-injector: $program holds the fault injector:" >&2
    head -n 3 <<<"$injector" >&2
    status=1
  else
    echo "$program: no fault injector"
  fi
done
exit $status
