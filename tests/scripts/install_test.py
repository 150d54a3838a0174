#!/usr/bin/env python3
"""The installation as a user gets it: `cmake --install` into a scratch prefix and the Debian package
unpacked into a scratch root, checked by lintian, and (as root with apt-get) installed and removed.

Checks the layout, the desktop entries and the AppStream metadata with their validators, `--version`
of every installed program, and that the first start of the installed quillon seeds the user's program
folder from <prefix>/share/quillon. Usage: install_test.py BUILD_DIR
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

# What --version prints, around the project's version; the converter also names its window's own version.
VERSION_OF = {"quillon": ("quillon ", "\n"), "quillon-send": ("quillon-send ", "\n"),
              "quillport": ("quillport ", " (Quillon Importer ver 0.7)\n")}

LAYOUT = [
    "bin/quillon",
    "bin/quillon-send",
    "bin/quillport",
    "share/quillon/subjects.txt",
    "share/quillon/signs.txt",
    "share/quillon/substs.txt",
    "share/quillon/help/index.html",
    "share/quillon/help/compose.html",
    "share/quillon/help/converter.html",
    "share/applications/quillon.desktop",
    "share/applications/quillport.desktop",
    "share/icons/hicolor/scalable/apps/quillon.svg",
    "share/metainfo/it.quillon.Quillon.metainfo.xml",
    "share/man/man1/quillon.1.gz",
    "share/man/man1/quillon-send.1.gz",
    "share/man/man1/quillport.1.gz",
    "share/doc/quillon/copyright",
    "share/doc/quillon/changelog.gz",
]

failures = []
skipped = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def skip(message):
    skipped.append(message)


def report():
    """ctest counts the whole test as skipped on a SKIP: line, so a failure leaves them out."""
    for message in skipped:
        print("not checked:" if failures else "SKIP:", message)
    return 1 if failures else 0


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=120, **kwargs)


def check_layout(prefix):
    for entry in LAYOUT:
        if not os.path.exists(os.path.join(prefix, entry)):
            fail(f"{entry} is not installed")


def check_validators(prefix):
    tools = {
        "desktop-file-validate": [
            ["desktop-file-validate", os.path.join(prefix, "share/applications", name)]
            for name in ("quillon.desktop", "quillport.desktop")
        ],
        "appstreamcli": [
            ["appstreamcli", "validate", "--no-net",
             os.path.join(prefix, "share/metainfo/it.quillon.Quillon.metainfo.xml")]
        ],
    }
    for tool, commands in tools.items():
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed")
            continue
        for command in commands:
            result = run(command)
            if result.returncode != 0 or "error" in result.stdout.lower():
                fail(f"{' '.join(command[-1:])}: {tool} says:\n{result.stdout}{result.stderr}")


def check_versions(prefix, version):
    for program, (start, end) in VERSION_OF.items():
        result = run([os.path.join(prefix, "bin", program), "--version"])
        if result.returncode != 0 or result.stdout != start + version + end:
            fail(f"{program} --version gave {result.returncode}: {result.stdout!r} {result.stderr!r}")
        help_result = run([os.path.join(prefix, "bin", program), "--help"])
        if help_result.returncode != 0 or "--version" not in help_result.stdout:
            fail(f"{program} --help gave {help_result.returncode}: {help_result.stdout!r}")
    with open(os.path.join(prefix, "share/metainfo/it.quillon.Quillon.metainfo.xml")) as f:
        if f'<release version="{version}"' not in f.read():
            fail(f"the AppStream metadata does not name the release {version}")


def check_lintian(deb):
    """Every error and warning lintian gives counts; its notes (I:, N:) do not."""
    if shutil.which("lintian") is None:
        skip("lintian is not installed: the package is not checked")
        return
    result = run(["lintian", "--no-tag-display-limit", deb])
    tags = [line for line in result.stdout.splitlines() if line.startswith(("E:", "W:"))]
    if tags or result.returncode != 0:
        fail(f"lintian {os.path.basename(deb)} gave {result.returncode}:\n" + "\n".join(tags)
             + ("" if tags else result.stdout + result.stderr))


def check_apt_install(deb, version):
    """apt-get installs the package with its dependencies and removes it without leaving its files."""
    if os.geteuid() != 0 or shutil.which("apt-get") is None:
        skip("not root or no apt-get: the package is not installed")
        return
    state = run(["dpkg-query", "-W", "-f=${Status}", "quillon"]).stdout
    if "installed" in state and "not-installed" not in state:
        skip("quillon is installed on this system already: the package is not installed")
        return
    apt = ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=60"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    result = subprocess.run(apt + ["install", os.path.abspath(deb)], capture_output=True, text=True,
                            timeout=150, env=env)
    try:
        if result.returncode != 0:
            fail("apt-get install failed:\n" + result.stdout + result.stderr)
            return
        check_layout("/usr")
        check_versions("/usr", version)
        listed = run(["dpkg-query", "-L", "quillon"]).stdout.splitlines()
        files = [path for path in listed if os.path.isfile(path)]
        if "/usr/bin/quillon" not in files:
            fail(f"dpkg does not list /usr/bin/quillon among the package's files: {listed}")
    finally:
        removed = subprocess.run(apt + ["remove", "quillon"], capture_output=True, text=True,
                                 timeout=150, env=env)
    if removed.returncode != 0:
        fail("apt-get remove failed:\n" + removed.stdout + removed.stderr)
        return
    left = [path for path in files if os.path.exists(path)]
    if left:
        fail(f"apt-get remove left: {left}")


def check_first_start(prefix, scratch):
    """The first start copies the shared files into $XDG_DATA_HOME/quillon."""
    home = os.path.join(scratch, "home")
    data = os.path.join(home, ".local", "share")
    os.makedirs(data)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=data, QT_QPA_PLATFORM="offscreen",
               XDG_RUNTIME_DIR=scratch)
    env.pop("QUILLON_HOME", None)
    program = subprocess.Popen([os.path.join(prefix, "bin", "quillon")], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seeded = os.path.join(data, "quillon")
    wanted = [os.path.join(seeded, name) for name in ("subjects.txt", "help/index.html")]
    deadline = time.time() + 30
    try:
        while time.time() < deadline and not all(os.path.exists(w) for w in wanted):
            time.sleep(0.2)
    finally:
        program.kill()
        program.wait()
    for w in wanted:
        if not os.path.exists(w):
            fail(f"the first start did not seed {os.path.relpath(w, data)}")


def main():
    build = os.path.abspath(sys.argv[1])
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        version = next(line.split("=", 1)[1].strip() for line in cache
                       if line.startswith("CMAKE_PROJECT_VERSION:"))
    with tempfile.TemporaryDirectory() as scratch:
        prefix = os.path.join(scratch, "usr")
        result = run(["cmake", "--install", build, "--prefix", prefix])
        if result.returncode != 0:
            fail("cmake --install failed:\n" + result.stdout + result.stderr)
            return report()
        check_layout(prefix)
        check_validators(prefix)
        check_versions(prefix, version)
        check_first_start(prefix, scratch)

        # The Debian package, unpacked into a root of its own, starts from there too.
        if shutil.which("dpkg-deb") is None:
            skip("dpkg-deb is not installed: no package")
        else:
            packages = os.path.join(scratch, "packages")
            result = run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"),
                          "-B", packages])
            debs = glob.glob(os.path.join(packages, "*.deb"))
            if result.returncode != 0 or len(debs) != 1:
                fail("cpack -G DEB failed:\n" + result.stdout + result.stderr)
            else:
                packaged = run(["dpkg-deb", "-f", debs[0], "Version"]).stdout.strip()
                if packaged != version:
                    fail(f"the package's version is {packaged!r}, the programs' {version!r}")
                depends = run(["dpkg-deb", "-f", debs[0], "Depends"]).stdout
                for library in ("libqt6widgets6", "libcurl4", "libqt6svg6"):
                    if library not in depends:
                        fail(f"the package does not depend on {library}: {depends}")
                root = os.path.join(scratch, "root")
                run(["dpkg-deb", "-x", debs[0], root])
                check_layout(os.path.join(root, "usr"))
                check_versions(os.path.join(root, "usr"), version)
                check_lintian(debs[0])
                check_apt_install(debs[0], version)
    return report()


if __name__ == "__main__":
    sys.exit(main())
