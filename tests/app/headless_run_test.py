#!/usr/bin/env python3
"""The real z80model binary in its headless run mode (--run), driven the way a
Makefile or a CI job drives it: arguments, stdin, stdout, stderr, exit code.

    headless_run_test.py --binary Z80MODEL --examples DIR [--zexdoc DIR]
                         [--harness ZEXDOC_HARNESS] TestClass ...
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = None

# The exit codes as --help documents them.
STOPPED, EXPECT_FAILED, BAD_ARGUMENTS, LIMIT, UNDEFINED, INPUT_EXHAUSTED, UNSUPPORTED = range(7)
# What the stop message adds to an undefined opcode on the documented processor.
REFUSED = ": the documented processor refuses it; --silicon runs every opcode"
OUTPUT_LOST = 7
SIGNALLED = 128  # + the signal's number


def run(*arguments, stdin=b"", cwd=None):
    """Runs `z80model --run ARGUMENTS`; returns (exit code, stdout, stderr)."""
    done = subprocess.run([ARGS.binary, "--run", *arguments], input=stdin, capture_output=True,
                          cwd=cwd, timeout=600)
    return done.returncode, done.stdout.decode("latin-1"), done.stderr.decode("latin-1")


def example(name):
    return os.path.join(ARGS.examples, name)


class Scratch(unittest.TestCase):
    """A temporary folder for small programs written by the test."""

    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def binary(self, name, code, symbols=None):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(bytes(code))
        if symbols:
            with open(os.path.splitext(path)[0] + ".sym", "wb") as f:
                f.write(b"$$\r\n")
                for label, value in symbols.items():
                    f.write(b"%s %04XH\r\n" % (label.encode(), value))
        return path


def report_field(stdout, name):
    """The text after "name:" on the report line that starts with it."""
    for line in stdout.splitlines():
        if line.startswith(name + ":"):
            return line[len(name) + 1:].strip()
    raise AssertionError("no %r line in:\n%s" % (name, stdout))


class Halt(Scratch):
    def test_sum_ends_at_halt_with_the_sum_in_hl(self):
        code, out, err = run(example("sum.bin"), "--expect", "HL=0258", "--expect-mem", "0022=5802")
        self.assertEqual(code, STOPPED, err)
        self.assertEqual(report_field(out, "stopped"), "HALT at 0019")
        self.assertIn(" HL=0258 ", out)
        self.assertIn("PC=001A", out)
        self.assertEqual(report_field(out, "expect HL=0258"), "ok")
        self.assertEqual(report_field(out, "expect memory 0022=5802"), "ok")
        # ld sp / ld ix / ld b / ld hl / ld d, 8 x (ld e,(ix) add inc djnz), ld (nn),hl, halt
        self.assertEqual(report_field(out, "run"), "39 steps, 487 clock states")

    def test_start_state_from_the_options(self):
        # 0000: ld a,(8000); add a,b; halt — started at 0000 after --poke and --set
        path = self.binary("add.bin", [0x3A, 0x00, 0x80, 0x80, 0x76])
        code, out, err = run(path, "--poke", "8000=40", "--set", "B=02", "--set", "F.C=1",
                             "--set", "IX=1234", "--sp", "C000", "--expect", "A=42",
                             "--expect", "F.C=0", "--expect", "IX=1234", "--expect", "SP=C000")
        self.assertEqual(code, STOPPED, out + err)
        self.assertNotIn("FAILED", out)

    def test_f_and_the_flags_are_one_register(self):
        path = self.binary("halt.bin", [0x76])
        # F = 41: Z and C; then N set by its name. The primed pair by either spelling.
        code, out, err = run(path, "--set", "F=41", "--set", "F.N=1", "--set", "AF_=1234",
                             "--expect", "F=43", "--expect", "F.Z=1", "--expect", "F.C=1",
                             "--expect", "F.S=0", "--expect", "AF'=1234", "--expect", "af_=1234")
        self.assertEqual(code, STOPPED, out + err)
        self.assertIn("flags:     S=0 Z=1 H=0 P/V=0 N=1 C=1", out)

    def test_until_and_break_stop_where_asked(self):
        path = self.binary("steps.bin", [0x00, 0x00, 0x00, 0x00, 0x76], {"third": 2})
        code, out, _ = run(path, "--until", "third")
        self.assertEqual((code, report_field(out, "stopped")), (STOPPED, "reached --until 0002"))
        self.assertIn("PC=0002", out)
        code, out, _ = run(path, "--break", "0003", "--break", "1")
        self.assertEqual((code, report_field(out, "stopped")), (STOPPED, "breakpoint at 0001"))


class Call(unittest.TestCase):
    """addb in count.lst adds B to A and returns."""

    def test_a_routine_that_passes_its_check(self):
        code, out, err = run(example("count.lst"), "--set", "A=05", "--set", "B=03", "--call",
                             "addb", "--expect", "A=08")
        self.assertEqual(code, STOPPED, out + err)
        self.assertEqual(report_field(out, "stopped"), "addb returned")
        self.assertEqual(report_field(out, "expect A=08"), "ok")
        # add a,b (4) and ret (10)
        self.assertEqual(report_field(out, "call"), "addb (000F) returned after 2 steps, 14 clock states")

    def test_a_failing_check_shows_expected_and_actual(self):
        code, out, _ = run(example("count.lst"), "--set", "A=05", "--set", "B=03", "--call",
                           "addb", "--expect", "A=09", "--expect", "B=03")
        self.assertEqual(code, EXPECT_FAILED)
        self.assertEqual(report_field(out, "expect A=09"), "FAILED, actual 08")
        self.assertEqual(report_field(out, "expect B=03"), "ok")

    def test_the_return_counts_only_with_the_stack_as_before(self):
        # 0004 (entry): call 0000 / dec a / ret, and 0000: ret. The inner call
        # reaches the return address 0000 with the stack one level deeper.
        program = [0xC9, 0x00, 0x00, 0x00, 0xCD, 0x00, 0x00, 0x3D, 0xC9]
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "nest.bin")
            with open(path, "wb") as f:
                f.write(bytes(program))
            code, out, err = run(path, "--set", "A=05", "--call", "0004", "--expect", "A=04")
        self.assertEqual(code, STOPPED, out + err)
        self.assertIn("returned after 4 steps", report_field(out, "call"))


class Limits(Scratch):
    def test_an_endless_loop_ends_with_the_limit_code(self):
        path = self.binary("loop.bin", [0x18, 0xFE])  # jr $
        code, out, _ = run(path, "--max-steps", "1000")
        self.assertEqual(code, LIMIT)
        self.assertEqual(report_field(out, "stopped"), "step limit reached (--max-steps 1000)")
        self.assertEqual(report_field(out, "run"), "1000 steps, 12000 clock states")
        code, out, _ = run(path, "--max-tstates", "100")
        self.assertEqual(code, LIMIT)
        self.assertEqual(report_field(out, "run"), "9 steps, 108 clock states")
        # Far enough that whole batches run first: the stop is still the first
        # step that reaches the limit.
        code, out, _ = run(path, "--max-tstates", "10000000")
        self.assertEqual(code, LIMIT)
        self.assertEqual(report_field(out, "run"), "833334 steps, 10000008 clock states")

    def test_a_block_instruction_is_one_step_of_many_clock_states(self):
        # ldir with BC = 0 (65,536 bytes) / jr back to it
        path = self.binary("ldir.bin", [0xED, 0xB0, 0x18, 0xFC])
        code, out, _ = run(path, "--max-tstates", "2800000")
        self.assertEqual(code, LIMIT)
        # 21 x 65,535 + 16 for each ldir, 12 for each jr: the third ldir passes the limit
        self.assertEqual(report_field(out, "run"), "5 steps, 4128777 clock states")

    def test_an_expect_after_a_limit_keeps_the_limit_code(self):
        path = self.binary("loop.bin", [0x18, 0xFE])
        code, _, _ = run(path, "--max-steps", "5", "--expect", "A=01")
        self.assertEqual(code, LIMIT)

    def test_an_undefined_opcode_says_where(self):
        path = self.binary("undef.bin", [0x00, 0xED, 0x77])
        code, out, _ = run(path)
        self.assertEqual(code, UNDEFINED)
        self.assertEqual(report_field(out, "stopped"), "undefined opcode ED 77 at 0001"
                         + REFUSED)
        self.assertEqual(report_field(out, "run"), "1 steps, 4 clock states")

    def test_the_silicon_processor_runs_what_the_documented_one_refuses(self):
        # inc ixh (DD 24) / halt
        path = self.binary("ixh.bin", [0xDD, 0x24, 0x76])
        code, out, _ = run(path, "--set", "IX=12FF")
        self.assertEqual((code, report_field(out, "stopped")),
                         (UNDEFINED, "undefined opcode DD 24 at 0000"
                         + REFUSED))
        code, out, err = run(path, "--set", "IX=12FF", "--silicon", "--expect", "IX=13FF")
        self.assertEqual((code, report_field(out, "stopped")), (STOPPED, "HALT at 0002"), err)

    def test_counts_between_two_labels_add_up_over_the_passes(self):
        # 0000: ld b,3 / 0002 top: nop / 0003 mid: djnz top / 0005: halt
        path = self.binary("passes.bin", [0x06, 0x03, 0x00, 0x10, 0xFD, 0x76],
                           {"top": 2, "mid": 3})
        code, out, _ = run(path, "--count-from", "top", "--count-to", "mid")
        self.assertEqual(code, STOPPED)
        # three passes of the one nop
        self.assertEqual(report_field(out, "count"), "0002 to 0003: 3 passes, 3 steps, 12 clock states")


class Ports(Scratch):
    # 0000: in a,(10) / out (11),a / jr 0000
    ECHO = [0xDB, 0x10, 0xD3, 0x11, 0x18, 0xFA]

    def test_port_output_is_printed(self):
        code, out, _ = run(example("hello.hex"), "--out", "1")
        self.assertEqual(code, STOPPED)
        self.assertTrue(out.startswith("Hello, Z80!\nstopped:"), out)

    def test_a_queue_feeds_every_input_instruction_on_its_port(self):
        # ld bc,0010 / in a,(c) / in d,(c) / in (c) / in e,(n=10 via A) / halt
        path = self.binary("inc.bin", [0x01, 0x10, 0x00, 0xED, 0x78, 0xED, 0x50, 0xED, 0x70,
                                       0xDB, 0x10, 0x5F, 0x76])
        code, out, err = run(path, "--in", "10=41 42 43 44", "--expect", "D=42", "--expect", "E=44")
        self.assertEqual(code, STOPPED, out + err)
        # IN (C) took the third byte: the cell holds it until IN A,(n) reads the fourth.
        code, out, err = run(path, "--in", "10=41 42 43", "--quiet")
        self.assertEqual(code, INPUT_EXHAUSTED, out + err)
        # A port with no queue at all: IN r,(C) reads its stored cell and runs on.
        # ld bc,0020 / in a,(c) / halt
        other = self.binary("cell.bin", [0x01, 0x20, 0x00, 0xED, 0x78, 0x76])
        code, out, err = run(other, "--in", "10=41", "--expect", "A=FF")
        self.assertEqual(code, STOPPED, out + err)

    def test_numbers_in_the_usual_hexadecimal_forms(self):
        # The same port, address and value written as 10, 0x10, 10h and $10.
        path = self.binary("echo.bin", self.ECHO)
        for port, until, value in [("10", "4", "41"), ("0x10", "0x0004", "0x41"),
                                   ("10h", "4h", "41H"), ("$10", "$4", "$41")]:
            with self.subTest(port=port):
                code, out, err = run(path, "--in", port + "=41", "--out", "11", "--until", until,
                                     "--expect", "A=" + value)
                self.assertEqual(code, STOPPED, out + err)
                self.assertTrue(out.startswith("A"), out)

    def test_queued_input_then_exhausted(self):
        path = self.binary("echo.bin", self.ECHO)
        code, out, err = run(path, "--in", "10=41 42", "--in", "10=43", "--out", "11", "--quiet")
        self.assertEqual(code, INPUT_EXHAUSTED)
        self.assertEqual(out, "ABC")
        self.assertIn("port input exhausted: IN at 0000 from port 0010", err)

    def test_input_from_a_file_and_from_stdin(self):
        path = self.binary("echo.bin", self.ECHO)
        data = self.binary("data.bin", b"xy")
        code, out, _ = run(path, "--in-file", "10=" + data, "--in-file", "10=-", "--out", "11",
                           "--quiet", stdin=b"z\n")
        self.assertEqual((code, out), (INPUT_EXHAUSTED, "xyz\n"))

    def test_a_port_without_a_queue_stops_the_run(self):
        path = self.binary("echo.bin", self.ECHO)
        code, _, err = run(path, "--in", "20=00", "--quiet")
        self.assertEqual(code, INPUT_EXHAUSTED)
        self.assertIn("from port 0010 (nothing queued for it)", err)

    def test_block_input_takes_one_byte_per_repetition(self):
        # inir with B = 3 from port 10 (addresses 0310, 0210, 0110) into 8000; halt
        path = self.binary("inir.bin", [0xED, 0xB2, 0x76])
        code, out, err = run(path, "--set", "BC=0310", "--set", "HL=8000", "--in", "10=0A0B0C",
                             "--expect-mem", "8000=0A0B0C")
        self.assertEqual(code, STOPPED, out + err)
        # A full address takes only the byte for exactly that address.
        code, out, err = run(path, "--set", "BC=0310", "--set", "HL=8000", "--in", "0210=0B",
                             "--in", "10=0A 0C", "--expect-mem", "8000=0A0B0C")
        self.assertEqual(code, STOPPED, out + err)
        code, out, _ = run(path, "--set", "BC=0310", "--set", "HL=8000", "--in", "0310=0A")
        self.assertEqual(code, INPUT_EXHAUSTED)
        self.assertEqual(report_field(out, "stopped"), "port input exhausted: IN at 0000 from "
                         "port 0210 (nothing queued for it)")

    def test_the_log_lists_every_port_write(self):
        # out (7),a with A = 5; otir: two bytes from 9000 to port 0207 and 0107; halt
        path = self.binary("outs.bin", [0xD3, 0x07, 0xED, 0xB3, 0x76])
        code, out, _ = run(path, "--set", "A=05", "--set", "BC=0207", "--set", "HL=9000",
                           "--poke", "9000=AA BB", "--out-log")
        self.assertEqual(code, STOPPED)
        log = out[out.index("port writes: 3\n"):].splitlines()[1:4]
        self.assertEqual(log, ["  PC=0000 port 0007 <- 05", "  PC=0002 port 0207 <- AA",
                               "  PC=0002 port 0107 <- BB"])


class Json(unittest.TestCase):
    def test_every_field_of_a_call(self):
        code, out, err = run(example("count.lst"), "--json", "--set", "A=05", "--set", "B=03",
                             "--call", "addb", "--expect", "A=08", "--expect", "F.Z=1",
                             "--dump", "addb-0010", "--count-from", "addb", "--count-to", "0010")
        self.assertEqual(code, EXPECT_FAILED, err)
        report = json.loads(out)
        self.assertEqual(report["file"], example("count.lst"))
        self.assertEqual(report["exitCode"], EXPECT_FAILED)
        self.assertEqual(report["stop"], {"reason": "return", "message": "addb returned"})
        registers = report["registers"]
        self.assertEqual((registers["A"], registers["B"], registers["AF"]), ("08", "03", "0800"))
        self.assertEqual((registers["PC"], registers["SP"]), ("0000", "0000"))
        self.assertEqual(report["flags"], {"S": 0, "Z": 0, "H": 0, "PV": 0, "N": 0, "C": 0})
        self.assertEqual((report["IM"], report["IFF1"], report["IFF2"]), (0, 0, 0))
        self.assertFalse(report["halted"])
        self.assertEqual((report["steps"], report["tstates"]), (2, 14))
        self.assertEqual(report["call"], {"routine": "addb", "address": "000F", "returned": True,
                                          "steps": 2, "tstates": 14})
        self.assertEqual(report["count"], {"from": "000F", "to": "0010", "passes": 1,
                                           "steps": 1, "tstates": 4})
        self.assertEqual(report["dumps"], [{"start": "000F", "end": "0010", "bytes": "80C9"}])
        self.assertEqual(report["expects"], [
            {"check": "A", "expected": "08", "actual": "08", "ok": True},
            {"check": "F.Z", "expected": "1", "actual": "0", "ok": False}])
        self.assertEqual(report["output"], "")
        self.assertIn("expect F.Z=1 failed, actual 0", err)

    def test_output_and_port_writes_go_into_the_object(self):
        code, out, _ = run(example("hello.hex"), "--json", "--out", "1", "--out-log")
        self.assertEqual(code, STOPPED)
        report = json.loads(out)
        self.assertEqual(report["output"], "Hello, Z80!")
        self.assertEqual(report["stop"]["reason"], "halt")
        writes = report["portWrites"]
        self.assertEqual(len(writes), 11)
        self.assertEqual(writes[0], {"pc": "000D", "port": "0001", "value": "48"})
        self.assertEqual({w["port"] for w in writes}, {"0001"})
        self.assertEqual(report["portOutput"], {"01": "Hello, Z80!"})


class JsonPorts(Scratch):
    def test_each_out_port_has_its_own_output(self):
        # ld a,41 / out (01),a / ld a,42 / out (02),a / ld a,43 / out (01),a / halt
        path = self.binary("two.bin", [0x3E, 0x41, 0xD3, 0x01, 0x3E, 0x42, 0xD3, 0x02,
                                       0x3E, 0x43, 0xD3, 0x01, 0x76])
        code, out, _ = run(path, "--json", "--out", "1", "--out", "0x02")
        self.assertEqual(code, STOPPED)
        report = json.loads(out)
        self.assertEqual(report["output"], "ABC")
        self.assertEqual(report["portOutput"], {"01": "AC", "02": "B"})
        # Nothing asked for: an empty object, so a script can index it safely.
        code, out, _ = run(path, "--json")
        self.assertEqual(json.loads(out)["portOutput"], {})


class Trace(Scratch):
    def test_each_instruction_with_its_registers_after_it(self):
        trace = os.path.join(self.dir, "trace.txt")
        code, _, _ = run(example("count.lst"), "--max-steps", "4", "--trace-file", trace)
        self.assertEqual(code, LIMIT)
        with open(trace) as f:
            lines = f.read().splitlines()
        self.assertEqual(len(lines), 4)
        self.assertTrue(lines[0].startswith("0000  31 00 FF     ld   SP,FF00"), lines[0])
        self.assertIn("SP=FF00", lines[0])
        self.assertTrue(lines[3].startswith("0006  CD 0F 00     call addb"), lines[3])
        self.assertIn("SP=FEFE", lines[3])
        self.assertIn("SZHPNC=010100", lines[1])  # after xor a


class Cpm(Scratch):
    # 0100: ld de,msg / ld c,9 / call 5 / ld c,1 / call 5 / ld e,a / ld c,2 / call 5 / ret
    # msg: "hi$"
    PROGRAM = [0x11, 0x14, 0x01, 0x0E, 0x09, 0xCD, 0x05, 0x00, 0x0E, 0x01, 0xCD, 0x05, 0x00,
               0x5F, 0x0E, 0x02, 0xCD, 0x05, 0x00, 0xC9, 0x68, 0x69, 0x24]

    def test_console_calls_and_the_return_to_the_warm_boot(self):
        path = self.binary("hi.com", self.PROGRAM)
        code, out, err = run("--cpm", path, stdin=b"k")
        self.assertEqual(code, STOPPED, err)
        # "hi", the echo of function 1, and the same byte again through function 2
        self.assertTrue(out.startswith("hikk\nstopped:   CP/M warm boot (jump to 0000)"), out)

    def test_console_input_at_its_end(self):
        path = self.binary("hi.com", self.PROGRAM)
        code, out, err = run("--cpm", "--quiet", path)
        self.assertEqual((code, out), (INPUT_EXHAUSTED, "hi"))
        self.assertIn("CP/M console input exhausted (BDOS function 1 called from 010D)", err)

    def test_a_function_it_does_not_provide(self):
        # ld c,05 (list output) / call 5
        path = self.binary("list.com", [0x0E, 0x05, 0xCD, 0x05, 0x00])
        code, _, err = run("--cpm", "--quiet", path)
        self.assertEqual(code, UNSUPPORTED)
        self.assertIn("BDOS function 05 (list output) is not provided (called from 0105)", err)
        # ld c,2D / call 5: a function of later CP/M versions
        path = self.binary("later.com", [0x0E, 0x2D, 0xCD, 0x05, 0x00])
        code, out, err = run("--cpm", "--json", path)
        self.assertEqual(code, UNSUPPORTED)
        self.assertEqual(json.loads(out)["stop"], {
            "reason": "unsupported-bdos",
            "message": "BDOS function 2D is not a CP/M 2.2 function (called from 0105)"})

    def test_status_version_and_function_0(self):
        # ld c,0B / call 5 / ld b,a / ld c,0C / call 5 / ld c,0 / call 5
        path = self.binary("st.com", [0x0E, 0x0B, 0xCD, 0x05, 0x00, 0x47, 0x0E, 0x0C, 0xCD,
                                      0x05, 0x00, 0x0E, 0x00, 0xCD, 0x05, 0x00])
        code, out, err = run("--cpm", path, "--json")
        self.assertEqual(code, STOPPED, err)
        report = json.loads(out)
        self.assertEqual(report["stop"]["message"], "CP/M BDOS function 0 (system reset)")
        self.assertEqual(report["registers"]["HL"], "0022")  # version 2.2


class CpmProgram(Scratch):
    """Small CP/M programs written here (tests/app/cpm), assembled with pasmo
    into a folder of their own; each runs with a scratch folder as drive A:."""

    programs = None

    @classmethod
    def setUpClass(cls):
        if CpmProgram.programs is not None:
            return
        if shutil.which("pasmo") is None:
            if os.environ.get("CI") == "true":
                raise AssertionError("pasmo is not installed")
            raise unittest.SkipTest("pasmo is not installed (scripts/install-deps.sh test)")
        CpmProgram._built = tempfile.TemporaryDirectory()
        CpmProgram.programs = CpmProgram._built.name
        for source in os.listdir(ARGS.cpm_sources):
            if source.endswith(".com.asm"):
                subprocess.run(["pasmo", source, os.path.join(CpmProgram.programs, source[:-4])],
                               cwd=ARGS.cpm_sources, check=True, capture_output=True)

    def program(self, name):
        return os.path.join(CpmProgram.programs, name + ".com")

    def cpm(self, name, *arguments, stdin=b"", tail=None):
        """Runs the program in self.dir; (exit code, stdout as bytes, stderr)."""
        command = [ARGS.binary, "--run", "--cpm", *arguments, self.program(name)]
        if tail is not None:
            command += ["--", *tail]
        # Input from a file: all of it is there at the first status call,
        # where a pipe might not have been written yet.
        with tempfile.TemporaryFile() as keys:
            keys.write(stdin)
            keys.seek(0)
            done = subprocess.run(command, stdin=keys, capture_output=True, cwd=self.dir,
                                  timeout=60)
        return done.returncode, done.stdout, done.stderr.decode("latin-1")

    def write(self, name, data, mode=None):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        if mode is not None:
            os.chmod(path, mode)
        return path

    def read(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()


class CpmConsole(CpmProgram):
    def test_read_console_buffer_edits_as_cp_m_does(self):
        # Each line's keys, what the program got, and what the line echoed.
        cases = [
            (b"ab\x08c\r", b"ac", b"ab\x08 \x08c\r"),                # backspace rubs out
            (b"ab\x7fc\r", b"ac", b"ab\x08 \x08c\r"),                # so does DEL
            (b"xy\x15z\r", b"z", b"xy#\r\n" + b" " * 8 + b"z\r"),  # ^U: a fresh line
            (b"abc\x18d\r", b"d", b"abc" + b"\x08 \x08" * 3 + b"d\r"),  # ^X: rubbed out
            (b"ab\x05cd\r", b"abcd", b"ab\r\ncd\r"),                  # ^E: one line on two
            (b"ab\x12c\r", b"abc", b"ab#\r\n" + b" " * 8 + b"abc\r"),  # ^R: typed again
            (b"a\x01b\r", b"a\x01b", b"a^Ab\r"),                        # a control key shown
            (b"a\tb\x08\x08c\r", b"ac", b"a       b\x08 \x08" + b"\x08 \x08" * 7 + b"c\r"),
            (b"abc\n", b"abc", b"abc\r"),                                 # LF ends it too
            (b"0123456789abcdefghijk\r", b"0123456789abcdefghij",        # 20 fill it
             b"0123456789abcdefghij"),
        ]
        for keys, got, echo in cases:
            with self.subTest(keys=keys):
                code, out, err = self.cpm("line", "--quiet", stdin=keys + b"\r")
                self.assertEqual(code, STOPPED, err)
                # the prompt ">" and its tab to column 8, the echo, then what the program got
                shown = b">" + b" " * 7 + echo + b"[" + got + b"]\r\n"
                self.assertEqual(out[:len(shown)], shown)

    def test_the_end_of_the_input_at_a_read(self):
        # A last line without its end is a line; the read after it ends the run.
        code, out, err = self.cpm("line", "--quiet", stdin=b"last")
        self.assertEqual(code, INPUT_EXHAUSTED)
        self.assertIn(b"[last]", out)
        self.assertIn("CP/M console input exhausted (BDOS function 10 called from 010E)", err)
        code, out, err = self.cpm("line", stdin=b"\x03")
        self.assertEqual(code, STOPPED, err)
        self.assertEqual(report_field(out.decode("latin-1"), "stopped"),
                         "CP/M warm boot (^C typed at the start of a line)")

    def test_direct_console_io_in_every_mode(self):
        # FE: a key waits (FF); FF: it; FD: the next; FF: none (00); FE: none (00);
        # "!" written; FD at the end of the input stops the run.
        code, out, err = self.cpm("direct", "--quiet", stdin=b"xy")
        self.assertEqual((code, out), (INPUT_EXHAUSTED, b"FFxy0000!"), err)
        self.assertIn("CP/M console input exhausted (BDOS function 6 called from 0132)", err)
        # The LF of a CR LF is no key of its own.
        code, out, err = self.cpm("direct", "--quiet", stdin=b"\r\ny")
        self.assertEqual(out, b"FF\ry0000!")

    def test_a_break_key_check_runs_on_and_a_bare_wait_ends(self):
        code, out, err = self.cpm("poll", "--quiet")
        self.assertEqual(code, STOPPED, err)
        self.assertEqual(out, b"line\r\n" * 50)
        code, out, err = self.cpm("poll", "--quiet", stdin=b"k")
        self.assertEqual((code, out), (STOPPED, b"line\r\nbreak\r\n"), err)
        for how, caller in [("00", "BDOS function 11"), ("01", "BDOS function 6"),
                            ("02", "BIOS CONST")]:
            with self.subTest(caller=caller):
                code, out, err = self.cpm("spin", "--quiet", "--poke", "0103=" + how)
                self.assertEqual(code, INPUT_EXHAUSTED)
                self.assertIn("CP/M console status asked 10000 times in a row at the end of the "
                              "input with nothing else called (" + caller, err)
        # A key that comes ends the wait.
        code, _, err = self.cpm("spin", "--quiet", stdin=b"k")
        self.assertEqual(code, STOPPED, err)

    def test_the_command_tail_and_both_fcbs(self):
        code, out, err = self.cpm("tail", "--quiet", tail=["b:foo.txt", "*.a", "more"])
        self.assertEqual(code, STOPPED, err)
        self.assertEqual(out, b"[ B:FOO.TXT *.A MORE] 02:FOO     -TXT 00:????????-A  \r\n")
        code, out, err = self.cpm("tail", "--quiet", tail=[])
        self.assertEqual(out, b"[] 00:        -    00:        -   \r\n")
        code, _, err = self.cpm("tail", "--quiet", tail=["x" * 127])
        self.assertEqual(code, BAD_ARGUMENTS)
        self.assertIn("the command tail holds 128 characters; CP/M has room for 127", err)

    def test_cr_lf_kept_or_made_lf(self):
        code, out, _ = self.cpm("poll", "--quiet", stdin=b"k")
        self.assertEqual(out, b"line\r\nbreak\r\n")
        code, out, _ = self.cpm("poll", "--quiet", "--cpm-text", stdin=b"k")
        self.assertEqual(out, b"line\nbreak\n")

    def test_each_bios_entry(self):
        # CONST with a key waiting, CONIN takes it (no echo), CONOUT prints C.
        code, out, err = self.cpm("bios", "--quiet", "--poke", "0103=02", stdin=b"q")
        self.assertEqual(out, b"FF", err)
        code, out, err = self.cpm("bios", "--quiet", "--poke", "0103=03", stdin=b"q")
        self.assertEqual(out, b"71", err)
        code, out, err = self.cpm("bios", "--quiet", "--poke", "0103=03")
        self.assertEqual(code, INPUT_EXHAUSTED)
        self.assertIn("(BIOS CONIN called from 0120)", err)
        code, out, err = self.cpm("bios", "--quiet", "--poke", "0103=04", "--set", "A=00")
        self.assertEqual(out[:1], b"B", err)
        for entry, message in [(0, "CP/M cold boot (BIOS BOOT called from 0120)"),
                               (1, "CP/M warm boot (BIOS WBOOT called from 0120)")]:
            code, out, err = self.cpm("bios", "--poke", "0103=%02X" % entry)
            self.assertEqual((code, report_field(out.decode(), "stopped")), (STOPPED, message))
        names = ["LIST", "PUNCH", "READER", "HOME", "SELDSK", "SETTRK", "SETSEC", "SETDMA",
                 "READ", "WRITE", "LISTST", "SECTRAN"]
        for entry, name in enumerate(names, start=5):
            with self.subTest(entry=name):
                code, out, err = self.cpm("bios", "--json", "--poke", "0103=%02X" % entry)
                self.assertEqual(code, UNSUPPORTED)
                self.assertEqual(json.loads(out)["stop"], {
                    "reason": "unsupported-bios",
                    "message": "BIOS %s (entry %d at %04X) is not provided (called from 0120)"
                               % (name, entry, 0xF200 + 3 * entry)})

    def test_only_com_files_unless_forced(self):
        code, out, err = run("--cpm", example("hello.hex"))
        self.assertEqual((code, out), (BAD_ARGUMENTS, ""))
        self.assertIn("hello.hex: not a CP/M .COM program: the name says Intel HEX "
                      "(--cpm-image runs it as one all the same)", err)
        for name, says in [("prog.bin", "a binary memory image"), ("prog.lst", "an assembler listing"),
                           ("prog", "no format (it has no extension)"), ("prog.z80", ".Z80, not .COM")]:
            with self.subTest(name=name):
                path = self.write(name, self.read_program("tail"))
                code, _, err = run("--cpm", path)
                self.assertEqual(code, BAD_ARGUMENTS)
                self.assertIn("the name says " + says, err)
                code, out, err = run("--cpm-image", "--quiet", path, "--", "x")
                self.assertEqual((code, out[:4]), (STOPPED, "[ X]"), err)
        upper = self.write("PROG.COM", self.read_program("tail"))
        self.assertEqual(run("--cpm", "--quiet", upper)[0], STOPPED)

    def read_program(self, name):
        with open(self.program(name), "rb") as f:
            return f.read()


class CpmFiles(CpmProgram):
    def test_a_file_copy_pads_the_last_record(self):
        data = bytes(range(256)) + b"tail" * 11  # 300 bytes: two records and a part
        self.write("Source.Txt", data)
        code, out, err = self.cpm("copy", "--quiet", tail=["source.txt", "dest.txt"])
        self.assertEqual((code, out), (STOPPED, b"copied 03\r\n"), err)
        # the new file under a lower-case name, in whole records
        self.assertEqual(self.read("dest.txt"), data + b"\x1a" * 84)
        self.assertEqual(sorted(os.listdir(self.dir)), ["Source.Txt", "dest.txt"])
        # Another folder as drive A:, a second one as B:.
        other = os.path.join(self.dir, "other")
        os.mkdir(other)
        code, out, err = self.cpm("copy", "--quiet", "--cpm-dir", other, "--cpm-dir", "b:" + self.dir,
                                  tail=["b:dest.txt", "back"])
        self.assertEqual((code, out), (STOPPED, b"copied 03\r\n"), err)
        self.assertEqual(self.read("other/back"), data + b"\x1a" * 84)
        code, _, err = self.cpm("copy", "--quiet", tail=["c:x", "y"])
        self.assertEqual(code, UNSUPPORTED)
        self.assertIn("CP/M BDOS error on C: select (no folder is given for this drive)", err)
        code, _, err = self.cpm("copy", "--cpm-dir", os.path.join(self.dir, "none"))
        self.assertEqual(code, BAD_ARGUMENTS)
        self.assertIn("--cpm-dir: drive A: " + os.path.join(self.dir, "none"), err)

    def test_a_directory_listing_shows_what_cp_m_can_name(self):
        for name in ["Hello.TXT", "b.com", "noext", "long-name.text", "two.dots.x", "x.long",
                     "has space"]:
            self.write(name, b"x")
        os.mkdir(os.path.join(self.dir, "sub"))
        os.symlink("/etc/passwd", os.path.join(self.dir, "link"))
        code, out, err = self.cpm("dir", "--quiet", tail=["*.*"])
        self.assertEqual(code, STOPPED, err)
        self.assertEqual(out, b"HELLO   TXT\r\nB       COM\r\nNOEXT      \r\n")
        code, out, _ = self.cpm("dir", "--quiet", tail=["?.COM"])
        self.assertEqual(out, b"B       COM\r\n")
        # A "?" in the drive byte: every entry of the current drive.
        code, out, err = self.cpm("dir", "--quiet", "--poke", "005C=3F", tail=["x"])
        self.assertEqual(out, b"HELLO   TXT\r\nB       COM\r\nNOEXT      \r\n", err)

    def test_rename_delete_and_a_read_only_file(self):
        self.write("a.txt", b"A" * 10)
        self.write("taken.txt", b"T")
        self.write("ro.txt", b"R", mode=0o444)
        rename, delete, attributes = "0103=17", "0103=13", "0103=1E"
        cases = [
            (rename, ["a.txt", "a.txt"], b"00", {"a.txt": b"A" * 10}),  # its own name
            (rename, ["a.txt", "b.txt"], b"00", {"b.txt": b"A" * 10}),
            (rename, ["b.txt", "taken.txt"], b"FF", {"b.txt": b"A" * 10, "taken.txt": b"T"}),
            (rename, ["none.txt", "c.txt"], b"FF", {}),
            (delete, ["*.txt"], None, {"ro.txt": b"R", "b.txt": b"A" * 10}),  # R/O: nothing goes
            (delete, ["taken.txt"], b"00", {"b.txt": b"A" * 10}),
            (delete, ["taken.txt"], b"FF", {}),
        ]
        for poke, tail, shown, files in cases:
            with self.subTest(poke=poke, tail=tail):
                code, out, err = self.cpm("fileop", "--quiet", "--poke", poke, tail=tail)
                if shown is None:
                    self.assertEqual(code, UNSUPPORTED)
                    self.assertIn("CP/M BDOS error on A: file R/O (function 19, delete file, RO.TXT", err)
                else:
                    self.assertEqual((code, out), (STOPPED, shown + b"\r\n"), err)
                for name, data in files.items():
                    self.assertEqual(self.read(name), data)
        self.assertNotIn("taken.txt", os.listdir(self.dir))
        code, _, err = self.cpm("fileop", "--quiet", "--poke", rename, tail=["ro.txt", "rw.txt"])
        self.assertEqual(code, UNSUPPORTED)
        self.assertIn("file R/O (function 23, rename file, RO.TXT", err)
        code, _, err = self.cpm("copy", "--quiet", tail=["b.txt", "ro.txt"])
        self.assertEqual(code, UNSUPPORTED)
        self.assertEqual(self.read("ro.txt"), b"R")
        # Set file attributes without t1' makes it writable; then it can go.
        code, out, err = self.cpm("fileop", "--quiet", "--poke", attributes, tail=["ro.txt"])
        self.assertEqual(out, b"00\r\n", err)
        self.assertTrue(os.stat(os.path.join(self.dir, "ro.txt")).st_mode & 0o200)

    def test_a_write_protected_disk_keeps_its_file_attributes(self):
        self.write("ro.txt", b"R", mode=0o444)
        # fileop's jump goes to a write protect disk (28) first, then on to its call 30.
        protect_first = ["--poke", "0100=C30002", "--poke", "0200=0E1CCD0500C30401",
                         "--poke", "0103=1E"]
        code, out, err = self.cpm("fileop", "--quiet", *protect_first, tail=["ro.txt"])
        self.assertEqual(code, UNSUPPORTED, out)
        self.assertIn("CP/M BDOS error on A: R/O (the disk is write-protected) "
                      "(function 30, set file attributes, RO.TXT", err)
        self.assertEqual(os.stat(os.path.join(self.dir, "ro.txt")).st_mode & 0o777, 0o444)

    def test_names_never_leave_the_folder(self):
        outside = os.path.join(self.dir, "outside")
        os.mkdir(outside)
        self.write("outside/target", b"secret")
        inside = os.path.join(self.dir, "inside")
        os.mkdir(inside)
        os.symlink("../outside/target", os.path.join(inside, "link.txt"))
        self.write("inside/src.txt", b"new")
        for to in ["link.txt", "../target", "..", "/etc/x"]:
            with self.subTest(to=to):
                code, out, err = self.cpm("copy", "--quiet", "--cpm-dir", inside, tail=["src.txt", to])
                self.assertEqual(code, STOPPED, err)
                self.assertEqual(out, b"cannot make")
        self.assertEqual(self.read("outside/target"), b"secret")
        self.assertEqual(sorted(os.listdir(inside)), ["link.txt", "src.txt"])
        self.assertEqual(sorted(os.listdir(self.dir)), ["inside", "outside"])
        code, out, _ = self.cpm("copy", "--quiet", "--cpm-dir", inside, tail=["link.txt", "x"])
        self.assertEqual(out, b"no source")

    def test_random_records_past_the_end(self):
        code, out, err = self.cpm("random", "--quiet", tail=["r.dat"])
        self.assertEqual(code, STOPPED, err)
        # make 00; write 10: 00, size 0B records; read 5 (a gap): 00 reading zeros;
        # read 20: 01; read 300: 04; read 10: 00 "R"; sequential 00 "R", then 01
        self.assertEqual(out, b"00 000B 0000 01 04 00R00R01\r\n")
        self.assertEqual(self.read("r.dat"), bytes(1280) + b"R" * 128)


class CpmReadme(CpmProgram):
    """The Makefile of the README's CP/M section, with stand-ins for ASM and LOAD
    that copy NAME.ASM to NAME.HEX and NAME.HEX to NAME.COM."""

    def makefile(self):
        with open(ARGS.readme) as f:
            text = f.read()
        section = text[text.index("## Running CP/M programs"):]
        block = section[section.index("```make\n") + len("```make\n"):]
        return block[:block.index("```")]

    def make(self, target):
        return subprocess.run(["make", "-s", target, "Z80MODEL=" + ARGS.binary], cwd=self.dir,
                              capture_output=True, timeout=120)

    def test_the_makefile_builds_with_the_cp_m_tools(self):
        for tool in ("asm", "load"):
            shutil.copy(self.program(tool), os.path.join(self.dir, tool + ".com"))
        self.write("Makefile", self.makefile().encode())
        self.write("prog.asm", b"source text\r\n" * 20)  # 260 bytes: three records
        done = self.make("prog.com")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        # the stand-in's message, with --cpm-text's LF
        self.assertIn(b"END OF ASSEMBLY\n", done.stdout)
        self.assertEqual(self.read("prog.com"), b"source text\r\n" * 20 + b"\x1a" * 124)
        os.remove(os.path.join(self.dir, "prog.com"))
        os.rename(os.path.join(self.dir, "asm.com"), os.path.join(self.dir, "broken.com"))
        self.write("asm.com", self.read_program("tail"))  # a tool that makes nothing
        done = self.make("prog.com")
        self.assertNotEqual(done.returncode, 0)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "prog.com")))

    def read_program(self, name):
        with open(self.program(name), "rb") as f:
            return f.read()


class BadArguments(Scratch):
    def test_each_names_the_argument_and_what_is_wrong(self):
        loop = self.binary("loop.bin", [0x18, 0xFE])
        bad_hex = self.binary("bad.hex", b"not intel hex\r\n")
        cases = [
            ([], "no program file named"),
            ([loop, "--bogus"], "unknown option --bogus"),
            ([loop, "--until"], "--until needs a value"),
            ([loop, "--set", "QX=1"], "--set QX=1: no register or flag named QX"),
            ([loop, "--set", "A"], "--set A: expected REGISTER=VALUE"),
            ([loop, "--set", "A=100"], "--set A=100: A holds at most FF"),
            ([loop, "--set", "F.Z=2"], "--set F.Z=2: F.Z holds at most 1"),
            ([loop, "--poke", "8000=4"], "--poke 8000=4: expected ADDRESS=BYTES"),
            ([loop, "--max-steps", "9", "--poke", "FFFF=0102"], "--poke FFFF=...: the bytes run past FFFF"),
            ([loop, "--max-steps", "9", "--expect-mem", "FFFE=010203"], "--expect-mem FFFE=...: the bytes run past FFFF"),
            ([loop, "--in", "10=xyz"], "--in 10=xyz: the bytes must be pairs"),
            ([loop, "--in-file", "10=" + self.dir], "no such regular file"),
            ([loop, "--max-steps", "0"], "--max-steps 0: expected a decimal number above 0"),
            ([loop, "--max-steps", "12k"], "--max-steps 12k"),
            ([loop, "--max-steps", "1" + "0" * 21], "too large (at most 18446744073709551615)"),
            ([loop, "--until", "0x"], "--until 0x: neither a hexadecimal address"),
            ([loop, "--until", "0x12345"], "--until 0x12345: neither a hexadecimal address"),
            ([loop, "--until", "nowhere"], "--until nowhere: neither a hexadecimal address"),
            ([loop, "--call", "0", "--pc", "0"], "--call and --pc"),
            ([loop, "--count-from", "0"], "--count-from and --count-to go together"),
            ([loop, "--dump", "10-5"], "--dump 10-5: the end lies before the start"),
            ([loop, "--json", "--trace"], "--trace with --json needs --trace-file"),
            ([loop, loop], "more than one program file"),
            ([os.path.join(self.dir, "none.hex")], "none.hex: no such file"),
            ([self.dir], "not a regular file"),
            ([bad_hex], "bad.hex: not Intel HEX"),
            (["--cpm", self.binary("empty.com", b"")], "a CP/M program must hold 1 to"),
            ([loop, "--trace-file", os.path.join(self.dir, "no", "t.txt")], "cannot create"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                code, out, err = run(*arguments)
                self.assertEqual(code, BAD_ARGUMENTS, out + err)
                self.assertEqual(out, "")
                self.assertIn(message, err)

    def test_an_output_never_replaces_a_file_the_run_reads(self):
        program = self.binary("prog.bin", [0x3E, 0x01, 0x76])
        labels = self.binary("more.sym", b"here EQU 0002H\n")
        queued = self.binary("in.dat", b"\x05")
        beside = self.binary("prog.map", b"")
        linked = os.path.join(self.dir, "link.bin")
        os.symlink("prog.bin", linked)
        inputs = ["--max-steps", "100", "--sym", labels, "--in-file", "1=" + queued]

        def read_back(name):
            with open(os.path.join(self.dir, name), "rb") as f:
                return f.read()
        for option in ["--trace-file", "--profile", "--coverage-map"]:
            for output, what in [(program, "the program"), (linked, "the program"),
                                 (labels, "the --sym file"), (queued, "the --in-file file"),
                                 (beside, "a label file of the program")]:
                with self.subTest(option=option, output=output):
                    extra = ["--trace"] if option == "--trace-file" else []
                    code, out, err = run(program, *inputs, *extra, option, output)
                    self.assertEqual(code, BAD_ARGUMENTS, out + err)
                    self.assertIn(option + " " + output + ": is " + what, err)
                    self.assertEqual(read_back("prog.bin"), bytes([0x3E, 0x01, 0x76]))
                    self.assertEqual(read_back("more.sym"), b"here EQU 0002H\n")
                    self.assertEqual(read_back("in.dat"), b"\x05")
                    self.assertEqual(read_back("prog.map"), b"")
        code, _, err = run(program, *inputs, "--profile", os.path.join(self.dir, "prog.out"))
        self.assertEqual(code, STOPPED, err)

    def test_an_output_spares_the_listings_sources_and_the_other_outputs(self):
        for name in ("count.lst", "count.asm"):
            shutil.copy(example(name), os.path.join(self.dir, name))
        listing = os.path.join(self.dir, "count.lst")
        source = os.path.join(self.dir, "count.asm")
        with open(source, "rb") as f:
            kept = f.read()
        code, out, err = run(listing, "--max-steps", "10", "--coverage-map", source)
        self.assertEqual(code, BAD_ARGUMENTS, out + err)
        self.assertIn("is a source file of the listing", err)
        with open(source, "rb") as f:
            self.assertEqual(f.read(), kept)
        twice = os.path.join(self.dir, "out.txt")
        code, out, err = run(listing, "--max-steps", "10", "--trace", "--trace-file", twice,
                             "--profile", twice)
        self.assertEqual(code, BAD_ARGUMENTS, out + err)
        self.assertIn("--profile " + twice + ": is also the --trace-file file", err)
        self.assertFalse(os.path.exists(twice))

    def test_run_after_a_file_name_says_it_comes_first(self):
        done = subprocess.run([ARGS.binary, "prog.hex", "--run"], capture_output=True, timeout=60)
        self.assertEqual(done.returncode, BAD_ARGUMENTS)
        self.assertIn("--run comes first", done.stderr.decode())

    def test_help_lists_the_exit_codes(self):
        done = subprocess.run([ARGS.binary, "--help"], capture_output=True, timeout=60)
        text = done.stdout.decode()
        self.assertEqual(done.returncode, 0)
        for line in ["0  stopped as asked", "1  an --expect", "2  bad arguments",
                     "3  --max-steps or --max-tstates", "4  undefined opcode",
                     "5  port input", "6  a CP/M BDOS function"]:
            self.assertIn(line, text)


class Readme(Scratch):
    """The Makefile of the README's section on scripts, run as a user would."""

    def makefile(self):
        with open(ARGS.readme) as f:
            text = f.read()
        section = text[text.index("## Checking Z80 code from scripts"):]
        block = section[section.index("```make\n") + len("```make\n"):]
        return block[:block.index("```")]

    def make_check(self, makefile):
        for name in ("sum.bin", "count.lst"):
            with open(example(name), "rb") as f, open(os.path.join(self.dir, name), "wb") as g:
                g.write(f.read())
        with open(os.path.join(self.dir, "Makefile"), "w") as f:
            f.write(makefile)
        return subprocess.run(["make", "-s", "check", "Z80MODEL=" + ARGS.binary], cwd=self.dir,
                              capture_output=True, timeout=120)

    def test_the_example_passes_and_a_wrong_value_fails_it(self):
        makefile = self.makefile()
        self.assertIn("\t$(RUN)", makefile)
        done = self.make_check(makefile)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn(b"expect A=08: ok", done.stdout)
        done = self.make_check(makefile.replace("A=08", "A=09"))
        self.assertNotEqual(done.returncode, 0)
        self.assertIn(b"expect A=09: FAILED, actual 08", done.stdout)


def test_results(output):
    """(message, result) per test line of the exerciser: "neg.....  OK"."""
    lines = (re.match(r"^(.*[^.])\.{2,}\s+(\S.*)$", line)
             for line in output.replace("\r", "").split("\n"))
    return [(m.group(1), m.group(2).strip()) for m in lines if m]


class Zexdoc(unittest.TestCase):
    """The exerciser as a CP/M program, against the harness of the executor tests."""

    @classmethod
    def setUpClass(cls):
        # A plain clone has no exerciser images; under CI they must be there.
        image = os.path.join(ARGS.zexdoc or "", "zexdoc.com")
        if not os.path.isfile(image) and os.environ.get("CI") != "true":
            raise unittest.SkipTest("no exerciser image at " + image +
                                    " (not part of the repository; configure with"
                                    " -DZ80_ZEXDOC_DIR=FOLDER)")

    def test_the_documented_image_reports_like_the_harness(self):
        harness = subprocess.Popen([ARGS.harness], stdout=subprocess.PIPE)
        code, out, err = run("--cpm", "--json",
                             os.path.join(ARGS.zexdoc, "zexdoc-documented.com"))
        expected = json.loads(harness.communicate(timeout=900)[0])
        self.assertEqual(code, STOPPED, err)
        report = json.loads(out)
        self.assertEqual(report["stop"]["reason"], "cpm-exit")
        ours, theirs = test_results(report["output"]), test_results(expected["output"])
        # The harness runs the six stand-ins for the shift tests with the
        # original's message at the end of the table; the image carries them in
        # the originals' place, each named by its opcode range.
        stand_ins = lambda results: [r for r in results if r[0].startswith("shf/rot")]
        others = lambda results: [r for r in results if not r[0].startswith("shf/rot")]
        self.assertEqual(others(ours), others(theirs))
        self.assertEqual(len(others(ours)), 58)
        self.assertEqual([r[1] for r in stand_ins(ours)], [r[1] for r in stand_ins(theirs)])
        self.assertEqual([r[1] for r in ours], ["OK"] * 64)
        self.assertTrue(report["output"].startswith("Z80doc instruction exerciser"))
        self.assertTrue(report["output"].endswith("Tests complete"))
        self.assertEqual((report["steps"], report["tstates"]),
                         (expected["steps"], expected["tstates"]))

    def test_the_original_stops_at_its_first_undocumented_instruction(self):
        code, out, _ = run("--cpm", "--json", os.path.join(ARGS.zexdoc, "zexdoc.com"))
        self.assertEqual(code, UNDEFINED)
        report = json.loads(out)
        self.assertTrue(report["output"].endswith("aluop a,<ixh,ixl,iyh,iyl>....."),
                        report["output"][-200:])
        self.assertEqual(report["stop"]["reason"], "undefined-opcode")
        # the instruction under test, at PC: an IX half-register form (DD 84 = add a,ixh)
        self.assertEqual(report["stop"]["message"],
                         "undefined opcode DD 84 at " + report["registers"]["PC"] + REFUSED)

    def test_zexall_passes_every_test_on_the_silicon_processor(self):
        code, out, err = run("--cpm", "--silicon", "--json", os.path.join(ARGS.zexdoc, "zexall.com"))
        self.assertEqual(code, STOPPED, err)
        report = json.loads(out)
        self.assertEqual(report["stop"]["reason"], "cpm-exit")
        results = test_results(report["output"])
        self.assertEqual(len(results), 67)
        self.assertEqual([r[1] for r in results], ["OK"] * 67, report["output"][-500:])
        self.assertTrue(report["output"].endswith("Tests complete"), report["output"][-200:])

    def test_the_readme_example_runs_as_written(self):
        with open(ARGS.readme) as f:
            line = next(l for l in f if "--cpm zexdoc.com" in l and l.startswith("z80model"))
        words = line.split("#")[0].split()
        self.assertEqual((words[0], words[1]), ("z80model", "--run"))
        done = subprocess.run([ARGS.binary, *words[1:]], cwd=ARGS.zexdoc, capture_output=True,
                              timeout=600)
        out = done.stdout.decode("latin-1")
        self.assertEqual(done.returncode, STOPPED, out[-300:])
        self.assertIn("Tests complete", out)
        self.assertEqual(len([r for r in test_results(out) if r[1] == "OK"]), 67, out)


class Toolchains(Scratch):
    """Programs built by the toolchains Debian packages, called by their labels."""

    def tool(self, *command):
        done = subprocess.run(command, cwd=self.dir, capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr.decode("latin-1"))
        return done.stdout

    def test_an_sdcc_function_is_called_by_its_c_name(self):
        with open(os.path.join(self.dir, "fib.c"), "w") as f:
            f.write("unsigned int fib(unsigned char n) {\n"
                    "    unsigned int a = 0, b = 1;\n"
                    "    while (n--) { unsigned int t = a + b; a = b; b = t; }\n"
                    "    return a;\n}\n"
                    "void main(void) { fib(10); }\n")
        self.tool("sdcc", "-mz80", "fib.c")
        # sdcc passes a char argument in A and returns an int in DE: fib(10) = 55.
        code, out, err = run("fib.ihx", "--call", "_fib", "--set", "A=0A", "--expect", "DE=0037",
                             cwd=self.dir)
        self.assertEqual(code, STOPPED, out + err)
        self.assertEqual(report_field(out, "stopped"), "_fib returned")
        # The same names from the map alone.
        os.remove(os.path.join(self.dir, "fib.noi"))
        code, out, err = run("fib.ihx", "--call", "_fib", "--set", "A=07", "--expect", "DE=000D",
                             cwd=self.dir)
        self.assertEqual(code, STOPPED, out + err)

    def test_a_z80asm_listing_that_leaves_out_bytes_says_so(self):
        with open(os.path.join(self.dir, "msg.asm"), "w") as f:
            f.write("\torg 0\nstart:\tld hl,msg\n\thalt\nmsg:\tdb \"Squares: \",0\n")
        self.tool("z80asm", "-lmsg.lst", "-omsg.bin", "msg.asm")
        code, out, err = run("msg.lst", "--expect-mem", "0004=00", cwd=self.dir)
        self.assertEqual(code, STOPPED, out + err)
        self.assertIn("msg.lst: the listing shows \"..\" in place of some bytes", err)
        self.assertIn("run the binary with its label file instead", err)
        code, out, err = run("msg.bin", "--expect-mem", "0004=53717561", cwd=self.dir)
        self.assertEqual((code, err), (STOPPED, ""))

    def test_gnu_as_output_with_its_nm_list_through_sym(self):
        with open(os.path.join(self.dir, "twice.s"), "w") as f:
            f.write("\t.text\n\t.globl _start\n_start:\n\tld a,5\n\tcall _twice\n\thalt\n"
                    "\t.globl _twice\n_twice:\n\tadd a,a\n\tret\n")
        self.tool("z80-unknown-coff-as", "-o", "twice.o", "twice.s")
        self.tool("z80-unknown-coff-ld", "-o", "twice.out", "twice.o")
        self.tool("z80-unknown-coff-objcopy", "-O", "ihex", "twice.out", "twice.hex")
        with open(os.path.join(self.dir, "twice.nm"), "wb") as f:
            f.write(self.tool("z80-unknown-coff-nm", "twice.out"))
        code, out, err = run("twice.hex", "--sym", "twice.nm", "--call", "_twice", "--set", "A=07",
                             "--expect", "A=0E", cwd=self.dir)
        self.assertEqual(code, STOPPED, out + err)
        self.assertEqual(report_field(out, "call"), "_twice (0006) returned after 2 steps, "
                                                     "14 clock states")
        # Without the list the label is unknown; a list that is not there is an error.
        code, _, err = run("twice.hex", "--call", "_twice", cwd=self.dir)
        self.assertEqual(code, BAD_ARGUMENTS)
        code, _, err = run("twice.hex", "--sym", "none.nm", cwd=self.dir)
        self.assertEqual(code, BAD_ARGUMENTS)
        self.assertIn("none.nm", err)


class Silicon(Scratch):
    """--silicon: the real chip's processor for the headless run too."""

    def test_q_and_wz_are_set_and_checked_like_registers(self):
        # scf / halt: bits 5 and 3 from (Q ^ F) | A, F = F7 as set (bit 3 drops)
        path = self.binary("scf.bin", [0x37, 0x76])
        for q, f in (("00", "E5"), ("FF", "CD"), ("F7", "C5")):
            code, out, err = run(path, "--silicon", "--set", "F=FF", "--set", "Q=" + q,
                                 "--expect", "F=" + f)
            self.assertEqual(code, STOPPED, out + err)
        # ld (0001),a at 0000 overwrites its own operand: WZ = A:02
        path = self.binary("wz.bin", [0x32, 0x01, 0x00, 0x76])
        code, out, err = run(path, "--silicon", "--set", "A=87", "--expect", "WZ=8702")
        self.assertEqual(code, STOPPED, out + err)

    def test_an_undocumented_opcode_runs_only_on_the_silicon_processor(self):
        # ld ixh,05 / sll b / halt
        path = self.binary("undoc.bin", [0xDD, 0x26, 0x05, 0xCB, 0x30, 0x76])
        code, out, _ = run(path, "--set", "B=81")
        self.assertEqual(code, UNDEFINED)
        self.assertEqual(report_field(out, "stopped"), "undefined opcode DD 26 at 0000"
                         + REFUSED)
        code, out, _ = run(path, "--silicon", "--set", "B=81", "--expect", "IX=0500",
                           "--expect", "B=03", "--expect", "F.C=1")
        self.assertEqual(code, STOPPED, out)
        self.assertEqual(report_field(out, "run"), "3 steps, 23 clock states")

    def test_r_counts_every_fetch_of_a_loop(self):
        # ld b,10 / djnz $ / ld a,r / halt: 1 + 10 + 2 fetches before LD A,R reads R
        path = self.binary("r.bin", [0x06, 0x0A, 0x10, 0xFE, 0xED, 0x5F, 0x76])
        code, out, _ = run(path, "--silicon", "--set", "R=80", "--expect", "A=8D")
        self.assertEqual(code, STOPPED, out)
        code, out, _ = run(path, "--set", "R=80", "--expect", "A=80")
        self.assertEqual(code, STOPPED, out)


# 0100: ld c,2 / ld e,"A" / call 5 / jr 0100 — prints for ever.
PRINT_LOOP = [0x0E, 0x02, 0x1E, 0x41, 0xCD, 0x05, 0x00, 0x18, 0xF7]
# 0100: ld c,1 / call 5 / jr 0100 — reads the console for ever.
READ_LOOP = [0x0E, 0x01, 0xCD, 0x05, 0x00, 0x18, 0xF9]


def start(*arguments, **popen):
    """Starts `z80model --run ARGUMENTS` without waiting for it."""
    return subprocess.Popen([ARGS.binary, "--run", *arguments], **popen)


class Output(Scratch):
    """Output that cannot be written is never taken for a run that went well."""

    @unittest.skipUnless(os.path.exists("/dev/full"), "no /dev/full")
    def test_a_full_disk_loses_the_report_and_says_so(self):
        cases = [
            [example("sum.bin")],
            [example("sum.bin"), "--json"],
            [example("hello.hex"), "--out", "1", "--quiet"],
            [example("sum.bin"), "--trace"],
        ]
        for arguments in cases:
            with self.subTest(arguments=arguments), open("/dev/full", "w") as full:
                done = subprocess.run([ARGS.binary, "--run", *arguments], stdout=full,
                                      stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(done.returncode, OUTPUT_LOST)
                self.assertIn(b"writing stdout: No space left on device", done.stderr)

    def test_a_closed_stdout_loses_the_report_and_says_so(self):
        trace = os.path.join(self.dir, "trace.txt")
        for extra in [[], ["--trace-file", trace]]:
            with self.subTest(extra=extra):
                done = subprocess.run([ARGS.binary, "--run", example("sum.bin"), *extra],
                                      preexec_fn=lambda: os.close(1), stderr=subprocess.PIPE,
                                      timeout=60)
                self.assertEqual(done.returncode, OUTPUT_LOST)
                self.assertIn(b"writing stdout", done.stderr)
        # The trace file never stood in for the closed stdout: no report in it.
        with open(trace) as f:
            text = f.read()
        self.assertNotIn("stopped:", text)
        self.assertEqual(len(text.splitlines()), 39)

    def test_a_closed_pipe_ends_a_program_that_prints_for_ever(self):
        # As `z80model --run --cpm printloop.com | head` with SIGPIPE ignored.
        path = self.binary("print.com", PRINT_LOOP)
        child = start("--cpm", path, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                      preexec_fn=lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN))
        try:
            self.assertEqual(child.stdout.read(10), b"AAAAAAAAAA")
            child.stdout.close()
            self.assertEqual(child.wait(timeout=60), OUTPUT_LOST)
            self.assertIn(b"writing stdout: Broken pipe", child.stderr.read())
        finally:
            child.kill()  # never left printing for ever
            child.wait()
            child.stderr.close()

    @unittest.skipUnless(os.path.exists("/dev/full"), "no /dev/full")
    def test_a_trace_file_that_cannot_be_written(self):
        # Short: the trace fails only as the file is closed; the report still shows
        # how the run stopped.
        code, out, err = run(example("sum.bin"), "--max-steps", "3", "--trace-file", "/dev/full")
        self.assertEqual(code, OUTPUT_LOST)
        self.assertEqual(report_field(out, "stopped"), "step limit reached (--max-steps 3)")
        self.assertIn("writing --trace-file /dev/full: No space left on device", err)
        # Long: the run stops as soon as a write fails.
        path = self.binary("print.com", PRINT_LOOP)
        code, out, err = run("--cpm", path, "--quiet", "--trace-file", "/dev/full")
        self.assertEqual(code, OUTPUT_LOST)
        self.assertIn("writing --trace-file /dev/full: No space left on device", err)

    def test_file_names_are_utf8_text_with_other_bytes_escaped(self):
        # name, and how the "file" field must spell it in the object's text
        cases = [("прог.com".encode(), "прог.com"),
                 (b"x\xff\xc3.com", "x\\uDCFF\\uDCC3.com")]
        for raw, spelled in cases:
            with self.subTest(name=raw):
                path = os.path.join(os.fsencode(self.dir), raw)
                with open(path, "wb") as f:
                    f.write(bytes([0x76]))
                done = subprocess.run([os.fsencode(ARGS.binary), b"--run", b"--cpm", path,
                                       b"--json"], capture_output=True, timeout=60)
                self.assertEqual(done.returncode, STOPPED, done.stderr)
                text = done.stdout.decode("utf-8")  # the object is UTF-8 text
                self.assertIn(spelled + '"', text)
                # The bytes that are not UTF-8 come back through surrogateescape.
                self.assertEqual(os.fsencode(json.loads(text)["file"]), path)


class Signals(Scratch):
    """SIGINT and SIGTERM end the run with the report so far."""

    def stopped_by(self, sig, *arguments, stdin=subprocess.DEVNULL):
        out_path = os.path.join(self.dir, "out")
        with open(out_path, "wb") as out:
            child = start(*arguments, stdin=stdin, stdout=out, stderr=subprocess.PIPE)
            try:
                time.sleep(0.5)
                child.send_signal(sig)
                code = child.wait(timeout=60)
            finally:
                child.kill()  # never left running
                child.wait()
                child.stderr.close()
                if child.stdin:
                    child.stdin.close()
        with open(out_path, "rb") as f:
            return code, f.read().decode("latin-1")

    def test_text_and_json_reports_after_a_signal(self):
        path = self.binary("print.com", PRINT_LOOP)
        for sig, name in [(signal.SIGTERM, "SIGTERM"), (signal.SIGINT, "SIGINT")]:
            with self.subTest(signal=name):
                code, out = self.stopped_by(sig, "--cpm", path)
                self.assertEqual(code, SIGNALLED + sig)
                self.assertEqual(report_field(out, "stopped"),
                                 "stopped by %s (%d)" % (name, sig))
                self.assertTrue(out.startswith("AAAA"), out[:80])
                self.assertRegex(report_field(out, "run"), r"^\d+ steps, \d+ clock states$")
                code, out = self.stopped_by(sig, "--cpm", path, "--json")
                self.assertEqual(code, SIGNALLED + sig)
                report = json.loads(out)
                self.assertEqual(report["stop"]["reason"], "signal")
                self.assertEqual(report["exitCode"], SIGNALLED + sig)
                self.assertTrue(report["output"].startswith("AAAA"))

    def test_the_trace_ends_on_a_whole_line(self):
        path = self.binary("print.com", PRINT_LOOP)
        trace = os.path.join(self.dir, "trace.txt")
        code, _ = self.stopped_by(signal.SIGTERM, "--cpm", path, "--trace-file", trace)
        self.assertEqual(code, SIGNALLED + signal.SIGTERM)
        with open(trace, "rb") as f:
            text = f.read()
        self.assertTrue(text.endswith(b"\n"))
        last = text.splitlines()[-1]
        self.assertRegex(last, rb"^[0-9A-F]{4} .* SZHPNC=[01]{6}$")

    def test_a_run_waiting_for_input_ends_too(self):
        path = self.binary("read.com", READ_LOOP)
        code, out = self.stopped_by(signal.SIGTERM, "--cpm", path, stdin=subprocess.PIPE)
        self.assertEqual(code, SIGNALLED + signal.SIGTERM)
        self.assertEqual(report_field(out, "stopped"), "stopped by SIGTERM (15)")


class Profile(Scratch):
    """--profile, --coverage and --coverage-map, read by the viewers people have:
    callgrind_annotate (valgrind) and genhtml (lcov)."""

    def viewer(self, *command):
        done = subprocess.run(command, cwd=self.dir, capture_output=True, timeout=120)
        err = done.stderr.decode("latin-1")
        self.assertEqual(done.returncode, 0, err)
        self.assertNotIn("WARNING", err.upper())
        return done.stdout.decode("latin-1")

    def test_callgrind_annotate_lists_the_routines_of_count_by_clock_states(self):
        profile = os.path.join(self.dir, "count.callgrind")
        code, out, err = run(example("count.lst"), "--profile", profile)
        self.assertEqual(code, STOPPED, out + err)
        self.assertEqual(report_field(out, "run"), "25 steps, 253 clock states")
        # By hand: again 5 calls (85) + 4 DJNZ taken (52) + 1 not (8) + LD 13 + HALT 4
        # = 162; addb 5 x (4 + 10) = 70; start 10 + 4 + 7 = 21.
        shown = self.viewer("callgrind_annotate", profile)
        # The routine summary; the annotated source below it marks calls with "=>".
        rows = [line for line in shown.splitlines()
                if re.search(r":(again|addb|start)\b", line) and "=>" not in line]
        self.assertEqual([re.search(r":(\w+)", r).group(1) for r in rows], ["again", "addb", "start"],
                         shown)
        self.assertRegex(rows[0], r"^\s*162\b")
        self.assertRegex(rows[1], r"^\s*70\b")
        self.assertRegex(rows[2], r"^\s*21\b")
        with open(profile) as f:
            text = f.read()
        # again's five calls of addb from 0006 (count.asm line 10): 70 states, 10 instructions.
        self.assertIn("cfn=addb\ncalls=5 0x000F 15\n0x0006 10 70 10\n", text)
        self.assertIn("summary: 253 25\n", text)
        # Inclusive, the viewer adds addb's calls to again.
        shown = self.viewer("callgrind_annotate", "--inclusive=yes", profile)
        self.assertRegex(shown, r"(?m)^\s*232\b.*:again\b")

    def test_a_recursive_routine_reads_back_with_its_calls(self):
        # main: ld sp,8000h / ld b,3 / call rec / halt            10 + 7 + 17 + 4 = 38
        # rec (0030): dec b / ret z / call rec / ret
        #   B=2: 4 + 5 + 17 + 10, B=1: the same, B=0: 4 + 11        = 87
        code = [0x31, 0x00, 0x80, 0x06, 0x03, 0xCD, 0x30, 0x00, 0x76] + [0] * 0x27
        code += [0x05, 0xC8, 0xCD, 0x30, 0x00, 0xC9]
        path = self.binary("rec.bin", code, symbols={"main": 0x0000, "rec": 0x0030})
        profile = os.path.join(self.dir, "rec.callgrind")
        code, out, err = run(path, "--profile", profile)
        self.assertEqual(code, STOPPED, out + err)
        shown = self.viewer("callgrind_annotate", profile)
        rows = [line for line in shown.splitlines() if re.search(r":(main|rec)$", line)]
        self.assertEqual(len(rows), 2, shown)
        self.assertRegex(rows[0], r"^\s*87 .*:rec$")
        self.assertRegex(rows[1], r"^\s*38 .*:main$")
        with open(profile) as f:
            text = f.read()
        # main's call: the whole recursion; rec's own: B=1 (36 + 15 states, 4 + 2
        # instructions) and B=0 (15, 2).
        self.assertIn("cfn=rec\ncalls=1 0x0030 0\n0x0005 0 87 10\n", text)
        self.assertIn("cfn=rec\ncalls=2 0x0030 0\n0x0032 0 66 8\n", text)

    def test_a_cpm_programs_bdos_calls_are_a_routine_of_their_own(self):
        # ld de,msg / ld c,9 / call 5, twice / ret / msg: "hi$"
        call = [0x11, 0x11, 0x01, 0x0E, 0x09, 0xCD, 0x05, 0x00]
        path = self.binary("hi.com", call + call + [0xC9] + list(b"hi$"))
        profile = os.path.join(self.dir, "hi.callgrind")
        code, out, err = run("--cpm", path, "--profile", profile, "--quiet")
        self.assertEqual(code, STOPPED, out + err)
        self.assertEqual(out, "hihi")
        with open(profile) as f:
            text = f.read()
        self.assertIn("fn=BDOS\n", text)
        self.assertIn("cfn=BDOS\ncalls=1 0x0005 0\n", text)
        shown = self.viewer("callgrind_annotate", profile)
        self.assertIn(":BDOS", shown)

    def test_coverage_marks_the_lines_that_ran_and_genhtml_reads_it(self):
        with open(os.path.join(self.dir, "branch.asm"), "w") as f:
            f.write("\torg 0\n"            # 1
                    "start:\tld a,1\n"     # 2
                    "\tor a\n"             # 3
                    "\tjr nz,done\n"       # 4
                    "\tld a,2\n"           # 5  never runs
                    "done:\tcall twice\n"  # 6
                    "\thalt\n"             # 7
                    "twice:\tadd a,a\n"    # 8
                    "\tret\n"              # 9
                    "data:\tdb 1,2\n")     # 10 data, no code
        self.viewer("z80asm", "-lbranch.lst", "-obranch.bin", "branch.asm")
        info = os.path.join(self.dir, "branch.info")
        ranges = os.path.join(self.dir, "branch.ranges")
        code, out, err = run("branch.lst", "--coverage", info, "--coverage-map", ranges,
                             "--expect", "A=02", cwd=self.dir)
        self.assertEqual(code, STOPPED, out + err)
        with open(info) as f:
            lines = f.read().splitlines()
        counts = {int(l[3:].split(",")[0]): int(l.split(",")[1]) for l in lines if l.startswith("DA:")}
        self.assertEqual(counts, {2: 1, 3: 1, 4: 1, 5: 0, 6: 1, 7: 1, 8: 1, 9: 1})
        self.assertIn("LF:8", lines)
        self.assertIn("LH:7", lines)
        self.assertTrue(any(l.startswith("SF:") and l.endswith("branch.asm") for l in lines), lines)
        self.viewer("genhtml", "-q", "-o", os.path.join(self.dir, "html"), info)
        self.assertTrue(os.path.isfile(os.path.join(self.dir, "html", "index.html")))
        with open(ranges) as f:
            # 0000-0004 (ld, or, jr), the ld a,2 at 0005 skipped, 0007-000C.
            self.assertEqual(f.read(), "0000-0004\n0007-000C\n")

    def test_coverage_without_a_listing_is_refused_before_the_run(self):
        code, _, err = run(example("sum.bin"), "--coverage", os.path.join(self.dir, "x.info"))
        self.assertEqual(code, BAD_ARGUMENTS)
        self.assertIn("--coverage needs a listing", err)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "x.info")))
        code, out, err = run(example("sum.bin"), "--coverage-map", os.path.join(self.dir, "x.map"))
        self.assertEqual(code, STOPPED, out + err)


SKIPPED_ALL = 77


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--zexdoc")
    parser.add_argument("--harness")
    parser.add_argument("--readme")
    parser.add_argument("--cpm-sources")
    ARGS, rest = parser.parse_known_args()
    result = unittest.main(argv=[sys.argv[0], "-v", *rest], exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    # Every case skipped: the exit code CTest reports as a skip.
    if result.skipped and result.testsRun <= len(result.skipped):
        sys.exit(SKIPPED_ALL)


if __name__ == "__main__":
    main()
