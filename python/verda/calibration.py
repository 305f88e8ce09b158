"""Fitting a study's keys to observations of its seasons.

    fit = verda.calibrate("seville.toml", observed, {"ZTint": (100, 300)})
    fit.params, fit.objective, fit.summary, fit.history, fit.fit

`observed` names each observed season by the study's `scenario` id, or by
the values of its varied keys (and `scenario_name`), beside the observed
value of the output. A
candidate set of values is applied to every observed season (the keys not
fitted as the scenario has them); differential evolution runs its whole
population of candidates as one study per generation, least squares its
point and its finite differences as one study per iteration.
"""

import time

import numpy as np
import pandas as pd
from scipy.optimize import differential_evolution, least_squares

from .runs import run_study
from .samples import refuse_sequences, run_points, stopped_share
from .scenarios import Study, load_study

# The finite-difference step of least squares, as a share of each key's
# range: the model's single-precision outputs, and its whole days, do not
# see the steps of double-precision rounding.
STEP = 0.01


class Calibration:
    """`params` (the fitted values by key), `objective` (its value there),
    `summary` (every scenario of the study with the fitted values), `fit`
    (scenario, name, output, observed, simulated of the observed
    seasons) and
    `history` (one row per study run: the seasons it ran and the best values
    and objective so far); `seconds` and `seasons` of the whole search."""

    def __init__(self, params, objective, summary, fit, history, seconds):
        self.params = params
        self.objective = objective
        self.summary = summary
        self.fit = fit
        self.history = history
        self.seconds = seconds
        self.seasons = int(history["seasons"].sum())

    def __repr__(self):
        values = ", ".join(f"{k}={v:.6g}" for k, v in self.params.items())
        return f"<verda.Calibration {values}: objective {self.objective:.6g}>"


def rmse(observed, simulated):
    return float(np.sqrt(np.mean((np.asarray(simulated) - np.asarray(observed)) ** 2)))


def calibrate(study, observed, params, output="SSO", method="differential_evolution", seed=0,
              maxiter=50, jobs=None, *, objective=None, client=None, popsize=15, tol=0.01):
    """Fits the keys of `params` (a dict from a study key to its (low, high)
    range) so that the study's seasons give `output` (a summary.csv column)
    as `observed` has it. Minimises the RMSE, or `objective(observed,
    simulated)` (two arrays of the observed seasons, in observed's order),
    by differential evolution (seeded; `maxiter` generations of `popsize`
    candidates per key, no gradient polish: the model's outputs step with
    whole days) or by `method="least_squares"` (on the residuals, from the
    middle of the ranges, at most `maxiter` evaluations). Returns a
    Calibration."""
    if not isinstance(study, Study):
        study = load_study(study)
    keys = list(params)
    low, high = (np.array([float(params[k][i]) for k in keys]) for i in (0, 1))
    if not keys or not np.all(low < high):
        raise ValueError("params: give each key a range (low, high) with low < high")
    as_given = run_study(study, jobs=jobs, client=client, daily=False, reports=False).summary
    refuse_sequences(as_given, "calibrate")
    ids, obs = _observed_ids(study, as_given, observed, output)
    seasons = [study.scenarios[i - 1] for i in ids]
    bases, names = [s.values for s in seasons], [s.name for s in seasons]
    history = []

    def simulate(candidates):
        summary = run_points(bases, names, keys, candidates, study.file, jobs, client)
        if summary[output].isna().any():
            raise ValueError(f"output {output} is empty in some seasons")
        return summary[output].to_numpy(dtype=float).reshape(len(candidates), len(bases))

    def record(candidates, values):
        """One row of the history: a run of these candidates, whose
        objective values are `values` (inf for points that are not one)."""
        k = int(np.argmin(values))
        if history and history[-1]["objective"] <= values[k]:
            best = {c: history[-1][c] for c in keys + ["objective"]}
        else:
            best = {**dict(zip(keys, candidates[k])), "objective": float(values[k])}
        history.append({"run": len(history) + 1, "seasons": len(candidates) * len(bases), **best})

    score = objective or rmse
    start = time.perf_counter()
    if method == "differential_evolution":
        def generation(x):          # x: (keys, candidates)
            sims = simulate(x.T)
            values = np.array([score(obs, s) for s in sims])
            record(x.T, values)
            return values
        best = differential_evolution(generation, list(zip(low, high)), seed=seed, maxiter=maxiter,
                                      popsize=popsize, tol=tol, polish=False, vectorized=True,
                                      updating="deferred").x
    elif method == "least_squares":
        if objective is not None:
            raise ValueError("least_squares fits the residuals: it takes no objective")
        best = _least_squares(simulate, record, obs, low, high, maxiter)
    else:
        raise ValueError(f"method {method!r}: 'differential_evolution' or 'least_squares'")
    seconds = time.perf_counter() - start
    fitted = dict(zip(keys, (float(v) for v in best)))
    summary = run_with(study, fitted, jobs, client, as_given)
    simulated = summary.set_index("scenario").loc[ids, output].to_numpy(dtype=float)
    fit = pd.DataFrame({"scenario": ids, "name": names, "output": output, "observed": obs,
                        "simulated": simulated})
    return Calibration(fitted, float(score(obs, simulated)), summary, fit,
                       pd.DataFrame(history), seconds)


def _least_squares(simulate, record, obs, low, high, maxiter):
    step = STEP * (high - low)

    def residuals(x):
        sim = simulate(x[None])[0]
        record(x[None], np.array([rmse(obs, sim)]))
        return sim - obs

    def jacobian(x):
        # Forward differences, backward at the upper bound: the point and
        # its neighbours as one study run.
        h = np.where(x + step <= high, step, -step)
        points = np.vstack([x, x + np.diag(h)])
        sims = simulate(points)
        # Only the residuals' points are the method's candidates.
        record(points, np.full(len(points), np.inf))
        return ((sims[1:] - sims[0]) / h[:, None]).T

    return least_squares(residuals, (low + high) / 2, jac=jacobian, bounds=(low, high),
                         x_scale=high - low, max_nfev=maxiter).x


def _observed_ids(study, summary, observed, output):
    """The scenario ids of the observed rows and their observed values."""
    if output not in observed.columns:
        raise ValueError(f"observed has no column {output}")
    if "scenario" in observed.columns:
        ids = observed["scenario"].astype(int).to_numpy()
        unknown = [i for i in ids if not 1 <= i <= len(study)]
        if unknown:
            raise ValueError(f"observed: the study has no scenario {unknown[0]}")
    else:
        # The varied keys, and the name of the [[scenario]] table when there
        # are several.
        factors = study.varied_keys + [c for c in ("scenario_name",) if c in summary.columns]
        keys = [c for c in observed.columns if c in factors]
        if not keys:
            raise ValueError("observed names its seasons by a scenario column or by the "
                             f"study's factors ({', '.join(factors) or 'none'})")
        given = observed[keys].astype({k: summary[k].dtype for k in keys})
        found = given.merge(summary[["scenario"] + keys], on=keys, how="left")
        counts = summary.groupby(keys).size()
        if found["scenario"].isna().any() or (counts > 1).any():
            raise ValueError(f"observed: the values of {', '.join(keys)} must name one scenario "
                             "each (give the scenario column)")
        ids = found["scenario"].astype(int).to_numpy()
    return ids, observed[output].to_numpy(dtype=float)


def run_with(study, values, jobs=None, client=None, as_given=None):
    """The summary of every scenario of `study` with `values` (a dict from a
    study key to its value) in place of the scenario's own: the study's ids,
    names and varied-key columns beside the seasons' columns, with `attrs`
    `stopped`, the share of seasons that stopped. `as_given`: the study's
    own summary, when it was run already."""
    if not isinstance(study, Study):
        study = load_study(study)
    if as_given is None:
        as_given = run_study(study, jobs=jobs, client=client, daily=False, reports=False).summary
    seasons = list(study.scenarios)
    summary = run_points([s.values for s in seasons], [s.name for s in seasons], list(values),
                         np.array([list(values.values())], dtype=float), study.file, jobs, client)
    summary = summary.drop(columns=["scenario_name"], errors="ignore")
    summary["scenario"] = as_given["scenario"].to_numpy()
    columns = list(as_given.columns)
    labels = columns[columns.index("name") + 1:columns.index("site")]
    for k, column in enumerate(labels):
        summary.insert(2 + k, column, as_given[column].to_numpy())
    summary.attrs["stopped"] = stopped_share(summary)
    return summary
