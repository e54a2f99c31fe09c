# Sourced by the tests that check the file-type registration of the real
# VURIDEDE.EXE with "reg query" (after scripts/wine-env.sh): the registration
# check of the program and the installer test.
#
#   registration_listing              the keys that "/i" writes, as reg lists them
#   expected_registration PROGRAM [TYPE...]
#                                     that listing after "/i" of the program at
#                                     PROGRAM, with Netscape Navigator installed
#                                     and its viewers key holding the TYPE
#                                     values (other MIME types) before

registration_mime='application/x-qm-download-paper'
registration_keys=(
  "HKCR\\MIME\\Database\\Content Type\\$registration_mime"
  'HKCR\.qpm'
  'HKCR\qpmfile'
  'HKCR\qpmfile\shell\open\command'
  "HKCU\\SOFTWARE\\Quillmark\\Fetchwell\\2.0\\Types\\$registration_mime"
  'HKCU\Software\Netscape\Netscape Navigator\Viewers'
  'HKCU\Software\Netscape\Netscape Navigator\Suffixes'
)

# The listing of one key in UTF-8, without carriage returns and blank lines;
# nothing for a key that does not exist ("reg" then fails).
registration_query() {
  local listing
  listing=$("$wine" reg query "$1" </dev/null 2>/dev/null) || return 0
  echo "$listing" | iconv -f CP932 -t UTF-8 | tr -d '\r' | sed '/^$/d'
}

registration_listing() {
  local key
  for key in "${registration_keys[@]}"; do registration_query "$key"; done
}

expected_registration() {
  local program=$1
  shift
  local types=("$@") n
  cat <<END
HKEY_CLASSES_ROOT\\MIME\\Database\\Content Type\\$registration_mime
    Extension    REG_SZ    .qpm
HKEY_CLASSES_ROOT\\.qpm
    (既定)    REG_SZ    qpmfile
    Content Type    REG_SZ    $registration_mime
HKEY_CLASSES_ROOT\\qpmfile
    (既定)    REG_SZ    QM用紙情報ダウンロード用ファイル
    EditFlags    REG_BINARY    00000100
HKEY_CLASSES_ROOT\\qpmfile\\shell
HKEY_CLASSES_ROOT\\qpmfile\\shell\\open\\command
    (既定)    REG_SZ    "$program" "%1"
HKEY_CURRENT_USER\\SOFTWARE\\Quillmark\\Fetchwell\\2.0\\Types\\$registration_mime
    Action    REG_DWORD    0x1
    Application    REG_SZ    $program
    Extensions    REG_SZ    qpm
    ProgID    REG_SZ    
HKEY_CURRENT_USER\\Software\\Netscape\\Netscape Navigator\\Viewers
    $registration_mime    REG_SZ    $program
END
  for n in "${!types[@]}"; do
    echo "    TYPE$n    REG_SZ    ${types[$n]}"
  done
  cat <<END
    TYPE${#types[@]}    REG_SZ    $registration_mime
HKEY_CURRENT_USER\\Software\\Netscape\\Netscape Navigator\\Suffixes
    $registration_mime    REG_SZ    qpm
END
}
