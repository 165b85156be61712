#!/usr/bin/env bash
# Fails when a source file outside the unit conversion converts on its own. Counts, base units
# and shown values are turned into one another only by the conversion of the settings
# (src/setup/settings.h and .cpp; the unit tables are in src/setup/units.*): no other file
# names DistancePerCount or reads a unit record's scale. The simulated controller (src/sim)
# is the controller's side of the line and keeps its own physics.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT/src"

found=$(grep -rnE --include='*.h' --include='*.cpp' 'DistancePerCount|(\.|->)scale\b' . |
        grep -vE '^\./(setup/settings|setup/units)\.(h|cpp):|^\./sim/' || true)
if [[ -n "$found" ]]; then
  echo "Conversions outside the settings' conversion (use Settings::shownDistance, countsToShownDistance and the like):"
  echo "$found"
  exit 1
fi
