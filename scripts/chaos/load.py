"""The load that runs all the time: an operator at the pages and the GUI,
processing units that come and go, alerts raised and answered, edge events
and watched files on a remote vessel; and the junk flood."""

import hashlib
import os
import random
import socket
import subprocess
import threading
import time

INPUT = ("127.0.0.1", 14814)
CCU_SIDE = ("127.0.0.1", 4002)
JSON_PORT = ("127.0.0.1", 4827)

MODULAR = ("IP=192.168.10.21~~PU_MODE=MASTER~~SLAVE_IP=192.168.10.22~~NAME=XJ2040_{serial}~~TYPE=2040"
           "~~SYSTEM_ID={serial}~~STARTED=1~~DATA_MACST_IP=239.192.10.21~~DATA_MACST_PORT=6021"
           "~~SYSTEM_DESC=CPU: 2.3.1 build 114, Atr: PTP-clock RS_422, System: Dual RX+Swath,"
           " SONARHEAD: TX_cnt: 1, TX: sn_4412 Shallow water;0.7deg, RX_cnt: 2, RX: sn_5120;0.7deg,"
           " RX: sn_5121;0.7deg, CBMF_cnt: 1, BSP_cnt: 1, MULTIPORT: ON")
COMPACT = ("IP=192.168.10.31~~PU_MODE=SINGLE~~NAME=XJ1830_{serial}~~TYPE=1830~~SYSTEM_ID={serial}~~STARTED=0"
           "~~DATA_MACST_IP=239.192.10.31~~DATA_MACST_PORT=0"
           "~~SYSTEM_DESC=CPU: 1.9.4, Atr: RS_422, System: Dual TX+RX, SONARHEAD: SH_cnt: 2,"
           " SH: sn_2201 Deep water, SH: sn_2202 Deep water, MULTIPORT:OFF")
# The unit the operator works with is always there; the others come and go.
STEADY = MODULAR.format(serial=1187)
VISITORS = [COMPACT.format(serial=305), MODULAR.format(serial=1188), COMPACT.format(serial=306),
            MODULAR.format(serial=1189)]


def unit_list(rng):
    return [STEADY] + [u for u in VISITORS if rng.random() < 0.5]


def vessel_id(ohyx):
    try:
        with open(os.path.join(ohyx, "gui.ini"), errors="replace") as f:
            for line in f:
                if line.startswith("Vessel_ID="):
                    return line.split("=", 1)[1].strip() or "default"
    except OSError:
        pass
    return "default"


class Load:
    """Threads that act every few seconds until stopped. What is offered to
    the edge service is recorded here for the check at the end."""

    def __init__(self, suite, seed):
        self.suite = suite
        self.rng = random.Random(seed * 7919 + 1)
        self.seed = seed
        self.stopping = threading.Event()
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.events = []   # (time, md5 of the payload) of the 817 reports
        self.files = []    # (time, name, md5)
        self.actions = 0
        self.alerts = 0
        self.threads = []

    def send(self, text, to=INPUT):
        try:
            self.sock.sendto(text.encode("latin-1"), to)
        except OSError:
            pass

    def start(self):
        for target in (self._operator, self._units, self._remote, self._alerts):
            t = threading.Thread(target=target, daemon=True)
            t.start()
            self.threads.append(t)

    def stop(self):
        self.stopping.set()
        for t in self.threads:
            t.join(30)

    def _sleep(self, low, high):
        return self.stopping.wait(self.rng.uniform(low, high))

    def _operator(self):
        unit = "SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187"
        survey = 0
        while not self._sleep(1.0, 3.0):
            vessel = vessel_id(self.suite.ohyx)
            choice = self.rng.randrange(9)
            if choice == 0:
                self.send("$ORHYX,400,COMMAND=INITIAL")
            elif choice == 1:
                self.send(f"$ORHYX,400,COMMAND=REQUEST,PAGE_DESCRIPTOR=MAIN_WINDOW,{unit}")
            elif choice == 2:
                self.send(f"$ORHYX,400,COMMAND=DOPING,{unit}")
            elif choice == 3:
                self.send(f"$ORHYX,400,COMMAND=DOLOG,{unit}")
            elif choice == 4:
                self.send(f"$ORHYX,450,{vessel},458,XJ2040_1187")     # a new line
            elif choice == 5:
                self.send(f"$ORHYX,450,{vessel},454,XJ2040_1187")     # logging on or off
            elif choice == 6:
                self.send("$ORHYX,1045%d,XJ2040_1187\n\r" % self.rng.choice((7, 8)))  # pinging off or on
            elif choice == 7:
                survey += 1
                self.send(f"$ORHYX,400,COMMAND=NEWVAL,PAGE_DESCRIPTOR=SURVEY,{unit}"
                          f"[SURVEY_NEW_SURVEY_NAME=Chaos+{survey}&SURVEY_START_NEW_SURVEY=]")
            else:
                # A template change through the newer pages' settings port.
                self.send('$ORHYX,0,POST,survey_settings,{"name":"Chaos %d"}' % survey, JSON_PORT)
            self.actions += 1

    def _units(self):
        while not self._sleep(10, 30):
            self.suite.write_units(unit_list(self.rng))

    def _remote(self):
        n = 0
        while not self._sleep(4, 8):
            n += 1
            payload = f"chaos-{self.seed}-event-{n}"
            self.events.append((time.time(), hashlib.md5(payload.encode()).hexdigest(), payload))
            self.send(f"$ORHYX,817,PU101,{payload}")
            if n % 5 == 0:
                name = f"chaos-{self.seed}-{n}.asvp"
                body = "".join(f"{d:.1f} {1500 - d * 0.01 + self.rng.random():.3f}\n" for d in range(0, 200, 5))
                with open(os.path.join(self.suite.watched, name), "w") as f:
                    f.write(body)
                self.files.append((time.time(), name, hashlib.md5(body.encode()).hexdigest()))

    def _alerts(self):
        sim = os.path.join(self.suite.bin, "corvane-sim")
        n = 0
        while not self._sleep(10, 20):
            n += 1
            text = f"Chaos unit report {n} of run {self.seed}"
            subprocess.run([sim, "pu-message", "--title", "Processing unit 101", "11", text], env=self.suite.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
            if self._sleep(1, 3):
                return
            alert = hashlib.md5(text.encode()).hexdigest()
            subprocess.run([sim, "alert-answer", "--vessel", vessel_id(self.suite.ohyx), alert, "1"],
                           env=self.suite.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
            self.alerts += 1


def junk(rng):
    """One datagram the executive must drop, whatever it holds: no sentence at
    all, a sentence cut short before its id, or an id no one uses."""
    kind = rng.randrange(3)
    if kind == 0:
        data = bytearray(rng.randrange(256) for _ in range(rng.randrange(1, 200)))
        # Random bytes can be a kind the suite sends: a sentence ("$"), a
        # processing unit's message (STX first) or binary data ("#" fifth).
        if data[0] in b"$#\x02":
            data[0] = 0
        if len(data) > 4 and data[4] == ord("#"):
            data[4] = 0
        return bytes(data)
    if kind == 1:
        # Cut short where the id belongs: letters, never a number.
        return b"$ORHYX," + bytes(rng.choice(b"ABCXYZ") for _ in range(rng.randrange(1, 40)))
    return b"$ORHYX,%d,%s" % (rng.randrange(90000, 99999), bytes(rng.randrange(32, 127)
                                                              for _ in range(rng.randrange(0, 60))))


class JunkFlood:
    """Junk to every input port at `rate` a second until stopped; counts what
    went to the two ports the hub counts."""

    def __init__(self, seed, rate=1000):
        self.rng = random.Random(seed)
        self.rate = rate
        self.stopping = threading.Event()
        self.counted = []  # (time, datagrams) sent to 14814 and 4002
        self.thread = None

    def start(self):
        self.stopping.clear()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def stop(self):
        self.stopping.set()
        if self.thread:
            self.thread.join()

    def _run(self):
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        ports = (INPUT, CCU_SIDE, JSON_PORT)
        while not self.stopping.wait(0.01):
            counted = 0
            for _ in range(max(1, self.rate // 100)):
                to = self.rng.choice(ports)
                try:
                    sock.sendto(junk(self.rng), to)
                except OSError:
                    continue
                counted += to != JSON_PORT
            self.counted.append((time.time(), counted))
        sock.close()
