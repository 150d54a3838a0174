#!/usr/bin/env python3
"""scripts/run.sh started a second time while a demo runs: it only brings the running copy forward.

The first run's gateway simulator keeps running and installation.ini keeps pointing at it; the second
start ends by itself. Runs the built program on Qt's offscreen platform in a scratch demo folder.
"""

import os
import re
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def port_of(ini):
    """The gateway port the file names; None while it is missing or still being written."""
    try:
        with open(ini) as f:
            found = re.search(r"^GatewayPort=(\d+)$", f.read(), re.M)
    except OSError:
        return None
    return int(found.group(1)) if found else None


def answers(port):
    if port is None:
        return False
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=2):
            return True
    except OSError:
        return False


def main():
    with tempfile.TemporaryDirectory() as work:
        demo = os.path.join(work, "demo")
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QUILLON_RUN_SKIP_BUILD="1", QUILLON_DEMO_DIR=demo,
                   XDG_RUNTIME_DIR=runtime, HOME=work)
        env.pop("QUILLON_HOME", None)
        ini = os.path.join(demo, "installation.ini")
        first = subprocess.Popen(["sh", os.path.join(ROOT, "scripts", "run.sh"), "-u", "demo"], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            deadline = time.time() + 30
            while not answers(port_of(ini)):
                if time.time() > deadline or first.poll() is not None:
                    print("the first run did not start its simulator")
                    return 1
                time.sleep(0.2)
            # The program is up once it listens for a second start on its instance socket.
            instance = os.path.join(runtime, "SMSSingleInstance-%d" % os.getuid())
            while not os.path.exists(instance):
                if time.time() > deadline or first.poll() is not None:
                    print("the first run's program did not start")
                    return 1
                time.sleep(0.1)
            port = port_of(ini)
            with open(ini) as f:
                before = f.read()

            second = subprocess.run(["sh", os.path.join(ROOT, "scripts", "run.sh"), "-u", "demo"], env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
            with open(ini) as f:
                after = f.read()
            failures = []
            if after != before:
                failures.append("installation.ini was rewritten")
            if not answers(port):
                failures.append("the first run's simulator was stopped")
            if first.poll() is not None:
                failures.append("the first run ended")
            if second.returncode != 0:
                failures.append("the second start ended with %d" % second.returncode)
            for failure in failures:
                print(failure)
            return 1 if failures else 0
        finally:
            os.killpg(first.pid, 15)
            first.wait(timeout=30)


if __name__ == "__main__":
    sys.exit(main())
