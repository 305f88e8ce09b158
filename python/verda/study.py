"""Running a whole study: on this machine's cores, or on a Dask cluster.

A run is cut into parts of consecutive scenarios. A part is run by a
*runner*, a function

    runner(package, first, count, daily, reports, jobs) -> Part

where `package` holds the study file and every input file it reads (read
once, on the machine that loads the study), so that whoever runs a part
needs nothing but the package. The rows of the parts are joined in id
order; the result is the same whatever the cut.
"""

import io
import os

import numpy as np
import pandas as pd

from . import _verda

# Parts per worker thread of a cluster: enough that a slow or lost worker
# delays only a small share of the study, few enough that the cost of a
# task stays small beside its seasons.
PARTS_PER_THREAD = 3


class Part:
    """The output of consecutive scenarios: their outcomes, their summary
    and daily rows as summary.csv and daily.csv hold them, and their
    reports. Plain bytes and lists, cheap to send between processes."""

    __slots__ = ("first", "outcomes", "summary", "daily", "reports")

    def __init__(self, first, outcomes, summary, daily, reports):
        self.first = first
        self.outcomes = outcomes
        self.summary = summary
        self.daily = daily
        self.reports = reports

    def __reduce__(self):
        return (Part, (self.first, self.outcomes, self.summary, self.daily, self.reports))


def run_part(package, first, count, daily, reports, jobs=1):
    """The runner of the module: scenarios first ... first + count - 1 of the
    package's study on `jobs` threads."""
    return Part(first, *_verda.run_part(package, first, count, daily, reports, jobs))


def cut(count, parts):
    """(first id, count) of `parts` runs of consecutive scenarios, as equal as
    whole scenarios allow; never an empty one."""
    parts = max(1, min(parts, count))
    bounds = [count * k // parts for k in range(parts + 1)]
    return [(bounds[k] + 1, bounds[k + 1] - bounds[k]) for k in range(parts)]


class StudyResult(tuple):
    """`(summary, daily)` DataFrames of a run (daily is None when the run
    kept no daily rows), with `write_outputs(folder)` to write the output
    folder that verda-study writes for the same study."""

    def __new__(cls, study, parts, daily, reports):
        summary_frame = frame(study.summary_header(), b"".join(p.summary for p in parts),
                              study.text_columns())
        daily_frame = (frame(study.daily_header(), b"".join(p.daily for p in parts),
                             DAILY_TEXT_COLUMNS) if daily else None)
        self = super().__new__(cls, (summary_frame, daily_frame))
        self.study = study
        self.parts = parts
        self.with_daily = daily
        self.with_reports = reports
        return self

    @property
    def summary(self):
        return self[0]

    @property
    def daily(self):
        return self[1]

    def write_outputs(self, folder=None):
        """Writes summary.csv, daily.csv, reports/, the copy of the study file
        and manifest.json into `folder` (default: the study's own output
        folder), byte for byte as verda-study writes them. Returns the
        folder."""
        folder = os.fspath(folder) if folder is not None else self.study.output()
        outcomes = [o for p in self.parts for o in p.outcomes]
        reports = [r for p in self.parts for r in p.reports] if self.with_reports else None
        daily = b"".join(p.daily for p in self.parts) if self.with_daily else None
        _verda.write_outputs(self.study, folder, outcomes, b"".join(p.summary for p in self.parts),
                             daily, reports)
        return folder


DAILY_TEXT_COLUMNS = ()


def frame(header, rows, text_columns):
    """A DataFrame of CSV rows under their header line: `scenario` as whole
    numbers, the text columns as texts (an empty cell is ""), every other
    column as single-precision numbers (an empty cell is NaN), which are
    the model's own values exactly."""
    columns = header.rstrip("\r\n").split(",")
    dtypes = {c: (str if c in text_columns else np.float32) for c in columns}
    dtypes["scenario"] = np.int64
    if not rows:
        return pd.DataFrame({c: pd.Series(dtype=object if t is str else t)
                             for c, t in dtypes.items()})
    return pd.read_csv(io.BytesIO(rows), names=columns, header=None, dtype=dtypes,
                       keep_default_na=False, na_values={c: [""] for c, t in dtypes.items()
                                                         if t is not str},
                       engine="c", float_precision="round_trip")


def run_study(study, jobs=None, client=None, *, daily=True, reports=True, runner=run_part):
    """Runs every scenario of `study` (a path or what load_study returned) and
    returns `(summary, daily)` DataFrames, a StudyResult.

    Without a client the scenarios run here on `jobs` threads (default: one
    per core). With a `distributed.Client` they run on its workers, a few
    parts per worker thread; the study's input files, read here once, go
    with the tasks, so the workers need no shared file system.
    """
    from . import load_study
    if not isinstance(study, _verda.Study):
        study = load_study(study)
    package = study.package()
    count = study.count()
    if client is None:
        parts = [runner(package, 1, count, daily, reports, jobs or 0)] if count else []
    else:
        parts = _on_cluster(client, package, count, daily, reports, runner)
    return StudyResult(study, parts, daily, reports)


def _on_cluster(client, package, count, daily, reports, runner):
    threads = max(1, sum(client.nthreads().values()))
    pieces = cut(count, PARTS_PER_THREAD * threads) if count else []
    # pure=False: a lost worker's parts are run again, never taken from a
    # cache of another study's run.
    futures = [client.submit(runner, package, first, n, daily, reports, 1, pure=False,
                             retries=2) for first, n in pieces]
    try:
        parts = client.gather(futures)
    finally:
        for f in futures:
            f.release()
    return sorted(parts, key=lambda p: p.first)
