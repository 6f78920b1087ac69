#!/usr/bin/env python3
"""Turns the console-variable tables (tools/cvars/*.tsv) into C++ definitions.

Run by hand after changing a table, from anywhere:

    python3 tools/cvars/generate.py

It writes console/definitions/<Group>Vars.h and .cpp for every group, plus
CVarDefinitions.h/.cpp (every group header, and the table of all definitions
in building order), and prints the totals by type and flag. The generated files
are committed; the build never runs this script.

Table format: UTF-8, tab-separated, one header line, then one row per
variable in building order. Columns:

  name         the variable's name and the name of its C++ object
  type         text, int, float, bool, colour, colour+alpha or options
  default      default text
  min, max     edit range; empty means -1 (not set)
  step         float snapping step; empty means 0 (none)
  flags        bit set; empty means 0
  descriptor   plain: description, type, range and step as given;
               default: the definition gives no descriptor (text type, no
               description, no range, no options);
               options: option list built by MakeOptionsDescriptor;
               debugview: option list built by MakeDebugViewDescriptor
  description  help line
  options      value=text pairs separated by ';' (options and debugview)

In default and description a backslash escapes the next character:
\\n is a line break, \\t a tab, \\\\ a backslash.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(ROOT, 'console', 'definitions')
TOOL = 'tools/cvars/generate.py'

# (table, C++ stem, comment line, name prefixes the table may hold)
GROUPS = [
    ('renderer', 'RendererVars', 'Renderer, debug drawing and video-mode variables.', ('r_', '_obsolete_r_')),
    ('physics', 'PhysicsVars', 'Physics simulation, ragdoll and physics debug variables.', ('p_',)),
    ('animation', 'AnimationVars', 'Skeletal and 2D animation variables.', ('a_',)),
    ('visibility', 'VisibilityVars', 'Visibility culling variables and their debug views.', ('v_',)),
    ('postprocess', 'PostProcessVars', 'Post-processing switches.', ('pp_',)),
    ('system', 'SystemVars', 'System, sound, input, console, script, language and HUD variables.', ('s_',)),
    ('ui', 'UserInterfaceVars', 'User-interface switches, colours, font and atlas.', ('ui_',)),
    ('game', 'GameVars', 'Game rules and player variables.', ('g_',)),
    ('debug', 'DebugVars', 'Debugging aids.', ('d_',)),
    ('editor', 'EditorVars', 'Level and asset editor settings.', ('e_',)),
]

TYPES = {
    'text': 'CVT_TEXT', 'int': 'CVT_INT', 'float': 'CVT_FLOAT', 'bool': 'CVT_BOOL',
    'colour': 'CVT_COLOR', 'colour+alpha': 'CVT_COLOR_ALPHA', 'options': 'CVT_OPTIONS',
}
FLAGS = [(1, 'CVF_READONLY'), (2, 'CVF_NOT_SAVED'), (4, 'CVF_VID_RESTART'),
         (8, 'CVF_VID_RESTART_FULL'), (16, 'CVF_RESTART_NOTICE')]
COLUMNS = ['name', 'type', 'default', 'min', 'max', 'step', 'flags', 'descriptor', 'description', 'options']


class TableError(Exception):
    pass


def unescape(text, where):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == '\\':
            if i + 1 >= len(text):
                raise TableError(f'{where}: lone backslash at the end')
            n = text[i + 1]
            if n == 'n':
                out.append('\n')
            elif n == 't':
                out.append('\t')
            elif n == '\\':
                out.append('\\')
            else:
                raise TableError(f'{where}: unknown escape \\{n}')
            i += 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def cpp_string(text):
    """A C++ narrow string literal holding text's UTF-8 bytes exactly."""
    out = ['"']
    data = text.encode('utf-8')
    prev_hex = False
    for b in data:
        ch = chr(b)
        if ch == '"' or ch == '\\':
            out.append('\\' + ch)
            prev_hex = False
        elif ch == '\n':
            out.append('\\n')
            prev_hex = False
        elif ch == '\t':
            out.append('\\t')
            prev_hex = False
        elif 32 <= b < 127 and not (prev_hex and ch in '0123456789abcdefABCDEF'):
            out.append(ch)
            prev_hex = False
        else:
            out.append(f'\\x{b:02x}')
            prev_hex = True
    out.append('"')
    return ''.join(out)


def cpp_float(text, where):
    try:
        v = float(text)
    except ValueError:
        raise TableError(f'{where}: not a number: {text!r}')
    r = repr(v)
    if 'e' in r or 'inf' in r or 'nan' in r:
        raise TableError(f'{where}: number out of the table range: {text!r}')
    return r + 'f'


def read_table(group):
    path = os.path.join(HERE, group[0] + '.tsv')
    rows = []
    with open(path, encoding='utf-8', newline='') as f:
        lines = f.read().split('\n')
    if lines and lines[-1] == '':
        lines.pop()
    if not lines or lines[0].split('\t') != COLUMNS:
        raise TableError(f'{path}: the first line must be the column names: ' + ' '.join(COLUMNS))
    for number, line in enumerate(lines[1:], start=2):
        where = f'{os.path.basename(path)}:{number}'
        cells = line.split('\t')
        if len(cells) != len(COLUMNS):
            raise TableError(f'{where}: {len(cells)} columns, expected {len(COLUMNS)}')
        row = dict(zip(COLUMNS, cells))
        row['where'] = where
        name = row['name']
        if not name.startswith(group[3]) or not name.replace('_', 'a').isalnum() or not name.isascii():
            raise TableError(f'{where}: bad name {name!r} for this table')
        if row['type'] not in TYPES:
            raise TableError(f'{where}: unknown type {row["type"]!r}')
        row['default'] = unescape(row['default'], where)
        row['description'] = unescape(row['description'], where)
        row['flags'] = int(row['flags']) if row['flags'] else 0
        if row['flags'] & ~31:
            raise TableError(f'{where}: unknown flag bits {row["flags"]}')
        kind = row['descriptor']
        if kind not in ('plain', 'default', 'options', 'debugview'):
            raise TableError(f'{where}: unknown descriptor kind {kind!r}')
        pairs = []
        if row['options']:
            for piece in row['options'].split(';'):
                if '=' not in piece:
                    raise TableError(f'{where}: option {piece!r} is not value=text')
                pairs.append(tuple(piece.split('=', 1)))
        row['pairs'] = pairs
        if kind in ('options', 'debugview') and row['type'] != 'options':
            raise TableError(f'{where}: an option list needs the options type')
        if kind in ('plain', 'default') and pairs:
            raise TableError(f'{where}: options given, but the descriptor kind is {kind}')
        if kind == 'options' and not 2 <= len(pairs) <= 6:
            raise TableError(f'{where}: MakeOptionsDescriptor takes 2 to 6 options')
        if kind == 'debugview' and [p[0] for p in pairs] != ['0', '1', '2', '3', '4']:
            raise TableError(f'{where}: the debug view options are the values 0 to 4')
        if kind == 'default' and (row['type'] != 'text' or row['description'] or row['min'] or row['max'] or row['step']):
            raise TableError(f'{where}: a default descriptor has text type and nothing else')
        for key in ('min', 'max', 'step'):
            if row[key]:
                row[key + '_cpp'] = cpp_float(row[key], where)
        rows.append(row)
    return rows


def descriptor_expression(row):
    kind = row['descriptor']
    if kind == 'default':
        return None
    if kind == 'debugview':
        return 'MakeDebugViewDescriptor()'
    if kind == 'options':
        args = [cpp_string(row['description'])]
        pairs = row['pairs'] + [('', '')] * (6 - len(row['pairs']))
        for value, text in pairs:
            args += [cpp_string(value), cpp_string(text)]
        return 'MakeOptionsDescriptor(' + ', '.join(args) + ')'
    args = [cpp_string(row['description']), TYPES[row['type']]]
    extra = []
    if row['min'] or row['max'] or row['step']:
        extra = [row.get('min_cpp', '-1.0f'), row.get('max_cpp', '-1.0f')]
    if row['step']:
        extra.append(row['step_cpp'])
    return 'MakeDescriptor(' + ', '.join(args + extra) + ')'


def flags_expression(flags):
    if not flags:
        return '0'
    return ' | '.join(name for bit, name in FLAGS if flags & bit)


def banner(table):
    return (f'// Generated by {TOOL} from {table}. Do not edit by hand:\n'
            f'// change the table and run the generator again.\n')


def write(path, text):
    with open(path, 'w', encoding='utf-8', newline='\n') as f:
        f.write(text)


def emit_group(group, rows):
    table, stem, comment, _ = group
    src = f'tools/cvars/{table}.tsv'
    h = [banner(src), '#pragma once\n\n#include "console/CVar.h"\n\n', f'// {comment}\n',
         f'// Every object is a program-wide variable built before program entry.\n\n']
    for row in rows:
        h.append(f'extern CVar {row["name"]};\n')
    write(os.path.join(OUT, stem + '.h'), ''.join(h))

    c = [banner(src), f'#include "console/definitions/{stem}.h"\n\n',
         '#include "console/definitions/DescriptorBuilders.h"\n\n']
    for row in rows:
        if row['descriptor'] == 'debugview':
            names = ', '.join(cpp_string(text) for _, text in row['pairs'])
            c.append('// Built right before its one reader, so that it exists when that reader is built.\n')
            c.append(f'const String DebugViewNames[DebugViewCount] = {{{names}}};\n')
        args = [cpp_string(row['name']), cpp_string(row['default']), flags_expression(row['flags'])]
        desc = descriptor_expression(row)
        if desc:
            args.append(desc)
        c.append(f'CVar {row["name"]}(' + ', '.join(args) + ');\n')
    write(os.path.join(OUT, stem + '.cpp'), ''.join(c))


def emit_all(all_rows):
    src = 'tools/cvars/*.tsv'
    h = [banner(src), '#pragma once\n\n', '// Every console-variable definition of the program, by group.\n\n']
    for group in GROUPS:
        h.append(f'#include "console/definitions/{group[1]}.h"\n')
    h.append('\n#include <cstdint>\n\n')
    h.append(f'inline constexpr uint32_t CVarDefinitionCount = {len(all_rows)};\n\n')
    h.append('// Every definition, group after group, each group in building order.\n')
    h.append('extern CVar* const AllCVarDefinitions[CVarDefinitionCount];\n')
    write(os.path.join(OUT, 'CVarDefinitions.h'), ''.join(h))

    c = [banner(src), '#include "console/definitions/CVarDefinitions.h"\n\n',
         'CVar* const AllCVarDefinitions[CVarDefinitionCount] = {\n']
    for row in all_rows:
        c.append(f'    &{row["name"]},\n')
    c.append('};\n')
    write(os.path.join(OUT, 'CVarDefinitions.cpp'), ''.join(c))


def main():
    try:
        tables = [(group, read_table(group)) for group in GROUPS]
        all_rows = [row for _, rows in tables for row in rows]
        seen = {}
        for row in all_rows:
            if row['name'] in seen:
                raise TableError(f'{row["where"]}: {row["name"]} is defined already at {seen[row["name"]]}')
            seen[row['name']] = row['where']
    except (OSError, TableError) as e:
        print(f'generate.py: {e}', file=sys.stderr)
        return 1
    os.makedirs(OUT, exist_ok=True)
    for group, rows in tables:
        emit_group(group, rows)
    emit_all(all_rows)

    print(f'{len(all_rows)} definitions')
    for word in TYPES:
        print(f'  {word:13} {sum(1 for r in all_rows if r["type"] == word)}')
    for bit, name in FLAGS:
        print(f'  flag {bit:2} {sum(1 for r in all_rows if r["flags"] & bit)}')
    print(f'  default descriptor {sum(1 for r in all_rows if r["descriptor"] == "default")}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
