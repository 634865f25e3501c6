"""The real processes of a crash campaign: penlet-server on loopback and penlet-cli devices.

Every process is started by this module and ended by its own id (SIGTERM, or SIGKILL for a crash).
"""
import os
import re
import resource
import signal
import subprocess
import threading
import time

PASSPHRASE = "Correct-Horse-Battery-9"
CLI_TIMEOUT = 600


class Server:
    """penlet-server in development mode over one data folder; restarts keep the folder and port."""

    def __init__(self, binary, data_dir):
        self.binary = binary
        self.data_dir = data_dir
        self.port = 0
        self.key = None
        self.proc = None
        self.output = ""
        os.makedirs(data_dir, exist_ok=True)

    @property
    def database(self):
        return os.path.join(self.data_dir, "penlet-server.db")

    @property
    def url(self):
        return "http://127.0.0.1:%d" % self.port

    def start(self):
        args = [self.binary, "--listen", "127.0.0.1:%d" % self.port, "--data", self.data_dir, "--dev",
                "--resend-interval", "0"]
        self.output = ""
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        seen = threading.Event()

        def read(stream):
            for line in stream:
                self.output += line
                if "listening on" in line:
                    seen.set()
            seen.set()

        threading.Thread(target=read, args=(self.proc.stdout,), daemon=True).start()
        if not seen.wait(30) or self.proc.poll() is not None:
            raise RuntimeError("penlet-server did not start:\n" + self.output)
        listening = re.search(r"listening on http://127\.0\.0\.1:(\d+)", self.output)
        if not listening:
            raise RuntimeError("penlet-server did not start:\n" + self.output)
        self.port = int(listening.group(1))
        key = re.search(r"publishable key: (\S+)", self.output)
        if key:
            self.key = key.group(1)

    def _end(self, sig):
        if self.proc and self.proc.poll() is None:
            os.kill(self.proc.pid, sig)
        if self.proc:
            self.proc.wait()
        self.proc = None

    def stop(self):
        self._end(signal.SIGTERM)

    def crash(self):
        self._end(signal.SIGKILL)

    def latest_code(self, email):
        outbox = os.path.join(self.data_dir, "outbox")
        if not os.path.isdir(outbox):
            return None
        names = sorted(n for n in os.listdir(outbox) if email in n)
        if not names:
            return None
        with open(os.path.join(outbox, names[-1]), encoding="utf-8") as f:
            found = re.search(r"\n    (\d{6})\n", f.read())
        return found.group(1) if found else None


class Result:
    def __init__(self, code, out, err, killed=False, seconds=0.0):
        self.code = code
        self.out = out
        self.err = err
        self.killed = killed
        self.seconds = seconds
        self.mid_work = False  # the kill left the work partly done (set by the campaign)

    def __repr__(self):
        return "exit %s%s\nstdout: %s\nstderr: %s" % (self.code, " (killed)" if self.killed else "",
                                                       self.out[-2000:], self.err[-2000:])


class Device:
    """One data folder driven through penlet-cli, as a script would drive it."""

    def __init__(self, binary, server, data_dir):
        self.binary = binary
        self.server = server
        self.data_dir = data_dir
        os.makedirs(data_dir, exist_ok=True)

    @property
    def database(self):
        return os.path.join(self.data_dir, "penlet.db")

    def argv(self, args, binary=None):
        return [binary or self.binary, "--data-dir", self.data_dir, "--backend-url", self.server.url,
                "--backend-key", self.server.key] + list(args)

    def run(self, args, stdin=""):
        started = time.monotonic()
        done = subprocess.run(self.argv(args), input=stdin, capture_output=True, text=True, timeout=CLI_TIMEOUT)
        return Result(done.returncode, done.stdout, done.stderr, seconds=time.monotonic() - started)

    def must(self, args, stdin=""):
        result = self.run(args, stdin)
        if result.code != 0:
            raise AssertionError("penlet-cli %s failed: %r" % (" ".join(args), result))
        return result

    def run_killed(self, args, delay, stdin=""):
        """Runs a command and SIGKILLs it after `delay` seconds unless it has ended by then."""
        started = time.monotonic()
        proc = subprocess.Popen(self.argv(args), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        try:
            out, err = proc.communicate(stdin, timeout=delay)
            return Result(proc.returncode, out, err, seconds=time.monotonic() - started)
        except subprocess.TimeoutExpired:
            os.kill(proc.pid, signal.SIGKILL)
            out, err = proc.communicate()
            return Result(proc.returncode, out, err, killed=True, seconds=time.monotonic() - started)

    def start(self, args, binary=None, cores=None):
        """Starts a command (of penlet-cli or another binary) in the background; the caller waits for it.
        With `cores`, the process runs in that folder with core dumps allowed, so a crash can be read."""
        def allow_cores():
            resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
        return subprocess.Popen(self.argv(args, binary), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, cwd=cores,
                                preexec_fn=allow_cores if cores else None)

    def sign_in(self, email):
        earlier = self.server.latest_code(email)
        proc = subprocess.Popen(self.argv(["signin", email]), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + 60
        code = None
        while time.monotonic() < deadline and proc.poll() is None:
            code = self.server.latest_code(email)
            if code and code != earlier:
                break
            time.sleep(0.05)
        out, err = proc.communicate((code or "") + "\n", timeout=60)
        if proc.returncode != 0:
            raise AssertionError("signin failed: %r" % Result(proc.returncode, out, err))

    def unlock(self, first_device):
        if not first_device:
            self.must(["unlock"], PASSPHRASE + "\n")
            return
        # First set-up prints the recovery phrase once and asks for it back.
        proc = subprocess.Popen(self.argv(["unlock"]), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        proc.stdin.write(PASSPHRASE + "\n" + PASSPHRASE + "\n")
        proc.stdin.flush()
        phrase = None
        for line in proc.stdout:
            if phrase == "":
                phrase = line.strip()
                break
            if line.rstrip().endswith("every device:"):
                phrase = ""
        out, err = proc.communicate((phrase or "") + "\n", timeout=120)
        if proc.returncode != 0:
            raise AssertionError("unlock failed: %r" % Result(proc.returncode, out, err))

    def remove_database(self):
        for suffix in ("", "-wal", "-shm", "-journal"):
            path = self.database + suffix
            if os.path.exists(path):
                os.remove(path)
