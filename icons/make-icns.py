#!/usr/bin/env python3
"""Pack PNG files into an Apple .icns container.

usage: make-icns.py OUT.icns TYPE=FILE.png [TYPE=FILE.png ...]
e.g.   make-icns.py icon.icns ic07=128.png ic08=256.png

ImageMagick can't write .icns, but the format is simple: the magic 'icns'
and the total length, then one chunk per image, each a four-letter type,
its length (header included) and the PNG bytes. All big-endian.

PNG-payload types and the pixel size each must hold:
  ic11 32 (16@2x)   ic12 64 (32@2x)   ic07 128   ic13 256 (128@2x)
  ic08 256          ic09 512          ic14 512 (256@2x)   ic10 1024 (512@2x)
"""
import struct
import sys

PNG_TYPES = {
    "ic11": 32, "ic12": 64, "ic07": 128, "ic13": 256,
    "ic08": 256, "ic09": 512, "ic14": 512, "ic10": 1024,
}
PNG_MAGIC = b"\x89PNG\r\n\x1a\n"


def png_size(data):
    if data[:8] != PNG_MAGIC or data[12:16] != b"IHDR":
        raise ValueError("not a PNG")
    return struct.unpack(">II", data[16:24])


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out, chunks = sys.argv[1], []
    for arg in sys.argv[2:]:
        ostype, _, path = arg.partition("=")
        if ostype not in PNG_TYPES:
            sys.exit(f"make-icns: unknown type {ostype!r}")
        data = open(path, "rb").read()
        want = PNG_TYPES[ostype]
        if png_size(data) != (want, want):
            sys.exit(f"make-icns: {path} must be {want}x{want} for {ostype}")
        chunks.append(ostype.encode("ascii") + struct.pack(">I", 8 + len(data)) + data)
    body = b"".join(chunks)
    with open(out, "wb") as f:
        f.write(b"icns" + struct.pack(">I", 8 + len(body)) + body)


if __name__ == "__main__":
    main()
