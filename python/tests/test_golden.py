"""Every export's bytes through the package against the golden digests of
the C library, in every class and schedule this processor can run."""

import os

import pytest

import golden_calls as g
import tzm

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                      "golden_digests.txt")
EXPORTS = ["dct_fwd", "dct_inv", "resize", "yuv420_to_rgb"]
INFO = tzm.info()
# Every export in every class this processor runs, with every schedule of
# the class's export that it runs.
RUNS = [(export, cls, schedule["name"]) for export in EXPORTS
        for cls in INFO["available_classes"]
        for schedule in INFO["schedules"][cls][export] if schedule["runs_here"]]


@pytest.fixture(scope="module")
def golden():
    return g.read_golden(GOLDEN)


@pytest.fixture(scope="module")
def inputs():
    """The inputs of every call, made once for all classes."""
    return {
        "dct_fwd": g.dct_inputs(1),
        "dct_inv": g.dct_inputs(2),
        "resize": g.resize_inputs(),
        "yuv420_to_rgb": g.yuv_inputs(),
    }


def records(export, data):
    if export == "dct_fwd":
        return g.dct_records(data, inverse=False)
    if export == "dct_inv":
        return g.dct_records(data, inverse=True)
    if export == "resize":
        return [g.resize_record(p, src) for p, src in data]
    return [g.yuv_record(p, planes) for p, planes in data]


def describe(export, call):
    if export == "resize":
        return str(g.resize_params(call))
    if export == "yuv420_to_rgb":
        return str(g.yuv_params(call))
    return "block %d" % call


@pytest.mark.parametrize("export,cls,schedule", RUNS, ids=["-".join(r) for r in RUNS])
def test_export_matches_golden_digest(golden, inputs, export, cls, schedule):
    want_digest, want_first = golden[(export, cls)]
    with tzm.use_class(cls, schedule):
        assert tzm.info()["bound_schedules"][export] == schedule
        got = records(export, inputs[export])
    digest = g.export_digest(got)
    if digest != want_digest:
        first = next((i for i, r in enumerate(got) if i >= len(want_first) or r[0] != want_first[i]),
                     None)
        differing = sum(1 for i, r in enumerate(got) if i < len(want_first) and r[0] != want_first[i])
        where = "no call's first byte differs" if first is None else \
            "%d calls differ, first call %d: %s" % (differing, first, describe(export, first))
        pytest.fail("%s, class %s, schedule %s: digest %s, golden %s; %s"
                    % (export, cls, schedule, digest, want_digest, where))
