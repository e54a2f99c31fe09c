#!/usr/bin/env bash
# The main job. Until the dialog exists this installs what is missing, builds
# every target of both builds and runs the test suites, saying so.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "demo: the paper helper's dialog is not built yet; building everything and running the tests instead"
exec ./scripts/test.sh
