"""The speed of the Python path beside verda-study's (docs/performance.md).

    PYTHONPATH=build/python /usr/bin/python3 tests/python/speed.py [--repeat 5]

A study of 10,000 PS2 seasons of the example scenario at Seville varied over
PLANTDAY and ECw, without daily rows and reports, is run

- by `verda-study --jobs N` (N = all cores), a whole process each time;
- by `run_study(STUDY, jobs=N)` here, then `write_outputs`: from the study
  file to the written folder, as verda-study;
- by `run_study(STUDY, client=...)` on a distributed.LocalCluster of one
  worker process per core with one thread each (started beforehand), then
  `write_outputs`.

Each is timed `--repeat` times after one warm-up run; the median is
printed as seasons per second.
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

from conftest import DATA, VERDA_STUDY  # noqa: E402
from studies import large  # noqa: E402


def timed(action, repeat):
    action()  # warm-up: caches, the workers' imports
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--cores", type=int, default=os.cpu_count())
    args = parser.parse_args()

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
        n = 10_000

        def cli():
            subprocess.run([VERDA_STUDY, study_file, "--jobs", str(args.cores), "--no-daily",
                            "--no-reports", "--output", out], check=True, capture_output=True)

        # Each Python run starts from the study file, as verda-study does: it
        # reads and checks the study, runs it and writes the folder.
        def local():
            verda.run_study(study_file, jobs=args.cores, daily=False,
                            reports=False).write_outputs(out)

        rows = [("verda-study --jobs %d" % args.cores, timed(cli, args.repeat)),
                ("run_study(jobs=%d)" % args.cores, timed(local, args.repeat))]
        with distributed.LocalCluster(n_workers=args.cores, threads_per_worker=1,
                                      dashboard_address=None) as cluster, \
                distributed.Client(cluster) as client:

            def on_cluster():
                verda.run_study(study_file, client=client, daily=False,
                                reports=False).write_outputs(out)
            rows.append(("run_study(client=LocalCluster(%d x 1 thread))" % args.cores,
                         timed(on_cluster, args.repeat)))

    for what, seconds in rows:
        print(f"{what:48s} {seconds:7.3f} s  {n / seconds:9.0f} seasons/s")
    print(f"cluster / verda-study: {rows[0][1] / rows[2][1]:.2f} of the throughput")


if __name__ == "__main__":
    main()
