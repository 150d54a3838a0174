#!/usr/bin/env python3
"""Start-up of Quillon at a long-time user's sizes, against a bare Qt Widgets window.

Each round starts both programs from a fresh process under the same Xvfb server, in alternating order,
and takes for each the time from exec to the first of its windows being mapped (seen through the X
server: a MapNotify on the root window for a window whose _NET_WM_PID is the child's), and its peak
memory (ru_maxrss from wait4). The program runs a settling second after its window shows, so work it
does just after showing counts towards the peak, and is then killed. The data files (an archive of
100,000 sent messages and a phonebook of 100,000 contacts) are copied afresh before each round.

Reported: the median of the paired ratios (Quillon / bare window), the median times, and the peak
memories. Run by hand after building the targets quillon, bench_bare_window and bench_startup_data:

    cmake --build build --target quillon bench_bare_window bench_startup_data
    python3 bench/startup.py --rounds 15
"""

import argparse
import ctypes
import ctypes.util
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# --- X server side: Xvfb and a watcher for windows being mapped ------------------------------------

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
XA_CARDINAL = 6


class WindowWatcher:
    """Reports the pid (_NET_WM_PID) of every top-level window mapped on the display."""

    def __init__(self, display_name):
        self.x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
            ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_void_p)]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        # A window gone before its property is read must not end this script.
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self._handler = handler_type(lambda d, e: 0)
        self.x.XSetErrorHandler(self._handler)

        self.display = self.x.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display_name)
        self.root = self.x.XDefaultRootWindow(self.display)
        self.x.XSelectInput(self.display, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        self.x.XFlush(self.display)
        self.fd = self.x.XConnectionNumber(self.display)
        self.pid_atom = self.x.XInternAtom(self.display, b"_NET_WM_PID", 0)
        self.event = ctypes.create_string_buffer(192)

    def _pid_of(self, window):
        actual_type = ctypes.c_ulong()
        actual_format = ctypes.c_int()
        items = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = self.x.XGetWindowProperty(self.display, window, self.pid_atom, 0, 1, 0, XA_CARDINAL,
                                           ctypes.byref(actual_type), ctypes.byref(actual_format),
                                           ctypes.byref(items), ctypes.byref(after), ctypes.byref(data))
        pid = None
        if status == 0 and data.value:
            if items.value >= 1 and actual_format.value == 32:
                pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0]
            self.x.XFree(data)
        return pid

    def title_of(self, window):
        name = ctypes.c_char_p()
        if self.x.XFetchName(self.display, window, ctypes.byref(name)) and name.value is not None:
            return name.value.decode(errors="replace")
        return ""

    def drain(self):
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, self.event)

    def wait_for_window(self, pid, deadline, alive):
        """(perf_counter(), window) at the first map of a window of pid; None at the deadline or if it dies."""
        while time.perf_counter() < deadline:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, self.event)
                seen = time.perf_counter()
                kind = ctypes.c_int.from_buffer(self.event, 0).value
                if kind != MAP_NOTIFY:
                    continue
                # XMapEvent: type, serial, send_event, display, event, window, override_redirect.
                window = ctypes.c_ulong.from_buffer(self.event, 40).value
                override = ctypes.c_int.from_buffer(self.event, 48).value
                if not override and self._pid_of(window) == pid:
                    return seen, window
            if not alive():
                return None
            select.select([self.fd], [], [], 0.005)
        return None


def start_xvfb():
    for number in range(90, 140):
        if os.path.exists("/tmp/.X11-unix/X%d" % number) or os.path.exists("/tmp/.X%d-lock" % number):
            continue
        server = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists("/tmp/.X11-unix/X%d" % number):
                return server, ":%d" % number
            if server.poll() is not None:
                break
            time.sleep(0.05)
        server.kill()
        server.wait()
    raise RuntimeError("no free display for Xvfb")


# --- The program folder ------------------------------------------------------------------------------

DATA_FILES = ("sentSMS.dat", "codaSMS.dat", "Rubrica.qlx")


def make_program_folder(work, data_tool, archived, contacts):
    master = os.path.join(work, "master")
    os.makedirs(master)
    subprocess.run([data_tool, master, str(archived), str(contacts)], check=True, stdout=subprocess.DEVNULL)
    home = os.path.join(work, "home")
    data = os.path.join(home, "data")
    os.makedirs(data, mode=0o700)
    os.makedirs(os.path.join(home, "Icons"))
    for name in ("subjects.txt", "signs.txt", "substs.txt"):
        source = os.path.join(ROOT, "resources", name)
        if os.path.exists(source):
            shutil.copy(source, home)
    # Servers on this machine at a closed port: nothing leaves it, and nothing waits for an answer.
    with open(os.path.join(home, "installation.ini"), "w") as f:
        f.write("[Installation]\r\nGatewayHost=127.0.0.1\r\nGatewayPort=9\r\n"
                "WebSiteHost=127.0.0.1\r\nWebSitePort=9\r\n")
    with open(os.path.join(home, "users.ini"), "w") as f:
        f.write("[bench]\r\ndatafolder=%s\r\nimagefile=%s\r\n" % (data, os.path.join(home, "Icons")))
    # A user who sends when asked: no news check, no sound, nothing due.
    with open(os.path.join(master, "options.ini"), "w") as f:
        f.write("[General]\r\nUseTimer=1\r\nSendJustConnected=0\r\nAutoClose=0\r\nCheckForNewVersion=0\r\n"
                "PlayMode=0\r\n[Connection]\r\nUseDefault=0\r\nUseProxy=0\r\n")
    return master, home, data


def refresh_data(master, data):
    for name in os.listdir(data):
        path = os.path.join(data, name)
        if os.path.isfile(path):
            os.remove(path)
    for name in DATA_FILES + ("options.ini",):
        shutil.copy(os.path.join(master, name), os.path.join(data, name))


# --- One start ---------------------------------------------------------------------------------------

def measure(watcher, command, env, settle, timeout):
    """(seconds to the first window, peak RSS in KiB, its title) for one fresh process."""
    watcher.drain()
    start = time.perf_counter()
    child = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    status = []

    def alive():
        if status:
            return False
        pid, code, usage = os.wait4(child.pid, os.WNOHANG)
        if pid == child.pid:
            status.append((code, usage))
            return False
        return True

    shown = watcher.wait_for_window(child.pid, start + timeout, alive)
    title = ""
    if shown is not None:
        shown, window = shown
        title = watcher.title_of(window)
        end = time.perf_counter() + settle
        while time.perf_counter() < end and alive():
            time.sleep(0.01)
    if not status:
        os.kill(child.pid, signal.SIGKILL)
        _, code, usage = os.wait4(child.pid, 0)
        status.append((code, usage))
    errors = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    child.returncode = status[0][0]
    if shown is None:
        raise RuntimeError("%s showed no window within %.0f s\n%s" % (command[0], timeout, errors[-2000:]))
    return shown - start, status[0][1].ru_maxrss, title


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    build = os.path.join(ROOT, "build")
    parser.add_argument("--quillon", default=os.path.join(build, "app", "quillon"))
    parser.add_argument("--bare", default=os.path.join(build, "bench", "bench_bare_window"))
    parser.add_argument("--data-tool", default=os.path.join(build, "bench", "bench_startup_data"))
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--archived", type=int, default=100000)
    parser.add_argument("--contacts", type=int, default=100000)
    parser.add_argument("--settle", type=float, default=1.0, help="seconds the program runs after showing")
    parser.add_argument("--timeout", type=float, default=60.0)
    args = parser.parse_args()

    for path in (args.quillon, args.bare, args.data_tool):
        if not os.access(path, os.X_OK):
            sys.exit("missing %s: build the targets quillon, bench_bare_window, bench_startup_data" % path)

    work = tempfile.mkdtemp(prefix="quillon-startup-")
    server = None
    try:
        master, home, data = make_program_folder(work, args.data_tool, args.archived, args.contacts)
        server, display = start_xvfb()
        watcher = WindowWatcher(display)

        base = dict(os.environ)
        for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"):
            base.pop(name, None)
        base["DISPLAY"] = display
        base["QT_QPA_PLATFORM"] = "xcb"
        base["TMPDIR"] = os.path.join(work, "tmp")
        os.makedirs(base["TMPDIR"], mode=0o700)

        def env_for(round_number, name):
            env = dict(base)
            # The program's single-instance socket: a folder of its own for every start.
            runtime = os.path.join(work, "runtime-%d-%s" % (round_number, name))
            os.makedirs(runtime, mode=0o700)
            env["XDG_RUNTIME_DIR"] = runtime
            env["QUILLON_HOME"] = home
            return env

        programs = {
            "quillon": [args.quillon, "-u", "bench"],
            "bare": [args.bare],
        }
        sizes = {name: os.path.getsize(os.path.join(master, name)) for name in DATA_FILES}
        print("data: %d archived messages (sentSMS.dat %.1f MB), %d contacts (Rubrica.qlx %.1f MB); "
              "display %s; %d rounds + 1 warm-up, settle %.1f s" %
              (args.archived, sizes["sentSMS.dat"] / 1e6, args.contacts, sizes["Rubrica.qlx"] / 1e6, display,
               args.rounds, args.settle))
        results = {"quillon": [], "bare": []}
        for round_number in range(args.rounds + 1):
            order = ["bare", "quillon"] if round_number % 2 == 0 else ["quillon", "bare"]
            got = {}
            for name in order:
                refresh_data(master, data)
                got[name] = measure(watcher, programs[name], env_for(round_number, name), args.settle,
                                    args.timeout)
            label = "warm-up" if round_number == 0 else "round %2d" % round_number
            if round_number == 0:
                # A question on the screen would be taken for the window: say which window it was.
                print("first windows: quillon \"%s\", bare \"%s\"" % (got["quillon"][2], got["bare"][2]))
            print("%s: quillon %.3f s %6.1f MB | bare %.3f s %6.1f MB | ratio %.2f" %
                  (label, got["quillon"][0], got["quillon"][1] / 1024, got["bare"][0], got["bare"][1] / 1024,
                   got["quillon"][0] / got["bare"][0]), flush=True)
            if round_number > 0:
                for name in got:
                    results[name].append(got[name])

        ratios = [q[0] / b[0] for q, b in zip(results["quillon"], results["bare"])]
        print()
        print("start to first window, median of %d rounds: quillon %.3f s, bare window %.3f s" %
              (args.rounds, statistics.median(r[0] for r in results["quillon"]),
               statistics.median(r[0] for r in results["bare"])))
        print("median of paired ratios (quillon / bare): %.2f (min %.2f, max %.2f)" %
              (statistics.median(ratios), min(ratios), max(ratios)))
        for name in ("quillon", "bare"):
            peaks = [r[1] / 1024 for r in results[name]]
            print("peak memory %-7s: median %.1f MB, max %.1f MB" % (name, statistics.median(peaks), max(peaks)))
    finally:
        if server:
            server.terminate()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
