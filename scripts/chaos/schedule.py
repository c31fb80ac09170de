"""The fault schedule: which fault starts when and for how long, drawn from a
seed so that a failing run can be repeated exactly."""

import random
from dataclasses import dataclass

# Kind -> (shortest, longest) seconds the fault lasts. For the kills it is how
# long the program stays down before it is started again.
DURATIONS = {
    "edge-down": (15, 60),
    "edge-slow": (15, 60),
    "edge-500": (15, 60),
    "edge-redirect": (15, 60),
    "edge-close": (15, 60),
    "db-lock": (10, 30),
    "raw-full": (15, 60),
    "ccu-kill": (3, 15),
    "web-kill": (3, 15),
    "power-cut": (2, 6),
    "junk-flood": (5, 20),
    "drive-folder": (5, 30),
    "settings-edit": (1, 3),
}
KINDS = tuple(DURATIONS)
EDGE_KINDS = tuple(k for k in KINDS if k.startswith("edge-"))

# Quiet at both ends: the first minutes let everything start; the last let
# the edge link's longest backoff (60 s) pass so what waits can be delivered.
WARMUP = 30
COOLDOWN = 75


@dataclass(frozen=True)
class Fault:
    kind: str
    start: float
    seconds: float

    @property
    def end(self):
        return self.start + self.seconds

    def overlaps(self, other, margin=0.0):
        return self.start < other.end + margin and other.start < self.end + margin

    def __str__(self):
        return f"{self.start:7.1f} s  {self.kind:<14} for {self.seconds:4.1f} s"


def _clashes(fault, placed):
    # A kind never overlaps itself, and there is one edge service: its
    # faults take turns. Power cuts are spaced so each start can settle.
    for other in placed:
        same_edge = fault.kind in EDGE_KINDS and other.kind in EDGE_KINDS
        margin = 10.0 if fault.kind == other.kind == "power-cut" else 2.0
        if (fault.kind == other.kind or same_edge) and fault.overlaps(other, margin):
            return True
    return False


def make_schedule(seed, seconds, mean_gap=40.0):
    """Every kind at least once, then more at random (some at once) until the
    end; sorted by start. Short runs get the shortest durations."""
    rng = random.Random(seed)
    first, last = WARMUP, max(WARMUP + 1, seconds - COOLDOWN)
    room = last - first
    short = seconds < 600

    def duration(kind):
        low, high = DURATIONS[kind]
        if short:
            high = low + (high - low) * 0.2
        return round(rng.uniform(low, high), 1)

    placed = []
    # The edge faults first, one after another in a shuffled order, so that
    # each fits however short the run.
    edge = list(EDGE_KINDS)
    rng.shuffle(edge)
    slot = room / len(edge)
    for i, kind in enumerate(edge):
        length = min(duration(kind), slot - 3)
        start = first + i * slot + rng.uniform(0, max(0.0, slot - length - 2))
        placed.append(Fault(kind, round(start, 1), round(length, 1)))
    for kind in KINDS:
        if kind in EDGE_KINDS:
            continue
        for _ in range(200):
            length = duration(kind)
            fault = Fault(kind, round(rng.uniform(first, max(first, last - length)), 1), length)
            if not _clashes(fault, placed):
                placed.append(fault)
                break
        else:
            raise ValueError(f"no room for {kind} in a run of {seconds} s")
    t = first
    while True:
        t += rng.expovariate(1.0 / mean_gap)
        if t >= last:
            break
        kind = rng.choice(KINDS)
        fault = Fault(kind, round(t, 1), duration(kind))
        if fault.end <= last and not _clashes(fault, placed):
            placed.append(fault)
    return sorted(placed, key=lambda f: (f.start, f.kind))


def around(schedule, t, seconds=60.0):
    """The faults active within `seconds` of time t, for a failure's report."""
    return [f for f in schedule if f.start - seconds <= t <= f.end + seconds]
