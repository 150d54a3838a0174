#!/usr/bin/env python3
"""Runs some cases of a GoogleTest program as an ordinary user.

    run_unprivileged.py PROGRAM CASES

CASES are GoogleTest patterns separated by ":", each of which must name at least one case of PROGRAM
(a renamed case would otherwise drop out unseen). Run by an ordinary user, the cases simply run. Run
by root, whom file permissions and exclusive opens do not stop, they run through setpriv as the user
QUILLON_TEST_USER (default "nobody"), from a copy of the program in a scratch folder of that user's,
which is also its HOME, TMPDIR and XDG folders: the build and source trees may lie where the user
cannot reach (a clone under /root). QUILLON_FIXTURES, when it names a folder, is copied there too.

Exit status: the program's own (77: cases skipped); 77 with a reason when the user or setpriv is
missing; 1 when a pattern names no case.
"""

import fnmatch
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile

SKIPPED = 77


def case_names(program):
    listing = subprocess.run([program, "--gtest_list_tests"], capture_output=True, text=True)
    if listing.returncode != 0:
        sys.exit("%s --gtest_list_tests failed (%d):\n%s%s" % (program, listing.returncode, listing.stdout,
                                                                listing.stderr))
    names, suite = [], ""
    for line in listing.stdout.splitlines():
        if not line.strip():
            continue
        if line.startswith("  "):
            names.append(suite + line.split()[0])
        else:
            suite = line.split()[0]
    return names


def check_patterns(program, patterns):
    names = case_names(program)
    stale = [p for p in patterns if not any(fnmatch.fnmatchcase(n, p) for n in names)]
    if stale:
        sys.exit("%s has no case named %s (renamed? update tests/CMakeLists.txt)"
                 % (os.path.basename(program), ", ".join(stale)))


def skip(reason):
    print("SKIPPED: " + reason, flush=True)
    sys.exit(SKIPPED)


def run(command, **kwargs):
    """Runs command and gives its exit status; a stop of this script stops it too."""
    child = subprocess.Popen(command, **kwargs)

    def stop(signum, _frame):
        child.kill()
        child.wait()
        sys.exit(128 + signum)

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, stop)
    return child.wait()


def user_environment(scratch, user, fixtures):
    env = dict(os.environ)
    # Root's session bus and runtime folder are not the user's.
    for name in ("DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY", "MAIL"):
        env.pop(name, None)
    folders = {
        "HOME": "home",
        "TMPDIR": "tmp",
        "XDG_RUNTIME_DIR": "run",
        "XDG_CONFIG_HOME": "home/.config",
        "XDG_DATA_HOME": "home/.local/share",
        "XDG_CACHE_HOME": "home/.cache",
        "XDG_STATE_HOME": "home/.local/state",
    }
    for name, folder in folders.items():
        env[name] = os.path.join(scratch, folder)
        os.makedirs(env[name], mode=0o700, exist_ok=True)
    env["USER"] = env["LOGNAME"] = user.pw_name
    if fixtures:
        env["QUILLON_FIXTURES"] = fixtures
    return env


def run_as_user(program, filter_flag):
    name = os.environ.get("QUILLON_TEST_USER", "nobody")
    try:
        user = pwd.getpwnam(name)
    except KeyError:
        skip("no user %r to run the cases as (set QUILLON_TEST_USER)" % name)
    if user.pw_uid == 0:
        skip("user %r is root" % name)
    setpriv = shutil.which("setpriv")
    if setpriv is None:
        skip("setpriv (util-linux) is missing")

    scratch = tempfile.mkdtemp(prefix="quillon-unprivileged-")
    try:
        copy = os.path.join(scratch, "bin", os.path.basename(program))
        os.makedirs(os.path.dirname(copy))
        shutil.copy2(program, copy)
        fixtures = os.environ.get("QUILLON_FIXTURES", "")
        if os.path.isdir(fixtures):
            shutil.copytree(fixtures, os.path.join(scratch, "fixtures"), symlinks=True)
            fixtures = os.path.join(scratch, "fixtures")
        env = user_environment(scratch, user, fixtures)
        for folder, dirs, files in os.walk(scratch):
            for entry in [folder] + [os.path.join(folder, f) for f in dirs + files]:
                os.lchown(entry, user.pw_uid, user.pw_gid)
        as_user = [setpriv, "--reuid=%d" % user.pw_uid, "--regid=%d" % user.pw_gid, "--clear-groups",
                   "--no-new-privs", "--"]
        if run(as_user + ["test", "-x", copy, "-a", "-w", env["TMPDIR"]], env=env, cwd="/") != 0:
            skip("user %r cannot reach %s: set TMPDIR to a folder it can enter" % (name, scratch))
        print("Running as %s (uid %d) in %s" % (name, user.pw_uid, scratch), flush=True)
        return run(as_user + [copy, filter_flag], env=env, cwd=env["HOME"])
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, cases = os.path.abspath(sys.argv[1]), sys.argv[2]
    check_patterns(program, cases.split(":"))
    filter_flag = "--gtest_filter=" + cases
    if os.geteuid() != 0:
        return run([program, filter_flag])
    return run_as_user(program, filter_flag)


if __name__ == "__main__":
    sys.exit(main())
