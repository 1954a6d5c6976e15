"""The package's arguments: layouts taken in place, what is refused and how,
the sizes it computes, class binding and info()."""

import math
import sys

import numpy as np
import pytest

import tzm

RNG = np.random.default_rng(27)


def picture(h, w):
    return RNG.integers(0, 256, (h, w, 3), dtype=np.uint8)


def planes(w, h):
    cw, ch = (w + 1) // 2, (h + 1) // 2
    return (RNG.integers(0, 256, (h, w), dtype=np.uint8),
            RNG.integers(0, 256, (ch, cw), dtype=np.uint8),
            RNG.integers(0, 256, (ch, cw), dtype=np.uint8))


def read_only(a):
    a = a.copy()
    a.setflags(write=False)
    return a


IMG = picture(37, 53)


# --- results and sizes --------------------------------------------------------

@pytest.mark.parametrize("method", ["nearest", "linear", "cubic", "super"])
@pytest.mark.parametrize("scale", [(0.5, 0.5), (0.37, 0.61), (0.999, 0.25)])
def test_scale_writes_the_extent_it_returns(method, scale):
    # In a larger out filled with a sentinel, the library's own output: the
    # returned view is exactly what it wrote, and equals the allocated result.
    big = np.full((60, 70, 3), 7, np.uint8)
    view = tzm.resize(IMG, size=(70, 60), scale=scale, method=method, out=big)
    want = (max(1, math.trunc(53 * scale[0] + 1e-7)), max(1, math.trunc(37 * scale[1] + 1e-7)))
    assert view.shape == (want[1], want[0], 3)
    assert np.shares_memory(view, big)
    np.testing.assert_array_equal(view, tzm.resize(IMG, scale=scale, method=method))
    outside = np.ones(big.shape[:2], bool)
    outside[:want[1], :want[0]] = False
    assert (big[outside] == 7).all()


@pytest.mark.parametrize("size", [(1, 1), (53, 37), (106, 74), (17, 99), (640, 3)])
@pytest.mark.parametrize("method", ["nearest", "linear", "cubic"])
def test_size_gives_that_size(size, method):
    assert tzm.resize(IMG, size=size, method=method).shape == (size[1], size[0], 3)


def test_one_number_scales_both_axes():
    np.testing.assert_array_equal(tzm.resize(IMG, scale=0.5), tzm.resize(IMG, scale=(0.5, 0.5)))


def test_method_code_is_the_name():
    for name, code in tzm.METHODS.items():
        np.testing.assert_array_equal(tzm.resize(IMG, scale=0.5, method=code),
                                      tzm.resize(IMG, scale=0.5, method=name))


def test_roi_keeps_neighbours_as_taps_a_crop_does_not():
    roi = (10, 5, 20, 16)
    with_roi = tzm.resize(IMG, size=(40, 32), roi=roi, method="cubic")
    crop = IMG[5:21, 10:30]
    assert not np.array_equal(with_roi, tzm.resize(crop, size=(40, 32), method="cubic"))
    # The cropped region equals the region cropped by the library.
    np.testing.assert_array_equal(tzm.resize(IMG, size=(40, 32), roi=(10, 5, 999, 16)),
                                  tzm.resize(IMG, size=(40, 32), roi=(10, 5, 43, 16)))


# Views the library reads in place: rows of adjacent 3-byte pixels anywhere.
STRIDED_SOURCES = {
    "crop": lambda: IMG[3:30, 5:40],
    "padded rows": lambda: np.lib.stride_tricks.as_strided(
        np.frombuffer(RNG.integers(0, 256, 30 * 200, dtype=np.uint8).tobytes(), np.uint8),
        shape=(30, 50, 3), strides=(200, 3, 1)),
    "every other row": lambda: IMG[::2],
    "read-only": lambda: read_only(IMG),
    "one row": lambda: IMG[4:5],
    "one column": lambda: IMG[:, 7:8],
}


@pytest.mark.parametrize("kind", STRIDED_SOURCES)
@pytest.mark.parametrize("method", ["nearest", "linear", "cubic", "super"])
def test_strided_source_is_read_in_place(kind, method):
    src = STRIDED_SOURCES[kind]()
    scale = (0.6, 0.7) if method == "super" else (1.7, 0.6)
    np.testing.assert_array_equal(tzm.resize(src, scale=scale, method=method),
                                  tzm.resize(np.ascontiguousarray(src), scale=scale,
                                             method=method))


def test_strided_out_is_written_in_place():
    buf = np.full((20, 100, 3), 9, np.uint8)
    out = buf[2:18, 10:60]  # padded rows, an offset start
    view = tzm.resize(IMG, size=(50, 16), out=out)
    np.testing.assert_array_equal(view, tzm.resize(IMG, size=(50, 16)))
    rest = np.ones(buf.shape[:2], bool)
    rest[2:18, 10:60] = False
    assert (buf[rest] == 9).all()


def test_i420_buffer_equals_planes():
    for w, h in [(1, 1), (7, 5), (64, 48), (33, 2)]:
        y, u, v = planes(w, h)
        buf = np.concatenate([y.ravel(), u.ravel(), v.ravel()])
        want = tzm.yuv420_to_rgb(y, u, v)
        assert want.shape == (h, w, 3)
        np.testing.assert_array_equal(tzm.yuv420_to_rgb(buf, size=(w, h)), want)
        np.testing.assert_array_equal(tzm.yuv420_to_rgb(buf.tobytes(), size=(w, h)), want)
        np.testing.assert_array_equal(tzm.yuv420_to_rgb(read_only(y), read_only(u),
                                                        read_only(v)), want)


def test_yuv_pixel_of_the_readme():
    rgb = tzm.yuv420_to_rgb(np.full((2, 2), 81, np.uint8), np.full((1, 1), 90, np.uint8),
                            np.full((1, 1), 240, np.uint8))
    with tzm.use_class("generic"):
        rgb = tzm.yuv420_to_rgb(np.full((2, 2), 81, np.uint8), np.full((1, 1), 90, np.uint8),
                                np.full((1, 1), 240, np.uint8))
    assert rgb[0, 0].tolist() == [208, 30, 3]


def test_dct_batch_equals_single_blocks_and_any_layout():
    blocks = RNG.integers(-256, 256, (3, 5, 8, 8), dtype=np.int16)
    batch = tzm.dct8x8(blocks)
    assert batch.shape == blocks.shape and batch.dtype == np.int16
    np.testing.assert_array_equal(batch[1, 2], tzm.dct8x8(blocks[1, 2]))
    # A transposed view is read as the blocks it shows.
    t = blocks.transpose(1, 0, 3, 2)
    np.testing.assert_array_equal(tzm.dct8x8(t), tzm.dct8x8(np.ascontiguousarray(t)))
    flat = np.full((8, 8), 10, np.int16)
    assert tzm.dct8x8(flat)[0, 0] == 80 and not tzm.dct8x8(flat).ravel()[1:].any()
    assert tzm.dct8x8(np.zeros((0, 8, 8), np.int16)).shape == (0, 8, 8)


def test_dct_into_out_and_in_place():
    blocks = RNG.integers(-256, 256, (6, 8, 8), dtype=np.int16)
    want = tzm.dct8x8(blocks, inverse=True)
    out = np.zeros_like(blocks)
    assert tzm.dct8x8(blocks, inverse=True, out=out) is out
    np.testing.assert_array_equal(out, want)
    assert tzm.dct8x8(blocks, inverse=True, out=blocks) is blocks
    np.testing.assert_array_equal(blocks, want)


def test_dct_leaves_its_input_alone():
    blocks = read_only(RNG.integers(-256, 256, (4, 8, 8), dtype=np.int16))
    before = blocks.copy()
    fwd = tzm.dct8x8(blocks)
    np.testing.assert_array_equal(blocks, before)
    back = tzm.dct8x8(fwd, inverse=True)
    assert np.abs(back.astype(int) - before).max() <= 2


# --- what is refused --------------------------------------------------------

def status(name):
    """A StatusError naming the status."""
    return pytest.raises(tzm.StatusError, match=name)


HOSTILE_RESIZE = [
    # (label, call, expected exception)
    ("list of floats", lambda: tzm.resize([[[0.5] * 3]], scale=2), TypeError),
    ("float32 image", lambda: tzm.resize(IMG.astype(np.float32), scale=2), TypeError),
    ("int16 image", lambda: tzm.resize(IMG.astype(np.int16), scale=2), TypeError),
    ("bytes", lambda: tzm.resize(b"abc", scale=2), TypeError),
    ("two dimensions", lambda: tzm.resize(IMG[..., 0], scale=2), ValueError),
    ("four channels", lambda: tzm.resize(np.zeros((4, 4, 4), np.uint8), scale=2), ValueError),
    ("pixels apart", lambda: tzm.resize(IMG[:, ::2], scale=2), ValueError),
    ("channels reversed", lambda: tzm.resize(IMG[..., ::-1], scale=2), ValueError),
    ("column-major", lambda: tzm.resize(np.asfortranarray(IMG), scale=2), ValueError),
    ("no size, no scale", lambda: tzm.resize(IMG), TypeError),
    ("size of floats", lambda: tzm.resize(IMG, size=(1.5, 2)), TypeError),
    ("size of three", lambda: tzm.resize(IMG, size=(1, 2, 3)), ValueError),
    ("size of a number", lambda: tzm.resize(IMG, size=5), TypeError),
    ("scale of a string", lambda: tzm.resize(IMG, scale="0.5"), TypeError),
    ("scale of three", lambda: tzm.resize(IMG, scale=(1, 2, 3)), ValueError),
    ("roi of three", lambda: tzm.resize(IMG, scale=2, roi=(0, 0, 5)), ValueError),
    ("roi beyond 32 bits", lambda: tzm.resize(IMG, scale=2, roi=(0, 0, 2**40, 5)), ValueError),
    ("unknown method", lambda: tzm.resize(IMG, scale=2, method="bilinear"), ValueError),
    ("method None", lambda: tzm.resize(IMG, scale=2, method=None), TypeError),
    ("size beyond 32 bits", lambda: tzm.resize(IMG, size=(2**31, 1)), ValueError),
    ("rows beyond 32 bits", lambda: tzm.resize(IMG, size=(800_000_000, 1)), ValueError),
    ("infinite factor", lambda: tzm.resize(IMG, scale=(math.inf, 1)), ValueError),
    ("factor 1e300", lambda: tzm.resize(IMG, scale=(1, 1e300)), ValueError),
    ("out overlapping img", lambda: tzm.resize(IMG, size=(10, 10), out=IMG[:10, :10]),
     ValueError),
    ("size is not out's", lambda: tzm.resize(IMG, size=(4, 4), out=np.zeros((5, 5, 3),
                                                                               np.uint8)),
     ValueError),
    ("empty image", lambda: tzm.resize(np.zeros((0, 5, 3), np.uint8), scale=2),
     "StatusBadSize"),
    ("image of no columns", lambda: tzm.resize(np.zeros((5, 0, 3), np.uint8), size=(3, 3)),
     "StatusBadSize"),
    ("empty out", lambda: tzm.resize(IMG, out=np.zeros((5, 0, 3), np.uint8)), "StatusBadSize"),
    ("size 0", lambda: tzm.resize(IMG, size=(0, 4)), "StatusBadSize"),
    ("negative size", lambda: tzm.resize(IMG, size=(4, -4)), "StatusBadSize"),
    ("negative roi origin", lambda: tzm.resize(IMG, scale=2, roi=(-1, 0, 5, 5)),
     "StatusBadSize"),
    ("roi width 0", lambda: tzm.resize(IMG, scale=2, roi=(0, 0, 0, 5)), "StatusBadSize"),
    ("roi outside", lambda: tzm.resize(IMG, scale=2, roi=(53, 0, 5, 5)),
     "StatusRoiOutsideSource"),
    ("rows upside down", lambda: tzm.resize(IMG[::-1], scale=2), "StatusBadStep"),
    ("rows broadcast", lambda: tzm.resize(np.broadcast_to(IMG[:1], (5, 53, 3)), scale=2),
     "StatusBadStep"),
    ("NaN factor", lambda: tzm.resize(IMG, scale=(math.nan, 1)), "StatusBadFactor"),
    ("NaN y factor", lambda: tzm.resize(IMG, scale=(1, math.nan)), "StatusBadFactor"),
    ("-inf factor", lambda: tzm.resize(IMG, scale=-math.inf), "StatusBadFactor"),
    ("factor 0", lambda: tzm.resize(IMG, scale=(0, 1)), "StatusBadFactor"),
    ("NaN with size", lambda: tzm.resize(IMG, size=(5, 5), scale=math.nan), "StatusBadFactor"),
    ("super factor 1e-9", lambda: tzm.resize(IMG, scale=1e-9, method="super"),
     "StatusBadFactor"),
    ("super upscaling", lambda: tzm.resize(IMG, scale=2, method="super"),
     "StatusBadInterpolation"),
    ("method code 3", lambda: tzm.resize(IMG, scale=2, method=3), "StatusBadInterpolation"),
]


@pytest.mark.parametrize("label,call,expected", HOSTILE_RESIZE,
                         ids=[c[0] for c in HOSTILE_RESIZE])
def test_resize_refuses(label, call, expected):
    if isinstance(expected, str):
        with status(expected):
            call()
    else:
        with pytest.raises(expected):
            call()


def test_status_error_carries_the_status():
    with pytest.raises(ValueError) as e:  # StatusError is a ValueError
        tzm.resize(IMG, scale=math.nan)
    assert (e.value.status, e.value.name) == (-23, "StatusBadFactor")
    assert "StatusBadFactor (-23)" in str(e.value)


@pytest.mark.skipif(sys.platform != "linux" or
                    open("/proc/sys/vm/overcommit_memory").read().strip() == "1",
                    reason="an allocation of terabytes succeeds where memory is overcommitted")
def test_huge_size_is_refused_by_the_allocation():
    with pytest.raises(MemoryError):
        tzm.resize(IMG, size=(1_000_000, 1_000_000))


def test_read_only_out_is_not_written():
    out = read_only(np.zeros((10, 10, 3), np.uint8))
    with pytest.raises(ValueError, match="read-only"):
        tzm.resize(IMG, size=(10, 10), out=out)
    assert not out.any()


def test_refused_call_leaves_out_alone():
    out = np.full((10, 10, 3), 5, np.uint8)
    for kwargs in [dict(scale=math.nan), dict(roi=(60, 0, 5, 5)), dict(method=3),
                   dict(scale=3, method="super")]:
        with pytest.raises(tzm.StatusError):
            tzm.resize(IMG, out=out, **kwargs)
        assert (out == 5).all()


Y, U, V = planes(9, 7)
BUF = np.concatenate([Y.ravel(), U.ravel(), V.ravel()])

HOSTILE_YUV = [
    ("float luma", lambda: tzm.yuv420_to_rgb(Y.astype(float), U, V), TypeError),
    ("int16 chroma", lambda: tzm.yuv420_to_rgb(Y, U.astype(np.int16), V), TypeError),
    ("3-D luma", lambda: tzm.yuv420_to_rgb(Y[..., None], U, V), ValueError),
    ("chroma of the wrong size", lambda: tzm.yuv420_to_rgb(Y, U[:, :4], V), ValueError),
    ("full-size chroma", lambda: tzm.yuv420_to_rgb(Y, Y, Y), ValueError),
    ("luma with padded rows", lambda: tzm.yuv420_to_rgb(planes(18, 7)[0][:, :9], U, V),
     ValueError),
    ("transposed chroma", lambda: tzm.yuv420_to_rgb(Y, np.ascontiguousarray(U.T).T, V),
     ValueError),
    ("u without v", lambda: tzm.yuv420_to_rgb(Y, U), TypeError),
    ("planes and a size", lambda: tzm.yuv420_to_rgb(Y, U, V, size=(9, 7)), TypeError),
    ("buffer without size", lambda: tzm.yuv420_to_rgb(BUF), TypeError),
    ("buffer one byte short", lambda: tzm.yuv420_to_rgb(BUF[:-1], size=(9, 7)), ValueError),
    ("buffer one byte long", lambda: tzm.yuv420_to_rgb(np.append(BUF, np.uint8(0)), size=(9, 7)),
     ValueError),
    ("buffer of a huge size", lambda: tzm.yuv420_to_rgb(BUF, size=(2**30, 2**30)),
     ValueError),
    ("size beyond 32 bits", lambda: tzm.yuv420_to_rgb(BUF, size=(2**31, 1)), ValueError),
    ("negative size", lambda: tzm.yuv420_to_rgb(BUF, size=(-9, 7)), ValueError),
    ("2-D buffer", lambda: tzm.yuv420_to_rgb(BUF.reshape(1, -1), size=(9, 7)), ValueError),
    ("strided buffer", lambda: tzm.yuv420_to_rgb(np.repeat(BUF, 2)[::2], size=(9, 7)),
     ValueError),
    ("float buffer", lambda: tzm.yuv420_to_rgb(BUF.astype(float), size=(9, 7)), TypeError),
    ("empty picture", lambda: tzm.yuv420_to_rgb(np.zeros((0, 0), np.uint8),
                                                np.zeros((0, 0), np.uint8),
                                                np.zeros((0, 0), np.uint8)), "StatusBadSize"),
    ("no columns", lambda: tzm.yuv420_to_rgb(np.zeros((4, 0), np.uint8),
                                             np.zeros((2, 0), np.uint8),
                                             np.zeros((2, 0), np.uint8)), "StatusBadSize"),
    ("empty buffer", lambda: tzm.yuv420_to_rgb(b"", size=(0, 0)), "StatusBadSize"),
]

HOSTILE_DCT = [
    ("int32", lambda: tzm.dct8x8(np.zeros((8, 8), np.int32)), TypeError),
    ("float", lambda: tzm.dct8x8(np.zeros((8, 8))), TypeError),
    ("big-endian int16", lambda: tzm.dct8x8(np.zeros((8, 8), ">i2")), TypeError),
    ("uint16", lambda: tzm.dct8x8(np.zeros((8, 8), np.uint16)), TypeError),
    ("list", lambda: tzm.dct8x8([[0] * 8] * 8), TypeError),
    ("one dimension", lambda: tzm.dct8x8(np.zeros(64, np.int16)), ValueError),
    ("4x8", lambda: tzm.dct8x8(np.zeros((4, 8), np.int16)), ValueError),
    ("8x7 blocks", lambda: tzm.dct8x8(np.zeros((2, 8, 7), np.int16)), ValueError),
    ("int32 out", lambda: tzm.dct8x8(np.zeros((8, 8), np.int16), out=np.zeros((8, 8), np.int32)),
     TypeError),
    ("out of another shape", lambda: tzm.dct8x8(np.zeros((2, 8, 8), np.int16),
                                                out=np.zeros((8, 8), np.int16)), ValueError),
    ("strided out", lambda: tzm.dct8x8(np.zeros((8, 8), np.int16),
                                       out=np.zeros((8, 16), np.int16)[:, ::2]), ValueError),
    ("read-only out", lambda: tzm.dct8x8(np.zeros((8, 8), np.int16),
                                         out=read_only(np.zeros((8, 8), np.int16))), ValueError),
]


@pytest.mark.parametrize("label,call,expected", HOSTILE_YUV + HOSTILE_DCT,
                         ids=[c[0] for c in HOSTILE_YUV + HOSTILE_DCT])
def test_colour_and_dct_refuse(label, call, expected):
    if isinstance(expected, str):
        with status(expected):
            call()
    else:
        with pytest.raises(expected):
            call()


def test_private_module_checks_its_arrays_too():
    # The extension's own checks, for callers that skip the Python part.
    from tzm import _tzm
    ro = read_only(np.zeros((4, 4, 3), np.uint8))
    with pytest.raises(ValueError, match="read-only"):
        _tzm.resize(IMG, ro, 0, 0, 53, 37, 4, 4, 0.1, 0.1, 2)
    with pytest.raises(ValueError):
        _tzm.resize(IMG, np.zeros((4, 4, 3), np.uint8), 0, 0, 53, 37, 5, 5, 0.1, 0.1, 2)
    with pytest.raises(TypeError):
        _tzm.yuv420_to_rgb(Y.astype(np.int8), U, V, np.zeros((7, 9, 3), np.uint8))
    with pytest.raises(ValueError, match="read-only"):
        _tzm.yuv420_to_rgb(Y, U, V, read_only(np.zeros((7, 9, 3), np.uint8)))
    with pytest.raises(ValueError, match="read-only"):
        _tzm.dct8x8(read_only(np.zeros((8, 8), np.int16)), False)
    with pytest.raises(ValueError):
        _tzm.dct8x8(np.zeros((8, 16), np.int16)[:, ::2], False)


# --- classes and info ---------------------------------------------------------

def test_info():
    i = tzm.info()
    assert i["version"] == tzm.__version__
    assert i["bound_class"] == i["load_time_class"]
    assert "generic" in i["available_classes"]
    assert set(i["available_classes"]) <= set(i["classes"]) <= {"generic", "mmx", "sse", "sse2"}


def test_use_class_binds_and_restores():
    before = tzm.info()["bound_class"]
    for cls in tzm.info()["available_classes"]:
        with tzm.use_class(cls):
            assert tzm.info()["bound_class"] == cls
            with tzm.use_class("generic"):
                assert tzm.info()["bound_class"] == "generic"
            assert tzm.info()["bound_class"] == cls
        assert tzm.info()["bound_class"] == before
    with pytest.raises(RuntimeError):
        with tzm.use_class("generic"):
            raise RuntimeError
    assert tzm.info()["bound_class"] == before


def test_info_lists_schedules_best_first():
    i = tzm.info()
    for cls in i["classes"]:
        for export, schedules in i["schedules"][cls].items():
            assert schedules and schedules[-1]["runs_here"] == (cls in i["available_classes"])
            assert sum(s["bound"] for s in schedules) <= 1
    for export, name in i["bound_schedules"].items():
        first = next(s for s in i["schedules"][i["bound_class"]][export] if s["runs_here"])
        assert name == first["name"]


def test_use_class_forces_a_schedule_until_it_ends():
    i = tzm.info()
    cls = i["bound_class"]
    last = i["schedules"][cls]["resize"][-1]["name"]
    with tzm.use_class(cls, last):
        assert tzm.info()["bound_schedules"]["resize"] == last
    assert tzm.info()["bound_schedules"] == i["bound_schedules"]
    with pytest.raises(ValueError):
        with tzm.use_class(cls, "no such schedule"):
            pass
    assert tzm.info()["bound_schedules"] == i["bound_schedules"]


def test_use_class_refuses_unknown_classes():
    with pytest.raises(ValueError):
        with tzm.use_class("avx2"):
            pass
    with pytest.raises(TypeError):
        with tzm.use_class(3):
            pass
    assert tzm.info()["bound_class"] == tzm.info()["load_time_class"]


def test_classes_differ_where_the_library_says():
    # Linear: the vector classes truncate where generic rounds, each byte
    # equal or one lower.
    avail = tzm.info()["available_classes"]
    if "sse2" not in avail:
        pytest.skip("no SSE2 class here")
    with tzm.use_class("generic"):
        g = tzm.resize(IMG, scale=1.37).astype(int)
    with tzm.use_class("sse2"):
        s = tzm.resize(IMG, scale=1.37).astype(int)
    assert set(np.unique(g - s)) <= {0, 1} and (g != s).any()
