"""Running a whole study: on this machine's cores, or on a Dask cluster.

A run is cut into parts of consecutive scenarios, and a part is run by a
*runner*, a function

    runner(source, first, count, daily, reports, jobs) -> Part

where `source` is the study itself (a run here) or its package: the study
file's text and every input file a run may open, read once on the machine
that loaded the study, so that a worker of a cluster needs nothing else.
The rows of the parts are joined in id order; the result is the same
whatever the cut.
"""

import os

from . import _verda
from .scenarios import Study, frame, load_study

# Parts per worker thread of a cluster: a lost or slow worker then delays
# only a small share of the study ...
PARTS_PER_THREAD = 3
# ... but no smaller than this many scenarios while every thread has one: a
# task costs the scheduler some milliseconds, the time of a few dozen seasons.
PART_SCENARIOS = 1000


class Part:
    """What consecutive scenarios give the output folder: their outcomes
    (indices into OUTCOMES), their summary and daily rows as summary.csv
    and daily.csv hold them, their reports, the checksums of the input files
    their seasons read, and the rows' columns for the DataFrames (read where
    the part ran, so that a cluster reads them on every worker at once).
    Plain bytes, lists, dicts and arrays, cheap to send between processes."""

    FIELDS = ("first", "outcomes", "summary", "daily", "reports", "checksums",
              "summary_columns", "daily_columns")
    __slots__ = FIELDS

    def __init__(self, *values):
        for name, value in zip(self.FIELDS, values):
            setattr(self, name, value)

    def __reduce__(self):
        return (Part, tuple(getattr(self, name) for name in self.FIELDS))


def run_part(source, first, count, daily, reports, jobs=1):
    """The module's runner: scenarios first ... first + count - 1 of a study
    (on its own input files) or of a package (on the files it holds), on
    `jobs` threads (0: one per core)."""
    if isinstance(source, Study):
        result = _verda.run_range(source._core, first, count, daily, reports, jobs)
    else:
        result = _verda.run_package(source, first, count, daily, reports, jobs)
    return Part(first, *result)


def cut(count, parts):
    """(first id, count) of `parts` runs of consecutive scenarios, as equal
    as whole scenarios allow; never an empty one."""
    parts = max(1, min(parts, count))
    bounds = [count * k // parts for k in range(parts + 1)]
    return [(bounds[k] + 1, bounds[k + 1] - bounds[k]) for k in range(parts)]


def cluster_parts(count, threads):
    """How many parts a study of `count` scenarios gets on a cluster of
    `threads` worker threads: one per thread at least, PARTS_PER_THREAD per
    thread when the parts still hold PART_SCENARIOS scenarios."""
    return max(threads, min(PARTS_PER_THREAD * threads, count // PART_SCENARIOS))


class StudyResult(tuple):
    """`(summary, daily)` DataFrames of a run (daily is None when the run
    kept no daily rows), with `write_outputs(folder)`, which writes the
    output folder verda-study writes for the same study."""

    def __new__(cls, study, parts, daily, reports):
        summary_rows = b"".join(p.summary for p in parts)
        daily_rows = b"".join(p.daily for p in parts) if daily else None
        self = super().__new__(cls, (
            frame(*[p.summary_columns for p in parts]),
            frame(*[p.daily_columns for p in parts]) if daily else None))
        self.study = study
        self._rows = (summary_rows, daily_rows)
        self._outcomes = [o for p in parts for o in p.outcomes]
        self._reports = [r for p in parts for r in p.reports] if reports else None
        self._checksums = dict(study._core.checksums())
        for p in parts:
            self._checksums.update(p.checksums)
        return self

    @property
    def summary(self):
        return self[0]

    @property
    def daily(self):
        return self[1]

    def write_outputs(self, folder=None):
        """Writes summary.csv, daily.csv, reports/, the copy of the study
        file and manifest.json into `folder` (default: the study's own output
        folder), byte for byte as verda-study writes them, through staging
        files moved into place at the end. Returns the folder."""
        folder = os.fspath(folder) if folder is not None else self.study.output()
        _verda.write_outputs(self.study._core, folder, self._outcomes, self._rows[0], self._rows[1],
                             self._reports, self._checksums)
        return folder


def run_study(study, jobs=None, client=None, *, daily=True, reports=True, runner=run_part):
    """Runs every scenario of `study` (a path or a loaded Study) and returns
    a StudyResult: `summary, daily = run_study(...)`.

    Without a client the scenarios run here on `jobs` threads (default: one
    per core), with the interpreter's lock released. With a
    `distributed.Client` they run on its workers in parts of consecutive
    scenarios, a few per worker thread; the study's input files, read here
    once, go with the tasks, so the workers need no shared file system.
    `daily=False` and `reports=False` leave out the daily rows and the
    reports, as verda-study's --no-daily and --no-reports do.
    """
    if not isinstance(study, Study):
        study = load_study(study)
    count = len(study)
    if client is None:
        parts = [runner(study, 1, count, daily, reports, jobs or 0)] if count else []
    else:
        parts = _on_cluster(client, study, count, daily, reports, runner)
    return StudyResult(study, parts, daily, reports)


def _on_cluster(client, study, count, daily, reports, runner):
    threads = max(1, sum(client.nthreads().values()))
    pieces = cut(count, cluster_parts(count, threads))
    package = study._core.package()
    # pure=False: every run computes its parts; one map call submits them
    # all at once.
    futures = client.map(runner, [package] * len(pieces), [first for first, _ in pieces],
                         [n for _, n in pieces], [daily] * len(pieces), [reports] * len(pieces),
                         [1] * len(pieces), pure=False)
    # Each part comes back as soon as it is done, while the others still run.
    from distributed import as_completed
    try:
        parts = [part for _, part in as_completed(futures, with_results=True)]
    finally:
        client.cancel(futures)
    return sorted(parts, key=lambda p: p.first)
