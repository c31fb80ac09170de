#!/usr/bin/env python3
"""How long Corvane takes from exec to work, as the suite sees it.

Starts the program again and again on a prepared suite folder (the
environment scripts/bench.sh sets up, in which nothing else owns UDP port
4001) and times, from the exec:
  - the input port 14814 bound (read from /proc/net/udp and udp6 every
    millisecond);
  - the first sentence 71 relayed to 127.0.0.1:4001: once the port is bound,
    one is sent every millisecond until one arrives;
  - the log's "CorvaneGUI running", the end of its start.
Each run ends with SIGTERM and the program's exit. Prints one line a run
and one of medians, "key=value" separated by spaces.
"""

import argparse
import os
import select
import signal
import socket
import statistics
import subprocess
import sys
import time

# The soak reads the ports' state the same way.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "chaos"))
from suite import port_bound  # noqa: E402

INPUT_PORT = 14814
CCU_PORT = 4001


def one_run(corvane, folder, run, timeout):
    receiver = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    receiver.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    receiver.bind(("127.0.0.1", CCU_PORT))
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    log = os.path.join(folder, "startup-%d.err" % run)
    marker = b"$ORHYX,71,%d," % run
    with open(log, "wb") as err, open(os.devnull, "wb") as out:
        start = time.monotonic()
        process = subprocess.Popen([corvane, "-debug", "0"], cwd=folder, stdout=out, stderr=err)
    bound = first = running = None
    sequence = 0
    try:
        while time.monotonic() - start < timeout and (first is None or running is None):
            now = time.monotonic()
            if bound is None and port_bound(INPUT_PORT):
                bound = now
            if bound is not None and first is None:
                sequence += 1
                sender.sendto(marker + b"%d,BENCH,0.000,0.000\n\r" % sequence, ("127.0.0.1", INPUT_PORT))
                ready, _, _ = select.select([receiver], [], [], 0.001)
                while ready:
                    data = receiver.recv(2048)
                    if data.startswith(marker):
                        first = time.monotonic()
                        break
                    ready, _, _ = select.select([receiver], [], [], 0)
            else:
                time.sleep(0.001)
            if running is None:
                with open(log, "rb") as f:
                    if b"CorvaneGUI running" in f.read():
                        running = time.monotonic()
            if process.poll() is not None:
                break
    finally:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        receiver.close()
        sender.close()

    def ms(t):
        return "%.0f" % ((t - start) * 1000) if t is not None else "?"

    return ms(bound), ms(first), ms(running)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--corvane", required=True)
    parser.add_argument("--folder", required=True, help="where the program runs and its logs go")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--timeout", type=float, default=30.0)
    args = parser.parse_args()

    rows = []
    for run in range(1, args.runs + 1):
        rows.append(one_run(args.corvane, args.folder, run, args.timeout))
        print("run=%d bound_ms=%s relayed_ms=%s running_ms=%s" % ((run,) + rows[-1]), flush=True)

    def median(column):
        values = [float(r[column]) for r in rows if r[column] != "?"]
        return "%.0f" % statistics.median(values) if values else "?"

    print("median bound_ms=%s relayed_ms=%s running_ms=%s" % (median(0), median(1), median(2)))


if __name__ == "__main__":
    main()
