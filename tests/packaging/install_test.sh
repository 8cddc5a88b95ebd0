#!/usr/bin/env bash
# Stages the install the way `make install DESTDIR=... PREFIX=...` does and checks what it lays out.
# Usage: install_test.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

DESTDIR=$stage PREFIX=/opt/qm bash "$root/packaging/install.sh" "$build" >/dev/null
top=$stage/opt/qm
id=com.brindlex.quillmark

cmp -s "$build/quillmark" "$top/bin/quillmark" || fail "the executable is not installed as built"
[ -x "$top/bin/quillmark" ] || fail "the installed executable cannot run"

entry=$top/share/applications/$id.desktop
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
for line in "Name=Quillmark" "Exec=/opt/qm/bin/quillmark" "Icon=$id" "Type=Application"; do
  grep -qx "$line" "$entry" || fail "the desktop entry lacks $line"
done
grep -q '^Categories=.*Office;' "$entry" || fail "the desktop entry has no Office category"

# Each icon is a PNG of its own size: the IHDR width and height sit at bytes 16..23.
for size in 16 24 32 48 64 128 256 512; do
  png=$top/share/icons/hicolor/${size}x$size/apps/$id.png
  if [ ! -f "$png" ]; then fail "no ${size}px icon"; continue; fi
  header=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
  want=$(printf '89504e470d0a1a0a0000000d49484452%08x%08x' "$size" "$size")
  [ "$header" = "$want" ] || fail "the ${size}px icon is not a ${size}x$size PNG ($header)"
done
cmp -s "$root/ui/public/favicon.svg" "$top/share/icons/hicolor/scalable/apps/$id.svg" ||
  fail "the scalable icon is not the page icon"

# A prefix with characters the entry format reserves still gives one valid Exec argument.
while IFS='|' read -r prefix exec_line; do
  DESTDIR=$stage/odd PREFIX=$prefix bash "$root/packaging/install.sh" "$build" >/dev/null
  odd=$stage/odd$prefix/share/applications/$id.desktop
  desktop-file-validate "$odd" || fail "the entry for prefix '$prefix' does not validate"
  got=$(grep '^Exec=' "$odd")
  [ "$got" = "$exec_line" ] || fail "prefix '$prefix': $got instead of $exec_line"
  rm -rf "$stage/odd"
done <<'CASES'
/home/ann smith/.local|Exec="/home/ann smith/.local/bin/quillmark"
/opt/q$HOME`x`|Exec="/opt/q\\$HOME\\`x\\`/bin/quillmark"
/opt/50%|Exec=/opt/50%%/bin/quillmark
CASES

# A relative PREFIX would scatter files relative to wherever make runs; it is refused.
if DESTDIR=$stage/rel PREFIX=opt bash "$root/packaging/install.sh" "$build" 2>/dev/null; then
  fail "a relative PREFIX was accepted"
fi
[ ! -e "$stage/rel" ] || fail "a refused install left files behind"

[ "$failures" -eq 0 ] && echo "install layout ok"
exit "$failures"
