"""Ends every process of a test run once the test process is gone, even when it is killed outright (as by
a test runner's timeout): it waits for the end of its standard input, which only the test process holds.

    python3 reaper.py NAME=VALUE [FOLDER]

A process belongs to the run when its environment holds NAME=VALUE. FOLDER, when given, is removed last
(the run's temporary folder).
"""
import os
import shutil
import signal
import sys

SCRIPT = os.path.abspath(__file__)


def reap(needle):
    for name in os.listdir("/proc"):
        if name.isdigit() and int(name) != os.getpid():
            try:
                with open("/proc/" + name + "/environ", "rb") as f:
                    if needle in f.read().split(b"\0"):
                        os.kill(int(name), signal.SIGKILL)
            except OSError:
                pass


if __name__ == "__main__":
    sys.stdin.buffer.read()
    reap(sys.argv[1].encode())
    if len(sys.argv) > 2:
        shutil.rmtree(sys.argv[2], ignore_errors=True)
