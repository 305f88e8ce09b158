"""Studies on a Dask cluster of separate processes on this machine: the same
folder as verda-study's, also when a worker is killed while it runs parts,
and workers that need none of the study's files."""

import os
import shutil
import subprocess
import threading
import time

import distributed
import pytest

import verda
from cluster import local_cluster
from conftest import PYTHON_DIR, assert_same_folder, copy_data, python_env, run_cli, write_study
from studies import CASES, large

WORKERS, THREADS = 2, 2


@pytest.fixture(scope="module")
def study_and_cli(tmp_path_factory):
    """A study of 1,000 scenarios and the table of every way a season goes,
    with verda-study's folder of each; the study's files then move away, so
    that only what the client read when it loaded the study is left."""
    base = tmp_path_factory.mktemp("cluster")
    data = base / "data"
    os.makedirs(data)
    copy_data(data)
    studies = {}
    for name, text in (("large", large(40, 25)), ("cases", CASES)):
        study_file = write_study(data, f"{name}.toml", text)
        run_cli(study_file, "--output", str(base / f"{name}.cli"))
        studies[name] = verda.load_study(study_file)
    assert len(studies["large"]) == 1000
    shutil.move(data, base / "gone")
    return base, studies


@pytest.fixture(scope="module")
def cluster():
    with local_cluster(WORKERS, THREADS, env=python_env()) as c:
        yield c


@pytest.mark.parametrize("name", ["large", "cases"])
def test_the_folder_of_the_cli(study_and_cli, cluster, name):
    base, studies = study_and_cli
    with distributed.Client(cluster.address) as client:
        result = verda.run_study(studies[name], client=client)
    result.write_outputs(base / f"{name}.dask")
    assert_same_folder(base / f"{name}.dask", base / f"{name}.cli")


def test_verda_study_dask(study_and_cli, cluster, tmp_path):
    base, _ = study_and_cli
    data = tmp_path / "data"
    os.makedirs(data)
    copy_data(data)
    study_file = write_study(data, "cases.toml", CASES)
    p = subprocess.run([os.path.join(PYTHON_DIR, "verda-study-dask"), str(study_file),
                        "--scheduler", cluster.address], capture_output=True, text=True,
                       env=python_env(), timeout=300)
    cli = run_cli(study_file, "--output", str(tmp_path / "cli"))
    assert p.returncode == cli.returncode == 1  # one scenario cannot run
    assert p.stderr == (f"verda-study-dask: 12 scenarios (6 matured, 1 stop1, 1 stop2, 1 stop3, "
                        f"1 stop4, 1 stop5, 1 error) into {data / 'cases.out'}\n")
    assert_same_folder(data / "cases.out", tmp_path / "cli")


def test_verda_study_dask_refuses_a_bad_study(tmp_path, cluster):
    bad = write_study(tmp_path, "bad.toml", "titel = 1\n")
    p = subprocess.run([os.path.join(PYTHON_DIR, "verda-study-dask"), str(bad), "--scheduler",
                        cluster.address], capture_output=True, text=True, env=python_env(),
                       timeout=300)
    cli = run_cli(bad, check=False)
    assert p.returncode == cli.returncode == 2
    assert p.stderr == cli.stderr.replace("verda-study:", "verda-study-dask:", 1)


@pytest.mark.parametrize("address", ["nonsense", "nonsense://host:8786", "tcp://host:port", ""])
def test_verda_study_dask_names_a_bad_scheduler(data_copy, address):
    study_file = write_study(data_copy, "scheduler.toml", CASES)
    p = subprocess.run([os.path.join(PYTHON_DIR, "verda-study-dask"), str(study_file),
                        "--scheduler", address], capture_output=True, text=True, env=python_env(),
                       timeout=300)
    assert p.returncode == 2 and p.stdout == ""
    assert p.stderr.startswith(f"verda-study-dask: scheduler {address}: ")
    assert p.stderr.count("\n") == 1, p.stderr


def test_a_worker_killed_while_it_runs_parts(study_and_cli, tmp_path):
    base, studies = study_and_cli
    with local_cluster(WORKERS, THREADS, env=python_env()) as c, \
            distributed.Client(c.address) as client:
        victim = client.scheduler_info()["workers"]
        victim = next(a for a, w in victim.items() if w["name"] == "worker-0")
        outcome = {}

        def run():
            outcome["result"] = verda.run_study(studies["large"], client=client)
        runner = threading.Thread(target=run)
        runner.start()
        # Once the scheduler has given worker 0 parts to run, kill it.
        deadline = time.monotonic() + 60
        while not client.processing().get(victim) and time.monotonic() < deadline:
            time.sleep(0.005)
        in_flight = client.processing().get(victim)
        c.kill_worker(0)
        killed_before_the_end = runner.is_alive()
        runner.join(timeout=300)
        assert in_flight and killed_before_the_end
        assert list(client.scheduler_info()["workers"]) != [] and \
            victim not in client.scheduler_info()["workers"]
    outcome["result"].write_outputs(tmp_path / "dask")
    assert_same_folder(tmp_path / "dask", base / "large.cli")
