#!/usr/bin/env bash
# Builds the client's Debian package from a build tree, unpacks it into a scratch root and
# checks what it holds and declares; the unpacked program prints its version; lintian and
# appstreamcli, where installed, find nothing to say.
#   package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cd "$build"
cpack -G DEB -B "$scratch/out" > "$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/out/krv58-presenze_*.deb)
root="$scratch/root"
dpkg-deb -x "$deb" "$root"

fail() { echo "FAIL: $*" >&2; exit 1; }
for f in usr/bin/presenze \
         "usr/share/presenze/NoteOperative/Morlu Manuale utente per la Immissione delle presenze.pdf" \
         usr/share/presenze/NoteOperative/Note.pdf \
         usr/share/presenze/immagini/logo-presenze.jpg \
         usr/share/applications/krv58-presenze.desktop \
         usr/share/icons/hicolor/scalable/apps/krv58-presenze.svg \
         usr/share/icons/hicolor/48x48/apps/krv58-presenze.png \
         usr/share/icons/hicolor/256x256/apps/krv58-presenze.png \
         usr/share/doc/krv58-presenze/presenze.ini.example \
         usr/share/doc/krv58-presenze/copyright \
         usr/share/doc/krv58-presenze/changelog.gz \
         usr/share/man/man1/presenze.1.gz \
         usr/share/metainfo/example.quorvenda.presenze.metainfo.xml; do
    [ -s "$root/$f" ] || fail "missing $f"
done
# Only the client: no contract server, no tests.
if find "$root" -name 'presenze-devserver*' | grep -q .; then fail "the contract server is in the package"; fi
[ "$(find "$root/usr/bin" -type f | wc -l)" -eq 1 ] || fail "more than the program in usr/bin"

# The program is stripped: no symbol table, no debug sections.
file -b "$root/usr/bin/presenze" | grep -q ', stripped' || fail "the program is not stripped"
# The manual page and the changelog are compressed with gzip -9, without name and time.
for f in usr/share/man/man1/presenze.1.gz usr/share/doc/krv58-presenze/changelog.gz; do
    gzip -t "$root/$f" || fail "$f is not gzip"
    [ "$(od -An -tx1 -j4 -N4 "$root/$f" | tr -d ' ')" = 00000000 ] || fail "$f has a time stamp"
done
# The manual page lists the options --help prints.
help=$(env -u DISPLAY "$root/usr/bin/presenze" --help)
page=$(zcat "$root/usr/share/man/man1/presenze.1.gz")
for o in -h --help -v --version; do
    [[ "$help" == *"$o"* ]] || fail "--help lacks $o"
    [[ "$page" == *"${o//-/\\-}"* ]] || fail "the manual page lacks $o"
done
# The release of the changelog and of the AppStream entry is the package's.
zcat "$root/usr/share/doc/krv58-presenze/changelog.gz" | head -1 | grep -qF "($version)" ||
    fail "changelog version"
grep -qF "<release version=\"$version\"" \
    "$root/usr/share/metainfo/example.quorvenda.presenze.metainfo.xml" || fail "metainfo release"
# An extended description below the summary.
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 2 ] || fail "no extended description"

# The desktop entry runs the installed program with the installed icon.
grep -qx 'Exec=presenze' "$root/usr/share/applications/krv58-presenze.desktop" || fail "Exec"
grep -qx 'Icon=krv58-presenze' "$root/usr/share/applications/krv58-presenze.desktop" || fail "Icon"
if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$root/usr/share/applications/krv58-presenze.desktop"
fi

if command -v appstreamcli > /dev/null; then
    # The entry and the menu entry it launches, without fetching the screenshot.
    appstreamcli validate-tree --no-net --pedantic "$root" > "$scratch/as.log" 2>&1 ||
        { cat "$scratch/as.log"; fail "appstreamcli validate"; }
    # Only the note that the validator does not know the example top-level domain.
    if grep -E '^\s*[EWIP]:' "$scratch/as.log" | grep -v ' cid-maybe-not-rdns ' | grep -q .; then
        cat "$scratch/as.log"
        fail "appstreamcli validate"
    fi
fi
if command -v lintian > /dev/null; then
    as_root=()
    [ "$(id -u)" -ne 0 ] || as_root=(--allow-root)
    out=$(lintian "${as_root[@]}" --fail-on error,warning "$deb" 2>&1) ||
        { echo "$out"; fail "lintian"; }
    [ -z "$out" ] || { echo "$out"; fail "lintian"; }
fi

# Declared dependencies come from the program's libraries, its SQLite driver and Qt's
# translations.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6sql6-sqlite qt6-translations-l10n libcurl4 libssl3 libzip4 libc6; do
    [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version $(dpkg-deb -f "$deb" Version)"

out=$(env -u DISPLAY "$root/usr/bin/presenze" --version)
[ "$out" = "KRV58 4100 Presenze $version" ] || fail "--version printed: $out"
echo "ok: $(basename "$deb")"
