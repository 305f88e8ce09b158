"""The verda module against verda-study: scenarios, seasons, errors and
number forms."""

import csv
import io
import os
import shutil
import subprocess
import sys
import threading
import time

import numpy as np
import pandas as pd
import pytest

import verda
from conftest import VERDA_STUDY, assert_same_folder, python_env, run_cli, write_study
from studies import CASE_OUTCOMES, CASES, DEFAULTS, LABELLED, SALINITY, large


@pytest.fixture(scope="module")
def cases(data_copy):
    """The table of scenarios and verda-study's folder of it."""
    study = write_study(data_copy, "cases.toml", CASES)
    p = run_cli(study, "--output", str(data_copy / "cases.out"))
    assert p.returncode == 1  # the last scenario cannot run
    return study, data_copy / "cases.out"


# The whole-number columns of the files: filled in every row, or nullable
# (a scenario that could not run, a station's climatological year).
WHOLE = {"summary.csv": {"scenario": np.int64, "PSOPT": np.int64, "station": np.int64,
                         "NCYCLE": "Int64", "DAY": "Int64", "YEAR": "Int64"},
         "daily.csv": {"scenario": np.int64, "CROPDAY": np.int64, "DAY": np.int64,
                       "YEAR": "Int64"}}


def read_back(path):
    """A CSV file of verda-study read by pandas: whole numbers as integers,
    other numbers as float32, the model's values exactly."""
    header = open(path).readline().rstrip("\n").split(",")
    texts = {"name", "scenario_name", "irrigation_label", "site", "station_name", "crop", "soil",
             "outcome", "message"}
    whole = WHOLE[os.path.basename(path)]
    dtypes = {c: str if c in texts else whole.get(c, np.float32) for c in header}
    return pd.read_csv(path, dtype=dtypes, keep_default_na=False,
                       na_values={c: [""] for c in header if c not in texts},
                       float_precision="round_trip")


def test_run_equals_the_cli_for_every_way_a_season_goes(cases):
    study_file, folder = cases
    study = verda.load_study(study_file)
    summary = read_back(folder / "summary.csv")
    daily = read_back(folder / "daily.csv")
    assert len(study) == len(CASE_OUTCOMES)
    for scenario, outcome in zip(study.scenarios, CASE_OUTCOMES):
        result = verda.run(scenario)
        assert result.outcome == outcome, scenario.name
        assert result.report == (folder / "reports" / f"{scenario.id}.txt").read_text()
        row = summary[summary["scenario"] == scenario.id].iloc[0]
        assert result.message == row["message"]
        assert list(result.summary) == list(summary.columns)
        for column, value in result.summary.items():
            expected = row[column]
            same = (pd.isna(value) and pd.isna(expected)) or value == expected
            assert same, (scenario.name, column)
        days = daily[daily["scenario"] == scenario.id].reset_index(drop=True)
        pd.testing.assert_frame_equal(result.daily, days, check_exact=True)
    assert "File not found: lonely/DEBILT89.DAT" == verda.run(study.scenarios[-1]).message


DTYPES = {"integer": np.int64, "optional_integer": pd.Int64Dtype(), "real": np.float32,
          "text": object}


def test_the_column_table_is_that_of_the_files_and_the_dataframes(cases):
    study_file, folder = cases
    table = verda.COLUMNS
    summary, daily = verda.run_study(study_file, jobs=2)
    for name, frame, columns in (("summary.csv", summary, table["summary"]),
                                 ("daily.csv", daily, table["daily"])):
        header = (folder / name).read_text().split("\n", 1)[0].split(",")
        # A study of sites without [vary] nor an irrigation rule: the table's
        # columns but the station's, the rule's, the planting window's and the
        # sequence's, and
        # in summary.csv the label of its [[scenario]] tables after name.
        columns = [c for c in columns if c["source"] not in ("station", "rule", "plant", "sequence")]
        if name == "summary.csv":
            assert [c["name"] for c in table["labels"]] == ["scenario_name", "irrigation_label"]
            columns.insert(2, table["labels"][0])
        assert [c["name"] for c in columns] == header == list(frame.columns)
        for c in columns:
            assert frame[c["name"]].dtype == DTYPES[c["kind"]], (name, c["name"])
    units = {c["name"]: c["unit"] for c in table["daily"]}
    assert [units[c] for c in ("PSI", "PREC", "CFWATER", "scenario")] == ["hPa", "cm/d", "–", ""]


def test_a_year_with_a_fraction_makes_year_a_float_column(data_copy, tmp_path):
    # SEVILLE88.5.DAT and, past the year, SEVILLE89.5.DAT: a winter wheat
    # planted on day 288 of 88.5 ends in 89.5.
    for year in ("88", "89"):
        shutil.copy(data_copy / f"SEVILLE{year}.DAT", tmp_path / f"SEVILLE{year}.5.DAT")
    shutil.copy(data_copy / "CROPS.DAT", tmp_path / "CROPS.DAT")
    study_file = write_study(tmp_path, "fraction.toml", 'title = "a year 88.5"\n[defaults]\n'
                             'site = "SEVILLE"\nyear = 88.5\ncrop_file = "CROPS.DAT"\ncrop = 2\n'
                             "PSOPT = 1\nPLANTDAY = 288\nSEED = 150\nMORT = 0.05\n")
    run_cli(study_file, "--output", str(tmp_path / "cli"))
    summary, daily = verda.run_study(study_file)
    assert summary["YEAR"].dtype == np.float32 and summary["YEAR"].iloc[0] == np.float32(89.5)
    assert daily["YEAR"].dtype == np.float32
    assert set(daily["YEAR"]) == {np.float32(88.5), np.float32(89.5)}
    assert summary["NCYCLE"].dtype == pd.Int64Dtype()
    back = pd.read_csv(tmp_path / "cli" / "daily.csv", usecols=["YEAR"], dtype=np.float32)
    assert (back["YEAR"].to_numpy() == daily["YEAR"].to_numpy()).all()


def plain(value):
    """A value as verda-study --list shows it: numbers in the shortest form
    that reads back as the same float, schedules as [[day,amount,ECw],...]."""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, (int, float)):
        text = repr(np.float32(value))
        return text[:-2] if text.endswith(".0") else text
    if isinstance(value, list):
        return "[" + ",".join("[" + ",".join(plain(x) for x in a) + "]" for a in value) + "]"
    return value


def test_load_study_gives_the_scenarios_of_list(data_copy):
    study_file = write_study(data_copy, "salinity.toml", SALINITY)
    listing = list(csv.reader(io.StringIO(run_cli(study_file, "--list").stdout)))
    study = verda.load_study(study_file)
    assert study.title == "Irrigation-water salinity and maize at Seville"
    assert study.varied_keys == ["ECw", "PLANTDAY"]
    assert len(study) == len(listing) - 1 == 24
    keys = listing[0][2:]
    for row, scenario in zip(listing[1:], study.scenarios):
        assert int(row[0]) == scenario.id and row[1] == scenario.name
        values = scenario.values
        assert [plain(values[k]) if k in values else "" for k in keys] == row[2:]
    assert study.scenarios[-1].name == "irrigated ECw=8 PLANTDAY=130"
    assert study.scenarios[4].values["irrigation"] == []


def test_a_scenario_from_values_runs_as_in_a_study(cases, monkeypatch):
    study_file, folder = cases
    study = verda.load_study(study_file)
    monkeypatch.chdir(study_file.parent)
    for scenario in study.scenarios[:4]:
        values = scenario.values
        own = verda.Scenario(**values)
        assert own.values == values and own.name == ""
        result = verda.run(own)
        assert result.report == (folder / "reports" / f"{scenario.id}.txt").read_text()


def test_a_planting_window_in_the_values(data_copy, monkeypatch):
    # The window, varied on its own, is a list of its days in the values,
    # and a Scenario made from them is the same season.
    text = DEFAULTS.replace("PLANTDAY = 100", "plant = { rain = 1, days = 3 }") + \
        "\n[vary]\nplant.window = [[100, 160], [133, 149]]\n"
    study = verda.load_study(write_study(data_copy, "window.toml", text))
    values = study.scenarios[1].values
    assert values["plant"] == {"rain": 1.0, "days": 3.0, "window": [133.0, 149.0]}
    monkeypatch.chdir(data_copy)
    own = verda.Scenario(**values)
    assert own.values == values
    assert verda.run(own).summary["SSO"] == verda.run(study.scenarios[1]).summary["SSO"]


def test_seasons_run_without_the_interpreters_lock(data_copy):
    # While one thread runs 2,000 seasons, another counts: it could not
    # while the first held the lock.
    study = verda.load_study(write_study(data_copy, "large.toml", large(40, 50)))
    running, counted = threading.Event(), []

    def count():
        n = 0
        running.wait()
        while running.is_set():
            n += 1
        counted.append(n)
    counter = threading.Thread(target=count)
    counter.start()
    running.set()
    start = time.perf_counter()
    verda.run_study(study, jobs=1, daily=False, reports=False)
    seconds = time.perf_counter() - start
    running.clear()
    counter.join()
    # The counter gets the lock only at the switch interval (5 ms) otherwise:
    # a few hundred counts; free, it counts millions a second.
    assert seconds > 0.1 and counted[0] > 20_000 * seconds


# ---- Errors ----------------------------------------------------------------------

BAD_STUDIES = [
    # (what, the study's defaults replaced, the error class, its key)
    ("unknown key", ("SEED = 25", "SEEED = 25"), verda.StudyError, None),
    ("wrong type", ("SEED = 25", 'SEED = "25"'), verda.StudyError, None),
    ("out of range", ("MORT = 0.05", "MORT = 1.5"), verda.ScenarioError, "MORT"),
    ("missing weather file", ('site = "SEVILLE"', 'site = "SEVILE"'), verda.ScenarioError, "site"),
    ("crop not on file", ("crop = 5", 'crop = "MAIZ"'), verda.ScenarioError, "crop"),
    ("missing crop file", ('crop_file = "CROPS.DAT"', 'crop_file = "CROP.DAT"'),
     verda.ScenarioError, "crop_file"),
    ("empty [vary] list", ("PLANTDAY = [90, 110, 130]", "PLANTDAY = []"), verda.StudyError, None),
    ("ECw of [vary] out of range", ("ECw = [0.5, 2, 4, 8]", "ECw = [0.5, 2000]"),
     verda.ScenarioError, "ECw"),
    ("not TOML", ('title = "', 'title = "\n'), verda.StudyError, None),
    # ECw belongs under [vary]: the message says so and never suggests ECw back.
    ("ECw in [defaults]", ("SEED = 25", "ECw = 3\nSEED = 25"), verda.StudyError, None),
    ("yield_moisture of 1", ("SEED = 25", "yield_moisture = 1\nSEED = 25"),
     verda.ScenarioError, "yield_moisture"),
    ("negative yield_moisture", ("SEED = 25", "yield_moisture = -0.1\nSEED = 25"),
     verda.ScenarioError, "yield_moisture"),
]


@pytest.mark.parametrize("what,change,error,key", BAD_STUDIES, ids=[b[0] for b in BAD_STUDIES])
def test_errors_raise_the_cli_messages(data_copy, what, change, error, key):
    assert SALINITY.count(change[0]) >= 1
    study_file = write_study(data_copy, "bad.toml", SALINITY.replace(change[0], change[1], 1))
    p = run_cli(study_file, "--output", str(data_copy / "bad.out"), check=False)
    assert p.returncode == 2 and p.stderr.startswith("verda-study: ")
    message = p.stderr[len("verda-study: "):].rstrip("\n")
    with pytest.raises(error) as raised:
        verda.load_study(study_file)
    assert type(raised.value) is error
    assert str(raised.value) == message
    # The message names the place in the study file.
    assert message.startswith(f"{study_file}:") and message[len(str(study_file)) + 1].isdigit()
    if key:
        assert raised.value.key == key
    assert "did you mean ECw" not in message
    if what == "ECw in [defaults]":
        assert "ECw cannot be given in [defaults]: it is varied under [vary]" in message
    # The message's parts as attributes: the place, at the line changed, and what is wrong.
    e = raised.value
    text = SALINITY.replace(change[0], change[1], 1)
    line = text[:text.index(change[1])].count("\n") + 1
    assert (e.file, e.line) == (str(study_file), line)
    assert message.startswith(f"{e.file}:{e.line}:{e.column}: ") and e.column > 0
    assert e.detail and message.endswith(e.detail) and not e.detail.startswith("scenario")
    assert not (data_copy / "bad.out").exists()


BAD_VALUES = [
    # (key, value) given to Scenario(**values) in place of the good one
    ("MORT", 1.5),
    ("SEED", "25"),
    ("PSOPT", 3),
    ("crop", "MAIZ"),
    ("site", "SEVILE"),
    ("PLANTDAY", 400),
    ("irrigation", [[20, 6]]),
    ("WTMODE", "X"),
]


@pytest.mark.parametrize("key,value", BAD_VALUES, ids=[k for k, _ in BAD_VALUES])
def test_scenario_from_bad_values_names_the_key(cases, monkeypatch, key, value):
    study_file, _ = cases
    values = verda.load_study(study_file).scenarios[1].values
    values[key] = value
    monkeypatch.chdir(study_file.parent)
    # verda-study's message for the same values in a study file, without its
    # place in the file.
    lines = ["[defaults]"] + [f"{k} = {toml(v)}" for k, v in values.items()]
    bad = write_study(study_file.parent, "one.toml", "\n".join(lines) + "\n")
    p = run_cli(bad, "--output", str(study_file.parent / "one.out"), check=False)
    assert p.returncode == 2
    message = p.stderr.rstrip("\n").split(": ", 2)[2]
    message = message.split(": ", 1)[1] if message.startswith("scenario 1") else message
    with pytest.raises(verda.ScenarioError) as raised:
        verda.Scenario(**values)
    assert raised.value.key == key
    assert str(raised.value) == message.replace(" in [defaults]", "")


def toml(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, str):
        return f'"{value}"'
    if isinstance(value, list):
        return "[" + ", ".join(toml(v) for v in value) + "]"
    return repr(value)


def test_write_outputs_refuses_a_folder_of_other_files(data_copy, tmp_path):
    study_file = write_study(data_copy, "salinity.toml", SALINITY)
    (tmp_path / "notes.txt").write_text("mine")
    result = verda.run_study(study_file, daily=False, reports=False)
    p = run_cli(study_file, "--output", str(tmp_path), check=False)
    with pytest.raises(verda.StudyError) as raised:
        result.write_outputs(tmp_path)
    assert p.returncode == 2 and str(raised.value) == p.stderr[len("verda-study: "):].rstrip("\n")
    assert os.listdir(tmp_path) == ["notes.txt"]


# ---- Number forms in a host that sets LC_NUMERIC ------------------------------------

def german_locale(tmp_path_factory):
    """Environment settings for a process in de_DE.UTF-8: the system's
    locale, or one compiled with localedef into a scratch folder."""
    if "de_DE.utf8" in subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout:
        return {}
    localedef = shutil.which("localedef")
    if not localedef or not os.path.isdir("/usr/share/i18n/locales"):
        return None
    folder = tmp_path_factory.mktemp("locales")
    p = subprocess.run([localedef, "-i", "de_DE", "-f", "UTF-8", str(folder / "de_DE.UTF-8")],
                       capture_output=True)
    return {"LOCPATH": str(folder)} if p.returncode in (0, 1) and (folder / "de_DE.UTF-8").exists() else None


HOST = r"""
import locale, sys
import verda
locale.setlocale(locale.LC_ALL, "")   # as a host program does: LC_NUMERIC from the environment
assert locale.localeconv()["decimal_point"] == ",", locale.localeconv()
assert locale.format_string("%.2f", 1.5) == "1,50"
result = verda.run_study(sys.argv[1])
result.write_outputs(sys.argv[2])
print(verda.run(verda.load_study(sys.argv[1]).scenarios[2]).summary["SSO"])
"""


def test_a_host_with_a_decimal_comma_changes_no_digit(data_copy, tmp_path, tmp_path_factory):
    settings = german_locale(tmp_path_factory)
    if settings is None:
        pytest.skip("no de_DE.UTF-8 locale and no localedef to make one")
    study_file = write_study(data_copy, "cases.toml", CASES)
    run_cli(study_file, "--output", str(tmp_path / "cli"))
    env = python_env(LC_NUMERIC="de_DE.UTF-8", **settings)
    env.pop("LC_ALL", None)
    p = subprocess.run([sys.executable, "-c", HOST, str(study_file), str(tmp_path / "host")],
                       capture_output=True, text=True, env=env, timeout=300)
    assert p.returncode == 0, p.stderr
    assert_same_folder(tmp_path / "host", tmp_path / "cli")
    assert "," not in p.stdout and "." in p.stdout


# ---- Faults ------------------------------------------------------------------------

def test_a_scenario_id_is_not_writable_and_runs_are_bounded(cases):
    study = verda.load_study(cases[0])
    s = study.scenarios[0]
    with pytest.raises(AttributeError):
        s.id = 10**6
    for first, count in [(0, 1), (-5, 1), (len(study), 2), (10**6, 1), (1, -1)]:
        with pytest.raises(IndexError, match="the study has scenarios 1 to"):
            verda._verda.run_range(study._core, first, count, False, False, 1)
    with pytest.raises(verda.StudyError, match="jobs must be 1 to 4096, not 50000"):
        verda.run_study(study, jobs=50000)


def test_a_study_beyond_the_largest_is_refused_with_its_count(data_copy):
    # Two [[scenario]] tables times five keys of 100 values.
    vary = "".join(f"{key} = [{', '.join(str(v) for v in range(1, 101))}]\n"
                   for key in ("PLANTDAY", "SEED", "MORT", "ECe", "PSIint"))
    study = write_study(data_copy, "huge.toml", SALINITY.split("[vary]")[0] + "[vary]\n" + vary)
    with pytest.raises(verda.StudyError,
                       match="the study has 20000000000 scenarios; one study runs at most 100000000"):
        verda.load_study(study)


def test_ctrl_c_ends_a_long_run_promptly(data_copy):
    # A study of 100,000 seasons runs for tens of seconds; a KeyboardInterrupt
    # raised in the main thread half a second in ends it within a second or two.
    study = verda.load_study(write_study(data_copy, "long.toml", large(400, 250)))
    timer = threading.Timer(0.5, lambda: __import__("_thread").interrupt_main())
    timer.start()
    start = time.perf_counter()
    with pytest.raises(KeyboardInterrupt):
        verda.run_study(study, jobs=2, daily=False, reports=False)
    timer.cancel()
    assert time.perf_counter() - start < 3


def test_a_study_takes_less_than_ten_times_its_size_in_memory(data_copy):
    # 4,000 scenarios of 160 applications each: a file of some 6 MB.
    apps = ", ".join(f"[{d}, {1 + d % 4}, {1 + d % 2}]" for d in range(1, 161))
    study = write_study(data_copy, "schedules.toml", SALINITY.split("[[scenario]]")[0]
                        + "".join(f"[[scenario]]\nname = \"s{i}\"\nirrigation = [{apps}]\n"
                                  for i in range(4000)))
    size = os.path.getsize(study)
    probe = ("import resource, subprocess, sys; "
             "subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True); "
             "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)")
    p = subprocess.run([sys.executable, "-c", probe, VERDA_STUDY, str(study), "--list"],
                       capture_output=True, text=True, check=True)
    assert int(p.stdout) * 1024 < 10 * size


def test_fresh_yield_is_the_dry_yield_with_its_moisture(data_copy):
    """SSOfresh = SSO / (1 - yield_moisture): 0.155 makes 1/0.845 = 1.18343
    times SSO; 0 makes it SSO; without the key the column is empty."""
    text = SALINITY.replace("[vary]", "[vary]\nyield_moisture = [0.155, 0]")
    study_file = write_study(data_copy, "fresh.toml", text)
    run_cli(study_file, "--output", str(data_copy / "fresh.out"), "--no-daily", "--no-reports")
    summary = read_back(data_copy / "fresh.out" / "summary.csv")
    wet, dry = summary["yield_moisture"] == np.float32(0.155), summary["yield_moisture"] == 0
    assert wet.sum() == dry.sum() == len(summary) // 2
    np.testing.assert_allclose(summary["SSOfresh"][wet], summary["SSO"][wet] * 1.183432, rtol=1e-6)
    np.testing.assert_allclose(summary["SSOfresh"][dry], summary["SSO"][dry], rtol=1e-7)
    assert summary["SSO"].max() > 1000
    plain = write_study(data_copy, "plain.toml", SALINITY)
    run_cli(plain, "--output", str(data_copy / "plain.out"), "--no-daily", "--no-reports")
    assert read_back(data_copy / "plain.out" / "summary.csv")["SSOfresh"].isna().all()


def test_label_columns_of_tables_and_varied_schedules(data_copy):
    """A short label column beside the [[scenario]] tables' names and beside
    a varied schedule; a study of [defaults] alone has neither."""
    folder = data_copy / "labelled.out"
    run_cli(write_study(data_copy, "labelled.toml", LABELLED), "--output", str(folder),
            "--no-daily", "--no-reports")
    summary = pd.read_csv(folder / "summary.csv", keep_default_na=False)
    assert list(summary.columns[:6]) == ["scenario", "name", "scenario_name", "irrigation",
                                         "irrigation_label", "PLANTDAY"]
    # Tables slowest, then the [vary] keys in file order.
    assert list(summary["scenario_name"]) == ["thin"] * 6 + ["dense"] * 6
    labels = ["#1: 1 application, 6 cm", "#2: 2 applications, 10.5 cm", "#3: 0 applications, 0 cm"]
    assert list(summary["irrigation_label"]) == [l for l in labels for _ in (100, 120)] * 2
    assert summary["name"][2] == "thin irrigation=[[20,6,1],[40,4.5,1]] PLANTDAY=100"
    # The same columns in Python, as texts.
    frame = verda.run_study(verda.load_study(data_copy / "labelled.toml"), daily=False,
                            reports=False).summary
    assert list(frame.columns[:6]) == list(summary.columns[:6])
    assert list(frame["irrigation_label"]) == list(summary["irrigation_label"])
    plain = data_copy / "plain.out"
    run_cli(write_study(data_copy, "plain.toml", large(2, 2)), "--output", str(plain), "--no-daily",
            "--no-reports")
    header = (plain / "summary.csv").read_text().split("\n")[0].split(",")
    assert "scenario_name" not in header and "irrigation_label" not in header
