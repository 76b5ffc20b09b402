#!/bin/sh
# Installs the build tree into a fresh folder and checks what lands there:
# exactly the two programs, the manual page (compressed, and a link for
# veltrask-os2) and the package's copyright and changelog, programs that run
# and print their version, and a manual page that mandoc (and man, when
# there is one) reads without a warning, and a copyright file that gives the
# MIT licence with the text of the source tree's LICENSE. Then makes the
# Debian package of the build tree and has lintian check it.
#
# Usage: install_test.sh CMAKE BUILD_DIR BINDIR MANDIR DOCDIR CPACK SOURCE_DIR
set -eu
cmake=$1 build=$2 bindir=$3 mandir=$4 docdir=$5 cpack=$6 source=$7

prefix=$(mktemp -d "${TMPDIR:-/tmp}/veltrask-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

expected="$bindir/veltrask
$bindir/veltrask-os2
$docdir/changelog.gz
$docdir/copyright
$mandir/man1/veltrask-os2.1.gz
$mandir/man1/veltrask.1.gz"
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

[ "$(readlink "$prefix/$mandir/man1/veltrask-os2.1.gz")" = veltrask.1.gz ] ||
  fail "veltrask-os2.1.gz is not a link to veltrask.1.gz"
page="$prefix/$mandir/man1/veltrask.1.gz"
lint=$(mandoc -Tlint -W warning "$page" 2>&1) || fail "mandoc: $lint"
[ -z "$lint" ] || fail "mandoc: $lint"
if command -v man >/dev/null 2>&1; then
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man: $warnings"
  [ -z "$warnings" ] || fail "man: $warnings"
fi

# The licence paragraph's text, its blank lines written " .", is LICENSE's
# from the permission on.
copyright="$prefix/$docdir/copyright"
grep -qx 'License: MIT' "$copyright" || fail "the copyright file names no MIT licence"
licence_text=$(sed -n '/^License: MIT$/,$p' "$copyright" | sed -n '/^ /p' | sed -e 's/^ \.$//' -e 's/^ //')
expected_text=$(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE")
[ -n "$expected_text" ] || fail "LICENSE holds no MIT licence text"
[ "$licence_text" = "$expected_text" ] || fail "the copyright file's licence text differs from LICENSE:
$licence_text"
echo "installed and checked: $(echo "$installed" | tr '\n' ' ')"

# The package, made as `cpack -G DEB` makes it, but without dpkg-shlibdeps:
# on a sanitizer build it takes over a minute, and the libraries it would
# name are the sanitizers'. So the one tag that its absence brings is let
# pass; every other warning and error fails.
"$cpack" -G DEB -D CPACK_DEBIAN_PACKAGE_SHLIBDEPS=OFF --config "$build/CPackConfig.cmake" -B "$prefix/package" \
  >/dev/null || fail "cpack -G DEB failed"
package=$(ls "$prefix"/package/veltrask_*.deb)
lint=$(lintian --fail-on error,warning --suppress-tags undeclared-elf-prerequisites "$package" 2>&1) ||
  fail "lintian: $lint"
# One maintainer throughout: the package's field, the changelog's sign-off
# and the copyright file's contact, an address that names the project.
maintainer=$(dpkg-deb -f "$package" Maintainer)
case "$maintainer" in
  *VELTRASK*'<'*@*veltrask*'>') ;;
  *) fail "the package's maintainer names no project: $maintainer" ;;
esac
grep -qxF "Upstream-Contact: $maintainer" "$copyright" || fail "the copyright file's contact is not $maintainer"
gzip -dc "$prefix/$docdir/changelog.gz" | grep -q "^ -- $maintainer  " || fail "the changelog is not signed by $maintainer"
echo "package checked by lintian: $(basename "$package"), maintainer $maintainer"
