"""The soak's summary: one table by kind of fault, the figures of what was
kept, and a plot of throughput, memory and the faults over time."""

import os
import shutil
import subprocess

import schedule as plan

EXPLAIN_MARGIN = 60.0


def _lost_in(run, begin, end):
    lost = 0
    for a, b in run.down:
        if a >= begin - 1 and b <= end + 5:
            lost += run.lost_by_window.get((a, b), 0)
    return lost


def table(run, figures):
    by_kind = {kind: [0, 0, 0] for kind in plan.KINDS}
    for fault, begin, end in run.fault_times:
        row = by_kind[fault.kind]
        row[0] += 1
        broken = any(begin <= t <= end + run.explain_after[fault.kind] for t, _, _ in run.failures)
        row[1] += not broken
        row[2] += _lost_in(run, begin, end) if fault.kind == "power-cut" else 0
    lines = ["| fault | injected | survived | relayed sentences lost in it |", "|---|---:|---:|---:|"]
    for kind, (n, ok, lost) in by_kind.items():
        lines.append(f"| {kind} | {n} | {ok} | {lost:,} |")
    return lines


def _spread(values):
    values = [v for v in values if v is not None]
    if not values:
        return "-", "-", "-"
    return values[0], max(values), values[-1]


def figures_lines(run, figures):
    relay = figures["relay"]
    inside, outside = figures["lost"]
    offered, delivered, missing, twice, unheard = figures["edge"]
    junk_all, junk_last, counted, _ = figures["junk"]
    warnings, stray = figures["warnings"]
    rss = _spread([s[1] for s in run.samples])
    fds = _spread([s[2] for s in run.samples])
    checks_ok = sum(1 for _, _, ok in run.restarts if ok)
    mb = [f"{v / 1024:.1f} MB" if isinstance(v, int) else v for v in rss]
    return [
        "| what | figure |", "|---|---|",
        f"| relayed sentences (5,000 a second) | {int(relay.get('sent', 0)):,} sent, "
        f"{int(relay.get('received', 0)):,} received; lost while Corvane was down {inside:,}, "
        f"lost while it ran **{outside:,}** (by the receiving end itself: {int(relay.get('rcv_drops', 0)):,}) |",
        f"| events bound for shore | {offered:,} offered while Corvane ran ({unheard} more sent while it was "
        f"down or held them unread when it was killed), {delivered:,} keys acknowledged, "
        f"**{len(missing)}** never delivered, **{len(twice)}** delivered twice |",
        f"| junk datagrams | {junk_all:,} sent; in the last run {junk_last:,}, counted as dropped {counted:,} |",
        f"| resident memory (start, peak, end) | {mb[0]}, {mb[1]}, {mb[2]} |",
        f"| open descriptors (start, peak, end) | {fds[0]}, {fds[1]}, {fds[2]} |",
        f"| checks after starts and edits | {checks_ok} of {len(run.restarts)} held |",
        f"| warnings and errors logged | {warnings}, of them unexplained by a fault **{len(stray)}** |",
    ]


def plot(run, png):
    if not shutil.which("gnuplot") or not run.started:
        return False
    data = os.path.join(run.out, "plot-samples.dat")
    rates = os.path.join(run.out, "plot-rates.dat")
    spans = os.path.join(run.out, "plot-faults.dat")
    with open(data, "w") as f:
        for t, rss, fds, _ in run.samples:
            f.write(f"{t - run.started:.1f} {rss / 1024 if rss else 'NaN'} {fds if fds else 'NaN'}\n")
    with open(rates, "w") as f:
        for (t0, _, r0), (t1, _, r1) in zip(run.throughput, run.throughput[1:]):
            if t1 > t0:
                f.write(f"{t1 - run.started:.1f} {(r1 - r0) / (t1 - t0):.0f}\n")
    kinds = list(plan.KINDS)
    with open(spans, "w") as f:
        for fault, begin, end in run.fault_times:
            f.write(f"{begin - run.started:.1f} {kinds.index(fault.kind)} {max(end - begin, 1):.1f}\n")
    ytics = ", ".join(f'"{k}" {i}' for i, k in enumerate(kinds))
    script = f"""
set terminal pngcairo size 1200,900 font ",10"
set output "{png}"
set multiplot layout 3,1 title "Chaos soak, seed {run.seed}, {run.seconds} s"
set lmargin 16
set xrange [0:{run.seconds}]
set grid
set ylabel "relayed a second"
plot "{rates}" using 1:2 with lines lw 1 title "received at the CCU port"
set ylabel "MB"
set y2label "descriptors"
set y2tics
plot "{data}" using 1:2 with lines lw 2 title "resident memory", "{data}" using 1:3 axes x1y2 with lines title "open descriptors"
unset y2tics
unset y2label
set ylabel ""
set xlabel "seconds"
set yrange [-1:{len(kinds)}]
set ytics ({ytics})
plot "{spans}" using 1:2:3:(0) with vectors nohead lw 8 title "faults injected"
unset multiplot
"""
    try:
        subprocess.run(["gnuplot"], input=script.encode(), check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, timeout=60)
    except (subprocess.SubprocessError, OSError) as e:
        print(f"chaos: no plot: {e}")
        return False
    return True


def print_failure(run):
    if not run.failures:
        return
    t, check, detail = min(run.failures, key=lambda f: f[0])
    at = run.elapsed(t)
    print(f"chaos: FAILED, seed {run.seed} (repeat with CORVANE_CHAOS_SEED={run.seed} "
          f"CORVANE_CHAOS_SECONDS={run.seconds})")
    print(f"chaos: first broken check at {at:.1f} s: {check}: {detail}")
    print("chaos: the schedule around it:")
    for fault in plan.around(run.schedule, at):
        print(f"chaos:   {fault}")
    for when, text in run.timeline:
        if abs(run.elapsed(when) - at) <= 30:
            print(f"chaos:   {run.elapsed(when):7.1f} s  {text}")


def write(run, figures):
    lines = [f"Seed {run.seed}, {run.seconds} s, {len(run.fault_times)} faults injected.", ""]
    lines += table(run, figures) + [""] + figures_lines(run, figures)
    if run.failures:
        lines += ["", "Broken checks:"] + [f"- at {run.elapsed(t):.1f} s: {c}: {d}" for t, c, d in run.failures]
    text = "\n".join(lines) + "\n"
    with open(os.path.join(run.out, "summary.md"), "w") as f:
        f.write(text)
    print(text)
    png = os.path.join(run.out, "chaos.png")
    if plot(run, png):
        print(f"chaos: plot {png}")
    print_failure(run)
    return not run.failures
