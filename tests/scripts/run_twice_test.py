#!/usr/bin/env python3
"""scripts/run.sh started a second time while a demo runs: it only brings the running copy forward.

The first run's gateway simulator keeps running and installation.ini keeps pointing at it; the second
start ends by itself. Runs the built program on Qt's offscreen platform in a scratch demo folder.
"""

import os
import socket
import subprocess
import sys
import tempfile
import time

from demo_run import ROOT, Demo, answers, demo_env, port_of, read


def answers_on_instance_socket(path, timeout=5.0):
    """A "come to the front" request that gets its one-byte answer."""
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as channel:
            channel.settimeout(timeout)
            channel.connect(path)
            channel.sendall(bytes([1, 0, 0, 0, 0, 0, 0, 0, 0]))  # kind 1, no data
            return len(channel.recv(1)) == 1
    except OSError:
        return False


def main():
    with tempfile.TemporaryDirectory() as work:
        demo = os.path.join(work, "demo")
        env = demo_env(work, demo)
        runtime = env["XDG_RUNTIME_DIR"]
        ini = os.path.join(demo, "installation.ini")
        demo_run = Demo(env)
        first = demo_run.process
        try:
            if demo_run.wait_for_gateway(ini) is None:
                print("the first run did not start its simulator")
                return 1
            deadline = time.time() + 30
            # The program is up once it answers a "come to the front" on its instance socket.
            instance = os.path.join(runtime, "SMSSingleInstance-%d" % os.getuid())
            while not answers_on_instance_socket(instance):
                if time.time() > deadline or first.poll() is not None:
                    print("the first run's program did not start")
                    return 1
                time.sleep(0.1)
            port = port_of(ini)
            before = read(ini)

            second = subprocess.run(["sh", os.path.join(ROOT, "scripts", "run.sh"), "-u", "demo"], env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
            after = read(ini)
            failures = []
            if after != before:
                failures.append("installation.ini was rewritten")
            if not answers(port):
                failures.append("the first run's simulator was stopped")
            # Still answering after the second start is the first run's sign that it is alive.
            if not answers_on_instance_socket(instance) or first.poll() is not None:
                failures.append("the first run ended")
            if second.returncode != 0:
                failures.append("the second start ended with %d" % second.returncode)
            for failure in failures:
                print(failure)
            return 1 if failures else 0
        finally:
            demo_run.stop()


if __name__ == "__main__":
    sys.exit(main())
