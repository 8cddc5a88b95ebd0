#!/usr/bin/env bash
# Installs the executable, its desktop entry and its icons (drawn from the page icon) under PREFIX,
# staged below DESTDIR when that is set. PREFIX defaults to /usr/local for root and ~/.local for
# anyone else, the places the desktop looks for entries and icons of its own accord.
# Usage: packaging/install.sh <build folder>
set -euo pipefail

build=${1:?usage: packaging/install.sh <build folder>}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
if [ -z "${PREFIX:-}" ]; then
  if [ "$(id -u)" -eq 0 ]; then PREFIX=/usr/local; else PREFIX=$HOME/.local; fi
fi
case $PREFIX in
  /*) ;;
  *) echo "install: PREFIX must be an absolute path, not $PREFIX" >&2; exit 2 ;;
esac
dest=${DESTDIR:-}
id=com.brindlex.quillmark
icon=$root/ui/public/favicon.svg
[ -x "$build/quillmark" ] || { echo "install: $build/quillmark is not built" >&2; exit 1; }
command -v rsvg-convert >/dev/null || { echo "install: rsvg-convert (librsvg2-bin) is missing" >&2; exit 1; }

install -Dm755 "$build/quillmark" "$dest$PREFIX/bin/quillmark"

apps=$dest$PREFIX/share/applications
install -d "$apps"
# The program path as one Exec argument: quoted, with the characters the entry format reserves
# escaped, when it holds anything beyond plain path characters (a space in the home folder).
program=$(printf '%s' "$PREFIX/bin/quillmark" | sed 's/%/%%/g')
if [[ ! $program =~ ^[A-Za-z0-9/._+%-]+$ ]]; then
  program="\"$(printf '%s' "$program" | sed 's/[\\"`$]/\\\\&/g')\""
fi
while IFS= read -r line; do
  [[ $line == Exec=* ]] && line="Exec=$program"
  printf '%s\n' "$line"
done <"$here/$id.desktop.in" >"$apps/$id.desktop"
chmod 644 "$apps/$id.desktop"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$apps/$id.desktop"; fi

icons=$dest$PREFIX/share/icons/hicolor
for size in 16 24 32 48 64 128 256 512; do
  install -d "$icons/${size}x$size/apps"
  rsvg-convert --width "$size" --height "$size" \
    --output "$icons/${size}x$size/apps/$id.png" "$icon"
done
install -Dm644 "$icon" "$icons/scalable/apps/$id.svg"

# A live install tells the desktop at once; a staged one leaves that to the package's own hooks.
if [ -z "$dest" ]; then
  command -v update-desktop-database >/dev/null && update-desktop-database -q "$PREFIX/share/applications" || true
  command -v gtk-update-icon-cache >/dev/null && gtk-update-icon-cache -q -t -f "$icons" || true
fi
# What the program needs at run time and this machine lacks: named, not installed from here.
if command -v dpkg-query >/dev/null; then
  mapfile -t wanted < <(grep -v -e '^#' -e '^$' "$here/depends.txt")
  lacking=$(bash "$root/scripts/missing-packages.sh" "${wanted[@]}")
  [ -z "$lacking" ] || echo "install: Quillmark also needs these packages: ${lacking//$'\n'/ }" >&2
fi
echo "Installed Quillmark under $dest$PREFIX"
