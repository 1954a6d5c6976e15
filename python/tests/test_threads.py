"""The same batch on one and on eight Python threads gives the same bytes:
the calls share nothing, with the GIL released or not."""

from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import tzm


def batch():
    rng = np.random.default_rng(8)
    jobs = []
    for i in range(96):
        h, w = int(rng.integers(1, 300)), int(rng.integers(1, 300))
        img = rng.integers(0, 256, (h, w, 3), dtype=np.uint8)
        method = ["nearest", "linear", "cubic", "super"][i % 4]
        scale = (float(rng.uniform(0.2, 0.99)), float(rng.uniform(0.2, 0.99))) \
            if method == "super" else (float(rng.uniform(0.2, 3)), float(rng.uniform(0.2, 3)))
        jobs.append(lambda img=img, scale=scale, method=method:
                    tzm.resize(img, scale=scale, method=method))
        y = rng.integers(0, 256, (h, w), dtype=np.uint8)
        c = rng.integers(0, 256, (2, (h + 1) // 2, (w + 1) // 2), dtype=np.uint8)
        jobs.append(lambda y=y, c=c: tzm.yuv420_to_rgb(y, c[0], c[1]))
        blocks = rng.integers(-256, 256, (64, 8, 8), dtype=np.int16)
        jobs.append(lambda b=blocks, inv=bool(i & 1): tzm.dct8x8(b, inverse=inv))
    return jobs


@pytest.mark.parametrize("cls", tzm.info()["available_classes"])
def test_one_and_eight_threads_give_the_same_bytes(cls):
    jobs = batch()
    with tzm.use_class(cls):
        alone = [job() for job in jobs]
        with ThreadPoolExecutor(8) as pool:
            for _ in range(3):
                together = list(pool.map(lambda job: job(), jobs))
                assert len(together) == len(alone)
                for a, b in zip(alone, together):
                    assert a.dtype == b.dtype and a.shape == b.shape
                    assert a.tobytes() == b.tobytes()
