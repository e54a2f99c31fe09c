#!/usr/bin/env bash
# release-verify.sh (what "release.sh --verify" runs): shows that the release
# is reproducible. Clones the current commit twice, into folders of other
# names and depths under build/release-verify, makes the release in each with
# that clone's own scripts/release.sh, one after the other, and compares the
# two byte for byte: every file in the zips, the zips, the installer
# packages and the SHA256SUMS beside them, and the programs and the package's
# custom actions as linked (before stripping). Names each file
# that differs and exits non-zero then, keeping both clones to look into; they
# are removed when all is the same. A work tree with changes that are not
# committed is refused: the clones would be built without them.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -n "$(git status --porcelain)" ]; then
  echo "release --verify: the work tree has changes that are not committed; the clones would build commit $(git rev-parse --short HEAD) without them. Commit or stash them first:" >&2
  git status --short >&2
  exit 1
fi
commit=$(git rev-parse HEAD)
started=$SECONDS
# Each clone compiles every object itself: objects from the compiler cache
# would only show that the cache gives back what it was given.
export CCACHE_DISABLE=1
verify=$PWD/build/release-verify
rm -rf "$verify"
# Different lengths and depths, so that a folder name left in a file shows.
clones=("$verify/a/paper-helper" "$verify/second-build/in/a/deeper/folder/paper-helper")
for clone in "${clones[@]}"; do
  mkdir -p "$(dirname "$clone")"
  git clone --quiet --no-checkout "$PWD" "$clone"
  git -C "$clone" checkout --quiet --detach "$commit"
  echo "release --verify: building commit $(git rev-parse --short "$commit") in $clone"
  build_started=$SECONDS
  if ! (cd "$clone" && ./scripts/release.sh) >"$clone.log" 2>&1; then
    tail -n 30 "$clone.log" >&2
    echo "release --verify: the release failed in $clone (log: $clone.log)" >&2
    exit 1
  fi
  echo "release --verify: made in $((SECONDS - build_started)) s"
done

build=build/mingw-i686-release
first=${clones[0]}/$build
second=${clones[1]}/$build
zip_name=$(basename "$(ls "$first"/paper-helper-*-win32.zip)")
msi_name=$(basename "$(ls "$first"/paper-helper-*.msi)")
for tree in "$first" "$second"; do
  mkdir "$tree/unpacked"
  (cd "$tree/unpacked" && cmake -E tar xf "../$zip_name")
done
status=0
differs() { echo "release --verify: $1 differs between the two builds" >&2; status=1; }
# Every file either zip holds, so that one missing from a zip counts too.
while IFS= read -r member; do
  cmp -s "$first/unpacked/$member" "$second/unpacked/$member" || differs "${member#./} (in the zip)"
done < <( (cd "$first/unpacked" && find . -type f; cd "$second/unpacked" && find . -type f) | LC_ALL=C sort -u)
members_differ=$status
for file in "$zip_name" "$msi_name" SHA256SUMS src/app/VURIDEDE.EXE tools/qpm/qpm.exe installer/PAPERHELPER_SETUP.DLL; do
  cmp -s "$first/$file" "$second/$file" || differs "$build/$file"
done
if [ $members_differ -eq 0 ] && ! cmp -s "$first/$zip_name" "$second/$zip_name"; then
  echo "release --verify: the files in the zips are the same: their entries' order, times or modes differ" >&2
fi
if [ $status -ne 0 ]; then
  echo "release --verify: the two builds are kept in $verify" >&2
  exit 1
fi
sums=$(cat "$first/SHA256SUMS")
rm -rf "$verify"
echo "release --verify: both builds of commit $(git rev-parse --short "$commit") are the same bytes (in $((SECONDS - started)) s):"
echo "$sums"
