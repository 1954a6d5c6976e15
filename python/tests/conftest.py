import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import tzm  # noqa: E402


def pytest_report_header(config):
    return "tzm %s from %s: %s" % (tzm.__version__, os.path.dirname(tzm.__file__), tzm.info())
