#!/usr/bin/env python3
"""scripts/run.sh keeps what the user added to the demo's installation.ini, and gives the demo its help.

The demo folder starts with an installation.ini holding a comment, a SerialPorts line, another section
and a GatewayPort that some other program holds. The first demo start must point the demo keys at its
simulator (on another port) and keep every other line; a second start, once the first has ended, finds
the file as the first left it (its port free again) and leaves it untouched. The help pages are in the
demo folder, where F1 looks for them. Runs the built program on Qt's offscreen platform.
"""

import os
import re
import socket
import sys
import tempfile

from demo_run import Demo, demo_env, read

DEMO_KEYS = ("GatewayHost", "GatewayPort", "WebSiteHost", "WebSitePort", "MakerAddress", "ProgramAddress")


def main():
    failures = []
    with tempfile.TemporaryDirectory() as work:
        demo = os.path.join(work, "demo")
        os.makedirs(demo)
        env = demo_env(work, demo)

        # A port held by another program: the demo cannot take the one the file names.
        holder = socket.socket()
        holder.bind(("127.0.0.1", 0))
        holder.listen(1)
        taken = holder.getsockname()[1]
        ini = os.path.join(demo, "installation.ini")
        with open(ini, "w") as f:
            f.write("; my phone is on the second adapter\n"
                    "[Installation]\n"
                    f"GatewayPort={taken}\n"
                    "SerialPorts=/dev/ttyUSB2\n"
                    "[Notes]\n"
                    "Owner=Mario\n")

        first = Demo(env)
        try:
            port = first.wait_for_gateway(ini, taken)
            after_first = read(ini)
        finally:
            first.stop()
            holder.close()
        if port is None:
            print("the first start did not point installation.ini at its simulator:\n" + str(read(ini)))
            return 1
        for line in ("; my phone is on the second adapter", "SerialPorts=/dev/ttyUSB2", "[Notes]", "Owner=Mario"):
            if line not in after_first.splitlines():
                failures.append(f"the first start lost the line {line!r}")
        for key in DEMO_KEYS:
            if len(re.findall(rf"^{key}=", after_first, re.M)) != 1:
                failures.append(f"{key} is not in installation.ini exactly once")
        if f"GatewayPort={taken}" in after_first:
            failures.append("the taken port was kept")
        if not after_first.startswith("; my phone is on the second adapter\n[Installation]\n"):
            failures.append("the demo keys are not in the [Installation] section:\n" + after_first)
        for page in ("index.html", "compose.html", "style.css"):
            if not os.path.isfile(os.path.join(demo, "help", page)):
                failures.append(f"the demo folder has no help/{page}")
        written = os.stat(ini).st_mtime_ns

        second = Demo(env)
        try:
            second_port = second.wait_for_gateway(ini, None)
            after_second = read(ini)
        finally:
            second.stop()
        if second_port is None:
            failures.append("the second start did not start its simulator")
        elif "SerialPorts=/dev/ttyUSB2" not in after_second.splitlines():
            failures.append("the second start lost the SerialPorts line:\n" + after_second)
        elif second_port == port and (after_second != after_first or os.stat(ini).st_mtime_ns != written):
            failures.append("the second start rewrote an installation.ini that needed no change")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
