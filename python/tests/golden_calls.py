"""The calls of the golden digests (tests/golden_test.cpp), made through the
Python package: the same parameters and inputs from the same SplitMix64
streams, the same records (the status, little-endian, then the output
bytes), hashed the same way, so that tests/golden_digests.txt is the
expected result of every export in every class.

Invalid arguments go through the package as far as Python can express them
(an empty array for a width or height that is not positive, a view with a
zero or negative row stride, a factor that is NaN); the library's status
comes back as a StatusError and the destination is hashed as left. Python
has no null pointers, nor row strides of one-row arrays: for those calls the
record holds the status the first failing check of the C interface gives
(null pointers are its first check, row strides its third).
"""

import hashlib
import math
import struct

import numpy as np

import tzm

MASK = (1 << 64) - 1
GAMMA = 0x9E3779B97F4A7C15

STATUS_NULL_POINTER = -8
STATUS_BAD_SIZE = -6
STATUS_BAD_STEP = -14


def _mix(z):
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
    return z ^ (z >> 31)


def _mix_array(z):
    z = (z ^ (z >> np.uint64(30))) * np.uint64(0xBF58476D1CE4E5B9)
    z = (z ^ (z >> np.uint64(27))) * np.uint64(0x94D049BB133111EB)
    return z ^ (z >> np.uint64(31))


class Rng:
    """SplitMix64 as the C++ tests have it; take(n) gives n outputs at once."""

    def __init__(self, seed):
        self.state = seed & MASK

    def next(self):
        self.state = (self.state + GAMMA) & MASK
        return _mix(self.state)

    def take(self, n):
        k = np.arange(1, n + 1, dtype=np.uint64)
        z = np.uint64(self.state) + k * np.uint64(GAMMA)
        self.state = (self.state + GAMMA * n) & MASK
        return _mix_array(z)

    def below(self, n):
        return (self.next() >> 16) % n

    def range(self, lo, hi):
        return lo + self.below(hi - lo + 1)

    def byte(self):
        return (self.next() >> 40) & 0xFF

    def chance(self, percent):
        return self.below(100) < percent


def _bytes_of(draws):
    return ((draws >> np.uint64(40)) & np.uint64(0xFF)).astype(np.uint8)


def call_rng(tag, call):
    return Rng(Rng((tag << 40) ^ call).next())


def hash_call(status, data=b""):
    return hashlib.sha256(struct.pack("<i", status) + bytes(data)).digest()


def status_of(fn):
    """(status, result) of one call of the package."""
    try:
        return 0, fn()
    except tzm.StatusError as e:
        return e.status, None


# ---------------------------------------------------------------------------
# DCT

DCT_CALLS = 4096
_DCT_EDGES = [-32768, 32767, -1024, 1023, 0, -1, 1, 255, -256, -2048, 2047]


def dct_block(tag, call):
    rng = call_rng(tag, call)
    kind = rng.below(10)
    b = [0] * 64
    if kind == 0:
        b = [rng.range(-256, 255) for _ in range(64)]
    elif kind == 1:
        b = [rng.range(-1024, 1023) for _ in range(64)]
    elif kind == 2:
        b = [rng.range(-32768, 32767) for _ in range(64)]
    elif kind == 3:
        b = [rng.range(-3, 3) for _ in range(64)]
    elif kind == 4:
        for _ in range(rng.range(1, 4)):
            value = rng.range(-2048, 2047)  # the right operand of = comes first
            b[rng.below(64)] = value
    elif kind == 5:
        b = [rng.range(-2048, 2047)] * 64
    elif kind == 6:
        b = [_DCT_EDGES[rng.below(11)] for _ in range(64)]
    elif kind == 7:
        a = rng.range(0, 2047)
        pattern = rng.below(3)
        for y in range(8):
            for x in range(8):
                odd = ((x + y) & 1) if pattern == 0 else (x & 1) if pattern == 1 else (y & 1)
                b[8 * y + x] = -a if odd else a
    elif kind == 8:
        base, dx, dy = rng.range(-1024, 1023), rng.range(-300, 300), rng.range(-300, 300)
        b = [max(-32768, min(32767, base + dx * x + dy * y)) for y in range(8) for x in range(8)]
    else:
        b = [rng.range(-2048, 2047) for _ in range(64)]
    return b


def dct_inputs(tag):
    """Blocks 1 .. DCT_CALLS-1 (call 0 is the null block) as one array."""
    return np.array([dct_block(tag, c) for c in range(1, DCT_CALLS)], np.int16).reshape(-1, 8, 8)


def dct_records(blocks, inverse):
    """Every call's digest; the blocks in one batched call."""
    out = tzm.dct8x8(blocks, inverse=inverse).astype("<i2")
    records = [hash_call(STATUS_NULL_POINTER)]
    records += [hash_call(0, out[i].tobytes()) for i in range(out.shape[0])]
    return records


# ---------------------------------------------------------------------------
# Resize

RESIZE_CALLS = 16384
_RECIPROCALS = [0.5, 0.3333333333333333, 0.25, 0.2, 0.16666666666666666, 0.14285714285714285,
                0.125]
_LITERALS = [(0.37, 379), (0.75, 768), (0.9, 922), (0.66, 676), (0.123, 126), (0.999, 1023),
             (0.6, 614), (0.45, 461), (0.05, 51), (0.7, 717), (1.6, 1638), (1.25, 1280),
             (1.5, 1536), (2.5, 2560), (1.001, 1025), (1.0, 1024), (2.0, 2048), (3.0, 3072),
             (1.37, 1403), (0.97, 993)]
_METHODS = [1, 2, 4, 8]


def _factor(rng, below1):
    """(value, value in 1/1024 units)."""
    kind = rng.below(4)
    if kind == 0:
        k = rng.below(7)
        return _RECIPROCALS[k], 1024 // (k + 2)
    if kind == 1:
        return _LITERALS[rng.below(10 if below1 else 20)]
    if kind == 2:
        m = rng.range(100, 4095) if below1 else rng.range(100, 3 * 4096)
        return m * (1.0 / 4096), m // 4
    mant = rng.next() >> 12
    e = rng.range(-3, -1) if below1 else rng.range(-3, 1)
    v = float((1 << 52) | mant) * (1.0 / 4503599627370496.0)
    q = 1024 + (mant >> 42)
    for _ in range(max(e, 0)):
        v, q = v * 2.0, q * 2
    for _ in range(max(-e, 0)):
        v, q = v * 0.5, q // 2
    return v, q


def _pick_size(rng):
    r = rng.below(100)
    if r < 20:
        return rng.range(1, 4)
    if r < 85:
        return rng.range(5, 48)
    return rng.range(49, 160)


def resize_params(call):
    rng = call_rng(3, call)
    p = {"interp": _METHODS[rng.below(4)]}
    w = _pick_size(rng)
    h = _pick_size(rng)
    if w > 48 and h > 24:
        h = rng.range(1, 24)
    p["src"] = (w, h)
    p["src_step"] = 3 * w + (0 if rng.chance(50) else rng.range(1, 9))
    x = 0 if rng.chance(40) else rng.below(w)
    y = 0 if rng.chance(40) else rng.below(h)
    rw = w - x if rng.chance(40) else rng.range(1, w - x + 3)
    rh = h - y if rng.chance(40) else rng.range(1, h - y + 3)
    p["roi"] = [x, y, rw, rh]
    below1 = p["interp"] == 8
    xf = _factor(rng, below1)
    yf = xf if rng.chance(30) else _factor(rng, below1)

    def dst_extent(extent, q10):
        d = extent * q10 // 1024
        if rng.chance(60):
            d += rng.range(-2, 2)
        if rng.chance(5):
            d = rng.range(1, 8)
        return max(1, min(640, d))

    p["dst"] = (dst_extent(min(rw, w - x), xf[1]), dst_extent(min(rh, h - y), yf[1]))
    p["dst_step"] = 3 * p["dst"][0] + (0 if rng.chance(50) else rng.range(1, 9))
    p["factors"] = [xf[0], yf[0]]
    p["picture"] = rng.below(7)
    p["faults"] = []
    if rng.chance(6):
        p["faults"].append(rng.below(23))
        if rng.chance(25):
            p["faults"].append(rng.below(23))
    return p


def resize_source(call, p):
    """The source image with its row padding, as bytes of h x step."""
    rng = call_rng(4, call)
    w, h = p["src"]
    step = p["src_step"]
    pad = step - 3 * w
    kind = p["picture"]
    c = [rng.byte(), rng.byte(), rng.byte()]
    cell = rng.range(1, 4)
    coarse = _bytes_of(rng.take(3 * 64 * 64))
    px = np.zeros((h, step), np.uint8)
    pix = px[:, :3 * w].reshape(h, w, 3)
    ys = np.arange(h).reshape(h, 1, 1)
    xs = np.arange(w).reshape(1, w, 1)
    chs = np.arange(3).reshape(1, 1, 3)
    if kind == 0:  # one draw per byte, padding included
        px[:] = _bytes_of(rng.take(h * step)).reshape(h, step)
        return px
    if kind == 4:
        d = rng.take(h * step).reshape(h, step)
        px[:, :3 * w] = np.where((d[:, :3 * w] >> np.uint64(63)) != 0, 255, 0)
        px[:, 3 * w:] = _bytes_of(d[:, 3 * w:])
        return px
    if kind == 6:
        d = rng.take(h * (w + pad)).reshape(h, w + pad)
        pix[..., 0] = 0
        pix[..., 1] = 255
        pix[..., 2] = _bytes_of(d[:, :w])
        px[:, 3 * w:] = _bytes_of(d[:, w:])
        return px
    if kind == 1:
        pix[:] = np.array(c, np.uint8)
    elif kind == 2:
        pix[:] = (np.array(c).reshape(1, 1, 3) + 7 * xs + 3 * ys * (chs + 1)) % 256
    elif kind == 3:
        pix[:] = np.where(((xs // cell + ys // cell) & 1) != 0, 255, 0)
    elif kind == 5:
        pix[:] = coarse[3 * (64 * ((ys // 4) % 64) + (xs // 4) % 64) + chs]
    px[:, 3 * w:] = _bytes_of(rng.take(h * pad)).reshape(h, pad)
    return px


def resize_inputs():
    return [(p, resize_source(i, p)) for i, p in enumerate(map(resize_params,
                                                               range(RESIZE_CALLS)))]


def _view(buf, shape, strides):
    return np.lib.stride_tricks.as_strided(buf, shape=shape, strides=strides)


def resize_record(p, src_bytes):
    w, h = p["src"]
    src_step, dst_step = p["src_step"], p["dst_step"]
    dw, dh = p["dst"]
    roi = list(p["roi"])
    factors = list(p["factors"])
    interp = p["interp"]
    faults = p["faults"]
    dst = np.full(dh * dst_step, 0xCD, np.uint8)
    if 0 in faults or 1 in faults:
        return hash_call(STATUS_NULL_POINTER, dst)
    for f in faults:  # in order, as the C test applies them to its call
        if f == 2:
            w = 0
        elif f == 3:
            h = 0  # -3 in C; the check is "not positive"
        elif f == 4:
            src_step = 0
        elif f == 5:
            dst_step = -1
        elif f in (6, 7):
            roi[f - 6] = -1
        elif f == 8:
            roi[2] = 0
        elif f == 9:
            roi[3] = -1
        elif f == 10:
            dw = 0
        elif f == 11:
            dh = -2
        elif f == 12:
            roi[0] = w
        elif f == 13:
            roi[1] = h
        elif f in (14, 15):
            factors[f - 14] = 0.0 if f == 14 else -0.5
        elif f in (16, 17):
            factors[f - 16] = math.nan
        elif 18 <= f <= 20:
            interp = {18: 0, 19: 3, 20: 16}[f]
        elif f == 21:
            interp, factors[0] = 8, 1.5
        elif f == 22:
            interp, factors = 8, [1e-8, 0.5]
    # The row stride of a one-row or empty array, which means nothing to
    # numpy, or of a destination of a negative size, which no array has: the
    # C checks give BadSize for a source size that is not positive (check 2)
    # before BadStep (check 3).
    if (src_step <= 0 and (h <= 1 or w <= 0)) or (dst_step <= 0 and (dh <= 1 or dw <= 0)):
        return hash_call(STATUS_BAD_SIZE if w <= 0 or h <= 0 else STATUS_BAD_STEP, dst)
    src = _view(src_bytes.reshape(-1), (h, w, 3), (src_step, 3, 1))
    kwargs = {"size": (dw, dh), "scale": factors, "method": interp, "roi": roi}
    if dw >= 0 and dh >= 0:
        kwargs["out"] = _view(dst, (dh, dw, 3), (dst_step, 3, 1))
    status, _ = status_of(lambda: tzm.resize(src, **kwargs))
    return hash_call(status, dst)


# ---------------------------------------------------------------------------
# YUV 4:2:0 to RGB

YUV_CALLS = 2048


def yuv_params(call):
    rng = call_rng(5, call)
    w = rng.range(1, 40) if rng.chance(85) else rng.range(41, 140)
    h = rng.range(1, 24) if rng.chance(85) else rng.range(25, 70)
    p = {"size": (w, h), "picture": rng.below(6), "faults": []}
    if rng.chance(4):
        p["faults"].append(rng.below(7))
        if rng.chance(30):
            p["faults"].append(rng.below(7))
    return p


def _fill_plane(rng, kind, chroma, w, h):
    c = rng.byte()
    ys = np.arange(h).reshape(h, 1)
    xs = np.arange(w).reshape(1, w)
    if kind == 1:
        return np.full((h, w), c, np.uint8)
    if kind == 3:
        return ((c + 5 * xs + 9 * ys) % 256).astype(np.uint8)
    d = rng.take(w * h).reshape(h, w)
    if kind == 2 or (kind == 4 and chroma):
        return np.where((d >> np.uint64(63)) != 0, 255, 0).astype(np.uint8)
    if kind == 5 and chroma:  # Range(120, 136)
        return (120 + ((d >> np.uint64(16)) % np.uint64(17))).astype(np.uint8)
    return _bytes_of(d)


def yuv_inputs():
    inputs = []
    for call in range(YUV_CALLS):
        p = yuv_params(call)
        rng = call_rng(6, call)
        w, h = p["size"]
        cw, ch = (w + 1) // 2, (h + 1) // 2
        planes = (_fill_plane(rng, p["picture"], False, w, h),
                  _fill_plane(rng, p["picture"], True, cw, ch),
                  _fill_plane(rng, p["picture"], True, cw, ch))
        inputs.append((p, planes))
    return inputs


def yuv_record(p, planes):
    w, h = p["size"]
    guard = b"\xcd" * 16  # the C test's guard bytes; a new array here has none to hit
    untouched = b"\xcd" * (3 * w * h) + guard
    faults = p["faults"]
    if 0 in faults or 1 in faults:
        return hash_call(STATUS_NULL_POINTER, untouched)
    y, u, v = planes
    if 2 in faults:
        y, u, v = y[:, :0], u[:, :0], v[:, :0]
    if 3 in faults:
        y, u, v = y[:0], u[:0], v[:0]  # -1 in C; the check is "not positive"
    if faults and 2 not in faults and 3 not in faults:
        return hash_call(STATUS_NULL_POINTER, untouched)  # a null plane, after the size checks
    status, rgb = status_of(lambda: tzm.yuv420_to_rgb(y, u, v))
    return hash_call(status, untouched if rgb is None else rgb.tobytes() + guard)


# ---------------------------------------------------------------------------


def read_golden(path):
    """{(export, class): (digest, per-call first bytes as bytes)}."""
    digests, first = {}, {}
    with open(path) as f:
        for line in f:
            words = line.split()
            if len(words) != 5 or words[0] not in ("digest", "calls"):
                continue
            key = (words[1], words[2])
            if words[0] == "digest":
                digests[key] = words[4]
            else:
                first.setdefault(key, {})[int(words[3])] = bytes.fromhex(words[4])
    return {k: (d, b"".join(v for _, v in sorted(first.get(k, {}).items())))
            for k, d in digests.items()}


def export_digest(records):
    return hashlib.sha256(b"".join(records)).hexdigest()
