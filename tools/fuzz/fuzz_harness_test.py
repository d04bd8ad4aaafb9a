#!/usr/bin/env python3
"""The fuzzers' harness tells each kind of finding from a run a user may
see: each case here runs a fuzzer whole, on a stand-in for orvena-run that
does at once what a faulty run would (ends of a signal, writes a frame that
held the program past the stop, shows the runtime's English box) or what a
user may be shown, and reads
its figures, its exit code and the finding it leaves. A real run would need
the faults the fuzzers exist to find."""

import os
import stat
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

# What the stand-in does, by the case's name; it reads its arguments as the
# harness passes them: PROGRAM --frames N --frame-log FILE (the fifth).
STAND_IN = r"""#!/bin/sh
log=$5
case "$FUZZ_HARNESS_CASE" in
crash) printf '1 0.050\n' > "$log"; kill -SEGV $$ ;;
held) printf '1 0.500\n2 13.000\n' > "$log"; echo 'ROOM: main_room' ;;
held_once) if [ -e "$(dirname "$0")/held" ]; then printf '1 0.500\n2 0.530\n' > "$log"
           else touch "$(dirname "$0")/held"; printf '1 0.500\n2 13.000\n' > "$log"; fi
           echo 'ROOM: main_room' ;;
english) printf '1 0.050\n2 0.080\n' > "$log"
         printf 'MESSAGE: \r\nMESSAGE: ___________________________________________\r\nMESSAGE: ##########\r\n'
         printf 'MESSAGE: ERROR in\r\nMESSAGE: action number 1\r\nROOM: main_room\n' ;;
loader) printf 'MESSAGE: \r\nMESSAGE: ___________________________________________\r\n'
        printf 'MESSAGE: Malformed game data: the ROOM chunk runs past the file\r\nROOM: \n'; exit 1 ;;
stopped) printf '1 0.050\n2 10.020\n3 10.050\n' > "$log"
         echo 'MESSAGE: Esecuzione fermata! Il programma non ha finito un fotogramma dopo 10 secondi'
         echo 'ROOM: rm_editor'; exit 1 ;;
esac
"""


class Harness(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="fuzz_harness_")
        self.build = os.path.join(self.work.name, "build")
        os.makedirs(self.build)
        runner = os.path.join(self.build, "orvena-run")
        with open(runner, "w") as f:
            f.write(STAND_IN)
        os.chmod(runner, stat.S_IRWXU)
        # The game-data fuzzer damages this: a header and two small chunks.
        with open(os.path.join(self.build, "data.win"), "wb") as f:
            f.write(b"FORM\x28\x00\x00\x00GEN8\x08\x00\x00\x00abcdefghSTRG\x10\x00\x00\x00" + bytes(16))

    def tearDown(self):
        self.work.cleanup()

    def fuzz(self, fuzzer, case, runs=3, jobs=2):
        out = os.path.join(self.work.name, "findings", fuzzer, case)
        done = subprocess.run([sys.executable, os.path.join(HERE, fuzzer), "--runs", str(runs), "--jobs", str(jobs),
                               "--build", self.build, "--out", out],
                              env=dict(os.environ, FUZZ_HARNESS_CASE=case), capture_output=True, text=True,
                              timeout=120)
        summary = [line for line in done.stdout.splitlines() if line.startswith(("program: ", "game_data: "))
                   and " runs, " in line and "runs on" not in line]
        self.assertEqual(len(summary), 1, done.stdout + done.stderr)
        return done.returncode, summary[0], sorted(os.listdir(out))

    def test_each_kind_of_finding_is_counted_and_kept(self):
        cases = [
            ("fuzz_programs.py", "crash", "3 ended of a signal, 0 hung, 0 showed an English box", "signal 11 (SIGSEGV)"),
            ("fuzz_programs.py", "held", "0 ended of a signal, 3 hung, 0 showed an English box",
             "hang: a frame of 12.5 s, 12.0 s allowed"),
            ("fuzz_programs.py", "english", "0 ended of a signal, 0 hung, 3 showed an English box",
             "english: the runtime's own box \"ERROR in\""),
            ("fuzz_game_data.py", "english", "0 ended of a signal, 0 hung, 3 showed an English box",
             "english: the runtime's own box \"ERROR in\""),
        ]
        for fuzzer, case, figures, why in cases:
            with self.subTest(fuzzer=fuzzer, case=case):
                code, summary, kept = self.fuzz(fuzzer, case)
                self.assertEqual(code, 1)
                self.assertIn(figures, summary)
                name = "program" if fuzzer == "fuzz_programs.py" else "game_data"
                extension = ".txt" if name == "program" else ".win"
                self.assertEqual(kept, sorted(f"{name}_{i:05d}{e}" for i in range(3) for e in (extension, ".why")))
                with open(os.path.join(self.work.name, "findings", fuzzer, case, f"{name}_00001.why")) as f:
                    told = f.read()
                self.assertEqual(told.splitlines()[0], why)
                self.assertIn("(--seed 1 --only 1)", told)

    def test_what_a_user_may_be_shown_is_no_finding(self):
        # The last: a hang of the first run alone, which its run again
        # after the rest does not repeat, as the machine's load makes one.
        for fuzzer, case, jobs, figures in [("fuzz_programs.py", "stopped", 2, "0 hangs not repeated alone); 3 stopped"),
                                            ("fuzz_game_data.py", "loader", 2, "0 hangs not repeated alone); 0 stopped"),
                                            ("fuzz_programs.py", "held_once", 1, "1 hangs not repeated alone); 0 stopped")]:
            with self.subTest(fuzzer=fuzzer, case=case):
                code, summary, kept = self.fuzz(fuzzer, case, jobs=jobs)
                self.assertEqual(code, 0, summary)
                self.assertIn("3 runs, no signal, no hang, no English box (" + figures, summary)
                self.assertEqual(kept, [])


if __name__ == "__main__":
    unittest.main()
