#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Runs `drav doctor` on staged systems in which one thing is wrong.

    test_doctor.py --drav FILE --filter FILE --ppd FILE --driver FILE
                   --filter-dir DIR --driver-dir DIR --version TEXT
"""
import argparse
import os
import pathlib
import re
import resource
import shutil
import socket
import stat
import subprocess
import sys
import tarfile
import tempfile
import threading
import unittest

import harness
import staged_root

ARGUMENTS = argparse.Namespace()
DAY = 24 * 60 * 60
SECRETS = {
    "uri_user": "anna.uriuser", "uri_password": "Tr0ub4dor@x", "uri_token": "tok-778812",
    "user": "annasecret", "title": "Divorce papers (draft)", "info": "Annas Stube",
    "location": "Hinterhof 7",
}


class DoctorCase(unittest.TestCase):
    def setUp(self):
        self.root = staged_root.StagedRoot(
            filter_program=ARGUMENTS.filter, ppd=ARGUMENTS.ppd, driver=ARGUMENTS.driver,
            filter_dir=ARGUMENTS.filter_dir, driver_dir=ARGUMENTS.driver_dir)
        self.addCleanup(self.root.remove)
        self.outputs = pathlib.Path(tempfile.mkdtemp(prefix="drav-doctor-"))
        self.addCleanup(shutil.rmtree, self.outputs, ignore_errors=True)

    def run_doctor(self, *arguments, **more):
        return subprocess.run([ARGUMENTS.drav, "doctor", "--root", self.root.path,
                               *map(str, arguments)], capture_output=True, text=True, timeout=120,
                              check=False, **more)

    def report(self, *arguments, status):
        result = self.run_doctor(*arguments)
        self.assertEqual((result.returncode, result.stderr), (status, ""), result.stdout)
        return result.stdout

    def assert_healthy(self, *arguments):
        report = self.report(*arguments, status=0)
        self.assertNotRegex(report, r"(?m)^(warn|FAIL)")
        return report

    def assert_found(self, level, check, text, *fixes, arguments=(), only=True):
        """One finding of that level, check and text, with these fixes beneath."""
        report = self.report(*arguments, status=1)
        found = [match for match in re.finditer(
            r"(?m)^(warn|FAIL)  ([^:\n]+): (.*)\n((?:(?: {8}| {6}fix: ).*\n)*)", report)]
        if only:
            self.assertEqual(len(found), 1, report)
        match = next((one for one in found if one[2] == check and text in one[3]), None)
        self.assertIsNotNone(match, report)
        self.assertEqual(match[1], level, report)
        for fix in fixes:
            self.assertIn(f"fix: {fix}", match[4])
        return match[4]

    def assert_failed(self, result, *words):
        self.assertEqual((result.returncode, result.stdout), (2, ""), result.stderr)
        self.assertRegex(result.stderr, r"\Adrav: [^\n]+\n\Z")
        for word in words:
            self.assertIn(word, result.stderr)


class HealthyTest(DoctorCase):
    def test_all_is_ok(self):
        report = self.assert_healthy()
        for line in (rf"ok    filter: {self.root.filter}",
                     "ok    filter folders: ", "ok    filter rights: .*0755",
                     rf"ok    filter start: it starts and finds its libraries, version {ARGUMENTS.version}",
                     "ok    converters: ", "ok    driver files: ", "ok    pictures: ",
                     "ok    picture space: 0 pictures", "ok    queue stencil: ready to print",
                     r"ok    queue stencil device: socket://192.0.2.10/\?snmp=false",
                     "ok    queue stencil PPD: passes cupstestppd",
                     f"ok    queue stencil version: .*{ARGUMENTS.version}",
                     "ok    queue stencil chain: ", "ok    queue stencil raster: 8-bit grey",
                     "ok    queue stencil record: recording is off, 0 records",
                     "ok    error log: no trouble", "skip  scheduler: ",
                     r"0 failures, 0 warnings, \d+ ok, 1 not checked"):
            self.assertRegex(report, "(?m)^" + line)
        self.assertNotIn("queue other", report)  # its PPD names no filter of ours
        self.assertIn("queue stencil:", self.assert_healthy("stencil"))

    def test_without_queues(self):
        self.root.ppd.unlink()
        self.root.at("/etc/cups/printers.conf").unlink()
        self.assertIn("skip  queues: none uses the filter", self.assert_healthy())

    def test_a_system_in_a_relative_folder(self):
        result = subprocess.run([ARGUMENTS.drav, "doctor", "--root", self.root.path.name],
                                capture_output=True, text=True, check=False, timeout=60,
                                cwd=self.root.path.parent)
        self.assertEqual((result.returncode, result.stderr), (0, ""), result.stdout)


class NobodyTest(DoctorCase):
    """As a user without rights on a system with the folders and modes of a real one."""

    def setUp(self):
        super().setUp()
        self.program = self.outputs / "drav"
        shutil.copy(ARGUMENTS.drav, self.program)
        self.outputs.chmod(0o755)
        self.counts = self.outputs / "counts"  # of a coverage build, which nobody may add to
        self.counts.mkdir()
        self.counts.chmod(0o777)
        for path, mode in ((self.root.at("/var/spool/cups"), 0o710), (self.root.log, 0o640),
                           (self.root.at("/etc/cups/ppd"), 0o755), (self.root.ppd, 0o640),
                           (self.root.at("/etc/cups/printers.conf"), 0o600)):
            path.chmod(mode)
            os.chown(path, 0, self.root.lp[1])

    def run_doctor(self, *arguments, **more):
        return subprocess.run([self.program, "doctor", "--root", self.root.path, *arguments],
                              capture_output=True, text=True, timeout=120, check=False,
                              user=65534, group=65534, extra_groups=[], cwd="/",
                              env=os.environ | {"GCOV_PREFIX": str(self.counts)}, **more)

    def test_what_may_not_be_read_is_not_checked(self):
        report = self.assert_healthy()
        for check in ("pictures", "picture space", "queue stencil PPD", "error log"):
            self.assertRegex(report, rf"(?m)^skip  {check}: not checked: run with sudo \(.+\)$")
        self.assertNotIn("none uses the filter", report)
        self.root.ppd.chmod(0o644)
        report = self.assert_healthy()
        for check in ("", " device", " record"):
            self.assertRegex(report, rf"(?m)^skip  queue stencil{check}: not checked: run with sudo")
        self.assertIn("ok    queue stencil raster", report)

    def test_programs_and_devices_that_may_not_be_looked_at(self):
        self.root.ppd.chmod(0o644)
        self.root.at("/etc/cups/printers.conf").chmod(0o644)
        self.root.printers(uri="serial:/dev/serial/port?baud=9600")
        self.root.at("/etc/cups/printers.conf").chmod(0o644)
        self.root.write(self.root.at("/dev/serial/port"), "").parent.chmod(0o700)
        (self.root.server_bin / "backend").chmod(0o700)
        self.root.driver.chmod(0o600)
        report = self.assert_healthy()
        self.assertEqual(len(re.findall(r"(?m)^skip  queue stencil device: not checked: run with "
                                        r"sudo", report)), 2, report)
        self.assertIn("skip  driver files: not checked: run with sudo", report)

    def test_converters_that_may_not_be_looked_at(self):
        self.root.server_bin.chmod(0o750)
        report = self.report(status=1)  # closed to the spooler, which nobody can see
        self.assertIn("skip  filter: not checked: run with sudo", report)
        self.assertIn("skip  converters: not checked: run with sudo", report)
        self.assertNotRegex(report, r"(?m)^\w+ +converters: .*missing")

    def test_records_that_may_not_be_counted(self):
        self.root.ppd.chmod(0o644)
        self.root.at("/var/spool/cups").chmod(0o711)
        self.assertIn("ok    queue stencil record: recording is off; records not counted: run with "
                      "sudo\n", self.assert_healthy())

    def test_real_faults_are_seen_all_the_same(self):
        self.root.at("/var/spool").chmod(0o755)
        self.root.at("/var/spool/cups").chmod(0o700)
        self.assert_found("warn", "pictures", "user lp cannot enter")


class FilterTest(DoctorCase):
    def test_missing(self):
        self.root.filter.unlink()
        self.assert_found("FAIL", "filter", "No such file", "sudo apt-get install --reinstall")

    def test_empty_and_folder(self):
        self.root.filter.write_bytes(b"")
        self.assert_found("FAIL", "filter", "is empty", "sudo apt-get install --reinstall")
        self.root.filter.unlink()
        self.root.filter.mkdir()
        self.assert_found("FAIL", "filter", "is not a file", f"sudo rm -r {self.root.filter}")

    def test_others_can_write(self):
        for mode in (0o775, 0o757, 0o777):
            self.root.filter.chmod(mode)
            self.assert_found("FAIL", "filter rights", f"(mode {mode:04o}); the scheduler refuses",
                              f"sudo chmod 755 {self.root.filter}")

    def test_not_roots(self):
        os.chown(self.root.filter, self.root.lp[0], 0)
        report = self.assert_found("FAIL", "filter rights", "not to root",
                                   f"sudo chown root:root {self.root.filter}",
                                   f"sudo chmod 755 {self.root.filter}")
        self.assertTrue(report)

    def test_set_user_id(self):
        self.root.filter.chmod(0o4755)
        self.assert_found("FAIL", "filter rights", "set-user-id", "sudo chmod 755")

    def test_not_executable_for_the_spooler(self):
        for mode in (0o644, 0o744, 0o754):
            self.root.filter.chmod(mode)
            self.assert_found("FAIL", "filter rights", f"user lp may not run it (mode {mode:04o})",
                              f"sudo chmod 755 {self.root.filter}", only=False)

    def test_what_others_can_change_is_not_started(self):
        marker = self.outputs / "started"
        self.outputs.chmod(0o777)
        self.root.filter.write_text(f"#!/bin/sh\ntouch {marker}\n", encoding="utf-8")
        self.root.filter.chmod(0o777)
        self.assertIn("skip  filter start: not tried", self.report(status=1))
        self.assertFalse(marker.exists())

    def test_is_not_started_as_root_nor_can_it_write(self):
        told = self.outputs / "id"
        self.outputs.chmod(0o777)
        self.root.filter.write_text(
            f"#!/bin/sh\necho \"x v$(id -u).$(id -g).$(id -G | wc -w)\" >&2\n"
            f"(echo long > {told})\nexit 1\n", encoding="utf-8")
        report = self.report(status=1)
        self.assertIn(f"version {self.root.lp[0]}.{self.root.lp[1]}.1\n", report)
        self.assertEqual(told.read_text(encoding="utf-8") if told.exists() else "", "")

    def test_folder_of_the_filter(self):
        self.root.filter.parent.chmod(0o777)
        self.assert_found("FAIL", "filter folders", "the scheduler refuses all filters in it",
                          f"sudo chmod go-w,u-s {self.root.filter.parent}")
        self.root.filter.parent.chmod(0o1777)
        self.assert_found("FAIL", "filter folders", "the scheduler refuses all filters in it")
        self.root.filter.parent.chmod(0o755)
        os.chown(self.root.filter.parent, self.root.lp[0], 0)
        self.assert_found("FAIL", "filter folders", "not to root",
                          f"sudo chown root:root {self.root.filter.parent}")

    def test_folders_above(self):
        above = self.root.filter.parent.parent
        above.chmod(0o777)
        self.assert_found("warn", "filter folders", f"{above} group or others can write",
                          f"sudo chmod go-w,u-s {above}")
        above.chmod(0o1777)
        self.assert_healthy()
        # Its owner may rename what lies in it, whosever that is.
        os.chown(above, 65534, 0)
        self.assert_found("warn", "filter folders", f"{above} belongs to user 65534, not to root; "
                          "whoever can write there can replace the filter",
                          f"sudo chown root:root {above}", f"sudo chmod go-w,u-s {above}")
        self.assertIn("skip  filter start: not tried", self.report(status=1))
        os.chown(above, 0, 0)
        above.chmod(0o700)
        self.assert_found("FAIL", "filter folders", f"user lp cannot enter {above} (mode 0700)",
                          f"sudo chmod a+x {above}", only=False)

    def test_made_for_another_machine(self):
        data = bytearray(self.root.filter.read_bytes())
        data[18:20] = (0x1234).to_bytes(2, "little")
        self.root.filter.write_bytes(data)
        self.assert_found("FAIL", "filter start",
                          "Exec format error: it is made for another kind of machine",
                          "sudo apt-get install --reinstall")

    def test_made_for_a_system_whose_loader_is_not_here(self):
        data = self.root.filter.read_bytes()
        loader = re.search(rb"/lib[^\0]*/ld-[^\0]+\0", data)
        if loader is None:
            self.skipTest("the filter asks for no loader")
        self.root.filter.write_bytes(data.replace(loader[0], loader[0].replace(b"/ld-", b"/no-")))
        self.assert_found("FAIL", "filter start", "No such file or directory: the loader",
                          "sudo apt-get install --reinstall")

    def test_no_program_at_all(self):
        self.root.filter.write_bytes(b"GIF89a")
        self.assert_found("FAIL", "filter start", "Exec format error")
        self.root.filter.write_text("#!/bin/sh\nexit 3\n", encoding="utf-8")
        self.assert_found("FAIL", "filter start", "(status 3) instead of its usage")

    def test_missing_library(self):
        self.root.edit_filter(b"libcups.so.2\0", b"libcupz.so.2\0")
        self.assert_found("FAIL", "filter start", "libcupz.so.2",
                          "sudo apt-get install --reinstall libcups2 libcupsimage2")

    def test_crash(self):
        self.root.filter.write_text("#!/bin/sh\nkill -SEGV $$\n", encoding="utf-8")
        self.assert_found("FAIL", "filter start", "crashes: signal 11", only=False)

    def test_another_version(self):
        other = ARGUMENTS.version[:-1] + ("1" if ARGUMENTS.version[-1] != "1" else "2")
        self.root.edit_filter(ARGUMENTS.version.encode() + b"\0", other.encode() + b"\0")
        self.assert_found("warn", "versions", f"the filter is {other}", only=False)
        self.assert_found("warn", "queue stencil version", f"the filter {other}",
                          "sudo lpadmin -p stencil -m drv:///drav.drv/", only=False)

    def test_a_filter_elsewhere(self):
        self.root.edit_ppd(" rastertodrav", " /opt/x y/rastertodrav")
        self.root.edit_ppd("/opt/x y/", "/opt/drav/")
        self.assert_found("FAIL", "filter", f"{self.root.path}/opt/drav/rastertodrav: No such file")
        (self.root.at("/opt/drav")).mkdir(parents=True)
        shutil.move(self.root.filter, self.root.at("/opt/drav/rastertodrav"))
        self.assert_healthy()


class ChainTest(DoctorCase):
    def test_converters(self):
        for name in ("pdftopdf", "imagetoraster", "texttopdf"):
            path = self.root.filter.parent / name
            path.chmod(0o644)
            self.assert_found("FAIL", "converters", f"{name} (",
                              "sudo apt-get install --reinstall cups-filters")
            path.chmod(0o755)

    def test_rasterizer(self):
        """Others that could do the same are no help while the rules prefer this one."""
        gs, filters = self.root.at("/usr/bin/gs"), self.root.filter.parent
        for name in ("pdftoraster", "mupdftoraster"):
            self.root.write(filters / name, "#!/bin/sh\n", 0o755)
        gs.rename(gs.with_name("gs.away"))
        self.assert_found("FAIL", "converters", "Ghostscript (gs), which gstoraster",
                          "sudo apt-get install --reinstall ghostscript")
        gs.with_name("gs.away").rename(gs)
        (filters / "gstoraster").unlink()
        for rules in (staged_root.RULES, ""):
            self.root.rules.write_text(rules, encoding="utf-8")
            self.assert_found("FAIL", "converters", "gstoraster (PDF to pages) is missing",
                              "sudo apt-get install --reinstall cups-filters")

    def test_a_system_that_never_had_gstoraster(self):
        filters = self.root.filter.parent
        self.root.rules.write_text(
            "application/vnd.cups-pdf\tapplication/vnd.cups-raster\t100\tpdftoraster\n"
            "application/vnd.cups-pdf nonsense\n", encoding="utf-8")
        (filters / "gstoraster").unlink()
        self.root.at("/usr/bin/gs").unlink()
        self.assert_found("FAIL", "converters", "pdftoraster (PDF to pages) is missing")
        self.root.write(filters / "pdftoraster", "#!/bin/sh\n", 0o755)
        self.assert_healthy()
        # The scheduler's own folder may have rules, too.
        self.root.write(self.root.at("/etc/cups/local.convs"), staged_root.RULES)
        self.assert_found("FAIL", "converters", "gstoraster (PDF to pages) is missing", only=False)

    def test_driver_source(self):
        text = self.root.driver.read_text(encoding="utf-8")
        self.root.driver.write_text(text.replace(f"Version {ARGUMENTS.version}", "Version 1.0"),
                                    encoding="utf-8")
        self.assert_found("warn", "driver files", "another version", "sudo apt-get")
        self.root.driver.unlink()
        self.assert_found("warn", "driver files", "No such file", "sudo apt-get")


class FolderTest(DoctorCase):
    def fix(self):
        return f"sudo install -d -o root -g lp -m 1770 {self.root.tmp}"

    def test_picture_folder(self):
        self.root.tmp.chmod(0o755)
        self.assert_found("warn", "pictures", "user lp cannot write to", self.fix())
        self.root.tmp.chmod(0o777)
        self.assert_found("warn", "pictures", "everyone can write to", self.fix())
        self.root.tmp.rmdir()
        self.assert_found("warn", "pictures", "No such file", self.fix())
        self.root.tmp.symlink_to("/tmp")
        self.assert_found("warn", "pictures", "symbolic link", self.fix())

    def test_the_fix_mends_it(self):
        self.root.tmp.chmod(0o755)
        lines = self.assert_found("warn", "pictures", "user lp cannot write to")
        command = re.search(r"fix: sudo (install .*)", lines)[1]
        subprocess.run(command, shell=True, check=True)
        self.assert_healthy()

    def test_picture_space(self):
        self.root.picture("origin_2026-1-2_3_4_5_0.bmp", 1000)
        self.root.picture("dithered_2026-1-2_3_4_5_1.bmp", 234)
        self.root.picture("other.bmp", 10 ** 9)
        self.assertIn("picture space: 2 pictures of customers' pages, 1.2 kB", self.assert_healthy())
        self.root.picture("origin_2026-1-2_3_4_6_0.bmp", 600 * 10 ** 6)  # a hole: eats no disk
        self.assert_found("warn", "picture space", "3 pictures of customers' pages, 600.0 MB",
                          f"sudo drav doctor --clean --older-than 0 --folder {self.root.tmp}")
        self.root.picture("origin_2026-1-2_3_4_6_0.bmp", 600 * 10 ** 6, age=8 * DAY)
        self.assert_found("warn", "picture space", "600.0 MB",
                          f"sudo drav doctor --clean --folder {self.root.tmp}")

    def test_records(self):
        self.root.edit_ppd("*DefaultRecordPrinterCommands: 0", "*DefaultRecordPrinterCommands: 1")
        self.root.write(self.root.tmp / "drav-20260101000000.bin", "x" * 100)
        self.assert_found("warn", "queue stencil record", "recording is on, 1 records, 100 bytes",
                          "sudo lpadmin -p stencil -o RecordPrinterCommands=0")
        self.root.edit_ppd("/var/spool/cups/tmp/drav", "/var/none/drav")
        self.assert_found("FAIL", "queue stencil record", "/var/none: No such file",
                          f"sudo install -d -o root -g lp -m 1770 {self.root.path}/var/none")


class PpdTest(DoctorCase):
    NEW = "sudo lpadmin -p stencil -m drv:///drav.drv/"

    def test_inverted_raster(self):
        for space in (0, 18):
            with self.subTest(space=space):
                text = self.root.ppd.read_bytes()
                self.root.edit_ppd("/cupsColorSpace 3", f"/cupsColorSpace {space}")
                self.assert_found("FAIL", "queue stencil raster",
                                  f"arrive inverted and print as black sheets: "
                                  f"cupsColorSpace {space} instead of 3", self.NEW)
                self.root.ppd.write_bytes(text)

    def test_no_eight_bits(self):
        self.root.edit_ppd("/cupsBitsPerColor 8", "")
        self.assert_found("FAIL", "queue stencil raster", "pages of 1 bits a pixel", self.NEW)

    def test_a_choice_that_inverts(self):
        self.root.edit_ppd(
            "*CloseUI: *ColorModel",
            '*ColorModel White/White: "<</cupsColorSpace 0/cupsBitsPerColor 8>>setpagedevice"\n'
            "*CloseUI: *ColorModel")
        # cupstestppd has its own opinion of a choice without translations.
        self.assert_found("warn", "queue stencil raster", "with ColorModel=White: pages arrive",
                          self.NEW, only=False)

    def test_version(self):
        self.root.edit_ppd(f'*FileVersion: "{ARGUMENTS.version}"', '*FileVersion: "2.0"')
        self.assert_found("warn", "queue stencil version", 'the PPD is of version "2.0"', self.NEW)

    def test_chain_lines(self):
        for old, new, level, text in (
                ("*cupsManualCopies: True", "*cupsManualCopies: False", "warn", "several copies"),
                ("*MaxMediaWidth", "*MinMediaWidth", "warn", "wide pages run over the head"),
                (' 0 rastertodrav"\n', ' 0 rastertoother"\n', "FAIL", "do not name rastertodrav")):
            with self.subTest(new=new):
                whole = self.root.ppd.read_bytes()
                self.root.edit_ppd(old, new)
                if "other" in new:  # cupsFilter alone still names it
                    self.root.edit_ppd("*cupsFilter: \"application/vnd.cups-raster 0 rastertoother",
                                       "*cupsFilter: \"application/vnd.cups-raster 0 rastertodrav")
                self.assert_found(level, "queue stencil chain", text, self.NEW)
                self.root.ppd.write_bytes(whole)

    def test_receipts_that_are_as_long_as_their_paper(self):
        """A note and no finding; none for a queue that trims, nor for stencils."""
        self.assertNotIn("note", self.assert_healthy())
        note = ("note  queue stencil paper: each receipt is as long as its paper, and the blank rest "
                "prints too; TrimPaper=End stops after the last line\n"
                "      tip: sudo lpadmin -p stencil -o TrimPaper=End\n")
        for model in ("dravr582", "dravr802", "dravr803"):
            ppd = pathlib.Path(ARGUMENTS.ppd).with_name(f"{model}.ppd")
            self.root.ppd.write_bytes(ppd.read_bytes())
            report = self.assert_healthy()
            self.assertIn(note, report)
            self.assertRegex(report, r"0 failures, 0 warnings, \d+ ok, 1 not checked, 1 note\n\Z")
            for choice in ("End", "Both"):
                self.root.ppd.write_bytes(ppd.read_bytes())
                self.root.edit_ppd("*DefaultTrimPaper: None", f"*DefaultTrimPaper: {choice}")
                self.assertNotIn("note", self.assert_healthy())

    def test_margins(self):
        text = self.root.ppd.read_text(encoding="latin-1")
        text = re.sub(r'(\*ImageableArea A4[^:]*: )"0 0 ', r'\1"5 5 ', text)
        self.root.ppd.write_text(text, encoding="latin-1")
        self.assert_found("warn", "queue stencil chain", "paper size A4 has margins", self.NEW)

    def test_cupstestppd(self):
        self.root.edit_ppd("*Product:", "*Produkt:")
        lines = self.assert_found("FAIL", "queue stencil PPD", "fails cupstestppd", self.NEW)
        self.assertIn("**FAIL**  REQUIRED Product", lines)

    def test_no_ppd(self):
        self.root.ppd.write_bytes(b"\0\1\2 rubbish")
        self.assert_found("FAIL", "queue stencil PPD", "cannot be read", "sudo lpadmin -p stencil",
                          arguments=("stencil",))
        self.root.ppd.unlink()
        for arguments in ((), ("stencil",)):  # the queue is known as ours without it
            self.assert_found("FAIL", "queue stencil PPD", "there is none", self.NEW,
                              arguments=arguments)

    def test_no_ppd_and_no_sign_of_a_model(self):
        self.root.ppd.unlink()
        for model in ("", "MakeModel Local Raw Printer\n"):
            self.root.printers(make_model=model)
            self.assert_found("warn", "queues", "none uses the filter, and these have no PPD: stencil",
                              "sudo lpadmin -p stencil -m MODEL")
        self.root.printers(make_model="", uri="ipp://192.0.2.10/ipp/print")  # needs none
        self.assertIn("skip  queues: none uses the filter", self.assert_healthy())
        self.root.printers(make_model="MakeModel Else\n")
        self.root.write(self.root.ppd, staged_root.OTHER_PPD)
        self.assertIn("skip  queues: none uses the filter", self.assert_healthy())

    def test_a_queue_of_another_driver(self):
        self.root.edit_ppd("rastertodrav", "rastertoother")
        self.assertIn("none uses the filter", self.assert_healthy())
        self.assert_found("FAIL", "queue stencil chain", "do not name rastertodrav",
                          arguments=("stencil",))


class QueueTest(DoctorCase):
    def test_state(self):
        self.root.printers(state="Stopped", more="StateMessage Filter failed\nReason paused\n")
        self.assert_found("FAIL", "queue stencil", "stopped (Filter failed)",
                          "sudo cupsenable stencil")
        self.root.printers(accepting="No")
        self.assert_found("FAIL", "queue stencil", "takes no jobs", "sudo cupsaccept stencil")

    def test_reasons(self):
        for reason, level, text, fix in (
                ("cups-missing-filter-warning", "FAIL", "does not find a filter",
                 'mend "filter" and "converters" above'),
                ("cups-insecure-filter-warning", "FAIL", "because of its rights", "mend the rights"),
                ("media-empty-error", "warn", "reports media-empty-error", "look at the printer")):
            self.root.printers(more=f"Reason {reason}\n")
            self.assert_found(level, "queue stencil", text, fix)

    def test_the_program_that_the_scheduler_missed(self):
        for program, package in (("gstoraster", "cups-filters cups-filters-core-drivers"),
                                 ("pdftopdf", "cups-filters cups-filters-core-drivers"),
                                 ("rastertodrav", "printer-driver-drav")):
            self.root.printers(more=f'StateMessage File "/usr/lib/cups/filter/{program}" not '
                                    "available: No such file or directory\n"
                                    "Reason cups-missing-filter-warning\n")
            self.assert_found("FAIL", "queue stencil", f"does not find {program}",
                              f"sudo apt-get install --reinstall {package}")

    def test_device_address(self):
        for uri, level, text, fix in (
                ("nonsense", "FAIL", "nonsense is not a device address", "sudo lpadmin -p stencil -v"),
                ("foo://x/", "FAIL", 'no backend for "foo:"', "sudo apt-get install"),
                ("socket://192.0.2.10:9101", "warn", "SNMP",
                 "sudo lpadmin -p stencil -v 'socket://192.0.2.10:9101/?snmp=false'"),
                ("serial:/dev/ttyS0", "warn", "names no speed",
                 "sudo lpadmin -p stencil -v 'serial:/dev/ttyS0?baud=115200'"),
                ("serial:/dev/ttyS9?baud=9600", "FAIL", "/dev/ttyS9: No such file", "plug"),
                ("parallel:/dev/lp9", "FAIL", "/dev/lp9: No such file", "plug"),
                ("file:/dev/null", "warn", "jobs go to a file", "sudo lpadmin -p stencil -v"),
                ("ipp://192.0.2.10/ipp/print", "warn", "untouched", "sudo lpadmin")):
            with self.subTest(uri=uri):
                self.root.printers(uri=uri)
                self.assert_found(level, "queue stencil device", text, fix)
        self.root.printers(uri="serial:/dev/ttyS0?baud=115200")
        self.assert_healthy()

    def test_usb_printer_that_is_not_plugged_in(self):
        self.root.printers(uri="usb://Drav/Stencil?serial=1")
        self.assert_found("warn", "queue stencil device", "no USB printer is plugged in",
                          "plug the printer in")
        self.root.usb_printer(printer_class="08")  # a memory stick
        self.assert_found("warn", "queue stencil device", "no USB printer is plugged in")
        self.root.usb_printer()
        self.assertIn('ok    queue stencil device: plugged in: "Drav Stencil S1"\n',
                      self.assert_healthy())

    def test_usb_printer_by_its_node(self):
        self.root.printers(uri="usb:/dev/usb/lp0")
        self.assert_found("FAIL", "queue stencil device", "/dev/usb/lp0: No such file", "plug")
        self.root.write(self.root.at("/dev/usb/lp0"), "")
        self.assert_healthy()

    def test_device_addresses_of_the_documents(self):
        """What the documents say of a queue's address is what the doctor advises.

        The printer application is a server of its own, which asks no SNMP.
        """
        self.root.usb_printer()
        for name in ("ttyUSB0", "usb/lp0", "lp0"):
            self.root.write(self.root.at(f"/dev/{name}"), "")
        source = pathlib.Path(ARGUMENTS.source)
        seen = set()
        for path in (source / "README.md", *sorted((source / "docs").glob("*.md"))):
            commands = re.sub(r"drav-printer-app (?:add|devices) .*", "",
                              path.read_text(encoding="utf-8"))
            for uri in re.findall(r"-v ['\"]?((?:socket|usb|serial|parallel):[^\s'\"`]+)", commands):
                if not re.fullmatch(r"[\w:/.?=&%+-]+", uri):
                    continue  # an address to be filled in
                seen.add(uri.partition(":")[0])
                with self.subTest(f"{path.name} {uri}"):
                    self.root.printers(uri=uri)
                    self.assert_healthy()
        self.assertIn("socket", seen)

    def test_backend_rights(self):
        backend = self.root.server_bin / "backend" / "socket"
        backend.chmod(0o777)
        self.assert_found("FAIL", "queue stencil device", "the scheduler refuses it",
                          f"sudo chmod go-w,u-s {backend}")
        backend.chmod(0o644)
        self.assert_found("FAIL", "queue stencil device", "not executable", f"sudo chmod u+x {backend}")

    def test_connection(self):
        received = []
        with socket.create_server(("127.0.0.1", 0)) as server:
            port = server.getsockname()[1]

            def serve():
                call, _ = server.accept()
                with call:
                    received.append(call.recv(100))

            thread = threading.Thread(target=serve)
            thread.start()
            self.root.printers(uri=f"socket://127.0.0.1:{port}/?snmp=false")
            self.assertIn("127.0.0.1 takes connections", self.assert_healthy("--connect"))
            thread.join(timeout=20)
        self.assertEqual(received, [b""])
        self.assert_found("FAIL", "queue stencil device", f"port {port}: Connection refused",
                          "switch the printer on", arguments=("--connect",))
        self.assert_healthy()  # nobody is called unless asked

    def test_hostile_queue_names(self):
        for name in ("../../../etc/passwd", "a b", "", "-x", "a" * 200, "x\ny", ".hidden"):
            with self.subTest(name=name):
                result = self.run_doctor("--", name) if name else self.run_doctor("")
                if name:
                    self.assert_failed(result, "cannot be the name of a queue")
        self.assert_failed(self.run_doctor("none"), 'no queue "none"; there are: other, stencil')
        self.root.printers(queue="we$ird;q")
        self.root.ppd.rename(self.root.ppd.with_name("we$ird;q.ppd"))
        self.root.printers(queue="we$ird;q", state="Stopped")
        self.assert_found("FAIL", "queue we$ird;q", "stopped", "sudo cupsenable 'we$ird;q'")


class LogTest(DoctorCase):
    def write_log(self, *lines):
        self.root.log.write_text("".join(lines), encoding="utf-8")

    def test_rights_problem_is_named(self):
        refused = staged_root.log_line('[Job 7] File "/usr/lib/cups/filter/rastertodrav" has '
                                       "insecure permissions (0100777/uid=0/gid=0).")
        self.write_log(refused, staged_root.log_line(
            "[Job 7] Stopping job because the scheduler could not execute a filter."))
        lines = self.assert_found("warn", "error log", "refused a program because of its rights",
                                  'see "filter rights" and "filter folders" above')
        self.assertIn("insecure permissions (0100777", lines)
        self.assertIn("could not execute a filter", lines)

    def test_other_known_troubles(self):
        for text, level, meaning in (
                ("execv failed: Exec format error", "D", "another kind of machine"),
                ("PID 7 (/usr/lib/cups/filter/rastertodrav) stopped with status 113 "
                 "(Permission denied)", "D", "closed to the spool user"),
                ("stencil: error while loading shared libraries: libcups.so.2: cannot", "D",
                 "a library was missing"),
                ("PID 7 (/usr/lib/cups/filter/rastertodrav) crashed on signal 11", "D", "crashed"),
                ("Unsupported bits per pixel : 1 ! Requires 8 bits per pixel!", "E", "not 8 bits"),
                ("DravPrinter::saveImage: unable to open the file /var/x.bmp", "D",
                 "pictures could not be saved"),
                ("Job stopped due to filter errors; please consult the file", "E",
                 "stopped by a filter's failure")):
            with self.subTest(text=text):
                self.write_log(staged_root.log_line('[Job 9] Queued on "stencil" by "x".', "I"),
                               staged_root.log_line(f"[Job 9] {text}", level))
                self.assert_found("warn", "error log", meaning)

    def test_programs_that_could_not_be_started(self):
        for text, meaning, fix in (
                ('stencil: File \\"/usr/lib/cups/filter/gstoraster\\" not available: No such file '
                 "or directory", "gstoraster could not be started", "cups-filters"),
                ('[Job 9] Unable to start filter "pdftopdf" - No such file or directory.',
                 "pdftopdf could not be started", "cups-filters"),
                ('[Job 9] Unable to start filter "rastertodrav" - No such file or directory.',
                 "rastertodrav could not be started", "printer-driver-drav"),
                ("[Job 9] Unable to launch Ghostscript: gs: No such file or directory",
                 "Ghostscript could not be started", "ghostscript")):
            with self.subTest(text=text):
                self.write_log(staged_root.log_line('[Job 9] Queued on "stencil" by "x".', "I"),
                               staged_root.log_line(text))
                self.assert_found("warn", "error log", meaning,
                                  f"sudo apt-get install --reinstall {fix}")

    def test_an_encrypted_pdf(self):
        told = (staged_root.log_line('[Job 9] Queued on "stencil" by "x".', "I"),
                staged_root.log_line("[Job 9] loadFilename failed: /var/spool/cups/d00009-001: "
                                     "invalid password"),
                staged_root.log_line("[Job 9] Job stopped due to filter errors; please consult "
                                     "the /var/log/cups/error_log file for details."))
        self.write_log(*told)
        advice = self.assert_found("warn", "error log", "a PDF is encrypted",
                                   "save a copy without the password and print that")
        self.assertNotIn("debug-logging", advice)
        # Of another job nothing more is known.
        self.write_log(*told, told[0].replace("Job 9", "Job 10"), told[2].replace("Job 9", "Job 10"))
        advice = self.assert_found("warn", "error log", "a PDF is encrypted")
        self.assertIn("fix: cupsctl --debug-logging", advice)

    def test_the_filters_own_warning_is_known(self):
        source = pathlib.Path(ARGUMENTS.source) / "filter" / "print_job.cc"
        self.assertIn("may print inverted", re.sub(r'"\s*"', "", source.read_text(encoding="utf-8")))
        self.write_log(staged_root.log_line('[Job 9] Queued on "stencil" by "x".', "I"),
                       staged_root.log_line("[Job 9] WARN:it may print inverted", "D"))
        self.assert_found("warn", "error log", "may have printed black")

    def test_what_does_not_matter(self):
        self.write_log(
            staged_root.log_line("[Job 7] rastertodrav is broken", age=2 * DAY),
            staged_root.log_line('[Job 8] Queued on "other" by "x".', "I"),
            staged_root.log_line("[Job 8] Unable to start another filter"),
            staged_root.log_line("other: out of paper"),
            staged_root.log_line("stencil2: out of paper"),
            "no line of a log\n", "\n", "E [nonsense] [Job 1] x\n", "E [", "\0\xff" * 50)
        self.assert_healthy()

    def test_logs_that_cannot_be_read(self):
        self.root.log.unlink()
        self.assertIn("skip  error log: ", self.assert_healthy())
        self.root.write(self.root.at("/etc/cups/cups-files.conf"), "ErrorLog syslog\n")
        self.assertIn("skip  error log: kept by syslog", self.assert_healthy())
        self.root.write(self.root.at("/etc/cups/cups-files.conf"), "ErrorLog /var/fifo\n")
        os.mkfifo(self.root.at("/var/fifo"))
        self.assertIn("skip  error log: ", self.assert_healthy())

    def test_a_long_log(self):
        bad = staged_root.log_line("[Job 7] Unable to start filter \"rastertodrav\" - No such file")
        filler = staged_root.log_line("[Client 1] Waiting for request.", "D")
        self.write_log(filler * (9 * 2 ** 20 // len(filler)), bad)
        self.assert_found("warn", "error log", "1 lines of trouble")

    def test_settings_of_the_scheduler(self):
        self.root.write(self.root.at("/etc/cups/cups-files.conf"),
                        "# x\nserverroot /opt/cups\nErrorLog /opt/log\nUser nobody\nGroup nogroup\n")
        shutil.move(self.root.at("/etc/cups/ppd"), self.root.at("/opt/cups/ppd"))
        shutil.move(self.root.at("/etc/cups/printers.conf"), self.root.at("/opt/cups/printers.conf"))
        self.root.write(self.root.at("/opt/log"), "")
        self.root.tmp.chmod(0o1777)
        self.assertIn("queue stencil: ready", self.report(status=1))
        self.root.tmp.chmod(0o1770)
        self.assert_found("warn", "pictures", "user nobody cannot write",
                          "sudo install -d -o root -g nogroup")


    def test_data_folder_of_the_scheduler(self):
        self.root.write(self.root.at("/etc/cups/cups-files.conf"), "DataDir /opt/data\n")
        shutil.move(self.root.driver.parent.parent, self.root.at("/opt/data"))
        self.assertIn("ok    driver files: ", self.assert_healthy())
        self.root.at("/opt/data/mime/filters.convs").write_text(
            "application/vnd.cups-pdf application/vnd.cups-raster 5 ownraster\n", encoding="utf-8")
        self.assert_found("FAIL", "converters", "ownraster (PDF to pages) is missing",
                          "install the package again that ownraster is part of")


class BundleTest(DoctorCase):
    def setUp(self):
        super().setUp()
        self.out = self.outputs / "support.tar.gz"
        self.names = [f"origin_2026-1-2_3_4_{second}_0.bmp" for second in range(3)]
        for age, name in enumerate(self.names):
            self.root.picture(name, 5000 + age, age=age * 100 + 100)
        secret = SECRETS
        self.root.printers(
            uri=f"socket://{secret['uri_user']}:{secret['uri_password']}@192.0.2.10/"
                f"?snmp=false&Token={secret['uri_token']}",
            info=secret["info"], location=secret["location"], more="AllowUser annasecret\n")
        self.root.log.write_text("".join((
            staged_root.log_line(f'[Job 7] Queued on "stencil" by "{secret["user"]}".', "I"),
            staged_root.log_line(f'[Job 7] argv[2]="{secret["user"]}"', "D"),
            staged_root.log_line(f'[Job 7] argv[3]="{secret["title"]}"', "D"),
            staged_root.log_line(f'[Job 7] %%Title: {secret["title"]}', "D"),
            staged_root.log_line("[Job 7] getOptionChoiceIndex: PageType = 0", "D"),
            staged_root.log_line(f'[Job 7] Cannot open {secret["title"]} of {secret["user"]}!'),
            staged_root.log_line(f'stencil: lost /home/{secret["user"]}/x via '
                                 f'socket://u:{secret["uri_password"]}@h/'),
            staged_root.log_line(f'[Job 8] Queued on "other" by "bert".', "I"),
        )), encoding="utf-8")

    def members(self):
        with tarfile.open(self.out, "r:gz") as archive:
            return {member.name: archive.extractfile(member).read()
                    for member in archive.getmembers()}

    def test_content(self):
        result = self.run_doctor("--bundle", self.out)
        self.assertEqual((result.returncode, result.stderr), (1, ""), result.stdout)
        self.assertIn(f"wrote {self.out}: 7 files and 0 pictures, 3 left out", result.stdout)
        members = self.members()
        self.assertEqual(set(members), {f"drav-support/{name}" for name in (
            "README.txt", "report.txt", "platform.txt", "error_log.txt", "pictures.txt",
            "queues/stencil/attributes.txt", "queues/stencil/queue.ppd")})
        at = {name.removeprefix("drav-support/"): data for name, data in members.items()}
        self.assertEqual(at["queues/stencil/queue.ppd"], self.root.ppd.read_bytes())
        self.assertEqual(at["report.txt"].decode(), result.stdout[:result.stdout.index("wrote ")])
        self.assertIn(f"drav {ARGUMENTS.version}\n".encode(), at["platform.txt"])
        self.assertIn(b"NAME=Staged", at["platform.txt"])
        self.assertIn(b"DeviceURI = socket://[removed]@192.0.2.10/?snmp=false&Token=[removed]\n",
                      at["queues/stencil/attributes.txt"])
        self.assertEqual(at["pictures.txt"].decode().split(),
                         [word for age, name in enumerate(self.names)
                          for word in (str(5000 + age), name)])
        log = at["error_log.txt"].decode()
        self.assertEqual(len(log.splitlines()), 4, log)
        self.assertIn("getOptionChoiceIndex", log)
        self.assertNotIn("bert", log)

    def test_nothing_personal_anywhere(self):
        result = self.run_doctor("--bundle", self.out)
        everything = b"".join(self.members().values()) + result.stdout.encode()
        for text in (*SECRETS.values(), "Tr0ub4dor", "Divorce"):
            self.assertNotIn(text.encode(), everything)
        self.assertIn(b"Cannot open [removed] of [removed]!", everything)

    def test_pictures_only_when_asked(self):
        (self.root.tmp / "origin_2026-1-2_3_4_9_0.bmp").symlink_to("/etc/hostname")
        (self.root.tmp / "dithered_2026-1-2_3_4_9_1.bmp").mkdir()
        self.root.picture("linked", 10)
        os.link(self.root.tmp / "linked", self.root.tmp / "origin_2026-1-2_3_4_8_0.bmp")
        os.mkfifo(self.root.tmp / "origin_2026-1-2_3_4_7_0.bmp")
        self.run_doctor("--bundle", self.out, "--with-pictures")
        pictures = {name: data for name, data in self.members().items() if "/pictures/" in name}
        self.assertEqual(pictures, {f"drav-support/pictures/{name}":
                                    (self.root.tmp / name).read_bytes() for name in self.names})

    def test_the_newest_twenty_pictures(self):
        for number in range(30):
            self.root.picture(f"dithered_2026-2-2_3_4_{number}_0.bmp", 10, age=number)
        result = self.run_doctor("--bundle", self.out, "--with-pictures")
        self.assertIn("and 20 pictures, 13 left out", result.stdout)
        taken = {name for name in self.members() if "/pictures/" in name}
        self.assertEqual(taken, {f"drav-support/pictures/dithered_2026-2-2_3_4_{number}_0.bmp"
                                 for number in range(20)})

    def test_is_private(self):
        old = os.umask(0)
        self.addCleanup(os.umask, old)
        self.run_doctor("--bundle", self.out)
        self.assertEqual(stat.S_IMODE(self.out.stat().st_mode), 0o600)
        self.out.chmod(0o666)
        self.run_doctor("--bundle", self.out)
        self.assertEqual(stat.S_IMODE(self.out.stat().st_mode), 0o600)

    def test_a_link_of_its_name_is_replaced(self):
        target = self.outputs / "target"
        target.write_bytes(b"stays")
        self.out.symlink_to(target)
        self.run_doctor("--bundle", self.out)
        self.assertEqual(target.read_bytes(), b"stays")
        self.assertTrue(self.out.is_file() and not self.out.is_symlink())

    @unittest.skipIf("DRAV_COUNTED" in os.environ, "the counts fail to be written, too, and say so")
    def test_failures_leave_nothing(self):
        for out in (self.outputs / "none" / "x.tar.gz", self.outputs, "/dev/full", "-"):
            result = self.run_doctor("--bundle", out)
            self.assertEqual(result.returncode, 2, result.stdout)
            self.assertRegex(result.stderr, r"\Adrav: [^\n]+\n\Z")
        noise = self.root.tmp / self.names[0]
        noise.write_bytes(os.urandom(300_000))

        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (100_000, 100_000))

        result = self.run_doctor("--bundle", self.out, "--with-pictures", preexec_fn=limit)
        self.assertEqual(result.returncode, 2)
        self.assertRegex(result.stderr, r"\Adrav: [^\n]*support.tar.gz: [^\n]+\n\Z")
        self.assertEqual(list(self.outputs.iterdir()), [])

    def test_the_filters_own_lines_are_kept(self):
        """Whatever the filter says in a job is known as its own."""
        page = b"3SaR" + page_header(64, 32) + bytes(range(64)) * 32
        # No picture is left in the machine's own spool.
        scratch = pathlib.Path(ARGUMENTS.source, "scripts/with-scratch-spool")
        ran = subprocess.run([scratch, ARGUMENTS.filter, "1", "u", "t", "1",
                              "HalftoneType=Tattoo"], input=page, capture_output=True, timeout=60,
                             check=True, env={**os.environ, "PPD": ARGUMENTS.ppd})
        said = [line.removeprefix("DEBUG:") for line in ran.stderr.decode().splitlines()]
        self.assertGreater(len(said), 30)
        self.root.log.write_text("".join(
            [staged_root.log_line('[Job 7] Queued on "stencil" by "x".', "I")] +
            [staged_root.log_line(f"[Job 7] {line}", "D") for line in said]), encoding="utf-8")
        self.run_doctor("--bundle", self.out)
        kept = self.members()["drav-support/error_log.txt"].decode()
        for line in said:
            self.assertIn(line, kept)


def page_header(width, height):
    """A version 3 page header of 8-bit K, in this machine's byte order."""
    header = bytearray(1796)
    order = sys.byteorder
    for offset, value in ((276, 300), (280, 300), (340, 1), (372, width), (376, height), (384, 8),
                          (388, 8), (392, width), (396, 0), (400, 3), (420, 1)):
        header[offset:offset + 4] = value.to_bytes(4, order)
    return bytes(header)


class UsageTest(DoctorCase):
    def test_wrong_usage(self):
        for arguments in (("a", "b"), ("--with-pictures",), ("--clean", "stencil"),
                          ("--clean", "--bundle", "x"), ("--dry-run",), ("--older-than", "1d"),
                          ("--nonsense",), ("--clean", "--connect")):
            with self.subTest(arguments=arguments):
                self.assert_failed(self.run_doctor(*arguments))

    def test_bad_inputs(self):
        for arguments, word in ((("--cups-files", "/none"), "No such file"),):
            self.assert_failed(self.run_doctor(*arguments), word)
        result = subprocess.run([ARGUMENTS.drav, "doctor", "--root", "/none"], capture_output=True,
                                text=True, check=False)
        self.assert_failed(result, "/none")
        with open("/dev/full", "wb") as full:
            result = subprocess.run([ARGUMENTS.drav, "doctor", "--root", self.root.path],
                                    stdout=full, stderr=subprocess.PIPE, check=False)
        self.assertEqual(result.returncode, 2)

    def test_damaged_settings(self):
        for name in ("printers.conf", "cups-files.conf"):
            path = self.root.at(f"/etc/cups/{name}")
            path.unlink(missing_ok=True)
            path.write_bytes(b"<Printer>\n<Printer \n</Printer>\nDeviceURI\n" + bytes(range(256)) * 20)
            result = self.run_doctor()
            self.assertIn(result.returncode, (0, 1), result.stderr)
            path.unlink()
            path.mkdir()
            result = self.run_doctor()
            self.assertIn(result.returncode, (0, 1, 2), result.stderr)
            self.assertNotIn("terminate", result.stderr)
            path.rmdir()


def main():
    parser = argparse.ArgumentParser()
    for name in ("drav", "filter", "ppd", "driver", "filter-dir", "driver-dir", "version", "source"):
        parser.add_argument(f"--{name}", required=True)
    _, rest = parser.parse_known_args(namespace=ARGUMENTS)
    reason = staged_root.reason_to_skip()
    if reason:
        print(f"SKIPPED: {reason}")
        sys.exit(harness.SKIPPED)
    harness.run_tests(sys.argv[:1] + rest)


if __name__ == "__main__":
    main()
