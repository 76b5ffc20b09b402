#!/bin/sh
# The Windows ZIP as cpack makes it from the Windows build tree: exactly the
# two programs, the README as README.txt, the LICENSE and the manual page as
# text and HTML, in one folder named for the package; the unpacked programs
# run under wine and print their version; the text page is plain text (no
# overstrike, no escape); every text file has Windows line ends, and the
# README and the LICENSE are the source's but for those.
#
# Usage: windows_package_test.sh CMAKE CPACK WINDOWS_BUILD_DIR WINE
set -eu
cmake=$1 cpack=$2 build=$3 wine=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/veltrask-zip.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[ -f "$build/CPackConfig.cmake" ] || fail "no Windows build in $build: scripts/test-windows makes it"
"$cpack" --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null || fail "cpack failed"
zip=$(ls "$work"/package/veltrask-*-win64.zip) || fail "no veltrask-*-win64.zip"
[ "$(basename "$zip")" = veltrask-1.00-win64.zip ] || fail "the ZIP is named $(basename "$zip")"

listed=$(cd "$work" && "$cmake" -E tar tf "$zip" | LC_ALL=C sort)
expected="veltrask-1.00-win64/LICENSE
veltrask-1.00-win64/README.txt
veltrask-1.00-win64/veltrask-os2.exe
veltrask-1.00-win64/veltrask.exe
veltrask-1.00-win64/veltrask.html
veltrask-1.00-win64/veltrask.txt"
[ "$listed" = "$expected" ] || fail "the ZIP holds:
$listed
expected:
$expected"

mkdir "$work/zip"
(cd "$work/zip" && "$cmake" -E tar xf "$zip") || fail "cannot unpack $zip"
unpacked=$work/zip/veltrask-1.00-win64
for program in veltrask:D veltrask-os2:O; do
  name=${program%:*} letter=${program#*:}
  output=$(cd "$unpacked" && WINEDEBUG=-all "$wine" "./$name.exe" --version </dev/null 2>/dev/null | tr -d '\r') ||
    fail "$name.exe --version failed"
  [ "$output" = "VELTRASK v1.00$letter" ] || fail "$name.exe --version printed: $output"
done

text="$unpacked/veltrask.txt"
grep -q '^NAME' "$text" || fail "veltrask.txt has no NAME section"
if LC_ALL=C grep -q "$(printf '[\010\033]')" "$text"; then fail "veltrask.txt holds backspaces or escapes"; fi
grep -q '<html' "$unpacked/veltrask.html" || fail "veltrask.html is no HTML"
for name in LICENSE README.txt veltrask.txt veltrask.html; do
  file="$unpacked/$name"
  lines=$(wc -l <"$file")
  crlf_lines=$(LC_ALL=C grep -c "$(printf '\r')\$" "$file" || true)
  [ "$lines" -gt 0 ] && [ "$crlf_lines" = "$lines" ] || fail "$name: $crlf_lines of $lines lines end in CR LF"
done
for pair in LICENSE:LICENSE README.txt:README.md; do
  packed=${pair%:*} source=${pair#*:}
  tr -d '\r' <"$unpacked/$packed" | cmp -s - "$(dirname "$0")/../../$source" || fail "$packed differs from $source"
done
grep -q '^MIT License' "$unpacked/LICENSE" || fail "LICENSE holds no MIT licence"
echo "packed and checked: $(echo "$listed" | tr '\n' ' ')"
