"""Studies, scenarios and the season of one scenario.

A Study is a study file read and every scenario checked, as verda-study
checks them before it runs: the same ids, names and values as
`verda-study --list`. A Scenario is one of them, or one built from the keys
of a study file with `Scenario(**values)`. `run(scenario)` runs its season.
"""

import json
import math
import os
from collections.abc import Sequence

import numpy as np
import pandas as pd

from . import _verda
from ._verda import ScenarioError, StudyError

# The file name that messages about the values of Scenario(**values) would
# name; they are given without it.
VALUES_FILE = "Scenario"


class Study:
    """A study file read and every scenario checked."""

    def __init__(self, core):
        self._core = core

    @property
    def file(self):
        return str(self._core.file)

    @property
    def title(self):
        return self._core.title

    @property
    def varied_keys(self):
        return self._core.varied_keys()

    @property
    def scenarios(self):
        """The scenarios in id order (scenario k has index k - 1)."""
        return _Scenarios(self)

    def __len__(self):
        return self._core.count()

    def output(self):
        """The output folder the study names, or its default."""
        return str(self._core.output())

    def text_columns(self):
        """The columns of summary.csv that hold texts."""
        return self._core.text_columns()

    def __repr__(self):
        return f"<verda.Study {self.file!r}: {len(self)} scenarios>"


class _Scenarios(Sequence):
    """The scenarios of a study, made when asked for (a study may hold
    millions)."""

    def __init__(self, study):
        self._study = study

    def __len__(self):
        return len(self._study)

    def __getitem__(self, index):
        if isinstance(index, slice):
            return [self[i] for i in range(*index.indices(len(self)))]
        if index < 0:
            index += len(self)
        if not 0 <= index < len(self):
            raise IndexError("scenario index out of range")
        return Scenario._of(self._study, index + 1)


class Scenario:
    """One scenario: its `id`, `name` and `values` by key, and its `study`.

    `Scenario(**values)` builds one from the keys of a study file (`site`,
    `year`, `weather_dir`, `crop_file`, `crop`, `PSOPT`, ...), checked as
    verda-study checks a scenario; file names are relative to the current
    folder. A value it cannot take raises ScenarioError naming the key.
    """

    __slots__ = ("study", "_id")

    def __init__(self, **values):
        self.study = _values_study(values)
        # A weather of many years (a series, generated years) makes as many
        # seasons: a Scenario is one of them.
        if len(self.study) != 1:
            raise _scenario_error(f"the values give {len(self.study)} seasons, a Scenario is one "
                                  "(give the weather one year: years = [Y, Y], or years = 1)",
                                  "weather")
        self._id = 1

    @classmethod
    def _of(cls, study, id):
        s = cls.__new__(cls)
        s.study = study
        s._id = id
        return s

    @property
    def id(self):
        """The scenario's id in its study (1, 2, ...), not to be changed."""
        return self._id

    @property
    def name(self):
        return self.study._core.name(self.id)

    @property
    def values(self):
        """The values by key, as the study gives them (numbers, texts,
        true/false, the irrigation schedule as [day, amount, ECw] lists)."""
        return self.study._core.values(self.id)

    def __repr__(self):
        return f"<verda.Scenario {self.id}: {self.name!r}>"


class Result:
    """The season of one scenario: `outcome` ("matured", "stop1" ...
    "stop5", "error"), `message` (the stop's or the error's text), `summary`
    (its row of summary.csv as a dict), `daily` (its rows of daily.csv as a
    DataFrame) and `report` (the text of reports/<id>.txt)."""

    __slots__ = ("outcome", "message", "summary", "daily", "report")

    def __init__(self, summary, daily, report):
        self.summary = summary
        self.daily = daily
        self.report = report
        self.outcome = summary["outcome"]
        self.message = summary["message"]

    def __repr__(self):
        return f"<verda.Result {self.outcome}: {len(self.daily)} days>"


def load_study(path):
    """Reads a study file and checks every scenario; raises StudyError (or
    ScenarioError for a value a scenario cannot take) with verda-study's
    message."""
    return Study(_verda.load_study(os.fspath(path)))


def run(scenario):
    """Runs one scenario's season (with the interpreter's lock released)."""
    _, _, _, reports, _, summary, daily = _verda.run_range(scenario.study._core, scenario.id, 1,
                                                          True, True, 1)
    row = frame(summary)
    return Result({c: row[c].iloc[0] for c in row.columns}, frame(daily), reports[0])


def frame(*parts):
    """A DataFrame of the columns the module builds from the rows' values
    (whole-number columns as int64, or as nullable Int64 where a value may
    be empty; texts as texts, an empty one ""; every other column as
    single-precision numbers, the model's own values exactly, an empty one
    NaN), the columns of several parts joined in order."""
    return pd.DataFrame({name: _joined([p[name] for p in parts]) for name in parts[0]}, copy=False)


def _joined(arrays):
    """One column of several parts. A nullable whole-number column comes as
    (values, mask); an integer column of a part that holds a value with a
    fraction comes as float32, and so the whole column becomes float32."""
    if all(isinstance(a, tuple) for a in arrays):
        values, mask = (np.concatenate(x) for x in zip(*arrays))
        return pd.arrays.IntegerArray(values, mask)
    if len({"pair" if isinstance(a, tuple) else a.dtype for a in arrays}) > 1:
        arrays = [np.where(a[1], np.nan, a[0]) if isinstance(a, tuple) else a for a in arrays]
        arrays = [a.astype(np.float32) for a in arrays]
    return arrays[0] if len(arrays) == 1 else np.concatenate(arrays)


# ---- Scenario(**values) -------------------------------------------------------------

def _values_study(values):
    """A study of one scenario with these values, in the current folder."""
    if not values:
        raise ScenarioError("a scenario needs values: Scenario(site=..., year=..., ...)")
    keys = list(values)
    lines = ["[defaults]"] + [f"{_toml_key(k)} = {_toml_value(k, v)}" for k, v in values.items()]
    file = os.path.join(os.getcwd(), VALUES_FILE)
    try:
        return Study(_verda.parse_study("\n".join(lines) + "\n", file))
    except ScenarioError as e:
        raise _scenario_error(_detail(e), e.key) from None
    except StudyError as e:
        # The study's line k + 1 holds the k-th value.
        key = keys[e.line - 2] if 2 <= e.line <= len(keys) + 1 else None
        raise _scenario_error(_detail(e), key) from None


def _scenario_error(message, key):
    e = ScenarioError(message)
    e.key = key
    e.scenario = 1
    return e


def _detail(e):
    """What is wrong, without the place in the study made of the values."""
    message = e.detail
    if message.startswith("scenario 1"):
        message = message.split(": ", 1)[-1]
    return message.replace(" in [defaults]", "")


def _toml_key(key):
    return key if key.replace("_", "").replace("-", "").isalnum() and key.isascii() else json.dumps(key)


def _toml_value(key, value):
    if isinstance(value, (bool, np.bool_)):
        return "true" if value else "false"
    if isinstance(value, (int, np.integer)):
        return str(int(value))
    if isinstance(value, (float, np.floating)):
        value = float(value)
        return repr(value) if math.isfinite(value) else ("nan" if math.isnan(value) else
                                                        ("inf" if value > 0 else "-inf"))
    if isinstance(value, str):
        # A TOML basic string: JSON's escapes, and DEL escaped as TOML wants.
        return json.dumps(value).replace("\x7f", "\\u007f")
    if isinstance(value, (list, tuple, np.ndarray)):
        return "[" + ", ".join(_toml_value(key, v) for v in value) + "]"
    if isinstance(value, dict):   # a table: irrigate, plant, crop_values, weather
        return "{" + ", ".join(f"{_toml_key(str(k))} = {_toml_value(f'{key}.{k}', v)}"
                               for k, v in value.items()) + "}"
    raise _scenario_error(f"{key}: a {type(value).__name__} is not a value of a study file", key)
