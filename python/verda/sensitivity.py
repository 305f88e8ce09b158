"""Which of a study's keys matter for an output: Sobol' indices and Morris's
elementary effects, from seasons run at sample points of the keys' ranges.

    verda.sensitivity("data/studies/seville-rules.toml",
                      {"PLANTDAY": (90, 120), "irrigate.trigger": (0.2, 0.7)},
                      outputs=("SSO", "ECefinal"))

Sobol': Saltelli's sampling of N (k + 2) points from a scrambled Sobol'
sequence of dimension 2k (the matrices A and B, and the k matrices AB_i,
A with its column i from B); with f_A, f_B, f_ABi the outputs there and V
the variance of f_A and f_B together (all of them less the mean of f_A
and f_B),

    S1_i = mean(f_B (f_ABi - f_A)) / V             Saltelli et al. 2010
    ST_i = mean((f_A - f_ABi)^2) / (2 V)           Jansen 1999

Morris: r trajectories of k + 1 points on a grid of p levels, each moving
one key by Delta = p / (2 (p - 1)) of its range in turn (in a random order);
an elementary effect is the change of the output per change of the key over
its whole range, EE = dy / (+-Delta); mu_star is the mean of |EE|, sigma the
standard deviation of EE (Campolongo et al. 2007).

The intervals are 95 % ones, 1.96 bootstrap standard deviations over the
sample's rows (a row: the points A_j, B_j, AB_ij of one j; a trajectory).
"""

import time

import numpy as np
import pandas as pd
from scipy.stats import norm, qmc

from .samples import base_values, run_points

RESAMPLES = 1000
Z = norm.ppf(0.975)


def sensitivity(study, params, method="sobol", n=1024, outputs=("SSO",), seed=0, jobs=None,
                client=None, *, levels=4, resamples=RESAMPLES):
    """Sensitivity indices of `outputs` (summary.csv columns) to the keys of
    `params`, a dict from a study key to its (low, high) range; every other
    key as the study's [defaults] give it (or a Scenario's values). In a
    study of seasons in sequence (`sequence = N`, or [[sequence]] tables) a
    point is a sequence of those seasons on one field, and its outputs are
    those of the last season.

    `method="sobol"`: n (k + 2) seasons; a DataFrame of output, param, S1,
    S1_conf, ST, ST_conf. `method="morris"`: n trajectories of k + 1
    seasons on `levels` levels; a DataFrame of output, param, mu, mu_star,
    mu_star_conf, sigma.

    `study` is a study (a path, a Study or a Scenario), whose sample runs as
    one study on `jobs` threads or on a Dask `client`, or a function that
    takes the sample as a DataFrame (a column per key) and returns the
    outputs by name. The result's `attrs` hold `seasons`, `stopped` (the
    share of seasons that stopped before maturity; they count with the
    outputs they reached) and `seconds` (the time of building and running
    the sample's study, or of the function)."""
    keys = list(params)
    low, high = (np.array([float(params[k][i]) for k in keys]) for i in (0, 1))
    if not keys or not np.all(low < high):
        raise ValueError("params: give each key a range (low, high) with low < high")
    outputs = [outputs] if isinstance(outputs, str) else list(outputs)
    rng = np.random.default_rng(seed)
    if method == "sobol":
        unit = saltelli_sample(len(keys), n, seed)
    elif method == "morris":
        unit = morris_sample(len(keys), n, levels, rng)
    else:
        raise ValueError(f"method {method!r}: 'sobol' or 'morris'")
    start = time.perf_counter()
    y, stopped, seasons = evaluate(study, keys, low + unit * (high - low), outputs, jobs, client)
    seconds = time.perf_counter() - start
    tables = []
    for j, output in enumerate(outputs):
        if method == "sobol":
            table = sobol_indices(y[:, j], len(keys), n, rng, resamples)
        else:
            table = morris_indices(y[:, j], unit, len(keys), rng, resamples)
        tables.append(pd.DataFrame({"output": output, "param": keys, **table}))
    result = pd.concat(tables, ignore_index=True)
    result.attrs.update(method=method, seasons=seasons, stopped=stopped, seconds=seconds)
    return result


def evaluate(study, keys, points, outputs, jobs=None, client=None):
    """The outputs at the points, a (points, outputs) array, the share of
    stopped seasons and the number of seasons run."""
    if callable(study):
        result = study(pd.DataFrame(points, columns=keys))
        return np.column_stack([np.asarray(result[o], dtype=float) for o in outputs]), 0.0, len(points)
    values, file, seasons = base_values(study)
    summary = run_points([values], [None], keys, points, file, jobs, client, seasons)
    missing = [o for o in outputs if o not in summary.columns]
    if missing:
        raise ValueError(f"outputs: {missing[0]} is not a column of summary.csv")
    y = summary[outputs].to_numpy(dtype=float)
    empty = [o for o, e in zip(outputs, np.isnan(y).any(axis=0)) if e]
    if empty:
        raise ValueError(f"outputs: {empty[0]} is empty in some seasons (a PS2 column of a PS1 "
                         "season, SSOfresh without yield_moisture)")
    return y, summary.attrs["stopped"], summary.attrs["seasons"]


# ---- Sobol' -----------------------------------------------------------------------

def saltelli_sample(k, n, seed):
    """The points A, B, AB_1 ... AB_k in the unit cube, n each, in that
    order: an (n (k + 2), k) array."""
    ab = qmc.Sobol(d=2 * k, scramble=True, seed=seed).random(n)
    a, b = ab[:, :k], ab[:, k:]
    mixed = np.repeat(a[None], k, axis=0)
    for i in range(k):
        mixed[i, :, i] = b[:, i]
    return np.concatenate([a, b, mixed.reshape(k * n, k)])


def sobol_indices(y, k, n, rng, resamples=RESAMPLES):
    """S1, ST and their intervals from the outputs at saltelli_sample's
    points."""
    y = y.reshape(k + 2, n)
    # Centred: the same indices in expectation, but the S1 estimator's
    # spread grows with the square of the outputs' mean (a yield of
    # 13 t/ha that varies by a few).
    y = y - np.mean(y[:2])
    fa, fb, fab = y[0], y[1], y[2:]

    def indices(rows):
        a, b, ab = fa[rows], fb[rows], fab[:, rows]
        with np.errstate(divide="ignore", invalid="ignore"):   # a constant output: NaN
            v = np.var(np.concatenate([a, b], axis=-1), axis=-1)
            return (np.mean(b * (ab - a), axis=-1) / v,
                    np.mean((a - ab) ** 2, axis=-1) / (2 * v))

    s1, st = indices(np.arange(n))
    b1, bt = indices(rng.integers(n, size=(resamples, n)))
    return {"S1": s1, "S1_conf": Z * b1.std(axis=-1, ddof=1),
            "ST": st, "ST_conf": Z * bt.std(axis=-1, ddof=1)}


# ---- Morris -----------------------------------------------------------------------

def morris_sample(k, r, levels, rng):
    """r trajectories of k + 1 points in the unit cube, an (r (k + 1), k)
    array: a start on the grid of `levels` levels, then one key after the
    other (in a random order) moved by Delta, up from the lower half of the
    grid and down from the upper, so that every point stays on the grid."""
    if levels < 2 or levels % 2:
        raise ValueError(f"levels {levels}: an even number, 2 or more")
    delta = levels / (2 * (levels - 1))
    start = rng.integers(levels, size=(r, k)) / (levels - 1)
    step = np.where(start + delta <= 1 + 1e-12, delta, -delta)
    points = np.repeat(start[:, None, :], k + 1, axis=1)
    for t in range(r):
        for j, i in enumerate(rng.permutation(k)):
            points[t, j + 1:, i] += step[t, i]
    return points.reshape(r * (k + 1), k)


def morris_indices(y, unit, k, rng, resamples=RESAMPLES):
    """mu, mu_star, its interval and sigma from the outputs at
    morris_sample's points."""
    points = unit.reshape(-1, k + 1, k)
    steps = np.diff(points, axis=1)                  # (r, k, k): one key moves per step
    moved = np.argmax(np.abs(steps), axis=2)         # which key each step moves
    dy = np.diff(y.reshape(-1, k + 1), axis=1)
    effects = np.empty((len(points), k))
    rows = np.arange(len(points))[:, None]
    effects[rows, moved] = dy / np.take_along_axis(steps, moved[..., None], axis=2)[..., 0]
    r = len(effects)
    boot = np.abs(effects)[rng.integers(r, size=(resamples, r))].mean(axis=1)
    return {"mu": effects.mean(axis=0), "mu_star": np.abs(effects).mean(axis=0),
            "mu_star_conf": Z * boot.std(axis=0, ddof=1),
            "sigma": effects.std(axis=0, ddof=1) if r > 1 else np.full(k, np.nan)}
