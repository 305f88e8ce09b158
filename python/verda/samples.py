"""Seasons at sample points of a study's keys, run as one study.

A sample point gives values to some keys of a study file (`PLANTDAY`,
`ZTint`, `crop_values.PSIcrit`, `irrigate.trigger`, `ECw`, ...); every other
key keeps the value of the season it is applied to. The points become the
[[scenario]] tables of one study, which runs on every core (or on a Dask
cluster) like any other: the sensitivity and the calibration run thousands
of seasons this way in a fraction of a second.
"""

import os
import tomllib

import numpy as np

from . import _verda
from .runs import run_study
from ._verda import ScenarioError, StudyError
from .scenarios import Scenario, Study, _toml_key, _toml_value, load_study


def base_values(study):
    """The values a sample point starts from: a study's [defaults] (its
    [[scenario]] tables and [vary] left out), or a Scenario's own values.
    Returns (values, file, seasons): the file the study's relative names are
    relative to, and the seasons of a sequence of the study: `sequence = N`
    (1 without; a Scenario is one season), or its [[sequence]] tables, a
    list of dicts."""
    if isinstance(study, Scenario):
        return study.values, study.study.file, 1
    if not isinstance(study, Study):
        study = load_study(study)
    if os.path.isfile(study.file):
        with open(study.file, "rb") as f:
            text = tomllib.load(f)
        return text.get("defaults", {}), study.file, text.get("sequence", 1)
    if len(study) == 1:   # a study made from values, not read from a file
        return study.scenarios[0].values, study.file, 1
    raise ValueError(f"{study.file}: the study's defaults are not known (its file is gone)")


def with_value(values, key, value):
    """`values` with one key set: a plain key, one entry of a table
    (`irrigate.trigger`, `crop_values.PSIcrit`, `plant.rain`), or `ECw`, the
    EC of every application of the schedule, as [vary] takes it."""
    values = dict(values)
    if key == "ECw":
        schedule = values.get("irrigation")
        if not schedule:
            raise ValueError("ECw sets the EC of the schedule's applications, and the season has "
                             "no irrigation schedule (the water of a rule is irrigate.ECw)")
        values["irrigation"] = [[day, amount, value] for day, amount, _ in schedule]
    elif "." in key:
        table, entry = key.split(".", 1)
        values[table] = {**(values.get(table) or {}), entry: value}
    else:
        values[key] = value
    return values


def points_study(bases, names, keys, points, file, seasons=1):
    """A study of one [[scenario]] per sample point and base season, the
    bases fastest: the first base's values are its [defaults], and every
    table holds what differs from them. `points` is a (points, keys) array.
    `seasons`: each is a sequence of that many seasons (N > 1), or of the
    seasons of these [[sequence]] tables (a list of dicts)."""
    defaults = bases[0]
    tables = seasons if isinstance(seasons, list) else []
    for table in tables:
        for key in keys:
            if key.split(".", 1)[0] in table or (key == "ECw" and "irrigation" in table):
                raise ValueError(f"params: {key} is set by a [[sequence]] table of the study, "
                                 "whose value would be the season's, not the sample's")
    lines = ['title = "sample points"'] + \
        ([f"sequence = {seasons}"] if not tables and seasons > 1 else []) + ["[defaults]"]
    lines += [f"{_toml_key(k)} = {_toml_value(k, v)}" for k, v in defaults.items()]
    for point in points:
        for base, name in zip(bases, names):
            values = base
            for key, value in zip(keys, point):
                values = with_value(values, key, float(value))
            lines.append("[[scenario]]")
            if name is not None:
                lines.append(f"name = {_toml_value('name', name)}")
            lines += [f"{_toml_key(k)} = {_toml_value(k, v)}" for k, v in values.items()
                      if k not in defaults or defaults[k] != v]
    for table in tables:
        lines.append("[[sequence]]")
        lines += [f"{_toml_key(k)} = {_toml_value(k, v)}" for k, v in table.items()]
    try:
        return Study(_verda.parse_study("\n".join(lines) + "\n", file))
    except ScenarioError as e:
        # The place would be one in the text made here: name the point.
        point = dict(zip(keys, (float(v) for v in points[(e.scenario - 1) // len(bases)])))
        raise ValueError(f"the sample point {point}: {e.detail}") from None
    except StudyError as e:
        raise ValueError(f"the values the sample starts from: {e.detail}") from None


def run_points(bases, names, keys, points, file, jobs=None, client=None, seasons=1):
    """The summary of the seasons at the sample points (the bases fastest).
    A season that stopped counts with its outputs as they are; one that
    could not run (or was not planted) has no outputs, and is an error.
    `seasons` > 1: each point and base is a sequence of that many seasons,
    and its row is that of the sequence's last season. The summary's
    `attrs` give `seasons`, all the seasons run, and `stopped`, the share of
    them that stopped."""
    points = np.atleast_2d(points)
    study = points_study(bases, names, keys, points, file, seasons)
    seasons = len(seasons) if isinstance(seasons, list) else seasons
    expected = len(points) * len(bases) * seasons
    if len(study) != expected:
        raise ValueError(f"each sample point gives {len(study) * seasons / expected:g} seasons, and "
                         "must give one: one site or station, one weather year")
    summary = run_study(study, jobs=jobs, client=client, daily=False, reports=False).summary
    outcome = summary["outcome"]
    failed = summary[(outcome != "matured") & ~outcome.str.startswith("stop")]
    if len(failed):
        row = failed.iloc[0]
        point = dict(zip(keys, points[(row["scenario"] - 1) // (len(bases) * seasons)]))
        raise ValueError(f"{len(failed)} of {len(summary)} seasons did not run, the first at "
                         f"{point}: {row['outcome']} {row['message']}".rstrip())
    ran = {"seasons": len(summary), "stopped": stopped_share(summary)}
    if seasons > 1:
        summary = summary[summary["season"] == seasons].reset_index(drop=True)
    summary.attrs.update(ran)
    return summary


def refuse_sequences(summary, what):
    """A season of a sequence starts from the field the season before left,
    not from its own values: it cannot be run at other values alone."""
    if "season" in summary.columns:
        raise ValueError(f"{what}: the study's seasons are in sequence (sequence = N), and a "
                         "season of a sequence is not run alone; give a study without sequence")


def stopped_share(summary):
    """The share of seasons that stopped before maturity."""
    return float(summary["outcome"].str.startswith("stop").mean()) if len(summary) else 0.0
