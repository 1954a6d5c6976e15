"""tzm: bit-exact image primitives over numpy arrays.

The same input gives the same bytes on every machine that runs the same
processor class; tzm.info() tells which class is bound, use_class() forces
another for comparisons.

    resize(img, size=(w, h) | scale=(fx, fy), method="linear", roi=None, out=None)
        HxWx3 uint8 image -> resized HxWx3 uint8 image
    yuv420_to_rgb(y, u, v) or yuv420_to_rgb(i420_buffer, size=(w, h))
        planar YUV 4:2:0 -> HxWx3 uint8 RGB
    dct8x8(blocks, inverse=False, out=None)
        (..., 8, 8) int16 -> the forward or inverse DCT of every block
    info()
        version, bound class, the classes of the build and of this processor
    use_class(name, schedule=None)
        a context manager binding a class (and one of its schedules) for the
        whole process

Every call releases the GIL while the library works, so threads run in
parallel. A non-zero Status of the library raises StatusError, which names
the status; wrong types raise TypeError, wrong shapes and layouts ValueError.
Arrays are used in place, with their strides, wherever the library can take
them: resize reads and writes any rows of adjacent 3-byte pixels (a crop,
a view with padded rows); the colour conversion needs C-contiguous planes.
"""

import contextlib
import math
import numbers
import operator
import threading

import numpy as np

from . import _tzm

__version__ = _tzm.version

__all__ = ["resize", "yuv420_to_rgb", "dct8x8", "info", "use_class", "StatusError",
           "METHODS", "__version__"]

# The interpolation codes of the resize, by name.
METHODS = {"nearest": 1, "linear": 2, "cubic": 4, "super": 8}

_STATUS = {
    1: ("StatusRoiOutsideSource",
        "warning: the origin of the source ROI lies outside the source image; nothing written"),
    -6: ("StatusBadSize", "a width or height is zero or negative (for the resize also a "
         "negative ROI origin), or an image cannot be addressed"),
    -8: ("StatusNullPointer", "a required pointer is null"),
    -9: ("StatusNoMemory", "a scratch allocation failed"),
    -14: ("StatusBadStep", "a row stride is zero or negative"),
    -22: ("StatusBadInterpolation", "the interpolation code is not supported for the call"),
    -23: ("StatusBadFactor", "a scale factor is not greater than zero (or, for super-sampling, "
          "its reciprocal exceeds 2^24)"),
}

_INT32_MAX = 2**31 - 1


class StatusError(ValueError):
    """The library refused a call. `status` is the library's code (negative
    for an error, 1 for StatusRoiOutsideSource), `name` its name."""

    def __init__(self, function, status):
        self.function = function
        self.status = status
        self.name, meaning = _STATUS.get(status, ("Status%d" % status, "an unknown status"))
        super().__init__("%s: %s (%d): %s" % (function, self.name, status, meaning))


def _check(function, status):
    if status != 0:
        raise StatusError(function, status)


def _array(obj, name):
    """obj as an ndarray without a copy where it already is one or exposes
    its memory (buffer protocol, __array_interface__)."""
    if isinstance(obj, np.ndarray):
        return obj
    try:
        return np.asarray(obj)
    except Exception as e:  # ragged lists and other things numpy cannot take
        raise TypeError("%s must be a numpy array, not %s" % (name, type(obj).__name__)) from e


def _need_dtype(a, dtype, name):
    if a.dtype != dtype:
        raise TypeError("%s must be a %s array, not %s" % (name, np.dtype(dtype).name, a.dtype))


def _pixel_rows(obj, name):
    a = _array(obj, name)
    _need_dtype(a, np.uint8, name)
    if a.ndim != 3 or a.shape[2] != 3:
        raise ValueError("%s must have the shape (height, width, 3), not %s" % (name, a.shape))
    return a


def _ints(values, count, name):
    """A tuple of `count` Python ints from a sequence of integers, each within 32 bits."""
    try:
        items = tuple(values)
    except TypeError:
        raise TypeError("%s must be a sequence of %d integers, not %s"
                        % (name, count, type(values).__name__)) from None
    if len(items) != count:
        raise ValueError("%s must have %d values, not %d" % (name, count, len(items)))
    out = []
    for v in items:
        if isinstance(v, bool):
            raise TypeError("%s must hold integers, not bool" % name)
        try:
            v = operator.index(v)
        except TypeError:
            raise TypeError("%s must hold integers, not %s" % (name, type(v).__name__)) from None
        if not -_INT32_MAX - 1 <= v <= _INT32_MAX:
            raise ValueError("%s value %d does not fit in 32 bits" % (name, v))
        out.append(v)
    return tuple(out)


def _factors(scale):
    """(fx, fy) as floats from one number or a pair."""
    if isinstance(scale, (str, bytes)):
        raise TypeError("scale must be a number or a pair (fx, fy), not %s" % type(scale).__name__)
    items = (scale, scale) if isinstance(scale, numbers.Real) else scale
    try:
        items = tuple(items)
    except TypeError:
        raise TypeError("scale must be a number or a pair (fx, fy), not %s"
                        % type(scale).__name__) from None
    if len(items) != 2:
        raise ValueError("scale must be a number or a pair (fx, fy), not %d values" % len(items))
    for v in items:
        if isinstance(v, bool) or not isinstance(v, numbers.Real):
            raise TypeError("scale must hold numbers, not %s" % type(v).__name__)
    return float(items[0]), float(items[1])


def _interpolation(method):
    if isinstance(method, str):
        try:
            return METHODS[method]
        except KeyError:
            raise ValueError("method must be one of %s, not %r"
                             % (", ".join(METHODS), method)) from None
    if isinstance(method, bool):
        raise TypeError("method must be a name or an interpolation code, not bool")
    try:
        code = operator.index(method)  # the library's own code, checked by the library
    except TypeError:
        raise TypeError("method must be a name or an interpolation code, not %s"
                        % type(method).__name__) from None
    return _ints((code,), 1, "method")[0]


def _extent(region, factor, asked):
    """What the resize writes along one axis: trunc(region * factor + 1e-7),
    at least 1, and at most `asked` when a size was asked for."""
    e = region * factor + 1e-7
    if asked is not None and e >= asked:
        return asked
    if not math.isfinite(e) or e > _INT32_MAX:
        raise ValueError("a scale factor of %r on %d pixels gives more than 2^31 - 1 pixels"
                         % (factor, region))
    return max(1, math.trunc(e))


def resize(img, size=None, scale=None, method="linear", roi=None, out=None):
    """Resizes an HxWx3 uint8 image (or the region roi of it).

    size=(width, height): the size of the result; the factors are
        width / roi width and height / roi height.
    scale=(fx, fy) or one number for both: the factors; the result is
        trunc(roi width * fx + 1e-7) x trunc(roi height * fy + 1e-7) pixels
        (at least 1).
    Both: the library's own call, factors and destination region apart; the
        result is the part of the region the factors reach.
    method: "nearest", "linear", "cubic" or "super" (area averaging, when
        both factors are below 1), or the library's interpolation code.
    roi=(x, y, width, height): the source region, cropped to the image at
        the right and bottom; the pixels around it are still taps.
    out: an HxWx3 uint8 array to write into (its shape is the size, unless
        size is given too and equal); rows of adjacent pixels, any row
        stride. The part written is returned, as a view of out.

    img may be any array of rows of adjacent 3-byte pixels (a crop or a view
    with padded rows is read in place); any other layout raises ValueError.
    """
    img = _pixel_rows(img, "img")
    interp = _interpolation(method)
    height, width = img.shape[0], img.shape[1]
    x, y, rw, rh = (0, 0, width, height) if roi is None else _ints(roi, 4, "roi")
    if out is not None:
        out = _pixel_rows(out, "out")
        if not out.flags.writeable:
            raise ValueError("out is read-only")
        out_size = (out.shape[1], out.shape[0])
        if size is not None and _ints(size, 2, "size") != out_size:
            raise ValueError("size %s is not the size %s of out" % (tuple(size), out_size))
        size = out_size
        if np.may_share_memory(img, out):
            raise ValueError("out overlaps img; the resize cannot work in place")
    if size is None and scale is None:
        raise TypeError("resize needs size=(width, height) or scale=(fx, fy)")
    asked = _ints(size, 2, "size") if size is not None else None
    factors = _factors(scale) if scale is not None else None

    def refused(xf, yf):
        # A call the library refuses before it writes: a bad source, region
        # or factor, or a size that is not positive. The library's checks,
        # in their order, give the status; without out it sees a 1x1 dummy
        # destination (or the size asked for, when that is not positive).
        if out is not None:
            dst, dst_size = out, asked
        elif asked is not None and (asked[0] <= 0 or asked[1] <= 0):
            dst, dst_size = np.zeros((1, 1, 3), np.uint8), asked
        else:
            dst, dst_size = np.zeros((1, 1, 3), np.uint8), (1, 1)
        status = _tzm.resize(img, dst, x, y, rw, rh, dst_size[0], dst_size[1], xf, yf, interp)
        if status == 0:
            raise SystemError("tzmiResize_8u_C3R accepted a call it should refuse")
        raise StatusError("tzmiResize_8u_C3R", status)

    if asked is not None and (asked[0] <= 0 or asked[1] <= 0):
        refused(*(factors or (1.0, 1.0)))
    if width == 0 or height == 0 or x < 0 or y < 0 or rw <= 0 or rh <= 0 or x >= width or \
            y >= height:
        refused(*(factors or (1.0, 1.0)))
    cw, ch = min(rw, width - x), min(rh, height - y)  # the region, cropped
    if factors is None:
        factors = (asked[0] / cw, asked[1] / ch)
    elif not (factors[0] > 0 and factors[1] > 0):  # NaN too
        refused(*factors)
    ew = _extent(cw, factors[0], asked and asked[0])
    eh = _extent(ch, factors[1], asked and asked[1])
    if out is None:
        if 3 * ew > _INT32_MAX:
            raise ValueError("a row of %d pixels is too long for the library" % ew)
        out = dst = np.empty((eh, ew, 3), np.uint8)
    else:
        dst = out
    status = _tzm.resize(img, dst, x, y, rw, rh, dst.shape[1], dst.shape[0], factors[0],
                         factors[1], interp)
    _check("tzmiResize_8u_C3R", status)
    return out[:eh, :ew]


def _plane(obj, name):
    a = _array(obj, name)
    _need_dtype(a, np.uint8, name)
    return a


def yuv420_to_rgb(y, u=None, v=None, *, size=None):
    """Planar YUV 4:2:0 to a new HxWx3 uint8 RGB array.

    yuv420_to_rgb(y, u, v): y is HxW, u and v are (H+1)//2 x (W+1)//2, all
        uint8 and C-contiguous.
    yuv420_to_rgb(buffer, size=(width, height)): one I420 buffer (numpy
        array, bytes, any buffer) holding Y, then U, then V, exactly
        W*H + 2 * ((W+1)//2) * ((H+1)//2) bytes.
    """
    if u is None and v is None:
        if size is None:
            raise TypeError("yuv420_to_rgb needs the planes y, u, v, or one I420 buffer and "
                            "size=(width, height)")
        w, h = _ints(size, 2, "size")
        if w < 0 or h < 0:
            raise ValueError("size %s is negative" % ((w, h),))
        buf = y
        if isinstance(buf, (bytes, bytearray, memoryview)):
            buf = np.frombuffer(buf, np.uint8)
        buf = _plane(buf, "buffer")
        if buf.ndim != 1:
            raise ValueError("an I420 buffer must be one-dimensional, not the shape %s"
                             % (buf.shape,))
        cw, ch = (w + 1) // 2, (h + 1) // 2
        luma, chroma = w * h, cw * ch
        if buf.shape[0] != luma + 2 * chroma:
            raise ValueError("an I420 buffer of a %dx%d picture has %d bytes, not %d"
                             % (w, h, luma + 2 * chroma, buf.shape[0]))
        if not buf.flags.c_contiguous:
            raise ValueError("the I420 buffer must be contiguous")
        y = buf[:luma].reshape(h, w)
        u = buf[luma:luma + chroma].reshape(ch, cw)
        v = buf[luma + chroma:].reshape(ch, cw)
    elif u is None or v is None:
        raise TypeError("yuv420_to_rgb needs both chroma planes u and v")
    elif size is not None:
        raise TypeError("size is for the single I420 buffer; the planes have their own shapes")
    y, u, v = _plane(y, "y"), _plane(u, "u"), _plane(v, "v")
    if y.ndim != 2:
        raise ValueError("y must have the shape (height, width), not %s" % (y.shape,))
    out = np.empty((y.shape[0], y.shape[1], 3), np.uint8)
    _check("tzmiYUV420ToRGB_8u_P3C3", _tzm.yuv420_to_rgb(y, u, v, out))
    return out


def dct8x8(blocks, inverse=False, out=None):
    """The forward (or, with inverse=True, the inverse) 8x8 DCT of every
    block of a (..., 8, 8) int16 array, in one call. Returns a new
    C-contiguous int16 array of the same shape (any input layout is read),
    or writes into out, a C-contiguous int16 array of that shape (out=blocks
    transforms in place)."""
    blocks = _array(blocks, "blocks")
    _need_dtype(blocks, np.int16, "blocks")
    if blocks.ndim < 2 or blocks.shape[-2:] != (8, 8):
        raise ValueError("blocks must have the shape (..., 8, 8), not %s" % (blocks.shape,))
    if out is None:
        out = np.array(blocks, dtype=np.int16, order="C", copy=True)
    else:
        if not isinstance(out, np.ndarray):
            raise TypeError("out must be a numpy array, not %s" % type(out).__name__)
        _need_dtype(out, np.int16, "out")
        if out.shape != blocks.shape:
            raise ValueError("out has the shape %s, blocks %s" % (out.shape, blocks.shape))
        if not out.flags.c_contiguous:
            raise ValueError("out must be C-contiguous")
        if not out.flags.writeable:
            raise ValueError("out is read-only")
        if out is not blocks:
            np.copyto(out, blocks)
    name = "tzmiDCT8x8Inv_16s_C1I" if inverse else "tzmiDCT8x8Fwd_16s_C1I"
    _check(name, _tzm.dct8x8(out, bool(inverse)))
    return out


def info():
    """A dict: "version", "bound_class" (the class the exports run now),
    "load_time_class" (the one the library binds by itself), "classes" (the
    classes this build has), "available_classes" (those this processor can
    run, which use_class accepts), "bound_schedules" (per export, the
    schedule the bound class runs), "schedule_features" (the instruction-set
    features of this processor that schedules look for) and "schedules":
    per class and export the class's schedules best first, each a dict of
    "name", "runs_here" and "bound"."""
    return _tzm.info()


_binding = threading.Lock()


@contextlib.contextmanager
def use_class(name, schedule=None):
    """Binds the processor class `name` ("generic", "mmx", "sse", "sse2") for
    the whole process while the block runs, and the class bound before it
    afterwards (with the best schedules this processor runs). Process-wide:
    every thread's calls run the class meanwhile, so do not race it against
    threads that expect another class.

    schedule: one of the class's instruction-set schedules (info()
    ["schedules"]), run by every export that has one of that name instead
    of the best one; a schedule gives its class's bytes.

        with tzm.use_class("generic"):
            a = tzm.resize(img, scale=0.5)
    """
    if not isinstance(name, str) or not (schedule is None or isinstance(schedule, str)):
        raise TypeError("the class and schedule names must be str")
    with _binding:
        previous = _tzm.bound_class()
        if not _tzm.bind_class(name):
            raise ValueError("class %r cannot be bound here; this processor and build run %s"
                             % (name, ", ".join(_tzm.info()["available_classes"])))
        if schedule is not None and not _tzm.force_schedule(name, schedule):
            _restore(previous)
            raise ValueError("class %r has no schedule %r this processor runs" % (name, schedule))
    try:
        yield
    finally:
        with _binding:
            _restore(previous)


def _restore(previous):
    if previous == "none" or not _tzm.bind_class(previous):
        _tzm.restore_load_time_class()
