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
for lib in libqt6widgets6 libqt6core6 libftdi1-2 libusb-1.0-0 libudev1 libsodium23 libfontconfig1 libc6; do
    grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
# Packages the programs need that Qt's own libraries only recommend: the xcb plugin (without it the
# window aborts) and Qt's Russian catalogue (without it the dialogs speak English); and the
# PostgreSQL client, opened when a registry on a server is first used, so no library links it.
for package in qt6-qpa-plugins qt6-translations-l10n libpq5; do
    grep -q "\b$package\b" <<<"$depends" || fail "Depends lacks $package: $depends"
done
grep -q "\budev\b" <<<"$(field Recommends)" || fail "Recommends lacks udev"
[ -z "$(field Homepage)" ] || fail "Homepage $(field Homepage): no address that resolves"
dpkg-deb --control "$deb" "$work/control"
for script in postinst postrm; do
    [ -x "$work/control/$script" ] || fail "$script missing or not executable"
    grep -q "udevadm control --reload-rules" "$work/control/$script" || fail "$script does not reload rules"
    grep -q "udevadm trigger" "$work/control/$script" || fail "$script does not trigger"
    sh -n "$work/control/$script" || fail "$script is not valid sh"
done

# postinst where udev runs (reloads and triggers quietly) and where it does not (a container, a
# chroot: says when the rule will take effect), with a udevadm of our own first on PATH.
mkdir -p "$work/udev-up" "$work/udev-down"
printf '#!/bin/sh\necho "$*" >>"%s/udevadm.log"\n' "$work" >"$work/udev-up/udevadm"
printf '#!/bin/sh\necho "$*" >>"%s/udevadm.log"\nexit 1\n' "$work" >"$work/udev-down/udevadm"
chmod +x "$work/udev-up/udevadm" "$work/udev-down/udevadm"
said=$(PATH="$work/udev-up:$PATH" sh "$work/control/postinst" configure 2>&1) || fail "postinst failed with udev"
[ -z "$said" ] || fail "postinst with udev running says: $said"
grep -q "^trigger " "$work/udevadm.log" || fail "postinst with udev running did not trigger"
said=$(PATH="$work/udev-down:$PATH" sh "$work/control/postinst" configure 2>&1) || fail "postinst failed without udev"
grep -q "takes effect when udev runs or the bridge is plugged in again" <<<"$said" ||
    fail "postinst without udev says: '$said'"

root=$work/root
dpkg -x "$deb" "$root"

# What is installed, and nothing else: no test programs, no libraries, no headers.
expected="./usr/lib/udev/rules.d/60-lumivane-ftdi.rules
./usr/share/applications/lumivane.desktop
./usr/share/doc/lumivane/README.Debian
./usr/share/doc/lumivane/changelog.gz
./usr/share/doc/lumivane/copyright
./usr/share/icons/hicolor/128x128/apps/lumivane.png
./usr/share/icons/hicolor/scalable/apps/lumivane.svg
./usr/share/lumivane/translations/lumivane_en.qm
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
grep -q 'GROUP="plugdev", MODE="0660"\|MODE="0660", GROUP="plugdev"' "$rule" ||
    fail "rule gives no access to plugdev (ssh, services)"
grep -q 'ATTR{idVendor}=="0403"' "$rule" || fail "rule not for FTDI bridges"
products=$(sed -n 's/.*ATTR{idProduct}=="\([0-9a-f|]*\)".*/\1/p' "$rule" | tr '|' ' ')
# Every line that gives access names a unit's USB product string, and only those: any other device
# behind an FTDI bridge is somebody else's.
while IFS= read -r line; do
    case "$line" in '#'* | '') continue ;; esac
    grep -q 'ATTR{product}=="Quorvatex|OBSIDIBOX",' <<<"$line" ||
        fail "rule gives access to FTDI bridges that are not units: $line"
done <"$rule"
[ -n "$products" ] || fail "rule not limited to FTDI products"
readme=$root/usr/share/doc/lumivane/README.Debian
for topic in uaccess plugdev lumivane-cli credentials.key; do
    grep -q "$topic" "$readme" || fail "README.Debian does not mention $topic"
done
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
# One main category, or menus list the program once under each.
main_categories=$(sed -n 's/^Categories=//p' "$desktop" | tr ';' '\n' |
    grep -cx 'AudioVideo\|Audio\|Video\|Development\|Education\|Game\|Graphics\|Network\|Office\|Science\|Settings\|System\|Utility' || true)
[ "$main_categories" -eq 1 ] || fail "desktop entry has $main_categories main categories: $(grep Categories "$desktop")"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$root/usr/bin/${exec_line%% *}" ] || fail "Exec=$exec_line is not an installed program"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -e "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon not installed"
metainfo=$root/usr/share/metainfo/example.quorvetex.lumivane.metainfo.xml
# Validated as a software centre would, addresses included: none may point where nothing answers.
appstreamcli validate "$metainfo" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli: $(cat "$work/appstream.log")"
grep -q 'https\?://' "$metainfo" "$desktop" && fail "an address that never resolves: $(grep -ho 'https\?://[^<"]*' "$metainfo" "$desktop")"
grep -q '<launchable type="desktop-id">lumivane.desktop</launchable>' "$metainfo" || fail "metainfo launchable"
for program in "${programs[@]}"; do
    [ -n "$program" ] || continue
    grep -q "<binary>$program</binary>" "$metainfo" || fail "metainfo does not provide $program"
done
# The products the rule gives access to are the ones the metainfo advertises, and no others.
advertised=$(sed -n 's/.*<modalias>usb:v0403p\([0-9A-Fa-f]*\)d\*<\/modalias>.*/\1/p' "$metainfo" | tr 'A-F' 'a-f' | sort | xargs)
[ "$advertised" = "$(tr ' ' '\n' <<<"$products" | sort | xargs)" ] ||
    fail "metainfo advertises '$advertised', the rule serves '$products'"
# One licence, named alike in the metainfo and the copyright file.
licence=$(sed -n 's/.*<project_license>\(.*\)<\/project_license>.*/\1/p' "$metainfo")
copyright_licence=$(sed -n 's/^License: //p' "$root/usr/share/doc/lumivane/copyright" | sort -u)
[ -n "$licence" ] && [ "$licence" = "$copyright_licence" ] ||
    fail "licence: metainfo '$licence', copyright '$copyright_licence'"

# lintian: no errors (warnings are allowed, and shown), and no program without its manual page.
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || fail "lintian:
$(cat "$work/lintian.log")"
cat "$work/lintian.log"
grep -q "no-manual-page\|manpage" "$work/lintian.log" && fail "lintian on the manual pages:
$(grep "no-manual-page\|manpage" "$work/lintian.log")"
# Built with Debian's hardening flags: no hardening tag even at lintian's most talkative. A build
# made without them on purpose (LUMIVANE_HARDENING=OFF: the sanitized one) is not held to it.
if [ "${LUMIVANE_HARDENING:-ON}" = ON ]; then
    lintian -I --pedantic "$deb" >"$work/lintian-pedantic.log" 2>&1 || true
    if grep -q "hardening-" "$work/lintian-pedantic.log"; then
        fail "lintian on hardening: $(grep "hardening-" "$work/lintian-pedantic.log")"
    fi
fi

# How long a started program is left to run where only time can show something: that it keeps
# running, or that it made and used its files before it was killed. Its window and its demo unit
# are up well within this.
settle_seconds=3

# Polls a command every tenth of a second until it succeeds, for at most ten seconds.
wait_for() {
    local step
    for step in $(seq 100); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# The program the desktop entry starts comes up from the unpacked tree and keeps running.
mkdir -p "$work/home"
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config QT_QPA_PLATFORM=offscreen \
    "$root/usr/bin/${exec_line%% *}" >"$work/run.log" 2>&1 &
pid=$!
sleep "$settle_seconds"
if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null || true
else
    wait "$pid" && status=0 || status=$?
    fail "installed program ended at start with $status: $(cat "$work/run.log")"
fi

# run_killed LOG CONDITION PROGRAM...: runs a program of the package with its output in LOG until
# CONDITION (a command) holds, or for settle_seconds when CONDITION is "settle", then kills it as a
# crash or a closed terminal would. Qt's runtime folder is given, so that Qt makes none of its own
# in the temporary folder.
mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
run_killed() {
    local log=$1 condition=$2
    shift 2
    HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen \
        "$@" >"$log" 2>&1 &
    local pid=$!
    if [ "$condition" = settle ]; then
        sleep "$settle_seconds"
    else
        wait_for bash -c "$condition" || true
    fi
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# Without Qt's Russian catalogue (a qt.conf beside the program points Qt elsewhere) the program
# still starts and says on standard error what is missing.
# Only the catalogue's folder moves; Qt's plugins stay where they are.
qtpaths=/usr/lib/qt6/bin/qtpaths6
printf '[Paths]\nPrefix=%s\nArchData=%s\nPlugins=%s\nTranslations=%s\n' "$($qtpaths --query QT_INSTALL_PREFIX)" \
    "$($qtpaths --query QT_INSTALL_ARCHDATA)" "$($qtpaths --query QT_INSTALL_PLUGINS)" "$work/no-translations" \
    >"$root/usr/bin/qt.conf"
run_killed "$work/no-catalogue.log" "grep -q qt6-translations-l10n '$work/no-catalogue.log'" \
    "$root/usr/bin/${exec_line%% *}"
rm "$root/usr/bin/qt.conf"
grep -q "qt6-translations-l10n" "$work/no-catalogue.log" ||
    fail "missing Qt catalogue not reported: $(cat "$work/no-catalogue.log")"

# The demo started by hand and killed leaves nothing in the temporary folder.
if [ -x "$root/usr/bin/lumivane-demo" ]; then
    mkdir -p "$work/tmp"
    TMPDIR=$work/tmp run_killed /dev/null settle "$root/usr/bin/lumivane-demo"
    [ -z "$(ls -A "$work/tmp")" ] || fail "the killed demo left $(ls -A "$work/tmp") in the temporary folder"
fi

[ "$failures" -eq 0 ] || exit 1
echo "package checks passed"
