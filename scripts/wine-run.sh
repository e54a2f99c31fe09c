#!/usr/bin/env bash
# wine-run.sh PROGRAM [ARGUMENT...]: runs a Windows program of the build tree
# under Wine, in the environment of wine-env.sh (PAPERHELPER_WINE and
# WINEPREFIX set by the caller). ctest runs the Windows test programs so.
set -euo pipefail
. "$(dirname "$0")/wine-env.sh"
exec "$wine" "$@"
