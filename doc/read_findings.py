#!/usr/bin/env python3
"""Reads the list of `veltrask --check --list > findings.txt`.

Each finding comes as a dict of the header's seven fields, all text, the
escapes undone. The text is code page 437, which gives every byte a
character of its own: field.encode('cp437') gives back the bytes the board
holds, and for the path the bytes of the file's name on this machine
(open() takes them as they are; on Windows, .decode('utf-8') them).
"""
import csv
import re
import sys

ESCAPE = re.compile(r'\\(x[0-9A-Fa-f]{2}|[\\tnr])')
SHORT = {'\\': '\\', 't': '\t', 'n': '\n', 'r': '\r'}


def unescape(field):
    """Undoes the list's escapes: \\\\, \\t, \\n, \\r and \\xHH."""
    def byte(match):
        code = match.group(1)
        return chr(int(code[1:], 16)) if code[0] == 'x' else SHORT[code]
    return ESCAPE.sub(byte, field)


def read_findings(path):
    # No quoting: a quote is a character of a name like any other.
    with open(path, encoding='cp437', newline='') as listed:
        rows = csv.reader(listed, delimiter='\t', quoting=csv.QUOTE_NONE)
        header = next(rows)
        for row in rows:
            yield dict(zip(header, map(unescape, row)))


if __name__ == '__main__':
    # The records whose block lies outside EXTENDED.DAT, as the awk line does.
    for finding in read_findings(sys.argv[1] if len(sys.argv) > 1 else 'findings.txt'):
        if finding['finding'] == 'block-outside':
            print(finding['area_name'] + ': ' + finding['file_name'])
