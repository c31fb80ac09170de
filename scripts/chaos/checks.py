"""The invariants, as pure functions over what the run recorded, so that each
can be tried on a small made-up record."""

import re
from datetime import timedelta

EDGE_LINE = re.compile(r"edge upload \d+: topic (\S*) key (\S*) MessageType (\S*) VesselID (\S*) "
                       r"payload (\d+) bytes md5 ([0-9a-f]+) answer (\S+)")
LOG_LINE = re.compile(r"^(\d\d):(\d\d):(\d\d)\.(\d{3}) (WARN|ERROR|FATAL)\s+(\S+) - (.*)$")
DROPPED = re.compile(r"; dropped ([^;]*)")


def edge_record(lines):
    """The uploads the edge service printed: (key, md5, answer, topic)."""
    out = []
    for line in lines:
        m = EDGE_LINE.search(line)
        if m:
            out.append((m.group(2), m.group(6), m.group(7), m.group(1)))
    return out


def edge_check(record, offered_md5s):
    """What was offered and never delivered, and the keys delivered (a 2xx)
    more than once. Each offered item is known by the md5 of its payload. An
    answer "cut-2xx" may or may not have reached the sender (the service
    ended about when it was due): it delivers, but never counts twice."""
    delivered = {}
    by_md5 = set()
    for key, md5, answer, _ in record:
        if answer.startswith("cut-2"):
            by_md5.add(md5)
        elif answer.startswith("2"):
            delivered[key] = delivered.get(key, 0) + 1
            by_md5.add(md5)
    missing = [m for m in offered_md5s if m not in by_md5]
    twice = sorted(k for k, n in delivered.items() if n > 1)
    return missing, twice, len(delivered)


def lost_times(lost_text):
    """The due times (unix seconds) of lost runs from the load generator's
    file: [(first time, last time, count)]."""
    lines = lost_text.splitlines()
    if not lines:
        return []
    head = dict(pair.split("=") for pair in lines[0].split())
    start, rate = int(head["start_unix_ns"]) / 1e9, float(head["rate"])
    out = []
    for line in lines[1:]:
        first, last = (int(x) for x in line.split())
        out.append((start + first / rate, start + last / rate, last - first + 1))
    return out


# The longest the program may hold what it received unrelayed: the longest
# database lock (30 s) and the busy wait that ends it (10 s).
HELD_AT_MOST = 40.0


def held_into(first, last, window, slack):
    """Whether a run of losses from first to last is the kill's at window:
    it ends inside the window, having begun at most HELD_AT_MOST before it
    (held in the program's memory, kept while it waited on something)."""
    a, b = window
    return a - HELD_AT_MOST <= first and a - slack <= last <= b + slack


def loss_outside(runs, windows, slack=1.0):
    """Lost relays counted inside and outside the windows in which Corvane was
    down (killed to its input port bound again), widened by slack seconds: a
    run of losses counts as the kill's when it ends inside a window."""
    inside = outside = 0
    first_outside = None
    for first, last, count in runs:
        if any(held_into(first, last, window, slack) for window in windows):
            inside += count
        else:
            outside += count
            first_outside = first if first_outside is None else min(first_outside, first)
    return inside, outside, first_outside


def held_when_killed(runs, windows, slack=1.0):
    """The spans in which the program held what it received unread and was
    then killed: from the first relay of a run that loss_outside counts as
    the kill's (and that began before the kill) to the kill. An event sent to
    it then was never taken, as one sent while it was down."""
    spans = []
    for first, last, _ in runs:
        for window in windows:
            if first < window[0] - slack and held_into(first, last, window, slack):
                spans.append((first, window[0]))
                break
    return spans


def outside_windows(samples, windows):
    """The samples (time first) taken outside every window."""
    return [s for s in samples if not any(a <= s[0] <= b for a, b in windows)]


def offered_while_up(items, windows, slack=1.0):
    """The items (time first) offered while the program ran: one sent to it
    while it was down reached no one and was never taken."""
    return [item for item in items if not any(a - slack <= item[0] <= b + slack for a, b in windows)]


def never_down(series):
    """The first step at which a per-group counter went down: (index, group,
    before, after) or None. series: [(time, {group: value})]."""
    last = {}
    for i, (_, values) in enumerate(series):
        for group, value in values.items():
            if group in last and value < last[group]:
                return i, group, last[group], value
            last[group] = value
    return None


def trend(samples, slack):
    """(largest of the first third, largest of the last third, growing?): a
    leak lifts the whole last third, single samples wander."""
    values = [v for v in samples if v is not None]
    if len(values) < 3:
        return None, None, False
    third = max(1, len(values) // 3)
    first, last = max(values[:third]), max(values[-third:])
    return first, last, last - first > slack


def log_problems(text, day):
    """The warning and error lines of a console log, with their unix time
    (the log gives the time of day; day is the run's start as a datetime)."""
    out = []
    previous = None
    for line in text.splitlines():
        m = LOG_LINE.match(line)
        if not m:
            continue
        h, mi, s, ms = (int(x) for x in m.groups()[:4])
        t = day.replace(hour=h, minute=mi, second=s, microsecond=ms * 1000)
        # Past midnight the time of day starts again.
        while previous is not None and t < previous - timedelta(hours=1):
            t += timedelta(days=1)
        previous = t
        out.append((t.timestamp(), m.group(5), m.group(7)))
    return out


def unexplained(problems, explained_windows):
    """The lines outside every window the schedule explains: [(a, b)]."""
    return [p for p in problems if not any(a <= p[0] <= b for a, b in explained_windows)]


def traffic_drops(text):
    """Drops by reason summed over the traffic lines of one log."""
    totals = {}
    for line in text.splitlines():
        if "Traffic in the last" not in line:
            continue
        m = DROPPED.search(line)
        if not m:
            continue
        for part in m.group(1).split(","):
            words = part.strip().rsplit(" ", 1)
            if len(words) == 2 and words[1].isdigit():
                totals[words[0]] = totals.get(words[0], 0) + int(words[1])
    return totals

