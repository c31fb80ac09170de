#!/usr/bin/env python3
"""The chaos soak inside its namespaces: the suite, the load and the faults on
their schedule, then the checks, the summary and the plot. scripts/chaos.sh
builds what it needs and starts this."""

import argparse
import glob
import json
import os
import random
import sqlite3
import subprocess
import sys
import threading
import time
from datetime import datetime

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import checks  # noqa: E402
import report  # noqa: E402
import schedule as plan  # noqa: E402
from faults import Faults  # noqa: E402
from load import Load, unit_list  # noqa: E402
from suite import SLOW_MS, Suite, fd_count, parse_ini, parse_json, processes, rss_kb, wait_for, ROLE_EXES  # noqa: E402

RELAY_RATE = 5000
RELAY_IDS = "71,72,150,151,155,156,160,161,170,171,173,174,176,177"
SAMPLE_SECONDS = 5
# After a start, the time Corvane takes to start the suite's programs it owns
# and to settle; only then may a role be counted.
SETTLE_SECONDS = 15

# How long after a fault ends its traces may still show in the log: the edge
# link's longest backoff, a start's settling, a drive's next check.
EXPLAIN_AFTER = {
    "edge-down": 75, "edge-slow": 75, "edge-500": 75, "edge-redirect": 75, "edge-close": 75,
    "db-lock": 15, "raw-full": 20, "ccu-kill": 15, "web-kill": 15, "power-cut": 30,
    "junk-flood": 5, "drive-folder": 20, "settings-edit": 10,
}

# How long after a database lock the kept datagrams may take to be handled
# and their memory given back.
KEPT_DRAINED = 10


class Run:
    def __init__(self, args):
        self.args = args
        self.seed = args.seed
        self.seconds = args.seconds
        self.out = args.out
        os.makedirs(self.out, exist_ok=True)
        self.suite = Suite(args.repo, args.build, self.out)
        self.schedule = plan.make_schedule(self.seed, self.seconds)
        self.timeline = []        # (unix time, text)
        self.down = []            # (killed, input bound again)
        self.failures = []        # (unix time, check, detail)
        self.samples = []         # (unix time, rss kB, fds, {sounder/survey: line})
        self.throughput = []      # (unix time, sent, received)
        self.restarts = []        # (unix time, what was checked, ok)
        self.files_lock = threading.Lock()
        self.stopping = threading.Event()
        self.cutting = threading.Event()      # Corvane is down on purpose
        self.restarting = threading.Lock()
        self.lost_by_window = {}
        self.explain_after = EXPLAIN_AFTER
        self.started = None
        self.faults = None
        self.fault_times = []     # (fault, started unix, ended unix)

    # --- records --------------------------------------------------------------------
    def elapsed(self, t=None):
        return (t or time.time()) - self.started if self.started else 0.0

    def note(self, text):
        t = time.time()
        self.timeline.append((t, text))
        print(f"chaos: {self.elapsed(t):7.1f} s  {text}", flush=True)

    def fail(self, check, detail, t=None):
        t = t or time.time()
        self.failures.append((t, check, detail))
        self.note(f"BROKEN: {check}: {detail}")

    # --- Corvane down and up ------------------------------------------------------------
    def corvane_down(self):
        with self.restarting:
            self.cutting.set()
            self._killed = time.time()
            self.suite.kill_corvane()

    def corvane_up(self):
        with self.restarting:
            self.suite.start_corvane()
            self.down.append((self._killed, time.time()))
            self.cutting.clear()
        self.check_databases("after a power cut")
        self.check_files("after a power cut")
        threading.Timer(SETTLE_SECONDS, self.check_roles, args=("after a power cut",)).start()

    # --- what must hold after every restart -------------------------------------------------
    def check_databases(self, when):
        for path in (os.path.join(self.suite.ohyx, "ohyx.db"),
                     os.path.join(self.suite.root, "Orvalen Marine", "edge-outbox.db")):
            if not os.path.exists(path):
                continue
            try:
                con = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=60)
                try:
                    result = [row[0] for row in con.execute("PRAGMA integrity_check")]
                finally:
                    con.close()
            except sqlite3.Error as e:
                result = [f"cannot check: {e}"]
            ok = result == ["ok"]
            self.restarts.append((time.time(), f"integrity of {os.path.basename(path)} {when}", ok))
            if not ok:
                self.fail("database integrity", f"{path} {when}: {'; '.join(result[:3])}")

    def check_files(self, when):
        paths = glob.glob(os.path.join(self.suite.ohyx, "*.ini")) + \
            glob.glob(os.path.join(self.suite.root, "Orvalen Marine", "*", "*.json")) + \
            glob.glob(os.path.join(self.suite.ohyx, "*.json"))
        bad = []
        with self.files_lock:
            for path in sorted(paths):
                try:
                    (parse_json if path.endswith(".json") else parse_ini)(path)
                except (ValueError, UnicodeDecodeError, OSError) as e:
                    bad.append(f"{os.path.relpath(path, self.suite.root)}: {e}")
        self.restarts.append((time.time(), f"{len(paths)} settings files parse {when}", not bad))
        if bad:
            self.fail("settings files parse", f"{when}: {bad[0]}")

    def check_roles(self, when):
        counts = {}
        for _, name, path in processes():
            if name in ROLE_EXES and path.startswith(self.suite.install):
                counts[name] = counts.get(name, 0) + 1
        twice = {name: n for name, n in counts.items() if n > 1}
        self.restarts.append((time.time(), f"no suite program twice {when}", not twice))
        if twice:
            self.fail("suite programs", f"{when}: running more than once: {twice}")

    # --- sampling ---------------------------------------------------------------------------
    def lines_now(self):
        with self.files_lock:
            try:
                sections = parse_ini(os.path.join(self.suite.ohyx, "SurveyInfo.ini"))
            except (ValueError, UnicodeDecodeError, OSError):
                return None
        out = {}
        for name, keys in sections.items():
            if "CurrLine" in keys and keys["CurrLine"].isdigit():
                out[f"{name} in survey {keys.get('CurrentSurvey', '?')}"] = int(keys["CurrLine"])
        return out

    def sampler(self):
        series = []
        while not self.stopping.wait(SAMPLE_SECONDS):
            proc = self.suite.corvane
            alive = proc is not None and proc.poll() is None
            if not alive and not self.cutting.is_set():
                # Nothing but a power cut may end it: say so, and start it
                # again so that the rest of the run still shows something.
                with self.restarting:
                    if self.suite.corvane.poll() is not None and not self.cutting.is_set():
                        self.fail("Corvane keeps running", f"it ended by itself with {proc.returncode}; "
                                  f"see {self.suite.corvane_log()}")
                        self._killed = time.time()
                        self.suite.start_corvane()
                        self.down.append((self._killed, time.time()))
                continue
            lines = self.lines_now()
            t = time.time()
            self.samples.append((t, rss_kb(proc.pid) if alive else None, fd_count(proc.pid) if alive else None, lines))
            if lines is not None:
                series.append((t, lines))
                broke = checks.never_down(series[-2:])
                if broke:
                    _, group, before, after = broke
                    self.fail("line numbers only go up", f"{group}: {before} then {after}", t)

    def relay_progress(self, stream):
        for raw in stream:
            line = raw.decode(errors="replace").strip()
            if line.startswith("t="):
                fields = dict(part.split("=", 1) for part in line.split())
                self.throughput.append((float(fields["unix"]), int(fields["sent"]), int(fields["received"])))
            elif line:
                self.relay_tail.append(line)

    # --- the run ------------------------------------------------------------------------------
    def run(self):
        print(f"chaos: seed {self.seed}, {self.seconds} s, {len(self.schedule)} faults; work folder {self.out}")
        for fault in self.schedule:
            print(f"chaos:   {fault}")
        rng = random.Random(self.seed)
        self.suite.make(unit_list(rng))
        self.suite.start_edge("ok")
        self.started = time.time()
        self.suite.start_corvane()
        self.note(f"Corvane runs (pid {self.suite.corvane.pid})")
        self.check_databases("at the start")
        threading.Timer(SETTLE_SECONDS, self.check_roles, args=("at the start",)).start()

        relay_seconds = max(10, self.seconds - 20)
        self.relay_tail = []
        relay = subprocess.Popen(
            [os.path.join(self.suite.bin, "corvane_relayload"), "--rate", str(RELAY_RATE), "--seconds",
             str(relay_seconds), "--to", "14814", "--ids", RELAY_IDS, "--listen", "4001", "--progress", "5",
             "--lost", os.path.join(self.out, "lost.txt")],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.suite.env)
        threading.Thread(target=self.relay_progress, args=(relay.stderr,), daemon=True).start()
        load = Load(self.suite, self.seed)
        load.start()
        sampler = threading.Thread(target=self.sampler, daemon=True)
        sampler.start()
        self.faults = Faults(self)

        events = sorted([(f.start, 1, f) for f in self.schedule] + [(f.end, 0, f) for f in self.schedule],
                        key=lambda e: (e[0], e[1]))
        began = {}
        for at, starting, fault in events:
            delay = self.started + at - time.time()
            if delay > 0 and self.stopping.wait(delay):
                break
            if starting:
                began[fault] = time.time()
                self.note(f"{fault.kind} begins ({fault.seconds:.1f} s)")
                self.faults.start(fault)
            else:
                self.faults.stop(fault)
                self.fault_times.append((fault, began[fault], time.time()))
                self.note(f"{fault.kind} ends")
        rest = self.started + self.seconds - 15 - time.time()
        if rest > 0:
            time.sleep(rest)
        load.stop()
        self.note("load stopped; waiting for the edge service to hold everything offered")
        offered = [md5 for _, md5, _ in load.events] + [md5 for _, _, md5 in load.files]
        wait_for(90, lambda: not checks.edge_check(self.edge_record(), offered)[0], step=1.0)
        relay_summary = relay.stdout.read().decode(errors="replace").strip()
        relay.wait()
        self.stopping.set()
        sampler.join()
        self.cutting.set()
        code = self.suite.stop_corvane()
        self.note(f"Corvane ended with {code}")
        self.check_databases("at the end")
        self.check_files("at the end")
        self.suite.stop_edge()
        return self.finish(load, relay_summary, code)

    def edge_record(self):
        """What the edge services acknowledged, in the order they ran. A slow
        answer whose service ended before it was due was never sent."""
        lines = []
        for run in range(1, self.suite.edge_runs + 1):
            stopped = self.suite.edge_stops.get(run)
            try:
                with open(os.path.join(self.out, "logs", f"edge-{run}.out"), errors="replace") as f:
                    for line in f:
                        stamp, _, text = line.partition(" ")
                        arrived = float(stamp)
                        due = arrived + (SLOW_MS / 1000 if "(slow)" in text else 0.0)
                        # Nor does one due after Corvane was killed: it was sent
                        # to no one, and the try after the start is no repeat.
                        cut = (stopped is not None and due + 0.5 > stopped) or \
                            any(arrived - 0.5 <= killed <= due + 0.5 for killed, _ in self.down)
                        if cut:
                            text = text.replace(" answer 2", " answer cut-2")
                        lines.append(text)
            except OSError:
                pass
        return checks.edge_record(lines)

    def finish(self, load, relay_summary, code):
        # What the checks were made of, for a look afterwards.
        with open(os.path.join(self.out, "run.json"), "w") as f:
            json.dump({"seed": self.seed, "seconds": self.seconds, "started": self.started, "down": self.down,
                       "faults": [(fault.kind, b, e) for fault, b, e in self.fault_times],
                       "events": load.events, "files": load.files, "relay": relay_summary}, f, indent=1)
        figures = {"relay": dict(p.split("=", 1) for p in relay_summary.split() if "=" in p)}
        try:
            with open(os.path.join(self.out, "lost.txt")) as f:
                runs = checks.lost_times(f.read())
        except OSError:
            runs = []
        # Nothing bound for shore lost or sent twice.
        # Files wait on disk for whoever runs; a datagram sent while Corvane
        # was down, or while it waited on a lock and held what came unread
        # until it was killed, was never taken.
        events = checks.offered_while_up(load.events, self.down + checks.held_when_killed(runs, self.down))
        offered = [md5 for _, md5, _ in events] + [md5 for _, _, md5 in load.files]
        missing, twice, delivered = checks.edge_check(self.edge_record(), offered)
        figures["edge"] = (len(offered), delivered, missing, twice, len(load.events) - len(events))
        if missing:
            first = min(t for t, a, b in events + load.files if a in missing or b in missing)
            self.fail("nothing bound for shore lost", f"{len(missing)} of {len(offered)} events never delivered, "
                      f"the first offered at {self.elapsed(first):.1f} s", first)
        if twice:
            self.fail("nothing sent twice once acknowledged", f"{len(twice)} keys delivered twice: {twice[:3]}")
        # Relays lost only while Corvane was down.
        inside, outside, first_outside = checks.loss_outside(runs, self.down)
        self.lost_by_window = {}
        for first, last, count in runs:
            for window in self.down:
                if first >= window[0] - 1.0 and last <= window[1] + 1.0:
                    self.lost_by_window[window] = self.lost_by_window.get(window, 0) + count
                    break
        figures["lost"] = (inside, outside)
        if outside:
            self.fail("relays lost only while Corvane was down", f"{outside} lost outside, the first due at "
                      f"{self.elapsed(first_outside):.1f} s", first_outside)
        if code != 0:
            self.fail("a clean end", f"Corvane ended with {code} on SIGTERM")
        # The counters account for every junk datagram of the last run, the
        # one that ended cleanly and wrote its last counts. Junk sent while it
        # started may or may not have met its ports: it bounds the count.
        killed, up = self.down[-1] if self.down else (self.started, self.started)

        def junk_since(since):
            return sum(n for flood in self.faults.floods for t, n in flood.counted if t >= since)
        with open(self.suite.corvane_log(), errors="replace") as f:
            drops = checks.traffic_drops(f.read())
        counted = drops.get("malformed", 0) + drops.get("unknown id", 0)
        least, most = junk_since(up), junk_since(killed)
        figures["junk"] = (junk_since(0), least, counted, drops)
        if not least <= counted <= most:
            self.fail("the counters account for every drop", f"{least} to {most} junk datagrams met the last run, "
                      f"{counted} were counted as malformed or unknown id ({drops})")
        # Memory and descriptors flat after the first minutes.
        warm = self.started + min(180, self.seconds / 3)
        # While the database is locked, what arrives is kept in memory (up to
        # 64 MB) and given back once it is handled: the trend is read outside
        # the locks and the time it takes to catch up, the bound over all.
        kept = [(b, e + KEPT_DRAINED) for f, b, e in self.fault_times if f.kind == "db-lock"]
        warmed = [s for s in self.samples if s[0] >= warm]
        rss = [s[1] for s in checks.outside_windows(warmed, kept) if s[1] is not None]
        rss_all = [s[1] for s in warmed if s[1] is not None]
        fds = [s[2] for s in warmed if s[2] is not None]
        rss_first, rss_last, rss_grows = checks.trend(rss, slack=16 * 1024)
        fd_first, fd_last, fd_grows = checks.trend(fds, slack=8)
        if rss_grows:
            self.fail("memory flat", f"resident memory {rss_first} kB early, {rss_last} kB late")
        if rss_all and max(rss_all) > self.args.rss_bound_mb * 1024:
            self.fail("memory bound", f"resident memory reached {max(rss_all)} kB, above {self.args.rss_bound_mb} MB")
        if fd_grows:
            self.fail("descriptors flat", f"{fd_first} open early, {fd_last} late")
        # No warning the schedule does not explain.
        day = datetime.fromtimestamp(self.started)
        problems = []
        for path in sorted(glob.glob(os.path.join(self.out, "logs", "corvane-*.err"))):
            with open(path, errors="replace") as f:
                problems += checks.log_problems(f.read(), day)
        explained = [(b - 2, e + EXPLAIN_AFTER[f.kind]) for f, b, e in self.fault_times]
        stray = checks.unexplained(problems, explained)
        figures["warnings"] = (len(problems), stray)
        if stray:
            t, level, text = stray[0]
            self.fail("no unexplained warning", f"{len(stray)} lines, the first: {level} {text}", t)
        return report.write(self, figures)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--repo", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--seconds", type=int, default=3600)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--rss-bound-mb", type=int, default=400)
    args = parser.parse_args()
    run = Run(args)
    try:
        ok = run.run()
    except Exception as e:  # the run itself broke: say where, with the schedule around it
        run.fail("the run itself", f"{type(e).__name__}: {e}")
        report.print_failure(run)
        raise
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
