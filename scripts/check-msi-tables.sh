#!/usr/bin/env bash
# check-msi-tables.sh PACKAGE.msi: checks the installer package's tables
# (read with msiinfo export) against the rules that Windows Installer
# documents for a per-machine package and that this package relies on. Where
# a rule rests on privileges (User Account Control, the SYSTEM account), no
# machine here can show it by running the package, so it is checked here, in
# the tables Windows reads. Prints one line per broken rule, "FAILED <rule>:
# <why>", and exits 1 when any is broken; release.sh runs it on every package
# it makes, and scripts/check-msi-tables-test.sh shows each rule failing on a
# package made wrong on purpose.
#
#   impersonation   A deferred, rollback or commit action runs as the user
#                   unless it has msidbCustomActionTypeNoImpersonate (0x800);
#                   without it, under User Account Control, it has no
#                   administrator's rights. So every such action has the bit,
#                   except the per-user actions named below, which must not
#                   have it: with it they would see the SYSTEM account's
#                   HKEY_CURRENT_USER instead of the user's.
#   rollback        Each rollback action is sequenced directly before the
#                   deferred action it undoes (so that it is in the script
#                   when that one fails), from the same DLL and with the same
#                   rights.
#   components      Every component has a fixed GUID (the one
#                   installer/paper-helper.wxs gives it; a changed or
#                   generated one breaks repair, upgrade and removal of what
#                   an earlier version installed), no two the same, and one
#                   key path: a file or registry row of that component.
#   upgrade         The Upgrade table detects a newer version (only detects)
#                   and an action refuses to go on then, and detects an older
#                   one, which RemoveExistingProducts removes; both
#                   properties are secure (passed to the elevated install).
#   per-machine     ALLUSERS is 1 (not 2, not per user), the summary does not
#                   say that no elevation is needed, the platform is Intel
#                   (32-bit) and nothing is marked 64-bit.
#   active-setup    The Registry table holds the Active Setup entry
#                   (HKLM SOFTWARE\Microsoft\Active Setup\Installed
#                   Components\{GUID}) whose StubPath runs the installed
#                   VURIDEDE.EXE with "/i" and whose Version is the package's
#                   version with commas, so that it rises with it.
#   system-account  The installing user's registration is left out where the
#                   installation runs as the SYSTEM account (UserSID
#                   S-1-5-18), which has no user to register.
#   remembered-folder
#                   The folder is remembered in a registry row of the package
#                   ([HOSTFOLDER]) and AppSearch reads that value back into
#                   HOSTFOLDER before FindHostFolder runs.
set -euo pipefail
msi=${1:?"usage: $0 PACKAGE.msi"}
here=$(cd "$(dirname "$0")/.." && pwd)
wxs=$here/installer/paper-helper.wxs
[ -f "$msi" ] || { echo "check-msi-tables: $msi does not exist" >&2; exit 2; }

# The actions that work in the installing user's own profile, and of those
# the one that registers.
per_user_actions=(RegisterUserFileType RollbackUserFileTypeRegistration UndoUserFileTypeRegistration)
per_user_registration=RegisterUserFileType

failures=0
fail() { echo "FAILED $1: $2"; failures=$((failures + 1)); }
# The rows of a table, tab-separated, without the three header lines; nothing
# for a table the package does not have.
rows() { { msiinfo export "$msi" "$1" 2>/dev/null || true; } | tr -d '\r' | tail -n +4; }
# The same with the fields separated by the unit separator, for "read": tabs
# are white space to it, and two in a row (an empty field) would count once.
records() { [ -z "$1" ] || tr '\t' '\037' <<<"$1"; }
property() { rows Property | awk -F'\t' -v p="$1" '$1 == p { print $2 }'; }
summary() { msiinfo suminfo "$msi" | sed -n "s/^$1: //p"; }
in_list() { local item=$1; shift; local each; for each in "$@"; do [ "$each" = "$item" ] && return 0; done; return 1; }

custom_actions=$(rows CustomAction)
execute_sequence=$(rows InstallExecuteSequence | sort -t$'\t' -k3,3n)
sequence_of() { awk -F'\t' -v a="$1" '$1 == a { print $3 }' <<<"$2"; }
condition_of() { awk -F'\t' -v a="$1" '$1 == a { print $2 }' <<<"$execute_sequence"; }
# Custom action types: 0x400 in script (deferred, rollback, commit), 0x100
# rollback, 0x200 commit, 0x800 no impersonation, 0x40 result ignored.
in_script() { (($1 & 0x400)); }
type_of() { awk -F'\t' -v a="$1" '$1 == a { print $2 }' <<<"$custom_actions"; }

check_impersonation() {
  local action type source target
  while IFS=$'\037' read -r action type source target _; do
    in_script "$type" || continue
    if in_list "$action" "${per_user_actions[@]}"; then
      ! (( type & 0x800 )) ||
        fail impersonation "$action works in the user's profile but runs without impersonation (type $type has 0x800): it would see the SYSTEM account's HKEY_CURRENT_USER"
    else
      (( type & 0x800 )) ||
        fail impersonation "$action runs in the script as the user (type $type lacks 0x800, msidbCustomActionTypeNoImpersonate): under User Account Control it has no administrator's rights for the machine's state"
    fi
  done < <(records "$custom_actions")
}

check_rollback() {
  local action type source target sequence next next_type next_source later later_sequence later_type
  while IFS=$'\037' read -r action type source target _; do
    in_script "$type" && (( type & 0x100 )) || continue
    sequence=$(sequence_of "$action" "$execute_sequence")
    if [ -z "$sequence" ]; then
      fail rollback "$action is a rollback action that is not in the InstallExecuteSequence"
      continue
    fi
    # The first action after it that runs in the script and is neither a
    # rollback nor a commit: the one it undoes.
    next=
    while IFS=$'\037' read -r later _ later_sequence; do
      (( later_sequence > sequence )) || continue
      later_type=$(type_of "$later")
      if [ -n "$later_type" ] && in_script "$later_type" && ! (( later_type & 0x300 )); then
        next=$later
        break
      fi
    done < <(records "$execute_sequence")
    if [ -z "$next" ]; then
      fail rollback "$action (sequence $sequence) is followed by no deferred action: it undoes nothing that comes after it"
      continue
    fi
    IFS=$'\037' read -r _ next_type next_source _ < <(records "$(awk -F'\t' -v a="$next" '$1 == a' <<<"$custom_actions")")
    [ "$next_source" = "$source" ] ||
      fail rollback "$action comes from $source, but the action it undoes, $next, from $next_source"
    (( (type & 0x800) == (next_type & 0x800) )) ||
      fail rollback "$action and the action it undoes, $next, run with different rights (one of them has 0x800)"
  done < <(records "$custom_actions")
}

check_components() {
  local component guid directory attributes condition key_path declared owner what
  local seen=" "
  while IFS=$'\037' read -r component guid directory attributes condition key_path; do
    declared=$(sed -n "s/.*<Component Id=\"$component\" Guid=\"\([^\"]*\)\".*/{\1}/p" "$wxs")
    if [[ ! $guid =~ ^\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}$ ]]; then
      fail components "component $component has no fixed GUID ('$guid')"
    elif [ "$guid" != "$declared" ]; then
      fail components "component $component has GUID $guid, not the fixed one that $(basename "$wxs") gives it ('$declared')"
    elif [[ $seen == *" $guid "* ]]; then
      fail components "component $component shares GUID $guid with another component"
    fi
    seen+="$guid "
    if [ -z "$key_path" ]; then
      fail components "component $component has no key path"
      continue
    fi
    if (( attributes & 4 )); then
      owner=$(rows Registry | awk -F'\t' -v k="$key_path" '$1 == k { print $6 }')
      what="registry row"
    else
      owner=$(rows File | awk -F'\t' -v k="$key_path" '$1 == k { print $2 }')
      what=file
    fi
    [ "$owner" = "$component" ] ||
      fail components "component $component's key path $key_path is not a $what of it (it belongs to '${owner:-nothing}')"
  done < <(records "$(rows Component)")
}

check_upgrade() {
  local code version secure newer older refused action condition type
  code=$(property UpgradeCode)
  version=$(property ProductVersion)
  secure=";$(property SecureCustomProperties);"
  # Rows: code, min, max, language, attributes, remove, property.
  # 2 = only detect, 256 = minimum inclusive, 512 = maximum inclusive.
  local row_code min max language attributes remove action_property
  newer= older=
  while IFS=$'\037' read -r row_code min max language attributes remove action_property; do
    [ "$row_code" = "$code" ] || continue
    if [ "$min" = "$version" ] && [ -z "$max" ] && (( (attributes & 2) && !(attributes & 256) )); then
      newer=${newer:-$action_property}
    elif [ "$max" = "$version" ] && (( !(attributes & 2) && !(attributes & 512) )); then
      older=${older:-$action_property}
    fi
  done < <(records "$(rows Upgrade)")
  if [ -z "$newer" ]; then
    fail upgrade "no row of the Upgrade table detects a version newer than $version (only detecting it)"
  else
    [[ $secure == *";$newer;"* ]] || fail upgrade "$newer is not in SecureCustomProperties: the elevated install never sees it"
    # An immediate action on exactly that condition whose failure ends the
    # install, after FindRelatedProducts has set it; or a launch condition.
    refused=
    while IFS=$'\037' read -r action condition _; do
      [ "$condition" = "$newer" ] || continue
      type=$(type_of "$action")
      if [ -n "$type" ] && ! in_script "$type" && ! (( type & 0x40 )); then
        refused=$action
        break
      fi
    done < <(records "$execute_sequence")
    if [ -n "$refused" ]; then
      (( $(sequence_of "$refused" "$execute_sequence") > $(sequence_of FindRelatedProducts "$execute_sequence") )) ||
        fail upgrade "$refused runs before FindRelatedProducts sets $newer"
    elif ! rows LaunchCondition | awk -F'\t' -v c="NOT $newer" '$1 == c { f = 1 } END { exit !f }'; then
      fail upgrade "nothing refuses the install when $newer (a newer version) is set: a downgrade would go on"
    fi
  fi
  if [ -z "$older" ]; then
    fail upgrade "no row of the Upgrade table detects a version older than $version for removal"
  else
    [[ $secure == *";$older;"* ]] || fail upgrade "$older is not in SecureCustomProperties: the elevated install never sees it"
    [ -n "$(sequence_of RemoveExistingProducts "$execute_sequence")" ] ||
      fail upgrade "RemoveExistingProducts is not in the InstallExecuteSequence: an older version would stay"
  fi
  [ -n "$(sequence_of FindRelatedProducts "$execute_sequence")" ] ||
    fail upgrade "FindRelatedProducts is not in the InstallExecuteSequence"
}

check_per_machine() {
  local all_users per_user template word_count
  all_users=$(property ALLUSERS)
  per_user=$(property MSIINSTALLPERUSER)
  template=$(summary Template)
  word_count=$(summary Source | cut -d' ' -f1)
  [ "$all_users" = 1 ] || fail per-machine "ALLUSERS is '$all_users', not 1 (per machine)"
  [ "$per_user" != 1 ] || fail per-machine "MSIINSTALLPERUSER is 1: Windows would install per user"
  (( (word_count & 8) == 0 )) ||
    fail per-machine "the summary's word count ($word_count) says no elevation is needed (8): Windows would not ask for consent"
  [[ $template == Intel\;* ]] || fail per-machine "the summary's platform is '${template%%;*}', not Intel (32-bit)"
  local component attributes search type
  while IFS=$'\037' read -r component _ _ attributes _; do
    (( (attributes & 256) == 0 )) || fail per-machine "component $component is marked 64-bit"
  done < <(records "$(rows Component)")
  while IFS=$'\037' read -r search _ _ _ type; do
    (( (${type:-0} & 16) == 0 )) || fail per-machine "registry search $search reads the 64-bit view"
  done < <(records "$(rows RegLocator)")
}

check_active_setup() {
  local version keys key stub_path wanted_version program
  version=$(property ProductVersion)
  keys=$(rows Registry | awk -F'\t' '$2 == 2 { k = $3; sub(/\\$/, "", k); print k }' |
    grep -E '^SOFTWARE\\Microsoft\\Active Setup\\Installed Components\\\{[0-9A-Fa-f-]{36}\}$' | sort -u || true)
  if [ -z "$keys" ]; then
    fail active-setup "the Registry table holds no Active Setup entry (HKLM SOFTWARE\\Microsoft\\Active Setup\\Installed Components\\{GUID})"
    return
  fi
  if [ "$(wc -l <<<"$keys")" -ne 1 ]; then
    fail active-setup "the Registry table holds more than one Active Setup entry"
    return
  fi
  key=$keys
  value_of() {
    rows Registry | awk -F'\t' -v k="$key" -v n="$1" '$2 == 2 && $4 == n { x = $3; sub(/\\$/, "", x); if (x == k) print $5 }'
  }
  stub_path=$(value_of StubPath)
  program=$(rows File | awk -F'\t' '{ n = $3; sub(/.*\|/, "", n) } toupper(n) == "VURIDEDE.EXE" { print $1 }')
  [ "$stub_path" = "\"[#$program]\" /i" ] ||
    fail active-setup "its StubPath is '$stub_path', not the installed VURIDEDE.EXE's registration (\"[#$program]\" /i)"
  wanted_version=${version//./,}
  [ "$(value_of Version)" = "$wanted_version" ] ||
    fail active-setup "its Version is '$(value_of Version)', not the package's version $version as $wanted_version: users would not get a newer version's registration"
}

check_system_account() {
  local condition
  condition=$(condition_of "$per_user_registration")
  [ -n "$(sequence_of "$per_user_registration" "$execute_sequence")" ] ||
    { fail system-account "$per_user_registration is not in the InstallExecuteSequence"; return; }
  [[ $condition == *'UserSID<>"S-1-5-18"'* ]] ||
    fail system-account "$per_user_registration runs on '$condition', also as the SYSTEM account (UserSID S-1-5-18), which has no user to register"
}

check_remembered_folder() {
  local signature root key name type written search find sequence
  IFS=$'\037' read -r _ signature < <(records "$(rows AppSearch | awk -F'\t' '$1 == "HOSTFOLDER"')") || true
  if [ -z "${signature:-}" ]; then
    fail remembered-folder "no AppSearch row reads HOSTFOLDER"
    return
  fi
  IFS=$'\037' read -r _ root key name type < <(records "$(rows RegLocator | awk -F'\t' -v s="$signature" '$1 == s')") || true
  written=$(rows Registry | awk -F'\t' -v r="${root:-}" -v k="${key:-}" -v n="${name:-}" \
    '{ x = $3; sub(/\\$/, "", x) } $2 == r && x == k && $4 == n && $5 == "[HOSTFOLDER]" { print $1 }')
  [ -n "$written" ] && [ "$root" = 2 ] ||
    fail remembered-folder "HOSTFOLDER is read from ${key:-nowhere}\\${name:-}, where no row of the package writes [HOSTFOLDER] under HKLM"
  for sequence in InstallExecuteSequence InstallUISequence; do
    search=$(sequence_of AppSearch "$(rows "$sequence")")
    find=$(sequence_of FindHostFolder "$(rows "$sequence")")
    [ -n "$search" ] && [ -n "$find" ] && (( search < find )) ||
      fail remembered-folder "in the $sequence, AppSearch (${search:-none}) does not run before FindHostFolder (${find:-none})"
  done
}

check_impersonation
check_rollback
check_components
check_upgrade
check_per_machine
check_active_setup
check_system_account
check_remembered_folder
if [ $failures -ne 0 ]; then
  echo "check-msi-tables: $(basename "$msi"): $failures broken rule(s)"
  exit 1
fi
echo "check-msi-tables: $(basename "$msi"): every rule holds (impersonation, rollback, components, upgrade, per-machine, active-setup, system-account, remembered-folder)"
