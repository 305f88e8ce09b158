"""A Dask cluster of separate processes on this machine, for the tests: a
scheduler on 127.0.0.1 and workers with a fixed number of threads each,
started with the `dask` command as a user would start them."""

import contextlib
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time

# Debian's dask command runs Debian's Python, which has the packages.
DASK = "/usr/bin/dask" if os.path.exists("/usr/bin/dask") else shutil.which("dask")
START_TIMEOUT = 60  # seconds for the scheduler and every worker to come up


class Cluster:
    def __init__(self, address, workers):
        self.address = address
        self.workers = workers  # the Popen of every worker

    def kill_worker(self, k):
        """SIGKILL worker k: it gets no chance to hand over its tasks."""
        self.workers[k].send_signal(signal.SIGKILL)
        self.workers[k].wait()


@contextlib.contextmanager
def local_cluster(workers=2, threads=2, env=None):
    """Starts `dask scheduler` on a free port of 127.0.0.1 and `workers`
    `dask worker` processes; yields a Cluster; stops every process it
    started, also when the body fails."""
    env = dict(os.environ if env is None else env)
    started = []
    with tempfile.TemporaryDirectory(prefix="verda-dask-") as scratch:
        try:
            scheduler_file = os.path.join(scratch, "scheduler.json")
            started.append(_start(["scheduler", "--host", "127.0.0.1", "--port", "0",
                                   "--no-dashboard", "--no-show", "--scheduler-file", scheduler_file],
                                  scratch, "scheduler", env))
            address = _wait_for_address(scheduler_file, started[0])
            worker_processes = []
            for k in range(workers):
                # No nanny: the worker is this process, so a SIGKILL loses it
                # for good and the scheduler must run its tasks elsewhere.
                p = _start(["worker", address, "--nthreads", str(threads), "--no-nanny",
                            "--no-dashboard", "--name", f"worker-{k}",
                            "--local-directory", os.path.join(scratch, f"worker-{k}")],
                           scratch, f"worker-{k}", env)
                started.append(p)
                worker_processes.append(p)
            _wait_for_workers(address, workers, started)
            yield Cluster(address, worker_processes)
        finally:
            for p in reversed(started):
                _stop(p)


def _start(arguments, scratch, name, env):
    log = open(os.path.join(scratch, f"{name}.log"), "wb")
    p = subprocess.Popen([DASK] + arguments,
                         stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                         cwd=scratch, env=env)
    p.log_path = log.name
    log.close()
    return p


def _wait_for_address(scheduler_file, scheduler):
    deadline = time.monotonic() + START_TIMEOUT
    while time.monotonic() < deadline:
        if scheduler.poll() is not None:
            raise RuntimeError(f"dask scheduler ended: {_tail(scheduler)}")
        try:
            with open(scheduler_file) as f:
                return json.load(f)["address"]
        except (OSError, ValueError, KeyError):
            time.sleep(0.1)
    raise RuntimeError(f"dask scheduler did not start: {_tail(scheduler)}")


def _wait_for_workers(address, count, started):
    from distributed import Client
    with Client(address, timeout=START_TIMEOUT) as client:
        deadline = time.monotonic() + START_TIMEOUT
        while len(client.scheduler_info()["workers"]) < count:
            for p in started:
                if p.poll() is not None:
                    raise RuntimeError(f"a dask process ended: {_tail(p)}")
            if time.monotonic() > deadline:
                raise RuntimeError("dask workers did not connect")
            time.sleep(0.1)


def _stop(p):
    if p.poll() is None:
        p.terminate()
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def _tail(p):
    try:
        with open(p.log_path, errors="replace") as f:
            return f.read()[-2000:]
    except OSError:
        return "(no log)"
