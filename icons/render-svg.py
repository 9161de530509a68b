#!/usr/bin/env python3
"""Render icons/icon.svg to a square PNG of a given size with ImageMagick.

usage: render-svg.py SOURCE.svg SIZE OUT.png

ImageMagick's own SVG reader is an optional Debian package and its vector
renderer only draws vertical gradients, so this walks the few SVG elements
the icon uses and hands each one to `convert -draw`:

  <rect> (x, y, width, height, rx, ry), <path d>, <polygon points>,
  fill = #colour or url(#id) of a two-stop userSpaceOnUse <linearGradient>.

Anything else in the file is an error rather than a silent omission.

ImageMagick's antialiasing grows filled shapes by about half a pixel, which
smears a 16 px icon. So the icon is drawn at >= 1024 px and box-averaged
down to SIZE, which gives true area coverage at every size.
"""
import math
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

SVG_NS = "{http://www.w3.org/2000/svg}"
SUPERSAMPLE_MIN = 1024


def fail(msg):
    sys.exit(f"render-svg: {msg}")


def num(el, name, default=None):
    v = el.get(name)
    if v is None:
        if default is None:
            fail(f"<{el.tag.replace(SVG_NS, '')}> needs {name}")
        return default
    return float(v.removesuffix("px"))


def read_gradients(root):
    grads = {}
    for g in root.iter(SVG_NS + "linearGradient"):
        if g.get("gradientUnits") != "userSpaceOnUse":
            fail(f"gradient {g.get('id')}: only gradientUnits=userSpaceOnUse is supported")
        stops = [(float(s.get("offset", "0")), s.get("stop-color")) for s in g.iter(SVG_NS + "stop")]
        if len(stops) != 2 or stops[0][0] != 0 or stops[1][0] != 1:
            fail(f"gradient {g.get('id')}: needs exactly two stops at 0 and 1")
        grads[g.get("id")] = {
            "vector": tuple(num(g, k) for k in ("x1", "y1", "x2", "y2")),
            "colours": (stops[0][1], stops[1][1]),
        }
    return grads


def shape_mvg(el):
    tag = el.tag.replace(SVG_NS, "")
    if tag == "rect":
        x, y, w, h = num(el, "x", 0.0), num(el, "y", 0.0), num(el, "width"), num(el, "height")
        rx = el.get("rx") or el.get("ry")
        ry = el.get("ry") or el.get("rx")
        if rx:
            return f"roundrectangle {x},{y} {x + w},{y + h} {float(rx)},{float(ry)}"
        return f"rectangle {x},{y} {x + w},{y + h}"
    if tag == "path":
        d = el.get("d", "")
        if "'" in d:
            fail("path data with a quote")
        return f"path '{' '.join(d.split())}'"
    if tag == "polygon":
        pts = re.split(r"[\s,]+", el.get("points", "").strip())
        pairs = [f"{pts[i]},{pts[i + 1]}" for i in range(0, len(pts) - 1, 2)]
        return "polygon " + " ".join(pairs)
    return None


def main():
    if len(sys.argv) != 4:
        fail("usage: render-svg.py SOURCE.svg SIZE OUT.png")
    src, size, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    root = ET.parse(src).getroot()
    vb = [float(v) for v in root.get("viewBox", "").replace(",", " ").split()]
    if len(vb) != 4 or vb[2] != vb[3]:
        fail("the svg needs a square viewBox")
    grads = read_gradients(root)

    factor = math.ceil(SUPERSAMPLE_MIN / size)
    big = size * factor
    k = big / vb[2]
    # ImageMagick puts pixel centres on whole coordinates, SVG on half ones.
    affine = f"affine {k} 0 0 {k} {-vb[0] * k - 0.5} {-vb[1] * k - 0.5}"
    canvas = f"{big}x{big}"

    args = ["convert", "-size", canvas, "xc:none", "-compose", "Over"]
    for el in root:
        tag = el.tag.replace(SVG_NS, "")
        if tag in ("defs", "title", "desc", "metadata") or not isinstance(el.tag, str):
            continue
        mvg = shape_mvg(el)
        if mvg is None:
            fail(f"unsupported element <{tag}>")
        fill = el.get("fill", "#000000")
        m = re.fullmatch(r"url\(#([^)]+)\)", fill)
        if m:
            g = grads.get(m.group(1)) or fail(f"unknown gradient {m.group(1)}")
            x1, y1, x2, y2 = ((c - o) * k for c, o in zip(g["vector"], (vb[0], vb[1]) * 2))
            args += [
                "(", "-size", canvas,
                "-define", f"gradient:vector={x1:.3f},{y1:.3f},{x2:.3f},{y2:.3f}",
                f"gradient:{g['colours'][0]}-{g['colours'][1]}",
                "(", "-size", canvas, "xc:none", "-fill", "white", "-draw", f"{affine} {mvg}", ")",
                "-alpha", "on", "-compose", "DstIn", "-composite", ")",
                "-compose", "Over", "-composite",
            ]
        else:
            args += ["-fill", fill, "-draw", f"{affine} {mvg}"]

    # Box-average down; -strip and no time chunks keep reruns byte-identical.
    args += ["-filter", "box", "-resize", f"{size}x{size}", "-strip",
             "-define", "png:exclude-chunks=date,time", f"png32:{out}"]
    subprocess.run(args, check=True)


if __name__ == "__main__":
    main()
