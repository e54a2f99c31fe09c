#!/usr/bin/env bash
# check-msi-tables-test.sh [PACKAGE.msi]: shows that each rule of
# scripts/check-msi-tables.sh catches the fault it is there for. The package
# (by default the release's, build/mingw-i686-release/paper-helper-<version>.msi)
# must pass; then copies of it are made wrong on purpose with msibuild, one
# fault each, and each copy must fail on exactly the rule named for it, no
# other. The test command runs it after release.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/mingw-i686-release
if [ $# -gt 0 ]; then
  msi=$1
else
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  msi=$build/paper-helper-$version.msi
fi
[ -f "$msi" ] || { echo "check-msi-tables-test: $msi is missing; run scripts/release.sh first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
cases=0

if ! ./scripts/check-msi-tables.sh "$msi" >"$work/package.txt"; then
  cat "$work/package.txt"
  echo "FAILED: the package itself breaks a rule"
  status=1
fi

# The summary as it is, for the case that changes only its platform.
summary() { msiinfo suminfo "$msi" | sed -n "s/^$1: //p"; }
subject=$(summary Subject) author=$(summary Author) package_code=$(summary 'Revision number (UUID)')

# wrong RULE WHAT MSIBUILD-ARGUMENT...: a copy of the package changed by
# msibuild must break RULE and no other rule.
wrong() {
  local rule=$1 what=$2 copy broken
  shift 2
  cases=$((cases + 1))
  copy=$work/wrong-$cases.msi
  cp "$msi" "$copy"
  if ! msibuild "$copy" "$@" >"$work/msibuild.txt" 2>&1; then
    cat "$work/msibuild.txt"
    echo "FAILED: could not make the package for '$what'"
    status=1
    return
  fi
  ./scripts/check-msi-tables.sh "$copy" >"$work/check.txt" && true
  broken=$(sed -n 's/^FAILED \([a-z-]*\):.*/\1/p' "$work/check.txt" | sort -u | paste -sd ' ')
  if [ "$broken" = "$rule" ]; then
    echo "$rule catches: $what"
    sed -n 's/^FAILED [a-z-]*: /    /p' "$work/check.txt"
  else
    cat "$work/check.txt"
    echo "FAILED: $what: broken rules '$broken', not '$rule'"
    status=1
  fi
}

wrong impersonation "a deferred action that changes the machine runs as the user" \
  -q "INSERT INTO \`CustomAction\` (\`Action\`, \`Type\`, \`Source\`, \`Target\`) VALUES ('WriteMachineState', 1025, 'SetupActions', 'FindHostFolder')" \
  -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Condition\`, \`Sequence\`) VALUES ('WriteMachineState', 'NOT Installed', 5200)"
wrong impersonation "the installing user's registration and its rollback run without impersonation" \
  -q "UPDATE \`CustomAction\` SET \`Type\` = 3073 WHERE \`Action\` = 'RegisterUserFileType'" \
  -q "UPDATE \`CustomAction\` SET \`Type\` = 3393 WHERE \`Action\` = 'RollbackUserFileTypeRegistration'"
wrong rollback "the rollback action comes after the action it undoes" \
  -q "UPDATE \`InstallExecuteSequence\` SET \`Sequence\` = 5105 WHERE \`Action\` = 'RollbackUserFileTypeRegistration'"
wrong rollback "the rollback action is not sequenced" \
  -q "DELETE FROM \`InstallExecuteSequence\` WHERE \`Action\` = 'RollbackUserFileTypeRegistration'"
wrong components "a component's GUID is not its fixed one" \
  -q "UPDATE \`Component\` SET \`ComponentId\` = '{2B7F2C1E-8A54-5D1B-9F0E-6A1D3C4B5E99}' WHERE \`Component\` = 'Qpm'"
wrong components "a component's key path is another component's file" \
  -q "UPDATE \`Component\` SET \`KeyPath\` = 'QpmExe' WHERE \`Component\` = 'Vuridede'"
wrong upgrade "nothing refuses a downgrade" \
  -q "DELETE FROM \`InstallExecuteSequence\` WHERE \`Action\` = 'RefuseDowngrade'"
wrong upgrade "an older version is not removed" \
  -q "DELETE FROM \`Upgrade\` WHERE \`ActionProperty\` = 'WIX_UPGRADE_DETECTED'"
wrong per-machine "ALLUSERS is 2 (per user where the user has no rights)" \
  -q "UPDATE \`Property\` SET \`Value\` = '2' WHERE \`Property\` = 'ALLUSERS'"
wrong per-machine "the package is a 64-bit one" -s "$subject" "$author" "x64;1041" "$package_code"
wrong active-setup "the Active Setup version does not rise with the package's" \
  -q "UPDATE \`Registry\` SET \`Value\` = '0,9,0' WHERE \`Name\` = 'Version' AND \`Component_\` = 'ActiveSetup'"
wrong active-setup "the Active Setup entry runs another program" \
  -q "UPDATE \`Registry\` SET \`Value\` = '\"[#QpmExe]\" /i' WHERE \`Name\` = 'StubPath'"
wrong system-account "the installing user's registration runs as the SYSTEM account too" \
  -q "UPDATE \`InstallExecuteSequence\` SET \`Condition\` = 'NOT REMOVE~=\"ALL\"' WHERE \`Action\` = 'RegisterUserFileType'"
wrong remembered-folder "the remembered folder is read after FindHostFolder has run" \
  -q "UPDATE \`InstallExecuteSequence\` SET \`Sequence\` = 65 WHERE \`Action\` = 'AppSearch'"
wrong remembered-folder "no search reads the remembered folder" \
  -q "DELETE FROM \`AppSearch\` WHERE \`Property\` = 'HOSTFOLDER'"

# Every rule the check names must have been shown failing.
for rule in $(sed -n 's/.*every rule holds (\(.*\))$/\1/p' "$work/package.txt" | tr -d ','); do
  grep -q "^wrong $rule " "$0" || { echo "FAILED: no package made wrong for rule $rule"; status=1; }
done
[ $status -eq 0 ] && echo "check-msi-tables-test: the package passes, and each of $cases packages made wrong fails on its rule"
exit $status
