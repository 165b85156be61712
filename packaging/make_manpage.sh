#!/usr/bin/env bash
# Writes a program's manual page from its own help, so that the page names exactly the
# options and commands the program has.
#   make_manpage.sh OUT NAME VERSION DESCRIPTION_FILE PROGRAM [--commands]
# --commands: PROGRAM takes commands, each with its own --help (kelvanta-cli).
set -euo pipefail
out=$1 name=$2 version=$3 description=$4 program=$5 commands=${6:-}

# Roff: a backslash is written \e, and a line starting with a dot or quote gets \& first.
roff() { sed -e 's/\\/\\e/g' -e "s/^\([.']\)/\\\\\&\1/"; }
block() { printf '.nf\n'; roff; printf '.fi\n'; }

export QT_QPA_PLATFORM=offscreen
{
    printf '.TH %s 1 "" "Kelvanta %s" "Kelvanta manual"\n' "$(tr a-z A-Z <<<"$name")" "$version"
    printf '.SH NAME\n'
    sed -n '1p' "$description"
    printf '.SH SYNOPSIS\n'
    "$program" --help 2>&1 | sed -n 's/^Usage: //p' | head -1 | sed "s|^[^ ]*|$name|" | roff
    printf '.SH DESCRIPTION\n'
    sed -n '3,$p' "$description"
    if [[ -n $commands ]]; then
        printf '.SH COMMANDS\n'
        "$program" --help 2>&1 | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p' | while read -r command; do
            printf '.SS %s\n' "$command"
            "$program" "$command" --help 2>&1 | block
        done
        printf '.SH EXIT STATUS\n'
        printf '0 when done; 1 when the port could not be opened, the controller refused or did not answer, a check found errors or verify found differences; 2 for usage errors and bad input. With several ports, 0 only when every controller succeeded, else the highest status.\n'
    else
        printf '.SH OPTIONS\n'
        "$program" --help 2>&1 | sed -n '/^Options:/,$p' | sed '1d' | block
    fi
    printf '.SH SEE ALSO\n'
    printf '.BR kelvanta (1),\n.BR kelvanta-cli (1),\n.BR kelvanta-sim (1)\n'
} >"$out.tmp"
mv "$out.tmp" "$out"
