#!/usr/bin/env bash
# check_installer.sh SETUP.EXE STAGE [SCREENSHOT.png]: installs the Windows installer silently into a
# fresh Wine prefix of its own (as a clean PC would have it), checks the installed folder against
# STAGE (what scripts/windows/package put into the installer), the DLLs every program and library
# imports, the Start menu and the Add/Remove Programs entry; runs lumivane-cli, the window and the
# demo from the installed folder on Qt's Windows platform under Xvfb; uninstalls silently and checks
# that nothing of the installation is left while the user's settings are. A second round installs
# into the default folder twice (an update over itself), then into another folder, and uninstalls. With SCREENSHOT, the demo's
# window as Wine draws it is saved there.
#
# The installed folder is made read-only for the programs' runs, as Program Files is for a user;
# root writes anyway, so under root the whole check runs as the unprivileged user nobody.
set -euo pipefail
if [ $# -lt 2 ]; then
    echo "usage: $0 SETUP.EXE STAGE [SCREENSHOT.png]" >&2
    exit 2
fi
setup=$(realpath "$1")
stage=$(realpath "$2")
screenshot=${3:+$(realpath "$3")}
self=$(realpath "$0")

if [ "$(id -u)" = 0 ] && [ -z "${LUMIVANE_CHECK_AS_USER:-}" ]; then
    # The user gets copies of its own: the build may lie where nobody cannot read.
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cp "$setup" "$self" "$work/"
    cp -r "$stage" "$work/stage"
    chown -R nobody:nogroup "$work"
    status=0
    setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env \
        env LUMIVANE_CHECK_AS_USER=1 HOME="$work" TMPDIR="$work" PATH="$PATH" \
        bash "$work/$(basename "$self")" "$work/$(basename "$setup")" "$work/stage" \
        ${screenshot:+"$work/screenshot.png"} || status=$?
    if [ $status -eq 0 ] && [ -n "$screenshot" ]; then
        cp "$work/screenshot.png" "$screenshot"
    fi
    exit $status
fi

# A display of its own, whatever the desktop it was started from: the pictures are the same on
# every machine.
if [ -z "${LUMIVANE_CHECK_DISPLAY:-}" ]; then
    exec env LUMIVANE_CHECK_DISPLAY=1 xvfb-run -a -s "-screen 0 1024x768x24" bash "$self" "$@"
fi
if ! ls /usr/share/wine/fonts/tahoma.ttf >/dev/null 2>&1; then
    echo "FAIL: Wine's fonts not found in /usr/share/wine/fonts (Debian: fonts-wine)" >&2
    exit 1
fi

work=$(mktemp -d)
export WINEPREFIX=$work/wine WINEARCH=win64 WINELOADER=/usr/lib/wine/wine64 WINEDEBUG=-all
# No debugger, no Mono or Gecko asked for, and no menu entries on the Linux desktop for the
# installer's shortcuts.
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d;winemenubuilder.exe=d"
export LANG=C.UTF-8
# The installed programs as a user starts them: none of the test suite's Qt settings (Wine hands
# WINEQT_... over as QT_...).
while IFS= read -r name; do
    unset "$name"
done < <(compgen -e | grep -E '^(WINE)?QT_')
wine=$WINELOADER
cleanup() {
    wineserver -k </dev/null >/dev/null 2>&1 || true
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# A PC's fonts, not this machine's: Wine would otherwise offer every font fontconfig knows (DejaVu
# among them), where Windows has its own few (Wine's stand-ins for them: Tahoma, Marlett, ...).
printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' >"$work/no-fonts.conf"
export FONTCONFIG_FILE=$work/no-fonts.conf
mkdir -p "$WINEPREFIX"
# No persistent server: "wineserver -w" below waits for the programs a run started to end, an
# uninstaller that starts its copy from the temporary folder included.
"$wine" wineboot -u </dev/null >/dev/null 2>&1
wineserver -w
drive_c=$WINEPREFIX/drive_c
cp /usr/share/wine/fonts/*.ttf "$drive_c/windows/Fonts/"
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Lumivane"
appdata=$drive_c/users/$(id -un)/AppData/Roaming/Lumivane
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumivane'
version=$(basename "$setup" | sed -n 's/^lumivane-\(.*\)-setup\.exe$/\1/p')
[ -n "$version" ] || { echo "FAIL: $setup is not named lumivane-<version>-setup.exe" >&2; exit 1; }

# Runs a Windows program and waits until every process it started has ended.
run() {
    local status=0
    "$wine" "$@" </dev/null || status=$?
    wineserver -w
    return $status
}
listing() { (cd "$1" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort); }
# A value of the uninstall key, read from an export (UTF-16, where reg's console output would turn
# every Cyrillic letter into "?"); empty when there is no key.
registry() {
    rm -f "$work/key.reg"
    "$wine" reg export "$key" 'Z:'"$(sed 's|/|\\|g' <<<"$work/key.reg")" /y </dev/null >/dev/null 2>&1 || return 0
    iconv -f UTF-16 -t UTF-8 "$work/key.reg" | tr -d '\r' | sed -n "s/^\"$1\"=\"\(.*\)\"$/\1/p" | sed 's/\\\\/\\/g'
}

# What must be installed, whatever the stage holds: the programs, Qt and its Windows platform, the
# MinGW runtime, the PostgreSQL client with OpenSSL, libsodium, Qt's Russian texts, the form's font.
required=(lumivane.exe lumivane-cli.exe lumivane-demo.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll
    platforms/qwindows.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll libpq.dll
    libssl-3-x64.dll libcrypto-3-x64.dll libsodium-23.dll translations/qtbase_ru.qm fonts/DejaVuSans.ttf
    fonts/DejaVuSans-Bold.ttf)

check_installed() { # folder (Unix path)
    local dir=$1
    for file in "${required[@]}"; do
        [ -f "$dir/$file" ] || fail "not installed: $file"
    done
    diff <( (listing "$stage"; echo uninstall.exe) | LC_ALL=C sort) <(listing "$dir") >"$work/diff" ||
        fail "the installed folder differs from what was packed: $(cat "$work/diff")"
    # Every DLL a program or library names must be installed beside it or be the system's; ftd2xx.dll
    # and libpq.dll are loaded by name at run time and are not among the imports.
    local pe imported
    while IFS= read -r pe; do
        while IFS= read -r imported; do
            # The api-ms-win-* names are sets of the system's own functions, resolved by its loader.
            [[ ${imported,,} == api-ms-win-* ]] && continue
            if [ -z "$(find "$dir" "$dir/platforms" "$drive_c/windows/system32" -maxdepth 1 -iname "$imported" -print -quit)" ]; then
                fail "${pe#"$dir"/} needs $imported, which is neither installed nor the system's"
            fi
        done < <(x86_64-w64-mingw32-objdump -p "$pe" | sed -n 's/^\s*DLL Name: //p')
    done < <(find "$dir" -type f \( -iname '*.exe' -o -iname '*.dll' \))
    for shortcut in Lumivane "Lumivane (demo)" "Lumivane (command line)"; do
        [ -f "$menu/$shortcut.lnk" ] || fail "no Start-menu entry $shortcut.lnk"
    done
    [ "$(registry DisplayVersion)" = "$version" ] || fail "Add/Remove Programs: version '$(registry DisplayVersion)'"
    [ "$(registry DisplayName)" = Lumivane ] || fail "Add/Remove Programs: name '$(registry DisplayName)'"
}

check_removed() { # folder (Unix path)
    [ ! -e "$1" ] || fail "left after uninstalling: $(listing "$1" | tr '\n' ' ') in $1"
    [ ! -e "$menu" ] || fail "the Start-menu folder is left: $(listing "$menu" | tr '\n' ' ')"
    if "$wine" reg query "$key" >/dev/null 2>&1; then
        fail "the uninstall key is left in the registry"
    fi
}

# Wine's new prefix says it is Windows 7, where Qt 6 does not run: the installer refuses it.
if run "$setup" /S '/D=C:\Lumivane'; then
    fail "the installer took Windows 7"
fi
[ ! -e "$drive_c/Lumivane" ] || fail "the installer refused Windows 7 but left $(listing "$drive_c/Lumivane")"
"$wine" winecfg -v win10 </dev/null >/dev/null 2>&1
wineserver -w

# Round 1: a folder of the test's own, with a Cyrillic name as an engineer's may have.
dir="$drive_c/Проверка/Lumivane"
run "$setup" /S '/D=C:\Проверка\Lumivane' || fail "the installer ended with $?"
check_installed "$dir"
[ "$(registry InstallLocation)" = 'C:\Проверка\Lumivane' ] || fail "InstallLocation '$(registry InstallLocation)'"

# The programs run from a folder they cannot write to, as from Program Files.
chmod a-w "$dir"
out=$(run "$dir/lumivane-cli.exe" --version 2>&1) || fail "lumivane-cli --version ended with $?: $out"
[ "$(tr -d '\r' <<<"$out")" = "lumivane-cli $version" ] || fail "lumivane-cli --version said: $out"
out=$(run "$dir/lumivane-cli.exe" help 2>&1) || fail "lumivane-cli help ended with $?: $out"
grep -q "lumivane-cli" <<<"$out" || fail "lumivane-cli help said: $out"

# The window on real USB, without FTDI's driver on this PC: it must come up and close as the user
# closes it (WM_CLOSE), keeping its settings in the user's folder.
"$wine" "$dir/lumivane.exe" </dev/null >"$work/window.log" 2>&1 &
window=$!
# Closed again and again until it goes: a close that comes before the window is up finds nothing.
for _ in $(seq 90); do
    sleep 1
    kill -0 $window 2>/dev/null || break
    "$wine" taskkill /IM lumivane.exe </dev/null >/dev/null 2>&1 || true
done
if kill -0 $window 2>/dev/null; then
    fail "lumivane.exe did not close: $(cat "$work/window.log")"
    kill $window 2>/dev/null || true
fi
status=0
wait $window || status=$?
wineserver -w
[ $status -eq 0 ] || fail "lumivane.exe ended with $status: $(cat "$work/window.log")"
[ -f "$appdata/lumivane.ini" ] || fail "lumivane.exe kept no settings in %APPDATA%\\Lumivane: $(cat "$work/window.log")"
if grep -q "qtbase_ru" "$work/window.log"; then
    fail "Qt's Russian texts were not found: $(cat "$work/window.log")"
fi

# The demo: its window after the read of the virtual unit.
shot=$work/demo.png
out=$(run "$dir/lumivane-demo.exe" --screenshot 'Z:'"$(sed 's|/|\\|g' <<<"$shot")" 2>&1) ||
    fail "lumivane-demo --screenshot ended with $?: $out"
[ -s "$shot" ] || fail "lumivane-demo saved no picture: $out"
if grep -q "qtbase_ru" <<<"$out"; then
    fail "Qt's Russian texts were not found: $out"
fi
[ -f "$appdata/lumivane-demo.ini" ] || fail "lumivane-demo kept no settings in %APPDATA%\\Lumivane: $out"
if [ -n "$screenshot" ] && [ -s "$shot" ]; then
    cp "$shot" "$screenshot"
fi
# The form's family comes from the fonts shipped beside the programs: without them the same window
# is drawn otherwise.
chmod u+w "$dir" && mv "$dir/fonts" "$work/fonts-away" && chmod a-w "$dir"
run "$dir/lumivane-demo.exe" --screenshot 'Z:'"$(sed 's|/|\\|g' <<<"$work/demo-no-fonts.png")" >/dev/null 2>&1 || true
chmod u+w "$dir" && mv "$work/fonts-away" "$dir/fonts" && chmod a-w "$dir"
if [ ! -s "$work/demo-no-fonts.png" ]; then
    fail "lumivane-demo without the fonts saved no picture"
elif cmp -s "$shot" "$work/demo-no-fonts.png"; then
    fail "the window is drawn the same without the fonts installed beside it: they are not used"
fi
# The program's English catalogue, where the build makes one, is found where the installer put it.
if [ -f "$stage/translations/lumivane_en.qm" ]; then
    out=$(LUMIVANE_LANG=en run "$dir/lumivane-demo.exe" --screenshot 'Z:'"$(sed 's|/|\\|g' <<<"$shot")" 2>&1) ||
        fail "lumivane-demo in English ended with $?: $out"
    if grep -q "lumivane_en.qm" <<<"$out"; then
        fail "the English catalogue was not found: $out"
    fi
fi
chmod u+w "$dir"

run "$dir/uninstall.exe" /S || fail "the uninstaller ended with $?"
check_removed "$dir"
[ -f "$appdata/lumivane.ini" ] || fail "the uninstaller took the user's settings"

# Round 2: the default folder, an update over the same version, then one into another folder that
# takes the first away, and one uninstall for all.
dir="$drive_c/Program Files/Lumivane"
run "$setup" /S || fail "the installer ended with $?"
run "$setup" /S || fail "the installer over itself ended with $?"
check_installed "$dir"
run "$setup" /S '/D=C:\Tools\Lumivane' || fail "the installer into another folder ended with $?"
check_installed "$drive_c/Tools/Lumivane"
[ ! -e "$dir" ] || fail "the update into another folder left the first: $(listing "$dir" | tr '\n' ' ')"
run "$drive_c/Tools/Lumivane/uninstall.exe" /S || fail "the uninstaller ended with $?"
check_removed "$drive_c/Tools/Lumivane"
check_removed "$dir"

if [ $failures -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "installer $(basename "$setup"): installed, ran, uninstalled"
