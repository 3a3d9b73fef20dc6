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

# Small pictures for corpus/image/: bitmaps of each header, depth and compression, and one
# file of each other format the loaders read.
import zlib

def bmp(width, height, bpp, pixels, palette=b'', compression=0, header=40, masks=b'', top_down=False):
    if header == 12:
        info = struct.pack('<IHHHH', 12, width, height, 1, bpp)
    else:
        info = struct.pack('<IiiHHIIiiII', header, width, -height if top_down else height, 1, bpp,
                           compression, len(pixels), 2835, 2835, len(palette) // (3 if header == 12 else 4), 0)
        info += masks  # inside a V4/V5 header; after a 40-byte one
        if header > 40:
            info += bytes(header - len(info))
    offset = 14 + len(info) + len(palette)
    return struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset) + info + palette + pixels

def rows(width, height, bpp, value):
    stride = (width * bpp + 31) // 32 * 4
    return b''.join(bytes(value(x, y) for x in range(stride)) for y in range(height))

img = {}
img['rgb24.bmp'] = bmp(3, 2, 24, rows(3, 2, 24, lambda x, y: (x * 40 + y * 7) & 255))
img['xrgb32_top_down.bmp'] = bmp(2, 2, 32, rows(2, 2, 32, lambda x, y: x * 30 + y), top_down=True)
pal = b''.join(struct.pack('<BBBB', i * 60, 255 - i * 60, i * 20, 0) for i in range(4))
img['pal8.bmp'] = bmp(4, 2, 8, rows(4, 2, 8, lambda x, y: (x + y) % 4), pal)
img['pal4.bmp'] = bmp(5, 2, 4, rows(5, 2, 4, lambda x, y: 0x12 if x < 3 else 0), pal)
img['pal1.bmp'] = bmp(9, 2, 1, rows(9, 2, 1, lambda x, y: 0xA5 if x < 2 else 0), pal[:8])
img['rle8.bmp'] = bmp(4, 2, 8, bytes([3, 1, 1, 2, 0, 0, 0, 2, 1, 0, 2, 3, 0, 1]), pal, compression=1)
img['rle4.bmp'] = bmp(6, 2, 4, bytes([6, 0x12, 0, 0, 0, 4, 0x31, 0x23, 0, 0, 0, 1]), pal, compression=2)
img['r5g6b5.bmp'] = bmp(2, 2, 16, rows(2, 2, 16, lambda x, y: 0xF8 if x % 2 else 0x1F), compression=3,
                        masks=struct.pack('<III', 0xF800, 0x07E0, 0x001F))
img['x1r5g5b5.bmp'] = bmp(3, 1, 16, rows(3, 1, 16, lambda x, y: 0x7C if x % 2 else 0x1F))
img['argb_v5.bmp'] = bmp(2, 2, 32, rows(2, 2, 32, lambda x, y: 0x80 + x), compression=3, header=124,
                         masks=struct.pack('<IIII', 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000))
img['core.bmp'] = bmp(2, 2, 24, rows(2, 2, 24, lambda x, y: 200), header=12)
img['huge_claim.bmp'] = bmp(100000, 100000, 24, b'\x00' * 16)
img['truncated.bmp'] = img['rgb24.bmp'][:40]

def png_chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
raw = b''.join(b'\0' + b''.join(bytes([x * 80, y * 80, 128, 200]) for x in range(2)) for y in range(2))
img['rgba.png'] = (b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', struct.pack('>IIBBBBB', 2, 2, 8, 6, 0, 0, 0)) +
                   png_chunk(b'IDAT', zlib.compress(raw)) + png_chunk(b'IEND', b''))
img['rgb.tga'] = struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, 2, 2, 24, 0x20) + bytes(range(12))
img['grey.pgm'] = b'P5\n2 2\n255\n' + bytes([0, 85, 170, 255])
img['rgb.ppm'] = b'P6\n1 2\n255\n' + bytes([255, 0, 0, 0, 0, 255])
img['rgbe.hdr'] = b'#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n' + bytes([128, 64, 32, 129, 1, 2, 3, 128])

# DDS files: uncompressed masks, DXT blocks, a mip chain, a cube, and a file shorter than
# the levels it claims.
def dds(width, height, levels, pf, data, caps2=0):
    header = struct.pack('<7I', 124, 0x1007 | (0x20000 if levels > 1 else 0), height, width, 0, 0, levels)
    header += bytes(44) + pf + struct.pack('<5I', 0x1000 | (0x400008 if levels > 1 else 0), caps2, 0, 0, 0)
    return b'DDS ' + header + data
def pf_rgb(bits, r, g, b, a):
    return struct.pack('<8I', 32, 0x40 | (0x1 if a else 0), 0, bits, r, g, b, a)
def pf_fourcc(code):
    return struct.pack('<II4s5I', 32, 0x4, code, 0, 0, 0, 0, 0)
img['argb.dds'] = dds(2, 2, 1, pf_rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), bytes(range(16)))
img['r5g6b5_mips.dds'] = dds(4, 2, 3, pf_rgb(16, 0xF800, 0x7E0, 0x1F, 0), bytes(range(22)))
img['l8.dds'] = dds(2, 1, 1, struct.pack('<8I', 32, 0x20000, 0, 8, 0xFF, 0, 0, 0), bytes([10, 200]))
img['dxt1.dds'] = dds(4, 4, 1, pf_fourcc(b'DXT1'), struct.pack('<HHI', 0xF800, 0x001F, 0xE4E4E4E4))
img['dxt5_odd.dds'] = dds(5, 3, 1, pf_fourcc(b'DXT5'), bytes([255, 0]) + bytes(range(6, 12)) +
                          struct.pack('<HHI', 0x07E0, 0x001F, 0x1B1B1B1B) + bytes(16))
img['cube.dds'] = dds(1, 1, 1, pf_rgb(32, 0xFF0000, 0xFF00, 0xFF, 0), bytes(range(24)), caps2=0xFE00)
img['regress_dds_levels_past_the_end.dds'] = dds(64, 64, 7, pf_rgb(32, 0xFF0000, 0xFF00, 0xFF, 0), bytes(64))
for name, data in img.items():
    open('corpus/image/' + name, 'wb').write(data)

# DrawTextA inputs for corpus/draw_text/: font, counted, format flags, rectangle, text.
def draw(name, font, counted, fmt, rect, text):
    data = bytes([font, counted]) + struct.pack('<I', fmt) + struct.pack('<4h', *rect) + text
    open('corpus/draw_text/' + name, 'wb').write(data)
DT_TOP, DT_CENTER, DT_RIGHT, DT_VCENTER, DT_BOTTOM, DT_WORDBREAK = 0, 1, 2, 4, 8, 0x10
DT_SINGLELINE, DT_EXPANDTABS, DT_NOCLIP, DT_CALCRECT = 0x20, 0x40, 0x100, 0x400
draw('frame_rate', 0, 0, DT_TOP | DT_NOCLIP, (0, 0, 640, 480), b'60.00 fps')
draw('lines', 1, 1, DT_CENTER | DT_VCENTER, (10, 10, 60, 40), b'two\nlines\r\nand a tab\there')
draw('word_break', 2, 1, DT_WORDBREAK | DT_RIGHT | DT_EXPANDTABS, (0, 0, 30, 200), b'a long line that wraps\t\tat spaces')
draw('single_bottom', 3, 0, DT_SINGLELINE | DT_BOTTOM, (-20, -20, 5, 5), b'\xe9t\xe9 \x80\x99\xff')
draw('nul_inside', 0, 1, DT_CALCRECT, (0, 0, 0, 0), b'before\0after')
draw('empty_rect', 1, 1, DT_TOP, (50, 50, 10, 10), b'inverted')
