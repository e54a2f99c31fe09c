#!/usr/bin/env bash
# make-msi.sh VERSION FOLDER OUT.msi: the installer package (installer/paper-helper.wxs)
# of the files in FOLDER: VURIDEDE.EXE, qpm.exe and the custom actions'
# PAPERHELPER_SETUP.DLL, taken byte for byte as they are there (stripped and,
# where asked, signed by the caller), and shared-registry-rows.txt, the file
# type's shared entries as tools/msi_registry_rows prints them from the
# program's own registration. scripts/release.sh makes the release's package
# with it; the installer test makes a package of a lower version and the
# table check's test packages made wrong on purpose.
#
# The same inputs give the same bytes. wixl stores three things that change
# from build to build, each fixed here:
# - the package code (the summary's revision number), a new random GUID in
#   every build: set afterwards to a GUID derived from the version, the commit
#   time and the programs' contents; the product code is derived from the
#   version alone, so a version installed again is the same product (a repair)
#   and a new version is a new one (an upgrade);
# - the summary's creation and last-saved times, the time of the build: wixl
#   and msibuild run under faketime, its clock stopped at the commit's time
#   (SOURCE_DATE_EPOCH);
# - the cabinet's file times, the files' modification times: the files are
#   copied here and given the commit's time, read in UTC.
# wixl cannot store text outside ASCII (it leaves the database's code page
# unset): the code page (932), the Japanese product name and the shared
# entries' rows (one holds the file class's Japanese description) are set
# with msibuild afterwards, each row in the component of VURIDEDE.EXE. wixl
# also knows no rollback custom action and makes
# RollbackUserFileTypeRegistration an immediate one, which would undo the
# registration while installing: its type is set here (1345: a DLL in the
# package, 1, whose result is ignored, 64, run from the script, 1024, on
# rollback only, 256; as the installing user, like the action it undoes).
set -euo pipefail
version=${1:?"usage: $0 VERSION FOLDER OUT.msi"}
folder=${2:?"usage: $0 VERSION FOLDER OUT.msi"}
out=${3:?"usage: $0 VERSION FOLDER OUT.msi"}
: "${SOURCE_DATE_EPOCH:?"make-msi: SOURCE_DATE_EPOCH must be set (the commit's time)"}"
here=$(cd "$(dirname "$0")/.." && pwd)
product_name='QM用紙情報追加ツール (paper helper)'
case $version in
  *[!0-9.]* | "") echo "make-msi: '$version' is not a version number" >&2; exit 2 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
programs=(VURIDEDE.EXE qpm.exe PAPERHELPER_SETUP.DLL)
rows=$folder/shared-registry-rows.txt
[ -s "$rows" ] || { echo "make-msi: $rows is missing (tools/msi_registry_rows makes it)" >&2; exit 2; }
for file in "${programs[@]}"; do
  cp "$folder/$file" "$work/$file"
done
touch -d "@$SOURCE_DATE_EPOCH" "${programs[@]/#/$work/}"

# guid TEXT: a GUID made from the SHA-256 of the text (version 8, "custom").
guid() {
  local hash
  hash=$(printf '%s' "$1" | sha256sum | cut -c1-32)
  local variant=$(( (16#${hash:16:1} & 3) | 8 ))
  printf '%s-%s-8%s-%x%s-%s' "${hash:0:8}" "${hash:8:4}" "${hash:13:3}" "$variant" "${hash:17:3}" "${hash:20:12}" |
    tr a-f A-F
}
product_code=$(guid "paper helper product code $version")
contents=$(cd "$work" && sha256sum "${programs[@]}" && sha256sum <"$rows")
package_code=$(guid "paper helper package $version $SOURCE_DATE_EPOCH $contents")

# -f with an absolute time: a clock that stands still (without it, faketime
# starts the clock there and lets it run, and a slow build stores a later
# second).
at_commit_time() { TZ=UTC faketime -f "$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')" "$@"; }
# Active Setup compares versions written with commas.
active_setup_version=${version//./,}

# The shared entries as msibuild queries. Every field of a row is formatted
# text without a quote (msibuild's SQL has no escape for one); an empty value
# name is the default value, a row without the Name column.
row_queries=()
n=0
tab=$'\t'
while IFS= read -r row; do
  n=$((n + 1))
  tabs=${row//[^$tab]/}
  [ ${#tabs} -eq 3 ] || { echo "make-msi: row $n of $rows does not have four fields" >&2; exit 2; }
  # (read would take two tabs in a row, an empty name, for one.)
  root=${row%%"$tab"*} row=${row#*"$tab"}
  key=${row%%"$tab"*} row=${row#*"$tab"}
  name=${row%%"$tab"*} value=${row#*"$tab"}
  case "$root$key$name$value" in
    *"'"*) echo "make-msi: row $n of $rows holds a quote" >&2; exit 2 ;;
  esac
  if [ -n "$name" ]; then
    row_queries+=(-q "INSERT INTO \`Registry\` (\`Registry\`, \`Root\`, \`Key\`, \`Name\`, \`Value\`, \`Component_\`) VALUES ('SharedFileType$n', $root, '$key', '$name', '$value', 'Vuridede')")
  else
    row_queries+=(-q "INSERT INTO \`Registry\` (\`Registry\`, \`Root\`, \`Key\`, \`Value\`, \`Component_\`) VALUES ('SharedFileType$n', $root, '$key', '$value', 'Vuridede')")
  fi
done <"$rows"

cp "$here/installer/paper-helper.wxs" "$work/"
(cd "$work" && at_commit_time wixl -a x86 -o package.msi \
  -D Version="$version" -D ActiveSetupVersion="$active_setup_version" -D ProductCode="$product_code" \
  -D SetupActions=PAPERHELPER_SETUP.DLL \
  -D Vuridede=VURIDEDE.EXE -D Qpm=qpm.exe paper-helper.wxs)
printf '\r\n\r\n932\t_ForceCodepage\r\n' >"$work/_ForceCodepage.idt"
(cd "$work" && at_commit_time msibuild package.msi -i _ForceCodepage.idt \
  -q "UPDATE \`Property\` SET \`Value\` = '$product_name' WHERE \`Property\` = 'ProductName'" \
  -q "UPDATE \`CustomAction\` SET \`Type\` = 1345 WHERE \`Action\` = 'RollbackUserFileTypeRegistration'" \
  "${row_queries[@]}" \
  -s "paper helper $version" Quillmark "Intel;1041" "{$package_code}")
mv "$work/package.msi" "$out"
