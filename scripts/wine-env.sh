# Sourced by every script that runs Windows programs under Wine, and by
# wine-run.sh, through which ctest runs the Windows test programs.
# Needs PAPERHELPER_WINE, the Wine loader of the programs' bitness (the build
# tree chooses it: /usr/lib/wine/wine for the 32-bit build, wine64 for the
# x86_64 one), and WINEPREFIX. Everything runs through that one loader, "reg"
# included: a 32-bit program and the 32-bit reg.exe share the 32-bit (WOW64)
# registry view, where the host's 32-bit installer writes its keys. The loader
# is always named explicitly: which one a bare "wine" picks changes when
# wine32 is installed.
wine=${PAPERHELPER_WINE:?"PAPERHELPER_WINE must name the Wine loader"}
: "${WINEPREFIX:?"WINEPREFIX must name the Wine prefix"}"
# The server of the loader's own Wine installation, chosen as that
# installation's wrapper chooses it, not whichever "wineserver" is first on
# PATH (another Wine's server cannot talk to this loader's programs).
wineserver=${wine%/*}/wineserver64
[ -x "$wineserver" ] || wineserver=${wine%/*}/wineserver32
export WINEPREFIX WINELOADER=$wine WINESERVER=$wineserver WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  LC_ALL=ja_JP.UTF-8

# A Linux path as the programs see it.
windows_path() { echo "Z:${1//\//\\}"; }
