"""The speed of the Python path beside verda-study's (docs/performance.md).

    PYTHONPATH=build/python /usr/bin/python3 tests/python/speed.py [--repeat 7] [--cores N]

A study of 10,000 PS2 seasons of the example scenario at Seville varied over
100 planting days and 100 irrigation-water ECs, without daily rows and
reports, goes from the study file to the written output folder

- by `verda-study --jobs N` (N = all cores), a whole process each time;
- by `run_study(STUDY, jobs=N)` here, then `write_outputs`;
- by `run_study(STUDY, client=...)`, then `write_outputs`, on clusters of
  all cores started beforehand: `dask scheduler` with N `dask worker`
  processes of one thread (the recipe of docs/studies.md, on this machine),
  a distributed.LocalCluster of N worker processes of one thread, and a
  LocalCluster in this process with one worker of N threads.

One cluster runs at a time; verda-study, run_study here and run_study on
the cluster take turns, `--repeat` rounds after one round of warming up (a
shared machine's load then weighs on all alike). The median of each is
printed as seconds, seasons per second and the share of verda-study's
throughput in the same rounds.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from cluster import local_cluster  # noqa: E402
from conftest import DATA, VERDA_STUDY, python_env  # noqa: E402
from studies import large  # noqa: E402

SEASONS = 10_000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=7)
    parser.add_argument("--cores", type=int, default=os.cpu_count())
    args = parser.parse_args()
    n = args.cores

    import distributed

    import verda

    with tempfile.TemporaryDirectory(prefix="verda-speed-") as scratch:
        for name in os.listdir(DATA):
            if name.endswith(".DAT"):
                os.symlink(os.path.join(DATA, name), os.path.join(scratch, name))
        study_file = os.path.join(scratch, "speed.toml")
        with open(study_file, "w") as f:
            f.write(large(100, 100, "10,000 seasons at Seville"))
        out = os.path.join(scratch, "out")

        def cli():
            subprocess.run([VERDA_STUDY, study_file, "--jobs", str(n), "--no-daily",
                            "--no-reports", "--output", out], check=True, capture_output=True)

        def python(**where):
            return lambda: verda.run_study(study_file, daily=False, reports=False,
                                           **where).write_outputs(out)

        def rounds(ways):
            """Medians of the ways taking turns."""
            times = {name: [] for name, _ in ways}
            for round in range(args.repeat + 1):
                for name, way in ways:
                    start = time.perf_counter()
                    way()
                    if round > 0:
                        times[name].append(time.perf_counter() - start)
            return {name: statistics.median(t) for name, t in times.items()}

        # One cluster at a time: a LocalCluster's scheduler (and an
        # in-process one's workers) share this process with the client.
        clusters = [
            (f"dask scheduler + {n} dask worker x 1 thread",
             lambda: local_cluster(n, 1, env=python_env()), lambda c: c.address),
            (f"LocalCluster({n} processes x 1 thread)",
             lambda: distributed.LocalCluster(n_workers=n, threads_per_worker=1,
                                              dashboard_address=None), lambda c: c),
            (f"LocalCluster(in this process, 1 worker x {n} threads)",
             lambda: distributed.LocalCluster(n_workers=1, threads_per_worker=n,
                                              processes=False, dashboard_address=None),
             lambda c: c),
        ]
        results = []
        for name, start, address in clusters:
            with start() as cluster, distributed.Client(address(cluster)) as client:
                ways = [(f"verda-study --jobs {n}", cli),
                        (f"run_study(jobs={n})", python(jobs=n)),
                        (f"run_study(client={name})", python(client=client))]
                results.append((ways, rounds(ways)))

    for ways, medians in results:
        reference = medians[ways[0][0]]
        for name, _ in ways:
            seconds = medians[name]
            print(f"{name:70s} {seconds:6.3f} s {SEASONS / seconds:7.0f} seasons/s"
                  f" {reference / seconds:5.2f}")
        print()


if __name__ == "__main__":
    main()
