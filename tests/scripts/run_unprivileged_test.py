#!/usr/bin/env python3
"""run_unprivileged.py against a real GoogleTest program: a renamed case fails the entry instead of
dropping out, and the cases run, as root through another user, without being left out.

    run_unprivileged_test.py PROGRAM CASE   (CASE: a case of PROGRAM that uses unreadableWays())
"""

import os
import subprocess
import sys
import unittest

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "run_unprivileged.py")
PROGRAM, CASE = sys.argv[1], sys.argv[2]
ROOT = os.geteuid() == 0


def run(cases, **env):
    return subprocess.run([sys.executable, RUNNER, PROGRAM, cases], capture_output=True, text=True,
                          env=dict(os.environ, **env), timeout=120)


class RunUnprivilegedTest(unittest.TestCase):
    def test_a_pattern_without_a_case_fails_and_is_named(self):
        suite = CASE.split(".")[0]
        for cases, stale in [
            (suite + ".NoSuchCase", suite + ".NoSuchCase"),
            (CASE + ":NoSuchSuite.*", "NoSuchSuite.*"),
        ]:
            with self.subTest(cases=cases):
                result = run(cases)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn("no case named " + stale + " ", result.stderr)
                self.assertNotIn("[ RUN      ]", result.stdout)

    def test_the_case_runs_in_full(self):
        result = run(CASE)
        output = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, output)
        self.assertIn("[       OK ] " + CASE, output)
        self.assertNotIn("LEFT OUT", output)
        if ROOT:
            self.assertRegex(output, r"Running as \S+ \(uid [1-9][0-9]*\)")

    def test_a_missing_user_is_a_skip_for_root(self):
        result = run(CASE, QUILLON_TEST_USER="quillon-no-such-user")
        output = result.stdout + result.stderr
        self.assertEqual(result.returncode, 77 if ROOT else 0, output)
        if ROOT:
            self.assertIn("SKIPPED: no user 'quillon-no-such-user'", output)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
