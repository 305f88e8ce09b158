"""verda.sensitivity and verda.calibrate: the estimators on functions whose
indices are known in closed form, the sample run as a study, parameters
recovered from the model's own seasons, and their pictures."""

import math
import os
import subprocess

import matplotlib.image
import numpy as np
import pandas as pd
import pytest

import verda
from conftest import PYTHON_DIR, python_env, write_study
from studies import DEFAULTS, RULES, SALINITY
from verda.sensitivity import evaluate, morris_sample

PLOT = os.path.join(PYTHON_DIR, "verda-plot")
PI = (-math.pi, math.pi)


def ishigami(x):
    """The Ishigami function with a = 7, b = 0.1."""
    return {"y": np.sin(x.x1) + 7 * np.sin(x.x2) ** 2 + 0.1 * x.x3 ** 4 * np.sin(x.x1)}


def linear(x):
    """y = x1 + 2 x2 + 3 x3; x4 does not enter."""
    return {"y": x.x1 + 2 * x.x2 + 3 * x.x3}


# Ishigami's indices (Saltelli et al. 2008, Global Sensitivity Analysis,
# sect. 4.9: V = a^2/8 + b pi^4/5 + b^2 pi^8/18 + 1/2). Linear: S1 = ST =
# a_i^2 var(x_i) / sum a_j^2 var(x_j), var of U(0, w) = w^2 / 12.
SOBOL_CASES = [
    ("ishigami", ishigami, {"x1": PI, "x2": PI, "x3": PI}, 8192,
     [0.3139, 0.4424, 0.0], [0.5576, 0.4424, 0.2437], 0.02),
    ("linear", linear, {"x1": (0, 1), "x2": (0, 1), "x3": (0, 1), "x4": (0, 1)}, 1024,
     [1 / 14, 4 / 14, 9 / 14, 0], [1 / 14, 4 / 14, 9 / 14, 0], 0.01),
    # x1 over a width of 1, x2 of 3 and weight 2: variances 1/12 and 36/12.
    ("ranges", linear, {"x1": (0, 1), "x2": (5, 8), "x3": (0, 0.001)}, 1024,
     [1 / 37, 36 / 37, 0], [1 / 37, 36 / 37, 0], 0.01),
]


@pytest.mark.parametrize("name, f, params, n, s1, st, tol", SOBOL_CASES,
                         ids=[c[0] for c in SOBOL_CASES])
def test_sobol_indices_of_closed_forms(name, f, params, n, s1, st, tol):
    table = verda.sensitivity(f, params, n=n, outputs="y")
    assert list(table.columns) == ["output", "param", "S1", "S1_conf", "ST", "ST_conf"]
    assert list(table["param"]) == list(params)
    np.testing.assert_allclose(table["S1"], s1, atol=tol)
    np.testing.assert_allclose(table["ST"], st, atol=tol)
    assert table.attrs["seasons"] == n * (len(params) + 2)


def test_a_key_that_does_not_enter_has_no_index_at_all():
    # f(AB_4) = f(A) at every point: both estimators are 0 in every resample.
    table = verda.sensitivity(linear, {k: (0, 1) for k in ("x1", "x2", "x3", "x4")}, n=256,
                              outputs="y").set_index("param")
    assert (table.loc["x4", ["S1", "S1_conf", "ST", "ST_conf"]] == 0).all()


def test_sobol_intervals_cover_the_published_indices():
    # Over 20 seeds, a 95 % interval should hold the true index in about 19;
    # a binomial(20, 0.95) falls below 15 with probability 0.3 %.
    truth = np.array([0.3139, 0.4424, 0.0, 0.5576, 0.4424, 0.2437])
    covered = np.zeros(6)
    for seed in range(20):
        t = verda.sensitivity(ishigami, {"x1": PI, "x2": PI, "x3": PI}, n=512, outputs="y",
                              seed=seed, resamples=300)
        estimate = np.r_[t["S1"], t["ST"]]
        conf = np.r_[t["S1_conf"], t["ST_conf"]]
        covered += np.abs(estimate - truth) <= conf
    assert (covered >= 15).all(), covered


def test_morris_of_a_linear_function():
    # Every elementary effect of x_i is its weight times its range's width:
    # mu = mu_star = a_i (high - low), sigma = 0.
    params = {"x1": (0, 1), "x2": (0, 2), "x3": (-1, 1), "x4": (0, 1)}
    table = verda.sensitivity(linear, params, method="morris", n=20, outputs="y")
    assert list(table.columns) == ["output", "param", "mu", "mu_star", "mu_star_conf", "sigma"]
    np.testing.assert_allclose(table["mu"], [1, 4, 6, 0], atol=1e-12)
    np.testing.assert_allclose(table["mu_star"], [1, 4, 6, 0], atol=1e-12)
    np.testing.assert_allclose(table[["mu_star_conf", "sigma"]], 0, atol=1e-12)
    assert table.attrs["seasons"] == 20 * 5


@pytest.mark.parametrize("levels", [2, 4, 6])
def test_morris_trajectories_stay_on_the_grid(levels):
    k, r = 5, 30
    points = morris_sample(k, r, levels, np.random.default_rng(1)).reshape(r, k + 1, k)
    grid = points * (levels - 1)
    np.testing.assert_allclose(grid, np.round(grid), atol=1e-9)
    assert points.min() >= 0 and points.max() <= 1 + 1e-12
    steps = np.diff(points, axis=1)
    delta = levels / (2 * (levels - 1))
    # Each step moves one key by Delta, and every key moves once.
    assert ((np.abs(steps) > 1e-12).sum(axis=2) == 1).all()
    np.testing.assert_allclose(np.abs(steps).sum(axis=2), delta)
    assert ((np.abs(steps) > 1e-12).sum(axis=1) == 1).all()


# ---- On the model -----------------------------------------------------------------

@pytest.fixture(scope="module")
def vary_study(data_copy):
    """Maize at Seville with the schedule's ECw and the planting day varied:
    8 scenarios named by their varied keys alone."""
    return write_study(data_copy, "calibration.toml", 'title = "Maize at Seville"\n' + DEFAULTS
                       + "\n[vary]\nECw = [0.5, 4, 8, 16]\nPLANTDAY = [90, 110]\n")


def test_the_sample_runs_as_a_study(vary_study):
    # yield_moisture only gives SSOfresh: the dry yield does not see it.
    params = {"PLANTDAY": (90, 130), "ECw": (0.5, 16), "yield_moisture": (0.1, 0.2)}
    for method, n, seasons in (("sobol", 32, 32 * 5), ("morris", 6, 6 * 4)):
        table = verda.sensitivity(vary_study, params, method=method, n=n,
                                  outputs=("SSO", "ECefinal"))
        assert list(table["output"]) == ["SSO"] * 3 + ["ECefinal"] * 3
        assert table.attrs["seasons"] == seasons
        assert table.attrs["stopped"] == 0
        moisture = table[table["param"] == "yield_moisture"].drop(columns=["output", "param"])
        assert (moisture.abs() < 1e-12).all(axis=None)
    # Saltier irrigation water leaves a saltier root zone in every season:
    # every elementary effect of ECw on ECefinal is positive.
    ecw = table.set_index(["output", "param"]).loc[("ECefinal", "ECw")]
    assert ecw["mu"] == ecw["mu_star"] > 0


def test_a_point_of_a_study_in_sequence_is_a_sequence(data_copy):
    # Two seasons on one field (1988, 1989): a point's outputs are those of
    # its second season, as the study run with the point's value gives them.
    text = 'title = "Two seasons"\nsequence = 2\n' + DEFAULTS
    study = write_study(data_copy, "two.toml", text)
    y, stopped, seasons = evaluate(study, ["ECw"], np.array([[8.0], [0.5]]), ["ECefinal", "SSO"])
    assert seasons == 4 and stopped == 0
    fixed = write_study(data_copy, "two-fixed.toml", text + "\n[vary]\nECw = [8, 0.5]\n")
    summary = verda.run_study(fixed, daily=False).summary
    last = summary[summary["season"] == 2]
    assert y[:, 0].tolist() == last["ECefinal"].tolist() and y[:, 1].tolist() == last["SSO"].tolist()
    table = verda.sensitivity(study, {"ECw": (0.5, 16)}, method="morris", n=3, outputs=("ECefinal",))
    assert table.attrs["seasons"] == 3 * 2 * 2
    # The same seasons as [[sequence]] tables, the second with its own
    # groundwater: a key a table sets is not sampled.
    tables = write_study(data_copy, "tables.toml", 'title = "Two seasons"\n' + DEFAULTS
                         + "[[sequence]]\n[[sequence]]\nECwg = 4\n")
    y_tables, _, _ = evaluate(tables, ["ECw"], np.array([[8.0], [0.5]]), ["ECefinal", "SSO"])
    assert y_tables.tolist() == y.tolist()
    with pytest.raises(ValueError, match=r"ECwg is set by a \[\[sequence\]\] table"):
        evaluate(tables, ["ECwg"], np.array([[1.0]]), ["SSO"])
    with pytest.raises(ValueError, match="calibrate: the study's seasons are in sequence"):
        verda.calibrate(study, pd.DataFrame({"scenario": [2], "SSO": [10000.0]}), {"ECw": (0.5, 16)})


def test_stopped_seasons_count_with_what_they_reached(data_copy):
    # Rice planted at De Bilt in May stops on low temperatures (the
    # README's table), whatever its seed.
    study = write_study(data_copy, "rice.toml", '[defaults]\ncrop_file = "CROPS.DAT"\n'
                        'site = "DEBILT"\nyear = 88\ncrop = 4\nPSOPT = 1\nPLANTDAY = 135\n'
                        "SEED = 80\nMORT = 0.05\n")
    table = verda.sensitivity(study, {"SEED": (50, 120), "MORT": (0, 0.1)}, n=16, outputs="TDM")
    assert table.attrs["stopped"] == 1.0
    assert table["ST"].notna().all()


@pytest.mark.parametrize("params, outputs, message", [
    ({"irrigate.trigger": (0.3, 0.6)}, "SSO", "irrigate"),
    ({"PLANTDAY": (120, 90)}, "SSO", "low < high"),
    ({"PLANTDAY": (90, 120)}, "nothing", "not a column"),
    ({"PLANTDAY": (90, 120)}, "SSOfresh", "empty"),
])
def test_what_a_sample_cannot_take(vary_study, params, outputs, message):
    with pytest.raises(ValueError, match=message):
        verda.sensitivity(vary_study, params, n=8, outputs=outputs)


def test_ecw_of_a_season_without_a_schedule(data_copy):
    study = write_study(data_copy, "rainfed.toml",
                        DEFAULTS.split("irrigation =")[0] + "irrigation = []\n")
    with pytest.raises(ValueError, match="irrigate.ECw"):
        verda.sensitivity(study, {"ECw": (1, 8)}, n=8)


# ---- Calibration ------------------------------------------------------------------

TRUTH = {"ZTint": 150.0, "ECwg": 3.0}
RANGES = {"ZTint": (100, 300), "ECwg": (0.5, 8)}


@pytest.fixture(scope="module")
def observed(vary_study):
    """The final ECe of the study's seasons with the water table at 150 cm
    and groundwater of 3 mS/cm, named by the varied keys."""
    return verda.run_with(vary_study, TRUTH)[["scenario", "ECw", "PLANTDAY", "ECefinal"]]


@pytest.mark.parametrize("text", [SALINITY, RULES], ids=["schedule", "rule"])
def test_a_study_with_its_own_values_is_the_study(data_copy, text):
    # Every scenario of these studies has ZTint 200 (the defaults'): the
    # same values give the same seasons, varied schedules and rules alike.
    study = write_study(data_copy, "own.toml", text)
    as_given = verda.run_study(study, daily=False, reports=False).summary
    pd.testing.assert_frame_equal(verda.run_with(study, {"ZTint": 200}), as_given)


# ECefinal is given to 0.01 mS/cm (as the report's ECe), so observations
# made at the true values pin them down only to what moves it by less:
# a few cm of the table's depth, some hundredths of the groundwater's EC.
@pytest.mark.parametrize("method, by", [("differential_evolution", ["ECw", "PLANTDAY"]),
                                        ("least_squares", ["scenario"])])
def test_calibration_recovers_the_values_that_made_the_observations(vary_study, observed, method,
                                                                    by):
    fit = verda.calibrate(vary_study, observed[by + ["ECefinal"]], RANGES, output="ECefinal",
                          method=method)
    assert fit.params["ZTint"] == pytest.approx(150, abs=5)
    assert fit.params["ECwg"] == pytest.approx(3, abs=0.1)
    assert fit.objective < 0.02
    np.testing.assert_allclose(fit.fit["simulated"], observed["ECefinal"], atol=0.03)
    assert list(fit.fit["scenario"]) == list(observed["scenario"])
    # The fitted study: its scenarios, with their varied keys.
    assert list(fit.summary["scenario"]) == list(range(1, 9))
    assert list(fit.summary.columns[:4]) == ["scenario", "name", "ECw", "PLANTDAY"]
    best = fit.history["objective"].to_numpy()
    assert (np.diff(best) <= 0).all() and best[-1] == pytest.approx(fit.objective, abs=1e-6)
    assert fit.seasons == fit.history["seasons"].sum() > 8


# SALINITY: the tables "rainfed" (ids 1-12) and "irrigated" (13-24), each
# over ECw [0.5, 2, 4, 8] x PLANTDAY [90, 110, 130], PLANTDAY fastest.
@pytest.mark.parametrize("given, ids", [
    ({"scenario_name": ["irrigated", "rainfed"], "ECw": [4, 0.5], "PLANTDAY": [110, 90]}, [20, 1]),
    ({"ECw": [4], "PLANTDAY": [110]}, None),                             # in both tables
    ({"scenario_name": ["irrigated"], "ECw": [4], "PLANTDAY": [95]}, None),  # in neither
    ({"SEED": [25]}, None),                                                # not a factor
])
def test_observations_name_their_scenarios(data_copy, given, ids):
    study = write_study(data_copy, "salinity.toml", SALINITY)
    observed = pd.DataFrame(given).assign(SSO=10000.0)
    if ids is None:
        with pytest.raises(ValueError, match="scenario"):
            verda.calibrate(study, observed, {"ZTint": (150, 250)}, maxiter=1)
    else:
        fit = verda.calibrate(study, observed, {"ZTint": (150, 250)}, maxiter=1)
        assert list(fit.fit["scenario"]) == ids


# ---- Pictures ---------------------------------------------------------------------

def _drawn(png):
    image = matplotlib.image.imread(png)
    return (image[..., :3] < 0.5).mean()


@pytest.mark.parametrize("table", [
    verda.sensitivity(ishigami, {"x1": PI, "x2": PI, "x3": PI}, n=64, outputs="y"),
    verda.sensitivity(ishigami, {"x1": PI, "x2": PI, "x3": PI}, method="morris", n=8,
                      outputs="y"),
    pd.DataFrame({"scenario": [1, 2, 3], "name": ["a", "b", "c"], "output": "SSO",
                  "observed": [9000, 11000, 12500], "simulated": [9400, 10800, 12600]}),
], ids=["sobol", "morris", "fit"])
def test_verda_plot_draws_a_table_beside_it(tmp_path, table):
    path = tmp_path / "table.csv"
    table.to_csv(path, index=False)
    p = subprocess.run([PLOT, str(path)], capture_output=True, text=True, env=python_env(),
                       timeout=300)
    assert p.returncode == 0, p.stderr
    assert p.stdout.strip() == str(tmp_path / "table.png")
    assert (tmp_path / "table.svg").stat().st_size > 0
    assert 0.01 < _drawn(tmp_path / "table.png") < 0.5


@pytest.mark.parametrize("text, message", [("a,b\n1,2\n", "neither indices"),
                                           ("output,observed,simulated\n", "no rows"),
                                           ("", "empty")])
def test_verda_plot_refuses_a_table_of_something_else(tmp_path, text, message):
    path = tmp_path / "other.csv"
    path.write_text(text)
    p = subprocess.run([PLOT, str(path)], capture_output=True, text=True, env=python_env(),
                       timeout=300)
    assert p.returncode == 2
    assert p.stderr.count("\n") == 1 and message in p.stderr


def test_the_sample_runs_alike_on_a_dask_cluster(vary_study):
    distributed = pytest.importorskip("distributed")
    params = {"PLANTDAY": (90, 130), "ECw": (0.5, 16), "ZTint": (100, 300)}
    here = verda.sensitivity(vary_study, params, n=16, outputs=("SSO", "ECefinal"))
    with distributed.Client(processes=False, n_workers=1, threads_per_worker=2,
                            dashboard_address=None) as client:
        there = verda.sensitivity(vary_study, params, n=16, outputs=("SSO", "ECefinal"),
                                  client=client)
    pd.testing.assert_frame_equal(here, there)
