#!/usr/bin/env bash
# Every Turtle file of the given LV2 bundles must parse, and lv2_validate may
# report nothing beyond the four complaints about the Turtle that JUCE 7.0.5
# itself writes. Anything else fails.
set -euo pipefail

accepted=(
    "doap#Project.*doap#maintainer"
    "doap#Project.*doap#release"
    "lv2core#ExtensionData.*ui#noUserResize"
    "lv2core#Feature.*options#interface"
)

status=0
for bundle in "$@"; do
    for ttl in "$bundle"/*.ttl; do
        if ! sordi "$ttl" > /dev/null; then
            echo "FAIL: $ttl does not parse"
            status=1
        fi
    done

    # One line per complaint: its message joined with the subject, predicate and
    # object. lv2_validate exits non-zero whenever it complains at all.
    complaints=$(lv2_validate "$bundle"/*.ttl 2>&1 | awk '
        /^error:|^warning:/ { if (block != "") print block; block = $0; next }
        /^Found / { next }
        block != "" && NF { block = block " " $0 }
        END { if (block != "") print block }' || true)

    while IFS= read -r complaint; do
        [ -n "$complaint" ] || continue
        known=false
        for pattern in "${accepted[@]}"; do
            if [[ "$complaint" =~ $pattern ]]; then
                known=true
                break
            fi
        done
        if ! $known; then
            echo "FAIL: $bundle: $complaint"
            status=1
        fi
    done <<< "$complaints"
done

[ $status -eq 0 ] && echo "LV2 bundles valid: $*"
exit $status
