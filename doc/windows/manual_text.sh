#!/bin/sh
# The manual page as plain text: mandoc's -Tascii marks bold and underline
# by overstriking (a character, a backspace, the character again), which
# the sed takes out.
# Usage: manual_text.sh MANDOC PAGE OUTPUT
set -eu
"$1" -Tascii "$2" | sed -e 's/.\x08//g' > "$3"
