"""VERDA from Python: the studies and seasons of verda-study.

    import verda
    study = verda.load_study("data/studies/seville-salinity.toml")
    result = verda.run(study.scenarios[0])      # one season: outcome, summary, daily, report
    summary, daily = verda.run_study(study)     # every scenario, as DataFrames
    verda.run_study(study).write_outputs("seville.out")

Which keys matter, and which values fit observations:
`verda.sensitivity(study, {"PLANTDAY": (90, 120), ...})` (Sobol' or Morris)
and `verda.calibrate(study, observed, {"ZTint": (100, 300)})`; a study's
seasons with other values: `verda.run_with(study, {"ZTint": 150})`.

Pictures of an output folder: `verda-plot FOLDER` (verda.plot); a study on
a Dask cluster: `verda-study-dask STUDY --scheduler ADDRESS`
(verda.dask_study) or `run_study(study, client=...)`.
"""

from ._verda import COLUMNS, OUTCOMES, ScenarioError, StudyError, __version__
from .calibration import Calibration, calibrate, run_with
from .runs import StudyResult, run_study
from .scenarios import Result, Scenario, Study, load_study, run
from .sensitivity import sensitivity
from .weather import read_weather_csv

__all__ = ["COLUMNS", "Calibration", "OUTCOMES", "Result", "Scenario", "ScenarioError", "Study",
           "StudyError", "StudyResult", "__version__", "calibrate", "load_study",
           "read_weather_csv", "run", "run_study", "run_with", "sensitivity"]
