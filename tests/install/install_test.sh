#!/bin/sh
# Installs the build tree into a fresh folder and checks what lands there:
# exactly the two programs and the manual page, programs that run and print
# their version, and a manual page that mandoc (and man, when there is one)
# reads without a warning.
#
# Usage: install_test.sh CMAKE BUILD_DIR BINDIR MANDIR
set -eu
cmake=$1 build=$2 bindir=$3 mandir=$4

prefix=$(mktemp -d "${TMPDIR:-/tmp}/veltrask-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

expected="$bindir/veltrask
$bindir/veltrask-os2
$mandir/man1/veltrask.1"
installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[ "$installed" = "$expected" ] || fail "installed files:
$installed
expected:
$expected"

for program in veltrask:D veltrask-os2:O; do
  name=${program%:*} letter=${program#*:}
  output=$("$prefix/$bindir/$name" --version) || fail "$name --version exited $?"
  [ "$output" = "VELTRASK v1.00$letter" ] || fail "$name --version printed: $output"
done

page="$prefix/$mandir/man1/veltrask.1"
lint=$(mandoc -Tlint -W warning "$page" 2>&1) || fail "mandoc: $lint"
[ -z "$lint" ] || fail "mandoc: $lint"
if command -v man >/dev/null 2>&1; then
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man: $warnings"
  [ -z "$warnings" ] || fail "man: $warnings"
fi
echo "installed and checked: $(echo "$installed" | tr '\n' ' ')"
