#!/usr/bin/env bash
# qpm.exe under Wine: the unattended install of the demo package into the
# demo installation's paper folder, then the folder checked file by file
# (the same result the dialog's run gives).
#
# run_qpm_apply.sh WINEPREFIX qpm.exe demo_builder.exe WORK_FOLDER
set -euo pipefail
WINEPREFIX=$1 qpm=$2 builder=$3 work=$4
. "$(dirname "$0")/../../scripts/wine-env.sh"

rm -rf "$work"
mkdir -p "$work/Common"
shared=$(windows_path "$work/Common")
package=$(windows_path "$work/download.qpm")
"$wine" "$builder" install "$shared"
"$wine" "$builder" package "$package"

status=0
"$wine" "$qpm" apply "$package" --paper-folder "$shared\\Paper" --json | tr -d '\r' >"$work/apply.json" || status=$?
if [ $status -ne 0 ]; then echo "qpm.exe apply exited with $status"; cat "$work/apply.json"; exit 1; fi
grep -q '"ok": true' "$work/apply.json" || { echo "the run did not succeed:"; cat "$work/apply.json"; status=1; }
"$wine" "$builder" show "$shared\\Paper" | tr -d '\r' >"$work/paper_folder.txt"
diff -u "$(dirname "$0")/demo_paper_folder.expected" "$work/paper_folder.txt" || status=1
[ $status -eq 0 ] && echo "qpm.exe apply: the paper folder is as expected"
exit $status
