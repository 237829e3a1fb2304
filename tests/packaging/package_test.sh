#!/usr/bin/env bash
# Builds the client's Debian package from a build tree, unpacks it into a scratch root and
# checks what it holds and declares; the unpacked program prints its version.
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
         usr/share/doc/krv58-presenze/presenze.ini.example; do
    [ -s "$root/$f" ] || fail "missing $f"
done
# Only the client: no contract server, no tests.
if find "$root" -name 'presenze-devserver*' | grep -q .; then fail "the contract server is in the package"; fi
[ "$(find "$root/usr/bin" -type f | wc -l)" -eq 1 ] || fail "more than the program in usr/bin"

# The desktop entry runs the installed program with the installed icon.
grep -qx 'Exec=presenze' "$root/usr/share/applications/krv58-presenze.desktop" || fail "Exec"
grep -qx 'Icon=krv58-presenze' "$root/usr/share/applications/krv58-presenze.desktop" || fail "Icon"
if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$root/usr/share/applications/krv58-presenze.desktop"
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
