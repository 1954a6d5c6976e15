#!/usr/bin/env python3
"""Writes a YUV4MPEG2 stream of test frames, and the same frames as raw I420.

The stream is made from the format's own rules, independently of the tzm
tool: a header line "YUV4MPEG2" followed by space-separated tags (W width,
H height, F frame rate as n:d, I interlacing, A pixel aspect as n:d, C
colour space, X extensions), a newline, and then for each frame a line
"FRAME" with optional space-separated parameters, and the frame's planes:
Y (width x height), then Cb and Cr (each ceil(width/2) x ceil(height/2)
for 4:2:0).

Usage: make_y4m.py OUT.y4m RAW.yuv WIDTH HEIGHT FRAMES [options]
  --chroma TAG     the C tag's value (420jpeg, 420mpeg2, ...); "" leaves it out
  --rate N:D       the F tag (default 25:1)
  --interlace I    the I tag's value (default p); "" leaves it out
  --aspect N:D     an A tag
  --extension X    an X tag (repeatable)
  --frame-params   give each FRAME line parameters (Ixx and an X parameter)
  --truncate N     cut the last N bytes of the stream
"""
import argparse


def plane_bytes(width, height, frame):
    """Y, Cb and Cr of one frame: gradients that move from frame to frame."""
    cw, ch = (width + 1) // 2, (height + 1) // 2
    y = bytes((3 * x + 5 * r + 17 * frame) & 255 for r in range(height) for x in range(width))
    cb = bytes((7 * x + 2 * r + 40 * frame + 60) & 255 for r in range(ch) for x in range(cw))
    cr = bytes((255 - 4 * x - 6 * r - 25 * frame) & 255 for r in range(ch) for x in range(cw))
    return y + cb + cr


def main():
    p = argparse.ArgumentParser()
    p.add_argument("y4m")
    p.add_argument("raw")
    p.add_argument("width", type=int)
    p.add_argument("height", type=int)
    p.add_argument("frames", type=int)
    p.add_argument("--chroma", default="420jpeg")
    p.add_argument("--rate", default="25:1")
    p.add_argument("--interlace", default="p")
    p.add_argument("--aspect")
    p.add_argument("--extension", action="append", default=[])
    p.add_argument("--frame-params", action="store_true")
    p.add_argument("--truncate", type=int, default=0)
    a = p.parse_args()

    tags = ["W%d" % a.width, "H%d" % a.height, "F" + a.rate]
    if a.interlace:
        tags.append("I" + a.interlace)
    if a.aspect:
        tags.append("A" + a.aspect)
    if a.chroma:
        tags.append("C" + a.chroma)
    tags += ["X" + x for x in a.extension]
    stream = bytearray(("YUV4MPEG2 " + " ".join(tags) + "\n").encode("ascii"))
    raw = bytearray()
    for f in range(a.frames):
        frame = plane_bytes(a.width, a.height, f)
        stream += b"FRAME Ip XTEST=%d\n" % f if a.frame_params else b"FRAME\n"
        stream += frame
        raw += frame
    if a.truncate:
        stream = stream[: len(stream) - a.truncate]
    with open(a.y4m, "wb") as out:
        out.write(stream)
    with open(a.raw, "wb") as out:
        out.write(raw)


if __name__ == "__main__":
    main()
