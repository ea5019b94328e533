"""A signal sent while kobcfg starts, before its first frame is out, still gives the terminal back
and ends the process by that signal: sent once the terminal has the program's question and
before it answers, and sent with the answer already waiting. A signal the parent blocked stays
blocked. Usage: start_signals.py path/to/kobcfg folder"""
import os
import pty
import select
import signal
import sys
import termios
import time

KOBCFG, FOLDER = sys.argv[1], sys.argv[2]
QUERY = b"\x1b[c"
ANSWER = b"\x1b[>41;379;0c\x1b[>4;0m\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"
FIRST_FRAME = b"Press a key"  # the load error screen: KOB.CFG holds no configuration
failures = []


def read_until(master, wanted, output, seconds=10):
    deadline = time.monotonic() + seconds
    while wanted not in output:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([master], [], [], left)[0]:
            return False
        try:
            data = os.read(master, 65536)
        except OSError:
            return False
        if not data:
            return False
        output += data
    return True


def drain(master, output):
    while select.select([master], [], [], 0.05)[0]:
        try:
            data = os.read(master, 65536)
        except OSError:
            return
        if not data:
            return
        output += data


def start(answer_first, blocked=()):
    master, slave = pty.openpty()
    modes = termios.tcgetattr(slave)
    if answer_first:  # the answer waits in the input before the program runs
        os.write(master, ANSWER)
    pid = os.fork()
    if pid == 0:
        os.setsid()
        import fcntl
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        for fd in (0, 1, 2):
            os.dup2(slave, fd)
        os.close(master)
        os.close(slave)
        os.chdir(FOLDER)
        signal.pthread_sigmask(signal.SIG_BLOCK, blocked)
        os.execve(KOBCFG, [KOBCFG], {"TERM": "xterm-256color", "LANG": "C.UTF-8",
                                     "PATH": "/nonexistent", "HOME": FOLDER})
    return pid, master, slave, modes


def ended(pid, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return status
        time.sleep(0.01)
    return None


def check_given_back(what, pid, master, slave, modes, number, output):
    status = ended(pid)
    drain(master, output)
    if status is None:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        failures.append(f"{what}: still running after the signal")
    elif not os.WIFSIGNALED(status) or os.WTERMSIG(status) != number:
        failures.append(f"{what}: ended with status {status:#x}, not by signal {number}")
    if termios.tcgetattr(slave) != modes:
        failures.append(f"{what}: terminal modes not given back")
    entered = output.rfind(b"\x1b[?1049h")
    if entered >= 0 and output.find(b"\x1b[?1049l", entered) < 0:
        failures.append(f"{what}: the alternate screen not left: {bytes(output[-40:])!r}")
    os.close(master)
    os.close(slave)


SIGNALS = [signal.SIGTERM, signal.SIGHUP, signal.SIGUSR1, signal.SIGRTMIN + 1, signal.SIGSEGV]
for answer_first in (False, True):
    for number in SIGNALS:
        what = f"signal {number}, answer {'waiting' if answer_first else 'after the signal'}"
        pid, master, slave, modes = start(answer_first)
        output = bytearray()
        if not read_until(master, QUERY, output):
            failures.append(f"{what}: no question to the terminal")
        os.kill(pid, number)
        if not answer_first:
            time.sleep(0.05)
            os.write(master, ANSWER)
        check_given_back(what, pid, master, slave, modes, number, output)

# A signal the parent blocked stays blocked: SIGUSR1 leaves the run on its first screen, SIGTERM ends it.
pid, master, slave, modes = start(True, blocked=[signal.SIGUSR1])
output = bytearray()
if not read_until(master, FIRST_FRAME, output):
    failures.append("blocked SIGUSR1: no first frame")
os.kill(pid, signal.SIGUSR1)
time.sleep(0.1)
if os.waitpid(pid, os.WNOHANG)[0] != 0:
    failures.append("blocked SIGUSR1: the run ended")
else:
    os.kill(pid, signal.SIGTERM)
    check_given_back("blocked SIGUSR1, then SIGTERM", pid, master, slave, modes, signal.SIGTERM,
                     output)

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
