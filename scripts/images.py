"""Pictures for our scripts and the end-to-end test, with the standard library only.

An image is (width, height, rows), each row a bytes object of R, G, B
triples. PNG is read in the forms that Qt writes (8-bit grey, RGB, palette,
grey with alpha, RGBA; palette also at 1, 2 and 4 bits), X window dumps in
the 24/32-bit ZPixmap form that Xvfb gives.
"""
import struct
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(data, height, stride, bpp):
    rows = []
    prev = bytearray(stride)
    pos = 0
    for _ in range(height):
        kind = data[pos]
        line = bytearray(data[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                up_left = prev[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + _paeth(left, prev[i], up_left)) & 0xFF
        elif kind != 0:
            raise ValueError(f"PNG filter type {kind}")
        rows.append(line)
        prev = line
    return rows


def read_png(source):
    """source: a path or the bytes of a PNG file."""
    data = source if isinstance(source, (bytes, bytearray)) else open(source, "rb").read()
    if data[:8] != PNG_SIGNATURE:
        raise ValueError("not a PNG file")
    pos = 8
    idat = b""
    palette = None
    header = None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError("PNG without header")
    width, height, depth, colour, _, _, interlace = header
    if interlace:
        raise ValueError("interlaced PNG")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    if depth != 8 and not (colour == 3 and depth in (1, 2, 4)):
        raise ValueError(f"PNG of {depth} bits in colour type {colour}")
    stride = (width * channels * depth + 7) // 8
    rows = _unfilter(zlib.decompress(idat), height, stride, max(1, channels * depth // 8))
    out = []
    for line in rows:
        if colour == 2:
            out.append(bytes(line))
        elif colour in (0, 4, 6):
            rgb = bytearray(width * 3)
            for c in range(3):
                rgb[c::3] = line[(c if colour == 6 else 0)::channels]
            out.append(bytes(rgb))
        else:
            per_byte = 8 // depth
            rgb = bytearray()
            for x in range(width):
                byte = line[x // per_byte]
                index = (byte >> (8 - depth * (x % per_byte + 1))) & ((1 << depth) - 1)
                rgb += palette[index * 3:index * 3 + 3]
            out.append(bytes(rgb))
    return width, height, out


def write_png(path, image):
    width, height, rows = image

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    with open(path, "wb") as out:
        out.write(PNG_SIGNATURE)
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        out.write(chunk(b"IEND", b""))


def _channel(value, mask):
    shift = (mask & -mask).bit_length() - 1
    return ((value & mask) >> shift) & 0xFF


def read_xwd(data):
    """The bytes of an X window dump (xwd -silent)."""
    header = struct.unpack(">25I", data[:100])
    header_size, version, pixmap_format, _, width, height = header[:6]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    red, green, blue = header[14], header[15], header[16]  # header[13] is the visual class
    ncolors = header[19]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError(f"window dump of version {version}, format {pixmap_format}, {bits_per_pixel} bits")
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"
    offset = header_size + ncolors * 12
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line:offset + y * bytes_per_line + width * step]
        row = bytearray()
        for x in range(0, width * step, step):
            v = int.from_bytes(line[x:x + step], order)
            row += bytes((_channel(v, red), _channel(v, green), _channel(v, blue)))
        rows.append(bytes(row))
    return width, height, rows


def crop(image, x, y, w, h):
    width, height, rows = image
    if x + w > width or y + h > height:
        raise ValueError(f"crop {w}x{h} at ({x},{y}) outside a {width}x{height} image")
    return w, h, [r[x * 3:(x + w) * 3] for r in rows[y:y + h]]


def differences(a, b):
    """Number of differing pixels and the first one, or a text when the sizes differ."""
    if a[:2] != b[:2]:
        return f"sizes differ: {a[0]}x{a[1]} and {b[0]}x{b[1]}"
    count, first = 0, None
    for y, (ra, rb) in enumerate(zip(a[2], b[2])):
        if ra == rb:
            continue
        for x in range(a[0]):
            if ra[x * 3:x * 3 + 3] != rb[x * 3:x * 3 + 3]:
                count += 1
                if first is None:
                    first = (x, y, tuple(ra[x * 3:x * 3 + 3]), tuple(rb[x * 3:x * 3 + 3]))
    if count == 0:
        return None
    x, y, pa, pb = first
    return f"{count} pixels differ, first at ({x},{y}): {pa} against {pb}"
