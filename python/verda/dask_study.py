"""verda-study-dask: a study on a Dask cluster, into the output folder
verda-study writes.

    verda-study-dask STUDY.toml --scheduler ADDRESS [--output DIR] [--no-daily] [--no-reports]

The study file and every input file it names are read here; the workers of
the cluster get them with their tasks and need no shared file system, only
the verda package. Exit status as verda-study's: 0 when every scenario ran,
1 when one or more could not run or the folder could not be written, 2 for
an error of the study file or of the command line (a scheduler that cannot
be reached too).
"""

import argparse
import sys

PROGRAM = "verda-study-dask"


class _Parser(argparse.ArgumentParser):
    def error(self, message):
        print(f"{PROGRAM}: {message} (see --help)", file=sys.stderr)
        sys.exit(2)


def main(argv=None):
    parser = _Parser(prog=PROGRAM, description=(
        "Runs a VERDA study on a Dask cluster and writes the output folder that "
        "verda-study writes for it."))
    parser.add_argument("study", metavar="STUDY", help="the study file (TOML)")
    parser.add_argument("--scheduler", metavar="ADDRESS", required=True,
                        help="the Dask scheduler, for example tcp://10.0.0.5:8786")
    parser.add_argument("--output", "-o", metavar="DIR", help="output folder (default: the study's)")
    parser.add_argument("--no-daily", action="store_true", help="leave out daily.csv")
    parser.add_argument("--no-reports", action="store_true", help="leave out reports/")
    parser.add_argument("--version", action="version", version=f"{PROGRAM} {_version()}")
    args = parser.parse_args(argv)

    import distributed

    import verda
    try:
        study = verda.load_study(args.study)
    except verda.StudyError as e:
        print(f"{PROGRAM}: {e}", file=sys.stderr)
        return 2
    try:
        client = distributed.Client(args.scheduler, timeout=30)
    except Exception as e:  # whatever the address or the connection, nothing ran
        fault = " ".join(str(e).split()) or type(e).__name__
        print(f"{PROGRAM}: scheduler {args.scheduler}: {fault}", file=sys.stderr)
        return 2
    try:
        with client:
            result = verda.run_study(study, client=client, daily=not args.no_daily,
                                     reports=not args.no_reports)
        folder = result.write_outputs(args.output)
    except verda.StudyError as e:
        print(f"{PROGRAM}: {e}", file=sys.stderr)
        return 2
    except OSError as e:
        print(f"{PROGRAM}: {e}", file=sys.stderr)
        return 1
    # The closing line of verda-study, without the time.
    outcomes = result.summary["outcome"].value_counts()
    counts = ", ".join(f"{outcomes[o]} {o}" for o in verda.OUTCOMES if o in outcomes)
    print(f"{PROGRAM}: {len(result.summary)} scenarios ({counts}) into {folder}", file=sys.stderr)
    return 1 if "error" in outcomes else 0


def _version():
    import verda
    return verda.__version__


if __name__ == "__main__":
    sys.exit(main())
