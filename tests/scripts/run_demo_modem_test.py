#!/usr/bin/env python3
"""scripts/run.sh with QUILLON_DEMO_MODEM=1: the fake modem runs and is the demo profile's current route.

The profile's options.ini starts with a route of the user's own ("Demo GET") and a setting of the modem
route. The modem start must name the fake's pseudo-terminal as the route's device, ask for delivery
reports, make "Modem GSM" the current route and keep the rest; a message handed to the running program
reaches the fake modem (its record), which reports it delivered. The fake ends with the demo. The
next start without the switch gives the profile its own route back. Runs the built program on Qt's
offscreen platform in a scratch demo folder.
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time

from demo_run import ROOT, Demo, demo_env, read

SEND = os.path.join(ROOT, "build", "tools", "quillon-send", "quillon-send")
TEXT = "Prova dal modem della demo"


def value(options, section, key):
    """The value of a key of one section (the first line of it); None when missing."""
    inside = False
    for line in (options or "").splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            inside = line[1:-1].strip().lower() == section.lower()
        elif inside and "=" in line and line.split("=", 1)[0].strip().lower() == key.lower():
            return line.split("=", 1)[1].strip()
    return None


def programs(matches):
    """The pids of the processes whose command line (a list of bytes) matches."""
    pids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    words = f.read().split(b"\0")
            except OSError:
                continue
            if words and matches(int(entry), words):
                pids.append(int(entry))
    return pids


def fake_modems(script):
    """The fake-phone programs playing the given script."""
    return programs(lambda pid, words: words[0].endswith(b"fake-phone") and script.encode() in words)


def program_of(run):
    """The Quillon that a demo run started."""
    def started_by_run(pid, words):
        try:
            return words[0].endswith(b"/app/quillon") and os.getpgid(pid) == run.process.pid
        except OSError:
            return False
    return programs(started_by_run)


def wait_until(condition, seconds, process=None):
    """The condition's first true result within the time (while the process runs); None otherwise."""
    deadline = time.time() + seconds
    while time.time() < deadline and (process is None or process.poll() is None):
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    return None


def main():
    if not os.access(SEND, os.X_OK):
        print(f"{SEND} is not built")
        return 1
    failures = []
    with tempfile.TemporaryDirectory() as work:
        demo = os.path.join(work, "demo")
        data = os.path.join(demo, "data")
        os.makedirs(data)
        options = os.path.join(data, "options.ini")
        with open(options, "w", newline="") as f:
            f.write('[Defaults]\r\nprovider="Demo GET"\r\n[Modem GSM]\r\nValidityDays=2\r\n')
        env = demo_env(work, demo)
        log = os.path.join(demo, "fake-phone.log")
        record = os.path.join(demo, "received-modem.jsonl")
        script = os.path.join(demo, "modem.txt")

        run = Demo(dict(env, QUILLON_DEMO_MODEM="1"))
        try:
            device = wait_until(lambda: (re.findall(r"^fake-phone listening on (\S+)$", read(log) or "", re.M)
                                         or [None])[0], 30, run.process)
            if device is None:
                print("the fake modem did not start:\n" + str(read(log)))
                return 1
            written = wait_until(lambda: value(read(options), "Defaults", "provider") == '"Modem GSM"' and
                                 read(options), 30, run.process)
            if not written:
                print("options.ini does not make the modem the current route:\n" + str(read(options)))
                return 1
            if value(written, "Modem GSM", "Device") != device:
                failures.append(f"the modem route's device is not {device}:\n{written}")
            if value(written, "Modem GSM", "DeliveryReports") != "1":
                failures.append("the modem route does not ask for delivery reports")
            if value(written, "Modem GSM", "ValidityDays") != "2":
                failures.append("the modem route's own setting was lost")
            with open(options, newline="") as f:
                raw = f.read()
            if raw.count("\n") != raw.count("\r\n"):
                failures.append("options.ini got a line without CRLF:\n" + repr(raw))

            # The program takes hand-overs once it runs; the message goes out at once through the modem.
            handed = wait_until(lambda: subprocess.run([SEND, "--provider", "Modem GSM", "39", "347", "1234567",
                                                        TEXT], env=env, stdout=subprocess.DEVNULL,
                                                       stderr=subprocess.DEVNULL, timeout=30).returncode == 0,
                                30, run.process)
            if not handed:
                failures.append("the running program did not take the message")
            elif not wait_until(lambda: f'"text":"{TEXT}"' in (read(record) or "") and
                                '"event":"report"' in (read(record) or ""), 30, run.process):
                failures.append("the fake modem did not take the message and report it:\n" + str(read(record)))
            if not fake_modems(script):
                failures.append("the fake modem is not running")
            # The user closes Quillon: the demo ends, and its fake modem with it.
            for pid in program_of(run):
                os.kill(pid, signal.SIGTERM)
            try:
                run.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                failures.append("the demo did not end with its program")
        finally:
            run.stop()
        if wait_until(lambda: not fake_modems(script), 10) is None:
            failures.append("the fake modem outlived the demo")

        again = Demo(env)
        try:
            restored = wait_until(lambda: value(read(options), "Defaults", "provider") != '"Modem GSM"' and
                                  read(options), 30, again.process)
        finally:
            again.stop()
        if not restored or value(restored, "Defaults", "provider") != '"Demo GET"':
            failures.append("the start without the switch did not give the route back:\n" + str(read(options)))
        if fake_modems(script):
            failures.append("the start without the switch ran the fake modem")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
