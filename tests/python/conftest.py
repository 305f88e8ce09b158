"""Shared fixtures of the Python tests: where the build is, the example data
copied to a scratch folder, and studies run with the built verda-study.

Run from the source tree after a build:

    PYTHONPATH=build/python /usr/bin/python3 -m pytest tests/python

VERDA_BUILD names another build folder (default: build).
"""

import os
import shutil
import subprocess
import sys

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.abspath(os.environ.get("VERDA_BUILD", os.path.join(ROOT, "build")))
DATA = os.path.join(ROOT, "data")
VERDA_STUDY = os.path.join(BUILD, "study", "verda-study")
PYTHON_DIR = os.path.join(BUILD, "python")

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
if PYTHON_DIR not in sys.path:
    sys.path.insert(0, PYTHON_DIR)


def python_env(**extra):
    """The environment for a process that imports the built package."""
    env = dict(os.environ)
    env["PYTHONPATH"] = PYTHON_DIR + os.pathsep + env.get("PYTHONPATH", "")
    env.update(extra)
    return env


@pytest.fixture(scope="session")
def data_copy(tmp_path_factory):
    """The example data in a scratch folder that tests may add studies to."""
    folder = tmp_path_factory.mktemp("data")
    copy_data(folder)
    return folder


def copy_data(folder):
    """The example weather, crop and soil files into `folder`, and a weather
    folder `lonely` with DEBILT88.DAT alone (no 1989 to cross into)."""
    for name in os.listdir(DATA):
        source = os.path.join(DATA, name)
        if os.path.isfile(source) and name.endswith(".DAT"):
            shutil.copy(source, os.path.join(folder, name))
    os.makedirs(os.path.join(folder, "lonely"), exist_ok=True)
    shutil.copy(os.path.join(DATA, "DEBILT88.DAT"), os.path.join(folder, "lonely", "DEBILT88.DAT"))


def write_study(folder, name, text):
    path = folder / name
    path.write_text(text, encoding="utf-8")
    return path


def run_cli(study, *options, check=True):
    """verda-study on a study file; returns the CompletedProcess."""
    p = subprocess.run([VERDA_STUDY, str(study), *options], capture_output=True, text=True,
                       timeout=600)
    if check and p.returncode not in (0, 1):
        raise AssertionError(f"verda-study failed ({p.returncode}): {p.stderr}")
    return p


def folder_files(folder):
    """Every file of an output folder, relative name -> bytes."""
    files = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


def assert_same_folder(actual, expected):
    """Byte-identical output folders, with the first difference named."""
    a, e = folder_files(actual), folder_files(expected)
    assert sorted(a) == sorted(e), "the folders hold different files"
    for name in sorted(e):
        assert a[name] == e[name], f"{name} differs"
