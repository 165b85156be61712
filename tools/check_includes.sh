#!/usr/bin/env bash
# Fails when a source file includes from a layer above its own. Layers, lowest first:
#   logic:   link, sim  <  setup, program  <  editors, display, daq, preview   (cli: logic only)
#   windows: files ending _window, _dialog, _widget, _function in those folders, same order
#   ui:      the shared user-interface pieces; includes logic and ui only
#   shell:   the frame; may include anything, and nothing but shell includes it
# Logic never includes a window, ui or shell; windows include logic, ui and windows of their
# own layer or below.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT/src"

grep -rHo --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' . |
awk '
function layer(f) {
  if (f == "link" || f == "sim") return 0
  if (f == "setup" || f == "program") return 1
  if (f == "editors" || f == "display" || f == "daq" || f == "preview") return 2
  if (f == "cli") return 3
  if (f == "ui") return 4
  if (f == "shell") return 5
  return 99
}
function is_window(f, n) {
  return f == "ui" || f == "shell" || n ~ /_(window|dialog|widget|function)\.(h|cpp)$/
}
{
  split($0, part, ":")
  file = part[1]; sub(/^\.\//, "", file)
  inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
  if (index(inc, "/") == 0) next
  folder = file; sub(/\/.*/, "", folder)
  name = file; sub(/.*\//, "", name)
  to = inc; sub(/\/.*/, "", to)
  to_name = inc; sub(/.*\//, "", to_name)
  if (layer(to) == 99 || folder == "shell") next
  from_window = is_window(folder, name); to_window = is_window(to, to_name)
  why = ""
  if (to == "shell") why = "only the frame includes shell"
  else if (folder == "cli") { if (to_window) why = "the command line uses logic only" }
  else if (folder == "ui") { if (to_window && to != "ui") why = "ui includes logic and ui only" }
  else if (!from_window) {
    if (to_window) why = "logic never includes a window"
    else if (to == "cli") why = "logic does not include the command line"
    else if (layer(to) > layer(folder)) why = "logic includes its own layer or below"
  } else {
    if (to == "cli") why = "windows do not include the command line"
    else if (to_window && to != "ui" && layer(to) > layer(folder)) why = "windows include windows of their own layer or below"
  }
  if (why != "") { printf "src/%s includes \"%s\": %s\n", file, inc, why > "/dev/stderr"; bad = 1 }
}
END {
  if (bad) exit 1
  print "Includes follow the layers."
}'
