#!/usr/bin/env bash
# Builds the .deb, checks it as a distribution would, installs it and runs the installed
# programs: their version, the manual page, the file types, and the tour offscreen.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$ROOT/package"
deb=$(ls "$ROOT"/build/kelvanta_*.deb)

desktop-file-validate "$ROOT/packaging/org.kelvanta.Kelvanta.desktop"
appstreamcli validate --no-net --pedantic "$ROOT/build/packaging/org.kelvanta.Kelvanta.metainfo.xml"
lintian --fail-on error "$deb"

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --reinstall "$deb" >/dev/null
kelvanta-cli --version
kelvanta --version
kelvanta-sim --version
page=$(man -P cat kelvanta-cli 2>/dev/null)
[[ $page == *"kelvanta-cli capture"* ]] || { echo "man kelvanta-cli lacks its commands"; exit 1; }
completed=$(bash -c 'source /usr/share/bash-completion/bash_completion
    source /usr/share/bash-completion/completions/kelvanta-cli
    COMP_WORDS=(kelvanta-cli move --t); COMP_CWORD=2; COMP_LINE="kelvanta-cli move --t"; COMP_POINT=${#COMP_LINE}
    _kelvanta_cli; echo "${COMPREPLY[*]}"')
[[ $completed == *--timeout* && $completed == *--to* ]] || { echo "bash completes \"move --t\" as \"$completed\""; exit 1; }
default=$(xdg-mime query default application/x-kelvanta-daq)
[[ $default == org.kelvanta.Kelvanta.desktop ]] || { echo "a .daq file opens with \"$default\""; exit 1; }
for type in program:prg setup:stp daq:daq; do
    grep -q "application/x-kelvanta-${type%%:*}:\*\.${type##*:}" /usr/share/mime/globs2 \
        || { echo "the MIME database lacks .${type##*:}"; exit 1; }
done
tour=$(mktemp -d)
QT_QPA_PLATFORM=offscreen /usr/bin/kelvanta --tour "$tour" >"$tour/log" 2>&1 || { cat "$tour/log"; exit 1; }
ls "$tour"/*.png >/dev/null
rm -rf "$tour"
echo "The package is sound: $(basename "$deb")"
