"""verda.read_weather_csv and studies on a daily series and on generated
weather from Python."""

import os

import numpy as np
import pytest

import verda
from conftest import DATA

SEVILLE = os.path.join(DATA, "SEVILLE89.DAT")


def verda_file_rows():
    with open(SEVILLE, "rb") as f:
        text = f.read().decode().split("\x1a")[0]
    lines = [l for l in text.split("\r\n") if l]
    return lines[0], [l.split(",") for l in lines[1:]]


def write_series(folder, years):
    """The days of SEVILLE89.DAT as a CSV of each year: mm = 10 x cm, % = 100 x fraction."""
    _, rows = verda_file_rows()
    shift = lambda text, places: repr(round(float(text) * 10 ** places, 6))
    out = ["# name = SEVILLE", "# LAT = 37.42", "# LON = -5.9", "# ALT = 34",
           "year,doy,tmax,tmin,prec,rh,e0,sunh,et0"]
    for y in years:
        for r in rows:
            out.append(",".join([str(y), r[0], r[1], r[2], shift(r[3], 1), shift(r[4], 2),
                                 shift(r[5], 1), r[6], shift(r[7], 1)]))
    path = os.path.join(folder, "seville.csv")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    return path


def test_read_weather_csv_gives_the_files_values(tmp_path):
    frame = verda.read_weather_csv(write_series(tmp_path, [1989]))
    _, rows = verda_file_rows()
    assert frame.attrs["name"] == "SEVILLE"
    assert frame.attrs["whole_years"] == [1989]
    assert len(frame) == 365
    for i, name in enumerate(["TMAX", "TMIN", "PREC", "RHA", "E0", "SUNH", "ET0"]):
        expected = np.array([np.float32(r[i + 1]) for r in rows])
        assert (frame[name].to_numpy(dtype=np.float32) == expected).all(), name


def test_read_weather_csv_faults_raise(tmp_path):
    path = tmp_path / "bad.csv"
    path.write_text("# name = X\n# LAT = 1\n# LON = 1\n# ALT = 1\ndate,tmax,tmin,prec,vap,wind,sunh\n"
                    "1990-01-01,10,,5,8,2,4\n")
    with pytest.raises(ValueError, match="Value of tmin missing on 1990-01-01"):
        verda.read_weather_csv(path)


KEYS = f"""crop_file = "{DATA}/CROPS.DAT"
crop = "MAIZE, GRAIN (MID-SEASON)"
PSOPT = 1
PLANTDAY = 100
SEED = 25
MORT = 0.05
"""


def test_load_study_of_a_series_and_of_generated_years(tmp_path):
    write_series(tmp_path, [1989, 1990, 1991])
    series = tmp_path / "series.toml"
    series.write_text("[defaults]\n" + KEYS + '[defaults.weather]\nseries = "seville.csv"\nyears = [1990, 1991]\n')
    study = verda.load_study(str(series))
    assert len(study) == 2
    summary, _ = verda.run_study(study)
    assert list(summary["name"]) == ["year=1990", "year=1991"]
    assert summary["SSO"].iloc[0] == summary["SSO"].iloc[1]   # the same weather each year

    generated = tmp_path / "generated.toml"
    generated.write_text("[defaults]\n" + KEYS + f'[defaults.weather]\nclimba = "{DATA}/climba"\n'
                         "stations = [2]\ngenerate = { years = 4, seed = 2, "
                         "wet_days = [8, 7, 9, 8, 6, 3, 1, 1, 3, 6, 7, 8] }\n")
    summary, _ = verda.run_study(verda.load_study(str(generated)))
    assert list(summary["name"]) == [f"station=2 year={k}" for k in range(1, 5)]
    assert summary["SSO"].nunique() > 1


def test_verda_plot_draws_the_years(tmp_path):
    from verda import plot

    generated = tmp_path / "generated.toml"
    generated.write_text("[defaults]\n" + KEYS + f'[defaults.weather]\nclimba = "{DATA}/climba"\n'
                         "stations = [2]\ngenerate = { years = 6, seed = 2, "
                         "wet_days = [8, 7, 9, 8, 6, 3, 1, 1, 3, 6, 7, 8] }\n")
    verda.run_study(verda.load_study(str(generated))).write_outputs(str(tmp_path / "out"))
    index = plot.plot_folder(str(tmp_path / "out"))
    assert os.path.exists(tmp_path / "out" / "plots" / "years.svg")
    with open(index) as f:
        assert "over 6 weather years" in f.read()


def test_a_scenario_from_values_takes_one_year_of_a_series_or_of_generated_weather(tmp_path,
                                                                                    monkeypatch):
    monkeypatch.chdir(tmp_path)
    write_series(tmp_path, [1989, 1990, 1991])
    values = dict(crop_file=f"{DATA}/CROPS.DAT", crop="MAIZE, GRAIN (MID-SEASON)", PSOPT=1,
                  PLANTDAY=100, SEED=25, MORT=0.05)
    series = tmp_path / "series.toml"
    series.write_text("[defaults]\n" + KEYS + '[defaults.weather]\nseries = "seville.csv"\nyears = [1990, 1991]\n')
    study_summary, _ = verda.run_study(verda.load_study(str(series)))
    one = verda.run(verda.Scenario(**values, weather={"series": "seville.csv", "years": [1991, 1991]}))
    assert one.summary["SSO"] == study_summary["SSO"].iloc[1]
    generate = {"years": 1, "seed": 2, "wet_days": [8, 7, 9, 8, 6, 3, 1, 1, 3, 6, 7, 8]}
    gen_study = tmp_path / "generated.toml"
    gen_study.write_text("[defaults]\n" + KEYS + f'[defaults.weather]\nclimba = "{DATA}/climba"\n'
                         "stations = [2]\ngenerate = { years = 1, seed = 2, "
                         "wet_days = [8, 7, 9, 8, 6, 3, 1, 1, 3, 6, 7, 8] }\n")
    gen_summary, _ = verda.run_study(verda.load_study(str(gen_study)))
    gen = verda.run(verda.Scenario(**values, weather={"climba": f"{DATA}/climba", "stations": [2],
                                                      "generate": generate}))
    assert gen.summary["SSO"] == gen_summary["SSO"].iloc[0]
    # Many years are many seasons: not one Scenario.
    with pytest.raises(verda.ScenarioError, match="the values give 3 seasons, a Scenario is one"):
        verda.Scenario(**values, weather={"series": "seville.csv"})
