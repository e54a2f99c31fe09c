#!/usr/bin/env bash
# qpm.exe under Wine: a dry run of the demo package, which must leave every
# byte of the paper folder as it was and answer as the real run does, then
# the unattended install into the demo installation's paper folder, and the
# folder checked file by file (the same result the dialog's run gives).
# Then the same installation without its index: qpm.exe repair, then the
# same install, must give the very same paper folder; and two qpm.exe undo
# take back the install and the repair, giving the folder without its index
# again, byte for byte.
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

# The paper files: the history (QPLHIST) differs with what each folder went through.
hashes_of() { (cd "$1" && find . -path ./QPLHIST -prune -o -type f -print0 | sort -z | xargs -0 md5sum); }
hashes() { hashes_of "$work/Common/Paper"; }
# JSON keys come sorted, so "papers" is the last one and "changes" of a dry
# run comes before "message" and "ok".
answers() { grep -e '"message"' -e '"ok"' "$1"; sed -n '/"papers"/,$p' "$1"; }

before=$(hashes)
dry_status=0
"$wine" "$qpm" apply "$package" --paper-folder "$shared\\Paper" --json --dry-run | tr -d '\r' >"$work/dry_run.json" || dry_status=$?
if [ "$(hashes)" != "$before" ]; then echo "the dry run changed the paper folder"; exit 1; fi
grep -q '"dry_run": true' "$work/dry_run.json" || { echo "no dry-run output:"; cat "$work/dry_run.json"; exit 1; }

# The demo package holds one paper whose maker nobody knows: the run
# succeeds, and the exit code 1 ("ok": false, "not_applied") says that a
# paper was not applied.
status=0
"$wine" "$qpm" apply "$package" --paper-folder "$shared\\Paper" --json | tr -d '\r' >"$work/apply.json" || status=$?
if [ $status -ne 1 ]; then echo "qpm.exe apply exited with $status"; cat "$work/apply.json"; exit 1; fi
failed=0
[ $dry_status -eq $status ] || { echo "the dry run exited with $dry_status, the real run with $status"; failed=1; }
diff -u <(answers "$work/dry_run.json") <(answers "$work/apply.json") || { echo "the dry run answered otherwise"; failed=1; }
grep -q '"message": "正常に終了しました"' "$work/apply.json" || { echo "the run did not succeed:"; cat "$work/apply.json"; failed=1; }
grep -q '"code": "not_applied"' "$work/apply.json" || { echo "the paper not applied is not named:"; cat "$work/apply.json"; failed=1; }
"$wine" "$builder" show "$shared\\Paper" | tr -d '\r' >"$work/paper_folder.txt"
diff -u "$(dirname "$0")/demo_paper_folder.expected" "$work/paper_folder.txt" || failed=1

mkdir -p "$work/Repaired"
repaired=$(windows_path "$work/Repaired")
"$wine" "$builder" install "$repaired"
rm "$work/Repaired/Paper/QMPLHEAD.QPL"
without_index=$(hashes_of "$work/Repaired/Paper")
"$wine" "$qpm" repair --paper-folder "$repaired\\Paper" | tr -d '\r' || { echo "qpm.exe repair failed"; failed=1; }
"$wine" "$qpm" apply "$package" --paper-folder "$repaired\\Paper" --json >/dev/null || true
diff <(hashes_of "$work/Repaired/Paper") <(hashes) ||
  { echo "repair, then apply, gave another paper folder than apply on the intact one"; failed=1; }
"$wine" "$qpm" history --paper-folder "$repaired\\Paper" | tr -d '\r' >"$work/history.txt"
[ "$(cut -f1,3 "$work/history.txt" | tr '\t\n' ' ;')" = "2 download.qpm;1 (repair);" ] ||
  { echo "qpm.exe history lists otherwise:"; cat "$work/history.txt"; failed=1; }
for run in 2 1; do
  "$wine" "$qpm" undo --paper-folder "$repaired\\Paper" | tr -d '\r' || { echo "qpm.exe undo of run $run failed"; failed=1; }
done
[ "$(hashes_of "$work/Repaired/Paper")" = "$without_index" ] ||
  { echo "two undos did not give the folder before the repair"; failed=1; }
[ $failed -eq 0 ] && echo "qpm.exe apply: the dry run changed nothing and foretold the run; the paper folder is as expected; repair then apply gave the same folder, and two undos took both back"
exit $failed
