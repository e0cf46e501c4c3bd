#!/usr/bin/python3
"""scripts/setup while another package manager holds apt's lock: it waits and
says so, and gives up with a clear message once the wait is over. apt-get and
dpkg-query are stand-ins on PATH that answer as Debian's do (every package
missing; "Could not get lock" while the lock is held).

    setup_tests.py [unittest arguments]
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SETUP = os.path.join(ROOT, "scripts", "setup")

# apt-get as Debian 12's fails when another process holds the frontend lock,
# and otherwise records its arguments.
FAKE_APT_GET = r"""#!/bin/bash
if [ "$(date +%s%N)" -lt "$KR_TEST_LOCKED_UNTIL_NS" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (packagekitd)" >&2
  echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
  exit 100
fi
echo "$*" >>"$KR_TEST_APT_LOG"
"""
# Nothing is installed.
FAKE_DPKG_QUERY = "#!/bin/bash\nexit 1\n"
FAKE_SUDO = '#!/bin/bash\nexec "$@"\n'


class SetupWaitsForAptsLock(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        bin_dir = os.path.join(self.dir.name, "bin")
        os.mkdir(bin_dir)
        for name, text in (("apt-get", FAKE_APT_GET), ("dpkg-query", FAKE_DPKG_QUERY),
                           ("sudo", FAKE_SUDO)):
            path = os.path.join(bin_dir, name)
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, 0o755)
        self.log = os.path.join(self.dir.name, "apt.log")
        self.env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"],
                        KR_TEST_APT_LOG=self.log)

    def tearDown(self):
        self.dir.cleanup()

    def run_setup(self, locked_for, wait):
        env = dict(self.env, KR_APT_LOCK_WAIT=str(wait),
                   KR_TEST_LOCKED_UNTIL_NS=str(time.time_ns() + int(locked_for * 1e9)))
        return subprocess.run(["bash", SETUP], env=env, capture_output=True, text=True,
                              timeout=60)

    def apt_calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [line.split()[0] for line in f]

    def test_a_lock_held_for_a_few_seconds_is_waited_for(self):
        run = self.run_setup(locked_for=3, wait=30)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("another package manager holds apt's lock (held by process 4242 "
                      "(packagekitd)); waiting for it", run.stdout)
        self.assertEqual(run.stdout.count("waiting for it"), 1, run.stdout)
        self.assertEqual(self.apt_calls(), ["update", "install"])
        self.assertNotIn("Could not get lock", run.stderr)

    def test_a_lock_held_past_the_wait_fails_and_says_why(self):
        run = self.run_setup(locked_for=600, wait=3)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("Could not get lock", run.stderr)
        self.assertIn("still holds apt's lock after 3 s", run.stderr)
        self.assertEqual(self.apt_calls(), [])


if __name__ == "__main__":
    unittest.main()
