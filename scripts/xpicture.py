"""The pixels an X server shows, read back with XGetImage, and the windows it has: what
scripts/window-desktop.py looks at the real window with. Not run on its own."""
import ctypes
import struct
import zlib


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as the pixels need.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong),
                ("rest", ctypes.c_byte * 128)]


class Picture:
    """width x height pixels as 0xRRGGBB ints, row by row."""

    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    def at(self, x, y):
        return self.pixels[y * self.width + x]

    def differing(self, other):
        """The rectangle (x0, y0, x1, y1) where the two differ; None where they are the same."""
        xs, ys = [], []
        for i, (a, b) in enumerate(zip(self.pixels, other.pixels)):
            if a != b:
                xs.append(i % self.width)
                ys.append(i // self.width)
        if not xs:
            return None
        return min(xs), min(ys), max(xs) + 1, max(ys) + 1

    def save_png(self, path):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            for p in self.pixels[y * self.width:(y + 1) * self.width]:
                raw += bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(
                ">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))


def read_png(path):
    """An 8-bit RGB PNG without interlace (what the program writes) as a Picture."""
    data = open(path, "rb").read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 2:
                raise SystemExit(f"{path}: not 8-bit RGB")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = previous[i]
            c = previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    pixels = [r[3 * x] << 16 | r[3 * x + 1] << 8 | r[3 * x + 2] for r in rows for x in range(width)]
    return Picture(width, height, pixels)


def scaled_nearest(picture, width, height, where):
    """`picture` drawn as the window's nearest scaling draws it: at `where` (x, y, w, h) in a
    black width x height window, window column x showing (x - where.x) * w0 // where.w."""
    wx, wy, ww, wh = where
    out = [0] * (width * height)
    for y in range(wy, wy + wh):
        sy = (y - wy) * picture.height // wh
        for x in range(wx, wx + ww):
            out[y * width + x] = picture.pixels[sy * picture.width + (x - wx) * picture.width // ww]
    return Picture(width, height, out)


class XDisplay:
    def __init__(self):
        self.x11 = x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.POINTER(XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XDestroyImage = None  # a macro in Xlib: the image's own function frees it
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                             ctypes.POINTER(XWindowAttributes)]
        x11.XTranslateCoordinates.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong)]
        self.display = x11.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("cannot open the display")
        self.root = x11.XDefaultRootWindow(self.display)

    def geometry(self, window):
        """(x, y, width, height) of a window's inside, on the screen."""
        a = XWindowAttributes()
        self.x11.XGetWindowAttributes(self.display, window, ctypes.byref(a))
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        self.x11.XTranslateCoordinates(self.display, window, self.root, 0, 0, ctypes.byref(x),
                                       ctypes.byref(y), ctypes.byref(child))
        return x.value, y.value, a.width, a.height

    def picture(self, window):
        """What `window` shows, as the screen has it."""
        x, y, width, height = self.geometry(window)
        all_planes = (1 << 64) - 1
        image = self.x11.XGetImage(self.display, self.root, x, y, width, height, all_planes, 2)
        if not image:
            raise SystemExit("XGetImage failed")
        im = image.contents
        if im.bits_per_pixel != 32:
            raise SystemExit(f"a {im.bits_per_pixel}-bit screen: run the X server at 24 bits")
        data = ctypes.string_at(im.data, im.bytes_per_line * height)
        pixels = []
        for row in range(height):
            line = struct.unpack_from(f"<{width}I", data, row * im.bytes_per_line)
            pixels.extend(p & 0xFFFFFF for p in line)
        self.x11.XFree(im.data)
        self.x11.XFree(image)
        return Picture(width, height, pixels)
