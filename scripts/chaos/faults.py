"""The faults themselves: how each kind starts and how it ends. Each returns
nothing useful; what it did is written to the run's timeline."""

import errno
import os
import re
import shutil
import sqlite3
import threading

from load import JunkFlood

EDGE_ANSWERS = {"edge-slow": "slow", "edge-500": "error", "edge-redirect": "redirect", "edge-close": "close"}


class DatabaseLock:
    """Another process's exclusive transaction on the system database: every
    reader and writer waits or is refused until it ends."""

    def __init__(self, path):
        self.path = path
        self.ready = threading.Event()
        self.release = threading.Event()
        self.error = None
        self.thread = threading.Thread(target=self._hold, daemon=True)

    def start(self):
        self.thread.start()
        self.ready.wait(60)

    def stop(self):
        self.release.set()
        self.thread.join(60)

    def _hold(self):
        try:
            con = sqlite3.connect(self.path, timeout=30, isolation_level=None)
            try:
                con.execute("BEGIN EXCLUSIVE")
                self.ready.set()
                self.release.wait()
                con.execute("ROLLBACK")
            finally:
                con.close()
        except sqlite3.Error as e:
            self.error = str(e)
        finally:
            self.ready.set()


def fill_drive(path, chunk=1 << 20):
    """Writes one file until the drive is full to the last byte; returns the
    bytes written."""
    written = 0
    block = b"\0" * chunk
    with open(path, "wb", buffering=0) as f:
        while True:
            try:
                written += f.write(block)
            except OSError as e:
                if e.errno != errno.ENOSPC:
                    raise
                if len(block) == 1:
                    break
                block = block[: len(block) // 16 or 1]
    return written


def edit_in_place(path, edit, lock):
    """Rewrites a file the way a careless editor does, in place, not by a
    rename; the suite's other programs write their settings like that."""
    with lock:
        with open(path, "r+", encoding="utf-8", errors="surrogateescape") as f:
            text = f.read()
            f.seek(0)
            f.write(edit(text))
            f.truncate()


def set_key(text, section, key, value):
    """text with key=value in [section], added where missing."""
    pattern = re.compile(r"(?ms)^\[" + re.escape(section) + r"\]\n(.*?)(?=^\[|\Z)")
    m = pattern.search(text)
    if not m:
        return text.rstrip("\n") + f"\n\n[{section}]\n{key}={value}\n"
    body = m.group(1)
    line = re.compile(r"(?m)^" + re.escape(key) + r"=.*$")
    body = line.sub(f"{key}={value}", body) if line.search(body) else body.rstrip("\n") + f"\n{key}={value}\n"
    if not body.endswith("\n\n") and m.end() < len(text):
        body = body.rstrip("\n") + "\n\n"
    return text[: m.start(1)] + body + text[m.end():]


class Faults:
    """Starts and ends faults on the suite; run is the Run that records."""

    def __init__(self, run):
        self.run = run
        self.suite = run.suite
        self.active = {}
        self.floods = []
        self.edits = 0

    def start(self, fault):
        getattr(self, "_start_" + fault.kind.replace("-", "_"), lambda f: self._edge_start(f))(fault)

    def stop(self, fault):
        getattr(self, "_stop_" + fault.kind.replace("-", "_"), lambda f: self._edge_stop(f))(fault)

    # --- the edge service -------------------------------------------------------
    def _edge_start(self, fault):
        if fault.kind == "edge-down":
            self.suite.stop_edge()
        else:
            self.suite.start_edge(EDGE_ANSWERS[fault.kind])

    def _edge_stop(self, fault):
        self.suite.start_edge("ok")

    # --- the system database ------------------------------------------------------
    def _start_db_lock(self, fault):
        lock = DatabaseLock(os.path.join(self.suite.ohyx, "ohyx.db"))
        lock.start()
        if lock.error:
            self.run.note(f"db-lock: could not lock: {lock.error}")
        self.active[fault] = lock

    def _stop_db_lock(self, fault):
        self.active.pop(fault).stop()

    # --- the raw drive ------------------------------------------------------------
    def _start_raw_full(self, fault):
        path = os.path.join(self.suite.raw, "chaos-fill.bin")
        written = fill_drive(path)
        self.run.note(f"raw-full: wrote {written >> 20} MB, {shutil.disk_usage(self.suite.raw).free} bytes free")

    def _stop_raw_full(self, fault):
        os.remove(os.path.join(self.suite.raw, "chaos-fill.bin"))

    def _start_drive_folder(self, fault):
        shutil.rmtree(os.path.join(self.suite.raw, "hyxdata"), ignore_errors=True)

    def _stop_drive_folder(self, fault):
        os.makedirs(os.path.join(self.suite.raw, "hyxdata", "raw"), exist_ok=True)

    # --- the suite's programs -----------------------------------------------------
    def _start_ccu_kill(self, fault):
        self.active[fault] = self.suite.kill_role("CCU.exe")

    def _stop_ccu_kill(self, fault):
        started = self.suite.restart_role("CCU.exe", self.active.pop(fault))
        self.run.note(f"ccu-kill: {'started again' if started else 'already running again'}")

    def _start_web_kill(self, fault):
        self.active[fault] = self.suite.kill_role("OHYXhtml_server.exe")

    def _stop_web_kill(self, fault):
        started = self.suite.restart_role("OHYXhtml_server.exe", self.active.pop(fault))
        self.run.note(f"web-kill: {'started again' if started else 'already running again'}")

    def _start_power_cut(self, fault):
        self.run.corvane_down()

    def _stop_power_cut(self, fault):
        self.run.corvane_up()

    # --- the network ----------------------------------------------------------------
    def _start_junk_flood(self, fault):
        flood = JunkFlood(self.run.seed * 31 + len(self.floods))
        self.floods.append(flood)
        flood.start()
        self.active[fault] = flood

    def _stop_junk_flood(self, fault):
        self.active.pop(fault).stop()

    # --- settings files ---------------------------------------------------------------
    def _start_settings_edit(self, fault):
        self.edits += 1
        n = self.edits
        ohyx = self.suite.ohyx
        edit_in_place(os.path.join(ohyx, "gui.ini"),
                      lambda t: set_key(t, "ChaosEditor", "Edits", n), self.run.files_lock)
        edit_in_place(os.path.join(ohyx, "SurveyInfo.ini"),
                      lambda t: set_key(set_key(t, "Common", "VesselName", f"Chaos {n}"), "ChaosEditor", "Edits", n),
                      self.run.files_lock)

    def _stop_settings_edit(self, fault):
        self.run.check_files("after a settings edit")
