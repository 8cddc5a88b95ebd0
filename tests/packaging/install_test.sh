#!/usr/bin/env bash
# Builds and stages the install as `make install DESTDIR=... PREFIX=...` does, and checks what it
# lays out: the executable without any test-only hook, its desktop entry and icons.
# Usage: install_test.sh <release build folder> <the test build's executable>
set -euo pipefail
[ -n "${1:-}" ] || { echo "FAIL: no release build folder given (make test passes it)" >&2; exit 1; }
build=$1
test_bin=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# The make that runs these suites is not the one below.
unset MAKEFLAGS MFLAGS MAKELEVEL
release_make() { make -C "$root" --no-print-directory BUILD="$build" "$@"; }

# Brought up to date first; the install then starts from a build with nothing changed, which it
# must not build again (neither the page nor the executable).
release_make build >"$stage/build.log" 2>&1 || { cat "$stage/build.log" >&2; echo "FAIL: the release build failed" >&2; exit 1; }
stamps() { stat -c '%n %.9Y' "$build/quillmark" "$root/ui/dist/index.html" 2>/dev/null; }
before=$(stamps)
DESTDIR=$stage PREFIX=/opt/qm release_make install >/dev/null
[ "$(stamps)" = "$before" ] || fail "make install rebuilt a build with nothing changed: $before -> $(stamps)"
top=$stage/opt/qm
id=com.brindlex.quillmark

cmp -s "$build/quillmark" "$top/bin/quillmark" || fail "the executable is not installed as built"
[ -x "$top/bin/quillmark" ] || fail "the installed executable cannot run"

# No test-only switch or variable in what is installed (the embedded desktop module included). The
# test build holds each of them, which shows that the look finds them where they are.
found=$(strings -a "$top/bin/quillmark" | grep -i -E 'automation|QUILLMARK_TEST_|quillmark-probe' | sort -u || true)
[ -z "$found" ] || fail "the installed executable holds test-only hooks: $found"
strings -a "$test_bin" >"$stage/test-build-strings"
for name in --automation QUILLMARK_TEST_UPDATER QUILLMARK_TEST_UPDATER_CA QUILLMARK_TEST_UPDATER_EXECUTABLE \
  QUILLMARK_TEST_DIALOG_ANSWERS QUILLMARK_TEST_STARTUP_PROBE; do
  grep -q -x -e "$name" "$stage/test-build-strings" || fail "the test build lacks $name: the look above proves nothing"
done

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

# The packages the machine lacks are asked of dpkg all at once: a name it does not know, which makes
# it fail, leaves the ones it knows as they are.
got=$(bash "$root/scripts/missing-packages.sh" dpkg quillmark-no-such-package bash | tr '\n' ' ')
[ "$got" = "quillmark-no-such-package " ] || fail "among installed packages and an unknown one, missing: '$got'"

# A relative PREFIX would scatter files relative to wherever make runs; it is refused.
if DESTDIR=$stage/rel PREFIX=opt bash "$root/packaging/install.sh" "$build" 2>/dev/null; then
  fail "a relative PREFIX was accepted"
fi
[ ! -e "$stage/rel" ] || fail "a refused install left files behind"

[ "$failures" -eq 0 ] && echo "install layout ok"
exit "$failures"
