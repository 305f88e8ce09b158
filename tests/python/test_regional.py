"""A regional study through the module: the folder of verda-study, byte for
byte, and the study's package, which carries its CLIMBA files, run where
the files are not."""

import os
import shutil

import numpy as np
import pandas as pd

import verda
from conftest import DATA, assert_same_folder, run_cli, write_study
from test_maps import BOX
from test_module import read_back
from verda import runs


def test_run_study_writes_the_folder_of_the_cli(data_copy, tmp_path):
    shutil.copytree(os.path.join(DATA, "climba"), data_copy / "climba", dirs_exist_ok=True)
    study_file = write_study(data_copy, "regional.toml", BOX)
    run_cli(study_file, "--output", str(tmp_path / "cli"))
    result = verda.run_study(study_file, jobs=3)
    result.write_outputs(tmp_path / "py")
    assert_same_folder(tmp_path / "py", tmp_path / "cli")
    summary, daily = result
    for frame, name in ((summary, "summary.csv"), (daily, "daily.csv")):
        pd.testing.assert_frame_equal(frame, read_back(tmp_path / "cli" / name), check_exact=True)
    # A station's climatological year has no YEAR.
    assert summary["station"].dtype == np.int64 and summary["YEAR"].isna().all()
    assert daily["YEAR"].dtype == pd.Int64Dtype() and daily["YEAR"].isna().all()
    scenario = verda.load_study(study_file).scenarios[2]
    assert scenario.name == "ECwg=1 station=195"
    assert scenario.values["station"] == 195


def test_the_package_runs_without_the_climba_files(tmp_path):
    folder = tmp_path / "here"
    folder.mkdir()
    shutil.copytree(os.path.join(DATA, "climba"), folder / "climba")
    for name in ("CROPS.DAT", "SOILS.DAT"):
        shutil.copy(os.path.join(DATA, name), folder / name)
    study_file = write_study(folder, "regional.toml", BOX)
    run_cli(study_file, "--output", str(tmp_path / "cli"), "--no-daily", "--no-reports")
    study = verda.load_study(study_file)
    package = study._core.package()
    shutil.rmtree(folder)
    part = runs.run_part(package, 1, len(study), False, False, 2)
    with open(tmp_path / "cli" / "summary.csv", "rb") as f:
        expected_rows = f.read().split(b"\n", 1)[1]
    assert part.summary == expected_rows
