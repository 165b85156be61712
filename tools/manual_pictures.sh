#!/usr/bin/env bash
# Renews the pictures of the manual (docs/manual/pictures): runs the tour of the built tool on
# the offscreen platform and keeps, for each page, the picture of its window. With optipng
# installed the pictures are compressed without loss. The command-line page has no window.
#   tools/manual_pictures.sh [path to the built kelvanta]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TOOL=${1:-$ROOT/build/src/shell/kelvanta}
OUT="$ROOT/docs/manual/pictures"
[[ -x "$TOOL" ]] || { echo "no built tool at $TOOL (build the kelvanta target first)" >&2; exit 2; }

TOUR=$(mktemp -d)
HOMEDIR=$(mktemp -d)
trap 'rm -rf "$TOUR" "$HOMEDIR"' EXIT
# A home of its own: the tour writes settings and files, none of the user's.
(cd "$TOUR" && HOME="$HOMEDIR" QT_QPA_PLATFORM=offscreen "$TOOL" --tour "$TOUR" >/dev/null)

# The picture each page shows, by the tour's name for the step (without its number).
pictures=(start running program-written editor-move-output check-syntax print-dialog setup-window
          display-chart display-1024x600 daq-recorded daq-compared terminal downloaded preview)
mkdir -p "$OUT"
for name in "${pictures[@]}"; do
  # Numbered steps, or a picture taken beside them under its own name.
  found=("$TOUR"/[0-9][0-9]-"$name".png)
  [[ -f "${found[0]}" ]] || found=("$TOUR/$name.png")
  [[ -f "${found[0]}" ]] || { echo "the tour took no picture named $name" >&2; exit 1; }
  cp "${found[0]}" "$OUT/$name.png"
  if command -v optipng >/dev/null; then optipng -quiet -o2 "$OUT/$name.png"; fi
done
echo "pictures renewed in $OUT"
