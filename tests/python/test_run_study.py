"""run_study on this machine against verda-study: the same folder, byte for
byte, and DataFrames that equal its files read back."""

import numpy as np
import pandas as pd
import pytest

import verda
from conftest import assert_same_folder, run_cli, write_study
from studies import CASES, SALINITY, SEQUENCE
from test_module import read_back
from verda import runs

OPTIONS = [
    # (verda-study's options, run_study's keywords)
    ((), {}),
    (("--no-daily",), {"daily": False}),
    (("--no-daily", "--no-reports"), {"daily": False, "reports": False}),
]


@pytest.mark.parametrize("study", ["cases", "salinity", "sequence"])
@pytest.mark.parametrize("options,keywords", OPTIONS, ids=["all", "no-daily", "neither"])
@pytest.mark.parametrize("jobs", [1, 4])
def test_the_folder_of_the_cli(data_copy, tmp_path, study, options, keywords, jobs):
    text = {"cases": CASES, "salinity": SALINITY, "sequence": SEQUENCE}[study]
    study_file = write_study(data_copy, f"{study}.toml", text)
    run_cli(study_file, "--output", str(tmp_path / "cli"), *options)
    result = verda.run_study(study_file, jobs=jobs, **keywords)
    assert result.write_outputs(tmp_path / "py") == str(tmp_path / "py")
    assert_same_folder(tmp_path / "py", tmp_path / "cli")


def test_dataframes_equal_the_files_read_back(data_copy, tmp_path):
    study_file = write_study(data_copy, "cases.toml", CASES)
    run_cli(study_file, "--output", str(tmp_path / "cli"))
    summary, daily = verda.run_study(study_file)
    pd.testing.assert_frame_equal(summary, read_back(tmp_path / "cli" / "summary.csv"),
                                  check_exact=True)
    pd.testing.assert_frame_equal(daily, read_back(tmp_path / "cli" / "daily.csv"),
                                  check_exact=True)
    assert summary["SSO"].dtype == np.float32 and summary["scenario"].dtype == np.int64
    assert summary["message"].iloc[0] == "" and np.isnan(summary["SSO"].iloc[-1])
    _, none = verda.run_study(study_file, daily=False)
    assert none is None


def test_write_outputs_to_the_studys_own_folder(data_copy, tmp_path):
    study_file = write_study(data_copy, "own.toml", SALINITY)
    run_cli(study_file, "--output", str(tmp_path / "cli"), "--no-reports")
    folder = verda.run_study(study_file, reports=False).write_outputs()
    assert folder == str(data_copy / "own.out")
    assert_same_folder(folder, tmp_path / "cli")


@pytest.mark.parametrize("count,parts", [(10, 3), (10, 10), (10, 25), (1, 4), (10_000, 45)])
def test_cut_into_consecutive_parts(count, parts):
    pieces = runs.cut(count, parts)
    assert len(pieces) == min(count, parts)
    assert [first for first, _ in pieces] == [1] + list(np.cumsum([n for _, n in pieces])[:-1] + 1)
    assert sum(n for _, n in pieces) == count
    assert max(n for _, n in pieces) - min(n for _, n in pieces) <= 1


@pytest.mark.parametrize("count,threads,parts", [
    (500, 4, 4),           # small parts would cost more than they run: one per thread
    (10_000, 15, 15),
    (100_000, 15, 45),     # three per thread
    (30_000, 4, 12),
])
def test_parts_on_a_cluster(count, threads, parts):
    assert runs.cluster_parts(count, threads) == parts


def test_a_runner_sees_the_parts_and_their_order_is_kept(data_copy):
    # A runner that hands back the parts of a cluster run in reverse order
    # of completion still gives the rows in id order.
    study = verda.load_study(write_study(data_copy, "salinity.toml", SALINITY))
    seen = []

    def runner(source, first, count, daily, reports, jobs):
        seen.append((first, count, daily, reports, jobs))
        return runs.run_part(source, first, count, daily, reports, jobs)

    summary, _ = verda.run_study(study, jobs=2, daily=False, runner=runner)
    assert seen == [(1, 24, False, True, 2)]
    assert list(summary["scenario"]) == list(range(1, 25))


def test_parts_that_cut_a_sequence_run_the_seasons_before_them(data_copy):
    # Each season starts from the one before: a part that begins inside a
    # sequence, or one season alone, gives the rows of the whole run.
    study = verda.load_study(write_study(data_copy, "sequence.toml", SEQUENCE))
    whole, daily = verda.run_study(study, jobs=1)
    assert list(whole["season"]) == [1, 2, 3] * 3 and list(whole["sequence"]) == [1] * 3 + [2] * 3 + [3] * 3
    for parts in (2, 4, 9):
        pieces = [runs.run_part(study, first, n, False, False) for first, n in runs.cut(9, parts)]
        assert b"".join(p.summary for p in pieces) == runs.run_part(study, 1, 9, False, False).summary
    second = verda.run(study.scenarios[4])   # sequence 2, season 2
    assert second.summary["SSO"] == whole["SSO"].iloc[4]
    pd.testing.assert_frame_equal(second.daily, daily[daily["scenario"] == 5].reset_index(drop=True),
                                  check_exact=True)
