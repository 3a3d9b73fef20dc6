# Writes the binary seeds of corpus/ctab/ and the constant-table-carrying stream of
# corpus/sm2_validate/ (the other seeds there are shaderc -a of corpus/sm2_asm/). Run from fuzz/.
import struct, sys
class W:
    def __init__(s): s.b = bytearray()
    def res(s, n):
        at = len(s.b); s.b += bytes(n); return at
    def align(s):
        while len(s.b) % 4: s.b.append(0)
    def p16(s, at, v): s.b[at:at+2] = struct.pack('<H', v)
    def p32(s, at, v): s.b[at:at+4] = struct.pack('<I', v)
    def string(s, t):
        at = len(s.b); s.b += t.encode() + b'\0'; s.align(); return at
    def type(s, cls, typ, rows, cols, elems=1, members=()):
        at = s.res(16)
        for i, v in enumerate((cls, typ, rows, cols, elems, len(members))): s.p16(at + 2*i, v)
        if members:
            m = s.res(8 * len(members)); s.p32(at + 12, m)
            for i, (name, t) in enumerate(members):
                n = s.string(name); ta = s.type(*t)
                s.p32(m + 8*i, n); s.p32(m + 8*i + 4, ta)
        return at
def table(version, target, consts):
    w = W(); h = w.res(28); infos = w.res(20 * len(consts))
    w.p32(h, 28); w.p32(h+8, version); w.p32(h+12, len(consts)); w.p32(h+16, infos)
    for i, (name, rs, idx, cnt, t, default) in enumerate(consts):
        at = infos + 20*i
        w.p32(at, w.string(name)); w.p16(at+4, rs); w.p16(at+6, idx); w.p16(at+8, cnt)
        w.p32(at+12, w.type(*t))
        if default is not None:
            d = w.res(16 * cnt)
            for k, f in enumerate(default): w.b[d+4*k:d+4*k+4] = struct.pack('<f', f)
            w.p32(at+16, d)
    w.p32(h+4, w.string('fuzz seed')); w.p32(h+24, w.string(target)); w.align()
    return bytes(w.b)
vs = table(0xFFFE0200, 'vs_2_0', [
    ('modelViewProj', 2, 0, 4, (3, 3, 4, 4), None),
    ('light', 2, 4, 2, (5, 0, 1, 7, 1, [('pos', (1, 3, 1, 3)), ('color', (1, 3, 1, 4))]), None),
    ('offsets', 2, 6, 2, (1, 3, 1, 4, 2), [0.5, 1, 0, 0, -1, 2, 3, 4]),
    ('enabled', 0, 0, 1, (0, 1, 1, 1), None),
])
ps = table(0xFFFF0200, 'ps_2_0', [
    ('baseMap', 3, 0, 1, (4, 12, 1, 1), None),
    ('tint', 2, 0, 1, (1, 3, 1, 4), [1, 0.5, 0.25, 1]),
])
open('corpus/ctab/vs_table.bin', 'wb').write(vs)
open('corpus/ctab/ps_table.bin', 'wb').write(ps)
open('corpus/ctab/empty_table.bin', 'wb').write(table(0xFFFE0200, 'vs_2_0', []))
open('corpus/ctab/truncated.bin', 'wb').write(vs[:60])
# A vs_2_0 stream carrying the table in its comment block, for the bytecode readers.
words = len(vs) // 4 + 1
code = struct.pack('<II', 0xFFFE0200, 0xFFFE | (words << 16)) + b'CTAB' + vs
code += open('corpus/sm2_validate/vs_transform.bin', 'rb').read()[4:]
open('corpus/sm2_validate/vs_with_ctab.bin', 'wb').write(code)
