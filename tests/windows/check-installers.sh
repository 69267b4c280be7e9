#!/usr/bin/env bash
# Proves each edition's Windows installer under Wine, in a fresh prefix inside
# the build folder: a silent install puts every file where it belongs and
# registers the uninstaller with its name, version, publisher and size (the
# VST3 presets in %PROGRAMDATA%\VST3 Presets\plimosynth\<edition>); the
# installed standalone starts and closes; the installed renderer renders what
# the build's renderer renders; a silent uninstall leaves no file, folder or
# registry key of the edition behind.
# The editions are checked side by side, each in its own prefix (Wine spends
# most of the time waiting), and their reports printed one after the other.
# Usage: check-installers.sh DIST   (needs scripts/build-windows)
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
dist=$(cd "$1" && pwd)
windows=$root/build/windows
out=$windows/installer-test
rm -rf "$out"
mkdir -p "$out"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
fail() { echo "FAIL: $*"; status=1; }

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# A Unix path as a fresh Wine prefix names it (drive Z: is /); asking winepath
# while the prefix is still busy after an install has given truncated names.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Every registry entry and every file of the prefix that names the edition.
traces() {
    local edition=$1
    wine reg export HKLM "$(windows_path "$out/hklm-$edition.reg")" /y > /dev/null 2>&1
    wine reg export HKCU "$(windows_path "$out/hkcu-$edition.reg")" /y > /dev/null 2>&1
    iconv -f UTF-16LE -t UTF-8 "$out/hklm-$edition.reg" "$out/hkcu-$edition.reg" 2>/dev/null | grep -i "$edition" \
        | grep -viE 'MuiCache|\\Wine\\|Compatibility Assistant'
    # Wine's own folders, and the settings the program itself keeps for the user, are not the installer's.
    find "$WINEPREFIX/drive_c" -iname "*$edition*" -not -path "$WINEPREFIX/drive_c/windows/*" \
        -not -path "$WINEPREFIX/drive_c/users/*/AppData/*"
}

# Checks one edition's installer; its X display number is its own.
check_edition() {
    local edition=$1 version=$2 display=$3 status=0
    echo "== $edition $version"
    setup=$dist/$edition-$version-setup.exe
    [ -f "$setup" ] || { fail "no installer $setup"; return 1; }

    export WINEPREFIX=$out/prefix-$edition
    wineboot -i > /dev/null 2>&1
    wineserver -w
    before=$(traces "$edition")

    wine "$setup" /S
    wineserver -w

    program_files=$WINEPREFIX/drive_c/Program\ Files/$edition
    installed=(
        "$program_files/$edition.exe"
        "$program_files/plimosynth-render.exe"
        "$program_files/Uninstall.exe"
        "$program_files/$edition.ico"
        "$program_files/LICENSE.txt"
        "$WINEPREFIX/drive_c/Program Files/Common Files/VST3/$edition.vst3/Contents/x86_64-win/$edition.vst3"
        "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$edition.lnk"
        "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$edition manual.lnk"
    )
    for file in "${installed[@]}"; do
        [ -f "$file" ] || fail "the installer did not write ${file#$WINEPREFIX/}"
    done
    for preset in presets/$edition/*.state; do
        cmp -s "$preset" "$program_files/presets/$(basename "$preset")" || fail "the installer did not write $preset"
    done
    cmp -s "$root/build/test/manual-html/manual.html" "$program_files/manual.html" || fail "the installer did not write the manual"
    for picture in "$root"/docs/manual/*.png; do
        cmp -s "$picture" "$program_files/manual/$(basename "$picture")" || fail "the installer did not write the manual's $(basename "$picture")"
    done
    vst3_presets="$WINEPREFIX/drive_c/ProgramData/VST3 Presets/plimosynth/$edition"
    for preset in "$root/build/test/vst3-presets/$edition"/*.vstpreset; do
        cmp -s "$preset" "$vst3_presets/$(basename "$preset")" || fail "the installer did not write the VST3 preset $(basename "$preset")"
    done
    [ "$(ls "$vst3_presets" | wc -l)" -eq "$(ls "$root/build/test/vst3-presets/$edition" | wc -l)" ] \
        || fail "the installer wrote other files into $vst3_presets"
    cmp -s "${installed[5]}" "$windows/${edition}_artefacts/Release/VST3/$edition.vst3/Contents/x86_64-win/$edition.vst3" \
        || fail "the installed VST3 plugin differs from the build's"

    registered=$(wine reg query "$uninstall_key\\$edition" 2>/dev/null | tr -d '\r')
    for entry in "DisplayName REG_SZ $edition" "DisplayVersion REG_SZ $version" "Publisher REG_SZ plimosynth" \
                 "UninstallString REG_SZ \"C:\\Program Files\\$edition\\Uninstall.exe\"" \
                 "QuietUninstallString REG_SZ \"C:\\Program Files\\$edition\\Uninstall.exe\" /S"; do
        grep -qF "$(tr -s ' ' <<< "$entry")" <<< "$(tr -s ' \t' ' ' <<< "$registered")" || fail "the uninstall entry lacks $entry"
    done
    size=$(sed -n 's/.*EstimatedSize[[:space:]]*REG_DWORD[[:space:]]*0x\([0-9a-f]*\).*/\1/p' <<< "$registered")
    [ -n "$size" ] && [ $((16#$size)) -gt 1000 ] || fail "the uninstall entry's EstimatedSize is ${size:-missing}"
    echo "registered: $(grep -c REG_ <<< "$registered") values, about $((16#${size:-0})) KB"

    # The installed renderer renders what the build's renderer renders.
    render() {
        wine "$1" --edition "$edition" --midi "$(windows_path "$root/bench/poly8.mid")" --tail 0.2 \
            --set type=9 --set filterType=0 --set cutoff=0.3 --out "$(windows_path "$2")"
    }
    render "C:\\Program Files\\$edition\\plimosynth-render.exe" "$out/installed-$edition.wav"
    render "$windows/tools/render/plimosynth-render.exe" "$out/built-$edition.wav"
    [ -s "$out/installed-$edition.wav" ] && cmp -s "$out/installed-$edition.wav" "$out/built-$edition.wav" \
        || fail "the installed renderer does not render what the build's renderer renders"

    # The installed standalone starts and closes (a start that dies before its
    # window opens is a known Wine hiccup, tried again).
    for attempt in 1 2 3; do
        wineserver -k 2>/dev/null; wineserver -w 2>/dev/null
        xvfb-run -a -n "$display" -s "-screen 0 1400x1100x24" tests/windows/standalone-smoke.sh \
            "$program_files/$edition.exe" "$edition" "$out/installed-$edition.png"
        smoke=$?
        [ $smoke -ne 2 ] && break
    done
    [ $smoke -eq 0 ] || fail "the installed $edition did not start and close"

    wine "$program_files/Uninstall.exe" /S
    wineserver -w
    left=$(diff <(echo "$before") <(traces "$edition") | grep '^>' || true)
    [ -z "$left" ] || fail "the uninstaller left behind: $left"
    wine reg query "$uninstall_key\\$edition" > /dev/null 2>&1 && fail "the uninstall entry is still there"
    [ -e "$program_files" ] && fail "the program folder is still there"
    [ -d "$WINEPREFIX/drive_c/Program Files/Common Files/VST3/$edition.vst3" ] && fail "the VST3 bundle is still there"
    [ -e "$WINEPREFIX/drive_c/ProgramData/VST3 Presets" ] && fail "the VST3 preset folder is still there"
    return $status
}

editions=()
pids=()
display=120
while read -r edition version; do
    check_edition "$edition" "$version" "$display" > "$out/$edition.log" 2>&1 &
    editions+=("$edition")
    pids+=($!)
    display=$((display + 10))
done < "$windows/editions.txt"

status=0
for i in "${!editions[@]}"; do
    wait "${pids[$i]}" || status=1
    cat "$out/${editions[$i]}.log"
done
[ $status -eq 0 ] && echo "Windows installer checks passed"
exit $status
