#!/usr/bin/env python3
"""Turns the string table (strings.tsv) into a C++ source file.

Each line of the table is: id <TAB> text. The text is UTF-8 in the table and is written
to the C++ source as Windows-1252 bytes in escaped form, so that the library hands out
exactly the bytes the devices, files and non-GUI code use. Escapes in the text: \\n, \\r,
\\t and \\\\. A text that Windows-1252 cannot hold, a duplicate id or a malformed line
stops the build with a message naming the line.
"""
import sys


def unescape(text, where):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == '\\':
            if i + 1 >= len(text):
                sys.exit(f'{where}: a lone backslash ends the text')
            n = text[i + 1]
            mapped = {'n': '\n', 'r': '\r', 't': '\t', '\\': '\\'}.get(n)
            if mapped is None:
                # Any other backslash is kept as it is (paths, filters).
                out.append('\\')
                i += 1
                continue
            out.append(mapped)
            i += 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def c_literal(data):
    parts = []
    for b in data:
        if b == 0x22:
            parts.append('\\"')
        elif b == 0x5C:
            parts.append('\\\\')
        elif 0x20 <= b < 0x7F and b != 0x3F:  # '?' escaped to avoid trigraphs
            parts.append(chr(b))
        else:
            parts.append('\\%03o' % b)
    return '"' + ''.join(parts) + '"'


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: gen_strings.py strings.tsv out.cpp')
    source, target = sys.argv[1], sys.argv[2]
    entries = {}
    with open(source, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            where = f'{source}:{number}'
            if '\t' not in line:
                sys.exit(f'{where}: expected id<TAB>text')
            key, text = line.split('\t', 1)
            if not key.isdigit() or int(key) > 65535:
                sys.exit(f'{where}: bad string id {key!r}')
            if int(key) in entries:
                sys.exit(f'{where}: string id {key} appears twice')
            try:
                data = unescape(text, where).encode('cp1252')
            except UnicodeEncodeError as e:
                sys.exit(f'{where}: text not representable in Windows-1252 ({e})')
            entries[int(key)] = data
    with open(target, 'w', encoding='ascii') as out:
        out.write('// Generated from strings.tsv by gen_strings.py; do not edit.\n')
        out.write('#include "language/string_table.h"\n\n')
        out.write('namespace kiv::language {\n\n')
        out.write('const StringEntry kStringTable[] = {\n')
        for key in sorted(entries):
            data = entries[key]
            out.write(f'    {{{key}, {len(data)}, {c_literal(data)}}},\n')
        out.write('};\n\n')
        out.write(f'const unsigned kStringTableSize = {len(entries)};\n\n')
        out.write('}  // namespace kiv::language\n')


if __name__ == '__main__':
    main()
