"""The suite under test: a fresh data root, Corvane and the simulated suite
programs started and stopped as processes, and what can be read off them."""

import json
import os
import re
import shutil
import signal
import socket
import subprocess
import threading
import time

ROLE_EXES = ("CCU.exe", "OHYXhtml_server.exe", "SSV.exe", "HDDS.exe", "DudaDarodu.exe")
RAW_TMPFS_MB = 1536
EDGE_PORT = 8085
# The simulated CCU lists units but leaves 4001 to the load generator, which
# counts what Corvane relays there.
CCU_PORT = 4091
SLOW_MS = 5000


def port_bound(port):
    hexport = ":%04X" % port
    for table in ("/proc/net/udp", "/proc/net/udp6"):
        try:
            with open(table) as f:
                next(f)
                if any(line.split()[1].endswith(hexport) for line in f):
                    return True
        except OSError:
            pass
    return False


def wait_for(seconds, predicate, step=0.1):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


def processes():
    """(pid, exe basename, exe path) of every process this namespace sees."""
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            exe = os.readlink(f"/proc/{name}/exe")
        except OSError:
            continue
        exe = exe.removesuffix(" (deleted)")
        yield int(name), os.path.basename(exe), exe


def rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def fd_count(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return None


class Suite:
    def __init__(self, repo, build, work):
        self.repo, self.bin, self.work = repo, os.path.join(build, "bin"), work
        self.root = os.path.join(work, "root")
        self.ohyx = os.path.join(self.root, "Orvalen Marine", "ohyx")
        self.install = os.path.join(self.root, "bin")
        self.logs = os.path.join(work, "logs")
        self.raw = os.path.join(work, "drives", "d")
        self.watched = os.path.join(self.root, "Orvalen Marine", "hyxdata", "svp_abscoeff")
        self.units_file = os.path.join(work, "units.txt")
        self.env = dict(os.environ)
        self.corvane = None
        self.corvane_runs = 0
        self.edge = None
        self.edge_runs = 0
        self.edge_stops = {}   # run -> unix time it was stopped
        self.helper_runs = 0

    # --- set-up ---------------------------------------------------------------
    def make(self, units):
        os.makedirs(self.logs, exist_ok=True)
        subprocess.run([os.path.join(self.repo, "scripts", "make-suite-folder.sh"), "--install-sim",
                        os.path.join(self.bin, "corvane-sim"), self.root], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(self.root, "env")) as f:
            for line in f:
                m = re.match(r"export (\w+)='(.*)'$", line.strip())
                if m:
                    self.env[m.group(1)] = m.group(2)
        config = os.path.join(self.work, "config")
        os.makedirs(os.path.join(config, "Orvalen Marine AS"), exist_ok=True)
        with open(os.path.join(config, "Orvalen Marine AS", "O-HYX MainApp.conf"), "w") as f:
            f.write("[Application]\nVesselRemote=true\n")
        edge_dir = os.path.join(self.root, "Orvalen Marine", "EdgeConnector")
        os.makedirs(edge_dir, exist_ok=True)
        with open(os.path.join(self.repo, "data", "EdgeConnector", "appsettings.json")) as f:
            settings = f.read().replace('"VESSEL-001"', '"CHAOS-VESSEL"')
        with open(os.path.join(edge_dir, "appsettings.json"), "w") as f:
            f.write(settings)
        os.makedirs(self.watched, exist_ok=True)
        # Real drives: tmpfs mounts in this mount namespace, the raw drive
        # large enough to stay above the low-space limit (1 GB) until filled.
        drives = os.path.join(self.work, "drives")
        for letter, megabytes in (("c", 256), ("d", RAW_TMPFS_MB)):
            path = os.path.join(drives, letter)
            os.makedirs(path, exist_ok=True)
            subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={megabytes}m", "tmpfs", path], check=True)
        os.makedirs(os.path.join(self.raw, "hyxdata", "raw"), exist_ok=True)
        # Corvane would write the default survey settings at its first start;
        # the raw drive must be D: before that.
        survey = os.path.join(self.ohyx, "SurveyInfo.ini")
        if not os.path.exists(survey):
            shutil.copyfile(os.path.join(self.repo, "data", "survey", "SurveyInfo.ini"), survey)
        with open(survey) as f:
            text = f.read()
        with open(survey, "w") as f:
            f.write(re.sub(r"(?m)^RawDataRoot=.*$", "RawDataRoot=D:/hyxdata/raw/", text))
        self.write_units(units)
        db = os.path.join(self.ohyx, "ohyx.db")
        subprocess.run(["sqlite3", "-batch", "-bail", db,
                        f"UPDATE ccu_parameters SET ccu_argument_str = ccu_argument_str || "
                        f"' --pu-status 1000 --sounders {self.units_file}';"], check=True)
        self.env.update({
            "XDG_CONFIG_HOME": config,
            "CORVANE_ERRORMSG": os.path.join(self.work, "no-error-program"),
            "CORVANE_DRIVE_MAP": f"C={drives}/c,fixed;D={self.raw},fixed",
            "CORVANE_SIM_CCU_PORT": str(CCU_PORT),
            "CORVANE_SIM_WEB_PORT": "off",
        })

    def write_units(self, items):
        tmp = self.units_file + ".tmp"
        with open(tmp, "w") as f:
            f.write("".join(item + "\n" for item in items))
        os.replace(tmp, self.units_file)

    # --- processes ------------------------------------------------------------
    def spawn(self, argv, name, cwd=None):
        out = open(os.path.join(self.logs, name), "wb")
        return subprocess.Popen(argv, cwd=cwd or self.work, env=self.env, stdout=out, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL)

    def corvane_log(self, run=None):
        return os.path.join(self.logs, f"corvane-{run or self.corvane_runs}.err")

    def start_corvane(self):
        """Starts Corvane and waits until it runs and holds its input port."""
        self.corvane_runs += 1
        self.corvane = self.spawn([os.path.join(self.bin, "corvane"), "-debug", "0"], f"corvane-{self.corvane_runs}.err")
        log = self.corvane_log()

        def running():
            try:
                with open(log, errors="replace") as f:
                    return "CorvaneGUI running" in f.read()
            except OSError:
                return False
        if not wait_for(120, lambda: running() or self.corvane.poll() is not None) or self.corvane.poll() is not None \
                or not wait_for(10, lambda: port_bound(14814)):
            raise RuntimeError(f"Corvane did not start; see {log}")
        return self.corvane.pid

    def kill_corvane(self):
        self.corvane.send_signal(signal.SIGKILL)
        self.corvane.wait()

    def stop_corvane(self):
        """A clean end: SIGTERM, its farewells and last counters line."""
        self.corvane.send_signal(signal.SIGTERM)
        try:
            return self.corvane.wait(30)
        except subprocess.TimeoutExpired:
            self.corvane.kill()
            self.corvane.wait()
            return None

    def start_edge(self, answer="ok"):
        self.stop_edge()
        self.edge_runs += 1
        argv = [os.path.join(self.bin, "corvane-sim"), "edge", "--port", str(EDGE_PORT), "--answer", answer]
        if answer == "slow":
            argv += ["--slow-ms", str(SLOW_MS)]
        out = open(os.path.join(self.logs, f"edge-{self.edge_runs}.out"), "w")
        self.edge = subprocess.Popen(argv, cwd=self.work, env=self.env, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        self.edge.answer = answer
        # Each line with the time it was read: a slow answer is only sent
        # SLOW_MS after its line, and may never be if the service ends first.
        threading.Thread(target=_stamp_lines, args=(self.edge.stdout, out), daemon=True).start()
        wait_for(10, lambda: _tcp_listening(EDGE_PORT))

    def stop_edge(self):
        if self.edge:
            self.edge_stops[self.edge_runs] = time.time()
        if self.edge and self.edge.poll() is None:
            self.edge.terminate()
            try:
                self.edge.wait(10)
            except subprocess.TimeoutExpired:
                self.edge.kill()
                self.edge.wait()
        self.edge = None

    def role_pids(self, exe):
        return [pid for pid, name, path in processes() if name == exe and path.startswith(self.install)]

    def kill_role(self, exe):
        """Kills a suite program the way a crash does; returns how to start it again."""
        pids = self.role_pids(exe)
        started = []
        for pid in pids:
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    argv = [a.decode() for a in f.read().split(b"\0") if a]
                started.append((argv, os.readlink(f"/proc/{pid}/cwd")))
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        return started

    def restart_role(self, exe, started):
        """Starts the program again unless another already runs (a Corvane
        started meanwhile starts its own)."""
        if self.role_pids(exe) or not started:
            return False
        argv, cwd = started[0]
        self.helper_runs += 1
        self.spawn(argv, f"{exe}-{self.helper_runs}.out", cwd=cwd)
        return True


def _stamp_lines(stream, out):
    with out:
        for raw in stream:
            out.write(f"{time.time():.3f} {raw.decode(errors='replace')}")
            out.flush()


def _tcp_listening(port):
    with socket.socket() as s:
        s.settimeout(0.2)
        return s.connect_ex(("127.0.0.1", port)) == 0


def parse_ini(path):
    """The sections of an INI file as Qt writes it; raises ValueError on a line
    that is none of blank, comment, [section] or key=value."""
    sections, current = {}, None
    with open(path, encoding="utf-8", errors="strict") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line[0] in ";#":
                continue
            if line.startswith("[") and line.endswith("]"):
                current = sections.setdefault(line[1:-1], {})
            elif "=" in line:
                # Keys before any section: a properties file such as the
                # logging configuration.
                current = sections.setdefault("", {}) if current is None else current
                key, value = line.split("=", 1)
                current[key.strip()] = value.strip()
            else:
                raise ValueError(f"{path}:{number}: {line!r}")
    return sections


def parse_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)
