#!/usr/bin/env bash
# check_package.sh BUILD_DIR PROGRAM...: packs BUILD_DIR with CPack into a temporary folder, unpacks the .deb
# with dpkg -x and checks its files, control data, desktop entry, metainfo, lintian's verdict, and
# that the installed program starts.
set -euo pipefail
build=$(cd "$1" && pwd)
shift
programs=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    exit 1
}
debs=("$work"/out/lumivane_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single lumivane_*.deb" >&2; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

# Control data: name, computed dependencies, the udev recommendation, the maintainer scripts.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = lumivane ] || fail "Package is '$(field Package)'"
depends=$(field Depends)
for lib in libqt6widgets6 libqt6core6 libftdi1-2 libusb-1.0-0 libudev1 libsodium23 libc6; do
    grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
grep -q "\budev\b" <<<"$(field Recommends)" || fail "Recommends lacks udev"
dpkg-deb --control "$deb" "$work/control"
for script in postinst postrm; do
    [ -x "$work/control/$script" ] || fail "$script missing or not executable"
    grep -q "udevadm control --reload-rules" "$work/control/$script" || fail "$script does not reload rules"
    grep -q "udevadm trigger" "$work/control/$script" || fail "$script does not trigger"
    sh -n "$work/control/$script" || fail "$script is not valid sh"
done

root=$work/root
dpkg -x "$deb" "$root"

# What is installed, and nothing else: no test programs, no libraries, no headers.
expected="./usr/lib/udev/rules.d/60-lumivane-ftdi.rules
./usr/share/applications/lumivane.desktop
./usr/share/doc/lumivane/changelog.gz
./usr/share/doc/lumivane/copyright
./usr/share/icons/hicolor/128x128/apps/lumivane.png
./usr/share/icons/hicolor/scalable/apps/lumivane.svg
./usr/share/metainfo/example.quorvetex.lumivane.metainfo.xml"
for program in "${programs[@]}"; do
    [ -n "$program" ] || continue # a program this build does not make
    expected=$(printf '%s\n./usr/bin/%s\n./usr/share/man/man1/%s.1.gz' "$expected" "$program" "$program")
done
actual=$(cd "$root" && find . -type f -o -type l | sort)
[ "$actual" = "$(sort <<<"$expected")" ] || fail "files differ:
$(diff <(sort <<<"$expected") <(echo "$actual"))"

for program in "$root"/usr/bin/*; do
    [ -x "$program" ] || fail "$program not executable"
    file "$program" | grep -q "ELF 64-bit.*stripped" || fail "$(file "$program")"
    file "$program" | grep -q "not stripped" && fail "$program not stripped"
done
rule=$root/usr/lib/udev/rules.d/60-lumivane-ftdi.rules
grep -q 'ENV{ID_MM_DEVICE_IGNORE}="1"' "$rule" || fail "rule does not keep ModemManager away"
grep -q 'TAG+="uaccess"' "$rule" || fail "rule gives no access to the seat's user"
grep -q 'ATTR{idVendor}=="0403"' "$rule" || fail "rule not for FTDI bridges"
file "$root/usr/share/icons/hicolor/128x128/apps/lumivane.png" | grep -q "PNG image data, 128 x 128" ||
    fail "icon: $(file "$root/usr/share/icons/hicolor/128x128/apps/lumivane.png")"
grep -q "<svg" "$root/usr/share/icons/hicolor/scalable/apps/lumivane.svg" || fail "SVG icon"
gzip -t "$root/usr/share/doc/lumivane/changelog.gz" || fail "changelog not gzip"

# Every program has its manual page, compressed without a name or time stamp, that man renders
# without a warning and that names the program.
for program in "${programs[@]}"; do
    [ -n "$program" ] || continue
    page=$root/usr/share/man/man1/$program.1.gz
    gzip -t "$page" || { fail "$program.1.gz not gzip"; continue; }
    file "$page" | grep -q "was \"$program.1\"" && fail "$program.1.gz keeps its file name"
    rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$page" 2>"$work/man.log") ||
        fail "man $program: $(cat "$work/man.log")"
    [ -s "$work/man.log" ] && fail "man $program warns: $(cat "$work/man.log")"
    grep -q "^ *$program \+- " <<<"$rendered" || fail "man $program: no NAME line for $program"
done

# Desktop entry and metainfo, as the desktop and the software centres read them.
desktop=$root/usr/share/applications/lumivane.desktop
desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1 || fail "desktop-file-validate: $(cat "$work/desktop.log")"
grep -q "error" "$work/desktop.log" && fail "desktop-file-validate: $(cat "$work/desktop.log")"
grep -q '^Name\[ru\]=\|^GenericName\[ru\]=' "$desktop" || fail "no Russian name"
grep -q '^Categories=.*Utility;.*Settings;' "$desktop" || fail "categories: $(grep Categories "$desktop")"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$root/usr/bin/${exec_line%% *}" ] || fail "Exec=$exec_line is not an installed program"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -e "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon not installed"
metainfo=$root/usr/share/metainfo/example.quorvetex.lumivane.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli: $(cat "$work/appstream.log")"
grep -q '<launchable type="desktop-id">lumivane.desktop</launchable>' "$metainfo" || fail "metainfo launchable"
grep -q 'docs/main-window-extended.png</image>' "$metainfo" || fail "metainfo screenshot"

# lintian: no errors (warnings are allowed, and shown), and no program without its manual page.
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || fail "lintian:
$(cat "$work/lintian.log")"
cat "$work/lintian.log"
grep -q "no-manual-page\|manpage" "$work/lintian.log" && fail "lintian on the manual pages:
$(grep "no-manual-page\|manpage" "$work/lintian.log")"

# The program the desktop entry starts comes up from the unpacked tree and keeps running.
mkdir -p "$work/home"
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config QT_QPA_PLATFORM=offscreen \
    "$root/usr/bin/${exec_line%% *}" >"$work/run.log" 2>&1 &
pid=$!
sleep 3
if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null || true
else
    wait "$pid" && status=0 || status=$?
    fail "installed program ended at start with $status: $(cat "$work/run.log")"
fi

[ "$failures" -eq 0 ] || exit 1
echo "package checks passed"
