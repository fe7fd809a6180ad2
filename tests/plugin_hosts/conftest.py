"""Shared by the host and Python-module tests: where the build put things, the test signal."""
import os
import pathlib
import sys

import numpy as np
import pytest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

RATE = 16000
SECONDS = 8
ECHO_PATH_TAPS = 600


def build_path(name):
    value = os.environ.get(name)
    if not value:
        pytest.exit(f"{name} is not set (ctest sets it; see tests/plugin_hosts/CMakeLists.txt)", 2)
    return pathlib.Path(value)


@pytest.fixture(scope="session")
def plugins_dir():
    return build_path("QUENBAR_PLUGINS")


@pytest.fixture(scope="session")
def host_program():
    return build_path("QUENBAR_HOST")


def echo_scene(seconds=SECONDS, seed=1):
    """White noise at the far end; at the microphone its echo (a delayed, decaying path of
    600 taps) plus noise 50 dB below the echo."""
    rng = np.random.default_rng(seed)
    n = RATE * seconds
    x = 0.1 * rng.standard_normal(n)
    path = np.zeros(ECHO_PATH_TAPS)
    path[40:] = 0.5 * rng.standard_normal(ECHO_PATH_TAPS - 40) * np.exp(-np.arange(ECHO_PATH_TAPS - 40) / 80)
    echo = np.convolve(x, path)[:n]
    d = echo + rng.standard_normal(n) * np.sqrt(np.mean(echo ** 2)) * 10 ** (-50 / 20)
    return x, d, path


def erle_db(d, e):
    return 10 * np.log10(np.sum(d ** 2) / np.sum(e ** 2))
