#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Runs `drav doctor` beside a scheduler of its own, which nothing else sees.

    test_doctor_scheduler.py (arguments as for test_doctor.py)

No job is printed: the queue is stopped. The scheduler listens on a socket in a
scratch folder and has its spool, settings and programs there.
"""
import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest

import harness
import staged_root

ARGUMENTS = argparse.Namespace()
NEEDED = ("cupsd", "lpadmin", "lp", "cupstestppd")
CUPS_FILES = """SystemGroup root
User lp
Group lp
ServerRoot {base}/etc
RequestRoot {base}/spool
TempDir {base}/spool/tmp
CacheDir {base}/cache
StateDir {base}/run
ServerBin {base}/bin
ErrorLog {base}/error_log
AccessLog {base}/access_log
PageLog {base}/page_log
FileDevice Yes
"""
CUPSD = """LogLevel debug
Listen {base}/socket
Browsing No
WebInterface No
DefaultAuthType None
<Location />
Order allow,deny
Allow all
</Location>
<Policy default>
JobPrivateAccess all
JobPrivateValues none
SubscriptionPrivateAccess all
SubscriptionPrivateValues none
<Limit All>
Order deny,allow
</Limit>
</Policy>
"""


class Scheduler:
    def __init__(self):
        self.base = pathlib.Path(tempfile.mkdtemp(prefix="drav-cupsd-"))
        self.base.chmod(0o755)
        for folder in ("etc/ppd", "spool/tmp", "cache", "run/certs", "bin/filter", "bin/backend"):
            (self.base / folder).mkdir(parents=True)
        self.filter = self.base / "bin/filter/rastertodrav"
        shutil.copyfile(ARGUMENTS.filter, self.filter)
        self.filter.chmod(0o755)
        for program in ("filter/pdftopdf", "filter/gstoraster", "filter/imagetoraster",
                        "filter/texttopdf", "backend/socket"):
            path = self.base / "bin" / program
            path.write_text("#!/bin/sh\n", encoding="utf-8")
            path.chmod(0o755)
        self.files = self.base / "cups-files.conf"
        self.files.write_text(CUPS_FILES.format(base=self.base), encoding="utf-8")
        (self.base / "cupsd.conf").write_text(CUPSD.format(base=self.base), encoding="utf-8")
        # Where no printer application of this machine is found.
        nowhere = {"SNAP_COMMON": str(self.base), "TMPDIR": str(self.base)}
        self.environment = {**os.environ, **nowhere, "CUPS_SERVER": str(self.base / "socket"),
                            "LC_ALL": "C"}
        self.process = None

    def start(self):
        # Pylint's advice of a with statement does not fit: it lives as long as the tests.
        self.process = subprocess.Popen(
            ["cupsd", "-f", "-c", self.base / "cupsd.conf", "-s", self.files],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if (self.base / "socket").exists():
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        raise RuntimeError("cupsd does not start")

    def stop(self):
        if self.process is not None:
            self.process.terminate()
            self.process.wait(timeout=30)
            self.process = None

    def run(self, *command, **more):
        return subprocess.run([*map(str, command)], env=self.environment, capture_output=True,
                              text=True, timeout=120, check=False, **more)


class SchedulerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scheduler = Scheduler()
        cls.addClassCleanup(shutil.rmtree, cls.scheduler.base, ignore_errors=True)
        cls.addClassCleanup(cls.scheduler.stop)
        cls.scheduler.start()
        cls.add_queue("stencil", "socket://anna.uri:geheim77@127.0.0.1:9/?snmp=false&token=tok77")

    @classmethod
    def add_queue(cls, name, uri):
        made = cls.scheduler.run("lpadmin", "-p", name, "-v", uri, "-P", ARGUMENTS.ppd, "-D",
                                 "Annas Drucker", "-L", "Hinterhof")
        if made.returncode != 0:
            raise RuntimeError(made.stderr)

    def doctor(self, *arguments):
        return self.scheduler.run(ARGUMENTS.drav, "doctor", "--cups-files", self.scheduler.files,
                                  *arguments)

    def test_state_of_the_queue(self):
        result = self.doctor("stencil")
        self.assertEqual((result.returncode, result.stderr), (1, ""), result.stdout)
        for line in (f"ok    scheduler: answers at {self.scheduler.base}/socket\n",
                     f"ok    filter: {self.scheduler.filter}\n",
                     "FAIL  queue stencil: stopped", "      fix: sudo cupsenable stencil\n",
                     "FAIL  queue stencil: takes no jobs\n      fix: sudo cupsaccept stencil\n",
                     "ok    queue stencil PPD: passes cupstestppd\n",
                     "ok    queue stencil raster: 8-bit grey"):
            self.assertIn(line, result.stdout)

        def without_space(report):  # which others take and leave meanwhile
            return re.sub(r"(?m)^.*picture space: .*\n", "", report)

        # The only queue of the filter.
        self.assertEqual(without_space(self.doctor().stdout), without_space(result.stdout))

    def test_fixes_mend_the_queue(self):
        self.add_queue("mended", "socket://127.0.0.1:9/?snmp=false")
        for command in ("cupsenable", "cupsaccept"):
            self.assertEqual(self.scheduler.run(command, "mended").returncode, 0)
        report = self.doctor("mended").stdout
        self.assertIn("ok    queue mended: ready to print, 0 jobs waiting\n", report)
        self.assertNotIn("FAIL  queue mended", report)
        self.scheduler.run("lpadmin", "-x", "mended")

    def test_what_the_scheduler_refuses_is_refused_here(self):
        """The rights that the doctor holds against a filter are the scheduler's own."""
        filter_program = self.scheduler.filter
        for mode in (0o755, 0o555, 0o775, 0o757, 0o4755, 0o2755):
            with self.subTest(mode=oct(mode)):
                filter_program.chmod(mode)
                self.add_queue("rights", "socket://127.0.0.1:9/?snmp=false")
                report = self.doctor("rights").stdout
                self.scheduler.run("lpadmin", "-x", "rights")
                filter_program.chmod(0o755)
                refused = "the scheduler has refused a filter of the queue" in report
                self.assertEqual(refused, mode not in (0o755, 0o555, 0o2755), report)
                self.assertEqual("FAIL  filter rights" in report, refused, report)

    def test_a_queue_that_lost_its_ppd(self):
        """Nothing but its model's name tells the scheduler then that it was ours."""
        self.add_queue("lost", "socket://127.0.0.1:9/?snmp=false")
        self.addCleanup(self.scheduler.run, "lpadmin", "-x", "lost")
        (self.scheduler.base / "etc/ppd/lost.ppd").unlink()
        for arguments in ((), ("lost",)):
            result = self.doctor(*arguments)
            self.assertEqual(result.returncode, 1, result.stdout)
            self.assertIn("FAIL  queue lost PPD: there is none", result.stdout)
            self.assertIn("      fix: sudo lpadmin -p lost -m drv:///drav.drv/dravsa43.ppd\n",
                          result.stdout)

    def test_unknown_queue(self):
        result = self.doctor("none")
        self.assertEqual((result.returncode, result.stdout), (2, ""))
        self.assertRegex(result.stderr, r'\Adrav: there is no queue "none"; there are: [^\n]*stencil')

    def test_bundle_hides_what_is_personal(self):
        self.scheduler.run("cupsaccept", "stencil")
        sent = self.scheduler.run("lp", "-U", "annasecret", "-d", "stencil", "-t",
                                  "Divorce papers", "-o", "raw", "-", input="x")
        self.assertEqual(sent.returncode, 0, sent.stderr)
        self.scheduler.run("cupsreject", "stencil")
        log = self.scheduler.base / "error_log"
        with log.open("a", encoding="utf-8") as file:
            file.write(staged_root.log_line("[Job 1] Cannot show Divorce papers of annasecret"))
        self.assertIn('"annasecret"', log.read_text(encoding="utf-8"))
        out = self.scheduler.base / "bundle.tar.gz"
        result = self.doctor("stencil", "--bundle", out)
        self.assertEqual((result.returncode, result.stderr), (1, ""), result.stdout)
        with tarfile.open(out) as archive:
            members = {member.name: archive.extractfile(member).read().decode()
                       for member in archive.getmembers()}
        everything = "".join(members.values()) + result.stdout
        for secret in ("annasecret", "Divorce", "anna.uri", "geheim77", "tok77", "Annas", "Hinterhof"):
            self.assertNotIn(secret, everything)
        self.assertIn("[Job 1] Cannot show [removed] of [removed]",
                      members["drav-support/error_log.txt"])
        self.assertIn("printer-state = stopped",
                      members["drav-support/queues/stencil/attributes.txt"])
        self.assertRegex(members["drav-support/platform.txt"], r"(?m)^scheduler \d+\.\d+")
        with open(ARGUMENTS.ppd, encoding="utf-8") as ppd:
            self.assertEqual(members["drav-support/queues/stencil/queue.ppd"], ppd.read())

    def test_without_a_scheduler_its_files_serve(self):
        environment = {**self.scheduler.environment, "CUPS_SERVER": "/none/socket"}
        result = subprocess.run([ARGUMENTS.drav, "doctor", "stencil", "--cups-files",
                                 self.scheduler.files], env=environment, capture_output=True,
                                text=True, timeout=60, check=False)
        self.assertEqual((result.returncode, result.stderr), (1, ""))
        self.assertIn("warn  scheduler: no scheduler answers at /none/socket", result.stdout)
        self.assertIn("      fix: ", result.stdout)
        self.assertIn("ok    queue stencil PPD: passes cupstestppd", result.stdout)


def main():
    parser = argparse.ArgumentParser()
    for name in ("drav", "filter", "ppd", "driver", "filter-dir", "driver-dir", "version", "source"):
        parser.add_argument(f"--{name}", required=True)
    _, rest = parser.parse_known_args(namespace=ARGUMENTS)
    os.environ["PATH"] += ":/usr/sbin"
    missing = [name for name in NEEDED if not shutil.which(name)]
    reason = staged_root.reason_to_skip() or (f"{missing[0]} is not installed" if missing else "")
    if reason:
        print(f"SKIPPED: {reason}")
        sys.exit(harness.SKIPPED)
    harness.run_tests(sys.argv[:1] + rest)


if __name__ == "__main__":
    main()
