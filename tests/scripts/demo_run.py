"""What the scripts/run.sh tests share: the demo's environment, its gateway port and one demo run."""

import os
import re
import signal
import socket
import subprocess
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def demo_env(work, demo):
    """The built program on Qt's offscreen platform, with the demo in `demo` and a home of its own."""
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QUILLON_RUN_SKIP_BUILD="1", QUILLON_DEMO_DIR=demo,
               XDG_RUNTIME_DIR=runtime, HOME=work)
    env.pop("QUILLON_HOME", None)
    return env


def read(path):
    """A file's text; None while it is missing."""
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return None


def port_of(ini):
    """The gateway port the file names; None while it is missing or still being written."""
    found = re.search(r"^GatewayPort=(\d+)$", read(ini) or "", re.M)
    return int(found.group(1)) if found else None


def answers(port):
    if port is None:
        return False
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=2):
            return True
    except OSError:
        return False


class Demo:
    """One scripts/run.sh in its own process group, stopped as Ctrl+C in its terminal would."""

    def __init__(self, env):
        self.process = subprocess.Popen(["sh", os.path.join(ROOT, "scripts", "run.sh"), "-u", "demo"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True)

    def wait_for_gateway(self, ini, taken_port=None):
        """The port installation.ini names once the simulator answers there; None when it never does."""
        deadline = time.time() + 30
        while time.time() < deadline and self.process.poll() is None:
            port = port_of(ini)
            if port != taken_port and answers(port):
                return port
            time.sleep(0.1)
        return None

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGINT)
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(timeout=30)
