#!/usr/bin/env python3
"""The ".navmesh", ".occluder" and ".waypoints" files from outside: fixtures packed from
the files' layouts (damaged ones too) are read back through navtool, and
what navtool writes is decoded here.

    formats.py NAVTOOL

The file, little-endian and packed:
    0          i32      version, 1
    4          u16      vertex count V
    6          12 V     vertices, x y z as f32
    6 + 12 V   u16      triangle count T
    8 + 12 V   6 T      triangles, three u16 corners

The ".occluder" file, little-endian and packed:
    i32        kind: 1 = one shape, 2 = a u16 shape count follows
    per shape: u16 point count n, n points (x y as f32), box (6 f32:
               min x y z, max x y z)

The ".waypoints" file, little-endian and packed:
    u16        version, 3
    u8         graph count G (at most 4)
    G f32      agent size of each graph
    G graph records: u16 node count N, u16 link count L, N nodes {u32
               flags, x y z as f32, u8 k, k u16 link indexes}, L links {u32
               flags, f32 cost, u16 node a, u16 node b}, u32 revision
"""

import os
import struct
import subprocess
import sys
import tempfile

NONE = 0xFFFF
FLT_MAX = struct.unpack('<f', struct.pack('<I', 0x7F7FFFFF))[0]


def pack(version, vertices, triangles, triangle_count=None):
    out = struct.pack('<iH', version, len(vertices))
    for v in vertices:
        out += struct.pack('<3f', *v)
    out += struct.pack('<H', len(triangles) if triangle_count is None else triangle_count)
    for t in triangles:
        out += struct.pack('<3H', *t)
    return out


def unpack(data):
    version, count = struct.unpack_from('<iH', data, 0)
    vertices = [struct.unpack_from('<3f', data, 6 + 12 * i) for i in range(count)]
    offset = 6 + 12 * count
    (triangle_count,) = struct.unpack_from('<H', data, offset)
    triangles = [struct.unpack_from('<3H', data, offset + 2 + 6 * i) for i in range(triangle_count)]
    assert len(data) == offset + 2 + 6 * triangle_count, 'navtool writes no trailing bytes'
    return version, vertices, triangles


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


class Checker:
    def __init__(self, navtool, folder):
        self.navtool = navtool
        self.folder = folder
        self.passed = 0
        self.failed = 0

    def check(self, name, condition, detail=''):
        if condition:
            self.passed += 1
        else:
            self.failed += 1
            print(f'FAILED: {name} {detail}')

    def path(self, name):
        return os.path.join(self.folder, name)

    def write(self, name, data):
        with open(self.path(name), 'wb') as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), 'rb') as f:
            return f.read()

    def run(self, *args):
        return subprocess.run([self.navtool, *args], cwd=self.folder, capture_output=True, text=True, timeout=60)

    def dump(self, name):
        """navtool's dump as a dict, or None when it refused the file."""
        result = self.run('dump', name)
        if result.returncode != 0:
            return None, result
        mesh = {'v': {}, 't': {}, 'n': {}, 'normal': {}}
        for line in result.stdout.splitlines():
            words = line.split()
            if words[0] in ('vertices', 'triangles'):
                mesh[words[0]] = int(words[1])
            elif words[0] == 'bounds':
                mesh['bounds'] = tuple(float(w) for w in words[1:])
            elif words[0] in ('v', 'normal'):
                mesh[words[0]][int(words[1])] = tuple(float(w) for w in words[2:])
            else:
                mesh[words[0]][int(words[1])] = tuple(int(w) for w in words[2:])
        return mesh, result


SQUARE_V = [(0, 0, 0), (4, 0, 0), (4, 4, 1), (0, 4, 1)]
SQUARE_T = [(0, 1, 2), (0, 2, 3)]


def fixtures(c):
    good = pack(1, SQUARE_V, SQUARE_T)
    cases = [
        # name, bytes, refusal reason (None: accepted)
        ('a square', good, None),
        ('version 2', pack(2, SQUARE_V, SQUARE_T), 'version 2, not 1'),
        ('no vertices, no triangles', pack(1, [], []), None),
        ('trailing bytes', good + b'more', None),
        ('a short file', good[:-2], 'the file ends early (66 bytes, 68 needed)'),
        ('a count past the end', pack(1, SQUARE_V, SQUARE_T, triangle_count=3),
         'the file ends early (68 bytes, 74 needed)'),
        ('a corner out of range', pack(1, SQUARE_V, [(0, 1, 2), (0, 2, 4)]), 'triangle 1 names vertex 4 of 4'),
    ]
    for name, data, reason in cases:
        c.write('case.navmesh', data)
        mesh, result = c.dump('case.navmesh')
        if reason is not None:
            c.check(name + ': refused', mesh is None and result.returncode == 1, result.stdout)
            c.check(name + ': the reason', f'Navigation mesh "case.navmesh" is not used: {reason}' in result.stderr,
                    result.stderr)
            c.check(name + ': nothing dumped', result.stdout == '')
            continue
        c.check(name + ': read', mesh is not None, result.stderr)
        if mesh is None:
            continue
        if name == 'no vertices, no triangles':
            c.check(name + ': empty', mesh['vertices'] == 0 and mesh['triangles'] == 0)
            bounds = tuple(f32(x) for x in mesh['bounds'])
            c.check(name + ': empty bounds', bounds == (FLT_MAX,) * 3 + (-FLT_MAX,) * 3, bounds)
            continue
        c.check(name + ': counts', (mesh['vertices'], mesh['triangles']) == (4, 2))
        c.check(name + ': vertices', [mesh['v'][i] for i in range(4)] == [tuple(map(float, v)) for v in SQUARE_V])
        c.check(name + ': triangles', [mesh['t'][i] for i in range(2)] == SQUARE_T)
        c.check(name + ': neighbours', mesh['n'] == {0: (NONE, NONE, 1), 1: (0, NONE, NONE)}, mesh['n'])
        c.check(name + ': bounds', mesh['bounds'] == (0, 0, 0, 4, 4, 1))
        normal = mesh['normal'][0]
        c.check(name + ': unit normals', abs(sum(x * x for x in normal) - 1) < 1e-6 and normal[2] > 0, normal)


def kept_bad_data(c):
    """A triangle with a corner twice is kept; one on a position that is no
    number is left out. The rest of the mesh is built and dumped."""
    cases = [
        # name, vertex 4, triangle 2, triangles kept, the note on standard error
        ('a corner twice', (6, 2, 0.5), (4, 4, 0), 3, None),
        ('a position that is no number', (float('nan'), 4, 1), (1, 4, 2), 2,
         'Navigation mesh "case.navmesh": 1 vertices are not finite positions (the first is vertex 4); '
         '1 of the 3 triangles are on them and are left out'),
    ]
    for name, vertex, triangle, kept, note in cases:
        if os.path.exists(c.path('navmesh_errors.log')):
            os.remove(c.path('navmesh_errors.log'))
        c.write('case.navmesh', pack(1, SQUARE_V + [vertex], SQUARE_T + [triangle]))
        mesh, result = c.dump('case.navmesh')
        c.check(name + ': read', mesh is not None, result.stderr)
        if mesh is None:
            continue
        c.check(name + ': every vertex kept', mesh['vertices'] == 5, mesh['v'])
        c.check(name + ': the triangles', [mesh['t'][i] for i in range(mesh['triangles'])] ==
                (SQUARE_T + [triangle])[:kept], mesh['t'])
        c.check(name + ': the square built', mesh['n'][0][2] == 1 and mesh['n'][1][0] == 0, mesh['n'])
        c.check(name + ': the note', (note in result.stderr) if note else 'Navigation mesh' not in result.stderr,
                result.stderr)
        log = c.read('navmesh_errors.log').decode() if os.path.exists(c.path('navmesh_errors.log')) else ''
        if kept == 3:
            c.check(name + ': no plane', mesh['normal'][2] == (0.0, 0.0, 0.0), mesh['normal'])
            c.check(name + ': logged', log.startswith('HORIZ 2; '), log)
        else:
            c.check(name + ': nothing logged', log == '', log)
    if os.path.exists(c.path('navmesh_errors.log')):
        os.remove(c.path('navmesh_errors.log'))


def default_square(c):
    result = c.run('default', 'square.navmesh')
    c.check('default: written', result.returncode == 0, result.stderr)
    expected = pack(1, [(-10, -10, 0), (-10, 10, 0), (10, 10, 0), (10, -10, 0)], [(0, 2, 1), (0, 3, 2)])
    c.check('default: the bytes', c.read('square.navmesh') == expected)

    result = c.run('shrink', 'square.navmesh', '1.5', 'smaller.navmesh')
    c.check('shrink: written', result.returncode == 0, result.stderr)
    mesh, _ = c.dump('smaller.navmesh')
    c.check('shrink: the border moved in', mesh is not None and mesh['bounds'] == (-8.5, -8.5, 0, 8.5, 8.5, 0),
            mesh and mesh['bounds'])
    result = c.run('shrink', 'square.navmesh', 'far', 'x.navmesh')
    c.check('shrink: a distance that is no number', result.returncode == 1 and not os.path.exists(c.path('x.navmesh')))


OBJ = """# two quads; vertex 7 repeats vertex 2
v 0 0 0
v 2 0 0
v 2 2 0.5
v 0 2 0.5
vn 0 0 1
vt 0 0
v 4 0 0
v 4 2 0.5
v 2 2 0.5
usemtl floor
f 1/1/1 2/1/1 3/1/1
f 1//1 3//1 4//1
f 2 5 6
f -6 -2 -1
"""


def obj_build(c):
    c.write('floor.obj', OBJ.encode())
    result = c.run('build', 'floor.obj', 'floor.navmesh')
    c.check('build: written', result.returncode == 0, result.stderr)
    version, vertices, triangles = unpack(c.read('floor.navmesh'))
    c.check('build: version', version == 1)
    c.check('build: every vertex stored', len(vertices) == 7)
    c.check('build: welded corners', triangles == [(0, 1, 2), (0, 2, 3), (1, 4, 5), (1, 5, 2)], triangles)
    mesh, result = c.dump('floor.navmesh')
    c.check('build: dumped', mesh is not None, result.stderr)
    if mesh is not None:
        c.check('build: neighbours across the welded corner', mesh['n'][3] == (2, NONE, 0), mesh['n'])
        c.check('build: bounds', mesh['bounds'] == (0, 0, 0, 4, 2, 0.5))
        c.check('build: vertices as f32', mesh['v'][2] == (2.0, 2.0, f32(0.5)))
    c.check('build: no bad triangle', not os.path.exists(c.path('navmesh_errors.log')))

    bad_objs = [
        ('a quad face', 'v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n', 'line 5: only triangle faces are read'),
        ('a corner past the vertices', 'v 0 0 0\nv 1 0 0\nf 1 2 3\n', 'line 3: a face corner names no vertex'),
        ('a vertex that is no number', 'v 0 zero 0\n', 'line 1: a vertex needs three finite numbers'),
        ('index 0', 'v 0 0 0\nv 1 0 0\nv 1 1 0\nf 0 1 2\n', 'line 4: a face corner names no vertex'),
    ]
    for name, text, reason in bad_objs:
        c.write('bad.obj', text.encode())
        result = c.run('build', 'bad.obj', 'bad.navmesh')
        c.check('build of ' + name + ': refused', result.returncode == 1 and reason in result.stderr, result.stderr)
        c.check('build of ' + name + ': nothing written', not os.path.exists(c.path('bad.navmesh')))

    # A triangle facing down is built, shown and logged.
    c.write('down.obj', b'v 0 0 0\nv 0 1 0\nv 1 0 0\nf 1 2 3\n')
    result = c.run('build', 'down.obj', 'down.navmesh')
    c.check('build of a downward triangle: written', result.returncode == 0, result.stderr)
    c.check('build of a downward triangle: shown', 'NAVMESH ERROR!' in result.stderr, result.stderr)
    log = c.read('navmesh_errors.log').decode() if os.path.exists(c.path('navmesh_errors.log')) else ''
    c.check('build of a downward triangle: logged', log.startswith('DOWN 0; 0.000000, 0.000000, 0.000000;'), log)


def command_line(c):
    for args in ([], ['dump'], ['frobnicate', 'x'], ['shrink', 'a', 'b']):
        result = c.run(*args)
        c.check(f'usage for {args}', result.returncode == 2 and 'usage: navtool' in result.stderr)
    result = c.run('dump', 'missing.navmesh')
    c.check('a missing file', result.returncode == 1 and 'cannot read "missing.navmesh"' in result.stderr)


def pack_shape(points, box):
    return struct.pack('<H', len(points)) + b''.join(struct.pack('<2f', *p) for p in points) + \
        struct.pack('<6f', *box)


def pack_occluder(shapes, kind=None, count=None):
    if kind is None:
        kind = 1 if len(shapes) == 1 else 2
    out = struct.pack('<i', kind)
    if kind == 2:
        out += struct.pack('<H', len(shapes) if count is None else count)
    return out + b''.join(pack_shape(*shape) for shape in shapes)


def unpack_occluder(data):
    (kind,) = struct.unpack_from('<i', data, 0)
    offset = 4
    count = 1
    if kind == 2:
        (count,) = struct.unpack_from('<H', data, offset)
        offset += 2
    shapes = []
    for _ in range(count):
        (n,) = struct.unpack_from('<H', data, offset)
        points = [struct.unpack_from('<2f', data, offset + 2 + 8 * i) for i in range(n)]
        offset += 2 + 8 * n
        shapes.append((points, struct.unpack_from('<6f', data, offset)))
        offset += 24
    assert offset == len(data), 'navtool writes no trailing bytes'
    return kind, shapes


def dump_occluder(c, name):
    """navtool's dump of an occluder file as a list of (points, box), or None."""
    result = c.run('dump', name)
    if result.returncode != 0:
        return None, result
    shapes = []
    for line in result.stdout.splitlines():
        words = line.split()
        if words[0] == 'shape':
            shapes.append(([], None))
        elif words[0] == 'p':
            shapes[int(words[1])][0].append((float(words[3]), float(words[4])))
        elif words[0] == 'box':
            shapes[int(words[1])] = (shapes[int(words[1])][0], tuple(float(w) for w in words[2:]))
    return shapes, result


BOX = (0.0, 0.0, -1.0, 2.0, 2.0, 3.0)
CLOCKWISE = [(0, 0), (0, 2), (2, 2), (2, 0)]
COUNTER_CLOCKWISE = [(2, 0), (2, 2), (0, 2), (0, 0)]
WEDGE = [(0, 0), (2, 0), (1, 2)]


def occluder_fixtures(c):
    two = pack_occluder([([(0, 0), (3, 1)], BOX)])
    cases = [
        # name, bytes, the shapes' points as read (None: refused), reason
        ('a clockwise square', pack_occluder([(CLOCKWISE, BOX)]), [COUNTER_CLOCKWISE], None),
        ('three shapes', pack_occluder([(WEDGE, BOX), (CLOCKWISE, BOX), (WEDGE, BOX)]),
         [WEDGE, COUNTER_CLOCKWISE, WEDGE], None),
        ('the first point repeated', pack_occluder([(WEDGE + [(0.0005, 0)], BOX)]), [WEDGE], None),
        ('a segment', two, [[(0, 0), (3, 1)]], None),
        ('two points coincide', pack_occluder([([(0, 0), (1, 1), (1.0005, 1)], BOX)]), None,
         'a shape has fewer than 3 distinct points'),
        ('kind 3', pack_occluder([(WEDGE, BOX)], kind=3), None, 'unknown kind'),
        ('a shape count of 0', pack_occluder([], kind=2), None, 'it holds no shape'),
        ('a cut record', two[:-4], None, 'the file ends early'),
        ('a count past the end', pack_occluder([(WEDGE, BOX)], kind=2, count=2), None, 'the file ends early'),
    ]
    for name, data, expected, reason in cases:
        c.write('case.occluder', data)
        shapes, result = dump_occluder(c, 'case.occluder')
        if expected is None:
            c.check(name + ': refused', shapes is None and result.returncode == 1, result.stdout)
            c.check(name + ': the reason',
                    f'Occluder shapes "case.occluder" are not used: {reason}' in result.stderr, result.stderr)
            continue
        c.check(name + ': read', shapes is not None, result.stderr)
        if shapes is None:
            continue
        points = [[tuple(map(f32, p)) for p in s[0]] for s in shapes]
        c.check(name + ': points', points == [[tuple(map(f32, p)) for p in e] for e in expected], points)
        c.check(name + ': boxes', all(s[1] == BOX for s in shapes), shapes)

    result = c.run('occluder', 'made.occluder', '0,0', '0,2', '2,2', '2,0', '-1', '3')
    c.check('occluder: written', result.returncode == 0, result.stderr)
    kind, shapes = unpack_occluder(c.read('made.occluder'))
    c.check('occluder: one shape, points as given', kind == 1 and shapes == [(CLOCKWISE, BOX)], shapes)
    read, result = dump_occluder(c, 'made.occluder')
    c.check('occluder: read back counter-clockwise', read == [(COUNTER_CLOCKWISE, BOX)], read)
    for args in (['x.occluder', '0,0', '1', 'top'], ['x.occluder', '0;0', '1', '2'], ['x.occluder', '0,', '1', '2']):
        result = c.run('occluder', *args)
        c.check(f'occluder {args}: refused', result.returncode == 1 and not os.path.exists(c.path('x.occluder')),
                result.stderr)
    result = c.run('occluder', 'x.occluder', '1', '2')
    c.check('occluder without points: usage', result.returncode == 2)
    result = c.run('dump', 'missing.occluder')
    c.check('a missing occluder file', result.returncode == 1 and 'cannot read "missing.occluder"' in result.stderr)


def pack_graph(nodes, links, stamp):
    """One waypoint-graph record: nodes as (flags, (x, y, z), [link ids]),
    links as (flags, cost, a, b)."""
    data = struct.pack('<HH', len(nodes), len(links))
    for flags, (x, y, z), listed in nodes:
        data += struct.pack('<I3fB', flags, x, y, z, len(listed))
        data += b''.join(struct.pack('<H', l) for l in listed)
    for flags, cost, a, b in links:
        data += struct.pack('<IfHH', flags, cost, a, b)
    return data + struct.pack('<i', stamp)


def graph_fixtures(c):
    three = pack_graph([(4, (0, 0, 0), [0]), (5, (1, 0, 0.5), [0, 1]), (4, (2, 0, 0), [1])],
                       [(4, 1.25, 0, 1), (0xC, 1.0, 1, 2)], 42)
    accepted = {
        'three nodes': (three, 'nodes 3 links 2 stamp 42'),
        'empty': (pack_graph([], [], -5), 'nodes 0 links 0 stamp -5'),
    }
    for name, (data, summary) in accepted.items():
        c.write('in.graph', data)
        result = c.run('graph', 'in.graph', 'out.graph')
        c.check(f'graph {name} read', result.returncode == 0 and summary in result.stdout, result.stderr)
        c.check(f'graph {name} written byte for byte', c.read('out.graph') == data)
    refused = {
        'trailing byte': three + b'\0',
        'cut short': three[:-1],
        'link id = M': pack_graph([(4, (0, 0, 0), [1]), (4, (1, 0, 0), [0])], [(4, 1, 0, 1)], 0),
        'node id = N': pack_graph([(4, (0, 0, 0), [0]), (4, (1, 0, 0), [0])], [(4, 1, 0, 2)], 0),
        'negative cost': pack_graph([(4, (0, 0, 0), [0]), (4, (1, 0, 0), [0])], [(4, -1, 0, 1)], 0),
        'a position that is no number': pack_graph([(4, (0, float('nan'), 0), [0]), (4, (1, 0, 0), [0])],
                                                   [(4, 1, 0, 1)], 0),
        'an infinite position': pack_graph([(4, (0, 0, float('inf')), [0]), (4, (1, 0, 0), [0])], [(4, 1, 0, 1)], 0),
    }
    for name, data in refused.items():
        if os.path.exists(c.path('out.graph')):
            os.remove(c.path('out.graph'))
        c.write('in.graph', data)
        result = c.run('graph', 'in.graph', 'out.graph')
        c.check(f'graph {name} refused', result.returncode == 1 and 'not one waypoint-graph record' in result.stderr,
                result.stderr)
        c.check(f'graph {name} writes nothing', not os.path.exists(c.path('out.graph')))


def pack_waypoints(sizes, records, version=3, count=None):
    out = struct.pack('<HB', version, len(sizes) if count is None else count)
    return out + b''.join(struct.pack('<f', x) for x in sizes) + b''.join(records)


def unpack_waypoints(data):
    """The file as (sizes, [graph]) with graph = (nodes, links, revision)."""
    version, count = struct.unpack_from('<HB', data, 0)
    assert version == 3
    offset = 3
    sizes = list(struct.unpack_from(f'<{count}f', data, offset))
    offset += 4 * count
    graphs = []
    for _ in range(count):
        n, m = struct.unpack_from('<HH', data, offset)
        offset += 4
        nodes, links = [], []
        for _ in range(n):
            flags, x, y, z, k = struct.unpack_from('<I3fB', data, offset)
            offset += 17
            listed = list(struct.unpack_from(f'<{k}H', data, offset))
            offset += 2 * k
            nodes.append((flags, (x, y, z), listed))
        for _ in range(m):
            links.append(struct.unpack_from('<IfHH', data, offset))
            offset += 12
        (revision,) = struct.unpack_from('<I', data, offset)
        offset += 4
        graphs.append((nodes, links, revision))
    assert offset == len(data), 'navtool writes no trailing bytes'
    return sizes, graphs


def dump_waypoints(c, name):
    """navtool's dump of a waypoint file as (sizes, ids, [graph]) in the form
    of unpack_waypoints, or None when it refused the file."""
    result = c.run('dump', name)
    if result.returncode != 0:
        return None, result
    sizes, ids, graphs = [], [], []
    for line in result.stdout.splitlines():
        w = line.split()
        if w[0] == 'graph':
            sizes.append(float(w[3]))
            ids.append(int(w[5]))
            graphs.append(([], [], int(w[11]) & 0xFFFFFFFF))
        elif w[0] == 'node':
            graphs[int(w[1])][0].append((int(w[3]), tuple(float(x) for x in w[4:7]), [int(x) for x in w[7:]]))
        elif w[0] == 'link':
            graphs[int(w[1])][1].append((int(w[3]), float(w[4]), int(w[5]), int(w[6])))
    return (sizes, ids, graphs), result


def as_f32(graphs):
    """Graphs with every float rounded to f32, as the file holds them."""
    return [([(f, tuple(map(f32, p)), listed) for f, p, listed in nodes],
             [(f, f32(cost), a, b) for f, cost, a, b in links], revision) for nodes, links, revision in graphs]


def waypoint_fixtures(c):
    three_nodes = [(4, (0, 0, 0), [0]), (5, (1, 0, 0.5), [0, 1]), (4, (2, 0, 0), [1])]
    three_links = [(4, 1.25, 0, 1), (0xC, 1.0, 1, 2)]
    three = pack_graph(three_nodes, three_links, 42)
    empty = pack_graph([], [], 7)
    two = pack_waypoints([0.5, 1.25], [three, empty])
    cases = [
        # name, bytes, the graphs as read (None: refused), the reason
        ('two graphs', two, [(three_nodes, three_links, 42), ([], [], 7)], None),
        ('no graph', pack_waypoints([], []), [], None),
        ('one extra byte', two + b'\0', None, 'bytes follow the last graph'),
        ('version 2', pack_waypoints([0.5, 1.25], [three, empty], version=2), None, 'version 2, not 3'),
        ('version 4', pack_waypoints([0.5, 1.25], [three, empty], version=4), None, 'version 4, not 3'),
        ('five graphs', pack_waypoints([0.5] * 5, [empty] * 5), None, '5 graphs, at most 4'),
        ('a link index past the links',
         pack_waypoints([0.5], [pack_graph([(4, (0, 0, 0), [1]), (4, (1, 0, 0), [0])], [(4, 1, 0, 1)], 0)]), None,
         'graph 0 is damaged or cut short'),
        ('a node index past the nodes',
         pack_waypoints([0.5], [pack_graph([(4, (0, 0, 0), [0]), (4, (1, 0, 0), [0])], [(4, 1, 0, 2)], 0)]), None,
         'graph 0 is damaged or cut short'),
        ('a cut record', two[:-1], None, 'graph 1 is damaged or cut short'),
        ('sizes cut short', pack_waypoints([0.5, 1.25], [])[:-2], None, 'the file ends early'),
        ('an empty file', b'', None, 'the file ends early'),
    ]
    for name, data, expected, reason in cases:
        c.write('case.waypoints', data)
        read, result = dump_waypoints(c, 'case.waypoints')
        if expected is None:
            c.check(name + ': refused', read is None and result.returncode == 1, result.stdout)
            c.check(name + ': the reason', f'Waypoint file "case.waypoints" is not used: {reason}' in result.stderr,
                    result.stderr)
            c.check(name + ': named once', result.stderr.count('is not used') == 1, result.stderr)
            continue
        c.check(name + ': read', read is not None, result.stderr)
        if read is None:
            continue
        sizes, ids, graphs = read
        c.check(name + ': sizes', sizes == [f32(x) for x in [0.5, 1.25][:len(expected)]], sizes)
        c.check(name + ': ids from 1', ids == list(range(1, len(expected) + 1)), ids)
        c.check(name + ': graphs', graphs == as_f32(expected), graphs)

    # What navtool generates is what it dumps, and both are what the bytes say.
    c.run('default', 'square.navmesh')
    result = c.run('generate', 'square.navmesh', 'square.waypoints', '0.5', '1')
    c.check('generate: written', result.returncode == 0, result.stderr)
    sizes, graphs = unpack_waypoints(c.read('square.waypoints'))
    c.check('generate: one graph per radius', sizes == [0.5, 1.0], sizes)
    read, result = dump_waypoints(c, 'square.waypoints')
    c.check('generate: dumped alike', read is not None and as_f32(read[2]) == graphs, result.stderr)
    c.check('generate: a node per triangle at least', all(len(g[0]) >= 2 and len(g[1]) >= 1 for g in graphs), graphs)
    c.check('generate: the agent fits on the square',
            all(flags & 4 for g in graphs for flags, _, _ in g[0]), graphs)
    result = c.run('generate', 'square.navmesh', 'merged.waypoints', '--merge')
    c.check('generate --merge: written', result.returncode == 0, result.stderr)
    sizes, merged = unpack_waypoints(c.read('merged.waypoints'))
    c.check('generate --merge: radius 0.75 by default', sizes == [0.75], sizes)
    c.check('generate --merge: the two nodes are one', len(merged[0][0]) == 1 and merged[0][1] == [], merged)
    for args in (['square.navmesh', 'x.waypoints', 'wide'], ['square.navmesh', 'x.waypoints', '-1'],
                 ['missing.navmesh', 'x.waypoints'], ['square.navmesh', 'x.waypoints', '1', '1', '1', '1', '1']):
        result = c.run('generate', *args)
        c.check(f'generate {args}: refused', result.returncode == 1 and not os.path.exists(c.path('x.waypoints')),
                result.stderr)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    with tempfile.TemporaryDirectory(prefix='corv_navmesh_') as folder:
        c = Checker(os.path.abspath(sys.argv[1]), folder)
        fixtures(c)
        kept_bad_data(c)
        default_square(c)
        obj_build(c)
        command_line(c)
        occluder_fixtures(c)
        graph_fixtures(c)
        waypoint_fixtures(c)
    print(f'{c.passed} passed, {c.failed} failed')
    return 0 if c.failed == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
