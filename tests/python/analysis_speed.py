"""The speed of verda.sensitivity on the Seville salinity question
(docs/studies.md, README.md).

    PYTHONPATH=build/python /usr/bin/python3 tests/python/analysis_speed.py [--repeat 7]

Sobol' indices of six keys with n = 1024 (8,192 seasons) and Morris's
effects of r = 50 trajectories (350 seasons) of data/studies/seville-rules.toml,
for SSO and ECefinal, on every core; the median of `--repeat` runs after one
to warm up, as the whole call (sampling, seasons, estimators with 1000
bootstrap resamples) and as its seasons alone.
"""

import argparse
import os
import statistics
import time

import verda

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
STUDY = os.path.join(ROOT, "data", "studies", "seville-rules.toml")
PARAMS = {"PLANTDAY": (90, 120), "irrigate.ECw": (0.5, 16), "ECwg": (0.5, 8),
          "ZTint": (100, 300), "crop_values.PSIcrit": (10000, 20000),
          "irrigate.trigger": (0.2, 0.7)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()
    study = verda.load_study(STUDY)
    for method, n in (("sobol", 1024), ("morris", 50)):
        whole, seasons = [], []
        for k in range(args.repeat + 1):
            start = time.perf_counter()
            table = verda.sensitivity(study, PARAMS, method=method, n=n,
                                      outputs=("SSO", "ECefinal"))
            if k:
                whole.append(time.perf_counter() - start)
                seasons.append(table.attrs["seconds"])
        print(f"{method} n={n}: {table.attrs['seasons']} seasons, "
              f"{statistics.median(whole):.3f} s in all, "
              f"{statistics.median(seasons):.3f} s of seasons ({os.cpu_count()} cores)")


if __name__ == "__main__":
    main()
