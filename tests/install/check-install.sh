#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs to offer Tarvu in its
# menus: the program, a valid desktop entry whose Exec and Icon resolve to installed files, the icons,
# the manual page and the documents. Usage: check-install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null

# The program, and every library it needs found.
[ -x "$prefix/bin/tarvu" ] || fail "bin/tarvu is missing or not executable"
if [ -x "$prefix/bin/tarvu" ] && command -v ldd >/dev/null; then
    missing=$(ldd "$prefix/bin/tarvu" | grep "not found" || true)
    [ -z "$missing" ] || fail "bin/tarvu lacks libraries: $missing"
fi

# The desktop entry: valid, in the dial-up category, naming the installed program and icon.
entry="$prefix/share/applications/tarvu.desktop"
if [ -f "$entry" ]; then
    desktop-file-validate "$entry" || fail "tarvu.desktop does not validate"
    grep -qx "Categories=Network;Dialup;" "$entry" || fail "tarvu.desktop is not in Network;Dialup"
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    [ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed program"
    icon_name=$(sed -n 's/^Icon=//p' "$entry")
    [ -f "$prefix/share/icons/hicolor/32x32/apps/$icon_name.png" ] || fail "Icon=$icon_name has no 32x32 icon"
else
    fail "share/applications/tarvu.desktop is missing"
fi

# Each icon is a PNG of the size its folder says: width and height sit in the IHDR chunk at bytes 16-23.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }
for size in 32x32 128x128; do
    icon="$prefix/share/icons/hicolor/$size/apps/tarvu.png"
    if [ ! -f "$icon" ]; then
        fail "icons/hicolor/$size/apps/tarvu.png is missing"
        continue
    fi
    [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "$size icon is not a PNG"
    [ "$(png_size "$icon")" = "$size" ] || fail "$size icon is $(png_size "$icon")"
done

# The manual page and the changelog are compressed whole; the help text and licence are there.
for gz in share/man/man1/tarvu.1.gz share/doc/tarvu/changelog.gz; do
    gzip -t "$prefix/$gz" 2>/dev/null || fail "$gz is missing or not a whole gzip file"
done
gzip -dc "$prefix/share/man/man1/tarvu.1.gz" 2>/dev/null | grep -q '^\.TH TARVU 1' || fail "the manual page has no title line"
for doc in help.html copyright; do
    [ -s "$prefix/share/doc/tarvu/$doc" ] || fail "share/doc/tarvu/$doc is missing"
done

[ "$failures" -eq 0 ] && echo "install tree complete"
exit "$((failures > 0))"
