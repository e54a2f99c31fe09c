#!/usr/bin/env bash
# wine-session.sh start|stop PREFIX   (PAPERHELPER_WINE: the loader, see wine-env.sh)
# start: makes the test prefix once with that loader (code page 932, no crash
#        dialog, no Mono/Gecko prompts) and starts the Wine server plus one
#        throw-away program with every stream redirected, so that the services
#        Wine starts in the background never hold ctest's pipes.
# stop:  ends the session; registry writes reach the prefix files then.
set -euo pipefail
action=$1
WINEPREFIX=$2
prefix=$2
. "$(dirname "$0")/wine-env.sh"
if [ ! -x "$wine" ]; then
  echo "wine-session: $wine is missing; this build tree needs it (see scripts/setup.sh)" >&2
  exit 1
fi

case $action in
start)
  if [ ! -f "$prefix/.paperhelper-ready" ] || [ ! -f "$prefix/system.reg" ]; then
    rm -rf "$prefix"
    mkdir -p "$prefix"
    "$wine" wineboot -i </dev/null >/dev/null 2>&1
    "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
    "$wineserver" -w
    touch "$prefix/.paperhelper-ready"
  fi
  # Dialogs need a display driver; tests run without a display: Wine's null one.
  if ! grep -q '"Graphics"="null"' "$prefix/user.reg" 2>/dev/null; then
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
    "$wineserver" -w
  fi
  "$wineserver" -p </dev/null >/dev/null 2>&1 || true
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
  ;;
stop)
  "$wineserver" -k </dev/null >/dev/null 2>&1 || true
  "$wineserver" -w </dev/null >/dev/null 2>&1 || true
  ;;
*)
  echo "usage: $0 start|stop PREFIX" >&2
  exit 2
  ;;
esac
