#!/usr/bin/env bash
# Checks the Debian packages in a folder without installing them: their
# control fields and file lists, that both editions and the renderer can sit
# side by side, their desktop entries and AppStream metainfo, lintian, and
# that the programs and plugins unpacked from them run and load the sounds
# that come with them (the LV2 presets in a lilv host).
# Usage: check-debs.sh DIST LV2_HOST_TEST
#   LV2_HOST_TEST is the lilv host of the test suite, run on the unpacked plugins.
set -uo pipefail
dist=$(cd "$1" && pwd)
lv2_host_test=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

package_file() { ls "$dist"/"$1"_*_amd64.deb 2>/dev/null | head -n 1; }

echo "== Control fields"
while read -r package version; do
    deb=$(package_file "$package")
    [ -n "$deb" ] || { fail "no package $package in $dist"; continue; }
    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = "$package" ] || fail "$package: Package is $(field Package)"
    [ "$(field Version)" = "$version" ] || fail "$package: Version is $(field Version), not $version"
    [ "$(field Architecture)" = amd64 ] || fail "$package: Architecture is $(field Architecture)"
    [ "$(field Section)" = sound ] || fail "$package: Section is $(field Section)"
    field Maintainer | grep -q "plimosynth@plimosynth.org" || fail "$package: Maintainer is $(field Maintainer)"
    # dpkg-shlibdeps writes versioned dependencies on the libraries the binaries use.
    field Depends | grep -Eq "libc6 \(>= [0-9.]+\)" || fail "$package: Depends has no versioned libc6: $(field Depends)"
    field Depends | grep -Eq "libstdc\+\+6 \(>= [0-9]+\)" || fail "$package: Depends has no versioned libstdc++6"
    [ "$(field Description | wc -l)" -ge 3 ] || fail "$package: the description has no extended text"
    # As apt shows it: a summary, then lines of text, each after one space;
    # none empty, none led by a stray character (CMake's list separator was one).
    description=$(field Description)
    summary=${description%%$'\n'*}
    [[ $summary =~ ^[[:alnum:]] ]] || fail "$package: the summary reads \"$summary\""
    stray=$(tail -n +2 <<< "$description" | grep -vE '^ [[:alnum:]"(]')
    [ -z "$stray" ] || fail "$package: the description has lines that read wrong: $stray"
    echo "$package $version: $(field Depends | tr ',' '\n' | wc -l) dependencies"
done < <(printf '%s\n' "plimosynth55 1.0.0" "plimosynth10 2.0" "plimosynth-render 1.0.0")

echo "== File lists"
files() { dpkg-deb -c "$(package_file "$1")" | awk '$1 !~ /^d/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' | sed 's|^\./|/|' | sort; }
expect_files() {
    local package=$1
    shift
    local listed
    listed=$(files "$package")
    for path in "$@"; do
        grep -qxF "$path" <<< "$listed" || fail "$package lacks $path"
    done
    [ "$(wc -l <<< "$listed")" -eq $# ] || fail "$package holds files beyond the expected ones: $(comm -23 <(echo "$listed") <(printf '%s\n' "$@" | sort) | tr '\n' ' ')"
}
for edition in plimosynth55 plimosynth10; do
    id=org.plimosynth.$edition
    presets=()
    for preset in "$here/../../presets/$edition"/*.state; do
        presets+=("/usr/share/$edition/presets/$(basename "$preset")")
    done
    # The sounds' names, from the indented lines after the edition's rows of the table.
    for picture in "$here/../../docs/manual"/*.png; do
        presets+=("/usr/share/doc/$edition/manual/$(basename "$picture")")
    done
    while IFS= read -r name; do
        presets+=("/usr/share/vst3/presets/plimosynth/$edition/$name.vstpreset")
    done < <(awk -v edition="$edition" '/^[^ #]/ { mine = ($1 == edition) } /^ / && mine { sub(/^ +/, ""); sub(/:.*/, ""); print }' \
             "$here/../../presets/presets.txt")
    expect_files $edition /usr/bin/$edition "${presets[@]}" \
        /usr/lib/lv2/$edition.lv2/lib$edition.so /usr/lib/lv2/$edition.lv2/manifest.ttl \
        /usr/lib/lv2/$edition.lv2/dsp.ttl /usr/lib/lv2/$edition.lv2/ui.ttl /usr/lib/lv2/$edition.lv2/presets.ttl \
        /usr/lib/vst3/$edition.vst3/Contents/x86_64-linux/$edition.so \
        /usr/share/applications/$id.desktop /usr/share/metainfo/$id.metainfo.xml \
        /usr/share/icons/hicolor/scalable/apps/$id.svg /usr/share/man/man1/$edition.1.gz \
        /usr/share/doc/$edition/copyright /usr/share/doc/$edition/changelog.gz /usr/share/doc/$edition/manual.html
done
expect_files plimosynth-render /usr/bin/plimosynth-render /usr/share/man/man1/plimosynth-render.1.gz \
    /usr/share/doc/plimosynth-render/copyright /usr/share/doc/plimosynth-render/changelog.gz
shared=$(cat <(files plimosynth55) <(files plimosynth10) <(files plimosynth-render) | sort | uniq -d)
[ -z "$shared" ] || fail "packages share files, so they could not be installed side by side: $shared"

echo "== Unpacked side by side"
root=$work/root
for deb in "$dist"/*.deb; do dpkg-deb -x "$deb" "$root"; done
desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop-file-validate"
for metainfo in "$root"/usr/share/metainfo/*.xml; do
    appstreamcli validate --no-net --pedantic "$metainfo" > "$work/appstream.txt" 2>&1 \
        || { cat "$work/appstream.txt"; fail "appstreamcli validate $(basename "$metainfo")"; }
done
for edition in plimosynth55 plimosynth10; do
    id=org.plimosynth.$edition
    grep -qx "Exec=$edition" "$root/usr/share/applications/$id.desktop" || fail "$id.desktop does not start $edition"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$root/usr/share/metainfo/$id.metainfo.xml" \
        || fail "$id.metainfo.xml does not name its desktop entry"
done

lv2=$(LV2_PATH=$root/usr/lib/lv2 lv2ls)
for uri in https://plimosynth.org/plugins/plimosynth55 https://plimosynth.org/plugins/plimosynth10; do
    grep -qxF "$uri" <<< "$lv2" || fail "lv2ls does not list $uri from the unpacked bundles"
done
LV2_PATH=$root/usr/lib/lv2 "$lv2_host_test" --gtest_filter='Lv2Host.EachEditionLoadsAndPlaysANote:Lv2Host.EverySoundOfTheEdition*:Lv2Host.TheBundleGivesTheMakersAddress*' \
    > "$work/lv2.txt" 2>&1 || { cat "$work/lv2.txt"; fail "the unpacked LV2 plugins do not play, or their presets do not sound as their sounds"; }

"$root/usr/bin/plimosynth-render" --edition plimosynth10 --midi "$here/../../bench/hold1.mid" --out "$work/hold1.wav" --tail 1 \
    --state "$(ls "$root"/usr/share/plimosynth10/presets/*.state | head -n 1)" > "$work/render.txt" 2>&1 \
    || fail "the unpacked renderer does not render"
! grep -q warning "$work/render.txt" || fail "the unpacked renderer warns: $(cat "$work/render.txt")"
[ "$(stat -c %s "$work/hold1.wav" 2>/dev/null || echo 0)" -gt 300000 ] || fail "the unpacked renderer wrote no sound"

for edition in plimosynth55 plimosynth10; do
    HOME=$work/home xvfb-run -a bash -c '"$1" & program=$!; sleep 4; kill -0 $program && kill $program' _ "$root/usr/bin/$edition" \
        > "$work/start.txt" 2>&1 || { cat "$work/start.txt"; fail "the unpacked $edition does not start"; }
done

echo "== lintian"
lintian --tag-display-limit 0 "$dist"/*.deb > "$work/lintian.txt" 2>&1
grep -v "running with root privileges" "$work/lintian.txt"
! grep -q "^E:" "$work/lintian.txt" || fail "lintian reports errors"

[ $status -eq 0 ] && echo "Debian package checks passed"
exit $status
