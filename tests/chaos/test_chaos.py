"""The chaos soak's schedule and checks, on small made-up records: a check
that cannot fail would let a broken hour pass."""

import os
import random
import sys
import unittest
from datetime import datetime

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "chaos"))
import checks  # noqa: E402
import schedule as plan  # noqa: E402
from faults import set_key  # noqa: E402
from load import junk  # noqa: E402


class Schedule(unittest.TestCase):
    def test_every_kind_fits_a_short_run_and_the_same_seed_gives_the_same_plan(self):
        for seed in range(1, 40):
            faults = plan.make_schedule(seed, 180)
            self.assertEqual(set(plan.KINDS), {f.kind for f in faults}, seed)
            self.assertEqual(faults, plan.make_schedule(seed, 180))
            for f in faults:
                self.assertGreaterEqual(f.start, plan.WARMUP)
                self.assertLessEqual(f.end, 180 - plan.COOLDOWN + 0.1, f)
            for i, a in enumerate(faults):
                for b in faults[i + 1:]:
                    both_edge = a.kind in plan.EDGE_KINDS and b.kind in plan.EDGE_KINDS
                    if a.kind == b.kind or both_edge:
                        self.assertFalse(a.overlaps(b), (seed, str(a), str(b)))

    def test_an_hour_draws_more_and_some_at_once(self):
        faults = plan.make_schedule(7, 3600)
        self.assertGreater(len(faults), 3 * len(plan.KINDS))
        self.assertTrue(any(a.overlaps(b) for i, a in enumerate(faults) for b in faults[i + 1:]))


class Checks(unittest.TestCase):
    def test_edge_finds_the_missing_and_the_twice_delivered(self):
        record = [("k1", "a", "200", "t"), ("k2", "b", "500", "t"), ("k2", "b", "200", "t"),
                  ("k3", "c", "200", "t"), ("k3", "c", "200", "t"), ("k4", "d", "307", "t"),
                  ("k5", "f", "cut-200", "t"), ("k5", "f", "200", "t"), ("k6", "g", "cut-200", "t")]
        missing, twice, delivered = checks.edge_check(record, ["a", "b", "c", "d", "e", "f", "g"])
        self.assertEqual(["d", "e"], missing)
        self.assertEqual(["k3"], twice, "an answer that may not have arrived is no second delivery")
        self.assertEqual(4, delivered)

    def test_edge_lines_are_read_as_the_service_prints_them(self):
        line = ("edge upload 12: topic events key 0f3a-7 MessageType 817 VesselID CHAOS-VESSEL payload 23 bytes "
                "md5 9e107d9d372bb6826bd81d3542a419d6 answer 200")
        self.assertEqual([("0f3a-7", "9e107d9d372bb6826bd81d3542a419d6", "200", "events")],
                         checks.edge_record(["noise", line, "edge upload 3: undecodable body of 9 bytes answer 400"]))

    def test_losses_count_inside_a_window_only_when_the_whole_run_is_in_it(self):
        lost = "start_unix_ns=1000000000000 rate=1000\n0 9\n2000 2099\n5000 5999\n20000 20000\n"
        runs = checks.lost_times(lost)
        self.assertEqual((1000.0, 1000.009, 10), runs[0])
        # Down from 1004 to 1006: the run due 1005.0-1005.999 is inside, and
        # so is one held in memory before the kill (ending at 1004.0 + slack);
        # the others are not.
        inside, outside, first = checks.loss_outside(runs, [(1004.0, 1006.0)], slack=0.5)
        self.assertEqual((1000, 111, 1000.0), (inside, outside, first))
        held = checks.lost_times("start_unix_ns=1000000000000 rate=1000\n3000 4299\n")
        self.assertEqual((1300, 0, None), checks.loss_outside(held, [(1004.0, 1006.0)], slack=0.5))
        # Not when it began longer before the kill than anything is held.
        self.assertEqual((0, 1300, 1003.0), checks.loss_outside(held, [(1050.0, 1052.0)], slack=49.0))
        self.assertEqual((0, 0, None), checks.loss_outside([], [(1, 2)]))

    def test_what_came_while_the_program_held_its_input_until_killed_was_never_taken(self):
        # Relays lost from 990 into the kill at 1004-1006: held from 990. A
        # run that ends before the kill, or lies inside it, holds nothing.
        runs = [(990.0, 1005.0, 15000), (950.0, 951.0, 10), (1004.5, 1005.5, 100)]
        self.assertEqual([(990.0, 1004.0)], checks.held_when_killed(runs, [(1004.0, 1006.0)], slack=0.5))
        items = [(989.0, "sent before"), (995.0, "held"), (1005.0, "down"), (1010.0, "after")]
        spans = [(1004.0, 1006.0)] + checks.held_when_killed(runs, [(1004.0, 1006.0)], slack=0.5)
        self.assertEqual([(989.0, "sent before"), (1010.0, "after")], checks.offered_while_up(items, spans, slack=0.5))

    def test_samples_inside_a_window_are_left_out(self):
        samples = [(1.0, 40), (5.0, 60), (9.0, 61), (12.0, 41)]
        self.assertEqual([(1.0, 40), (12.0, 41)], checks.outside_windows(samples, [(4.0, 10.0)]))

    def test_what_was_sent_while_the_program_was_down_was_never_offered(self):
        items = [(10.0, "a"), (20.5, "b"), (25.0, "c"), (31.5, "d"), (40.0, "e")]
        self.assertEqual([(10.0, "a"), (40.0, "e")], checks.offered_while_up(items, [(21.0, 30.0)], slack=1.5))

    def test_a_line_number_that_goes_down_is_found_per_group(self):
        ok = [(0, {"A": 1, "B": 5}), (5, {"A": 2}), (10, {"A": 2, "B": 6})]
        self.assertIsNone(checks.never_down(ok))
        self.assertEqual((2, "B", 5, 4), checks.never_down(ok[:2] + [(10, {"A": 3, "B": 4})]))

    def test_trend_sees_a_lifted_last_third_not_a_single_spike(self):
        self.assertFalse(checks.trend([100, 101, 100, 180, 100, 101, 100, 102, 101], slack=10)[2])
        self.assertTrue(checks.trend([100, 101, 102, 110, 112, 115, 130, 131, 133], slack=10)[2])
        self.assertEqual((None, None, False), checks.trend([None, 5], slack=1))

    def test_log_problems_keep_their_day_across_midnight(self):
        text = ("23:59:58.100 WARN CORVANEGUI - before midnight\n"
                "23:59:59.000 INFO CORVANEGUI - not a problem\n"
                "00:00:01.250 ERROR HUB - after midnight\n")
        day = datetime(2026, 12, 13, 23, 0, 0)
        problems = checks.log_problems(text, day)
        self.assertEqual(["WARN", "ERROR"], [p[1] for p in problems])
        self.assertAlmostEqual(3.15, problems[1][0] - problems[0][0], places=3)
        self.assertEqual([problems[1]], checks.unexplained(problems, [(problems[0][0] - 1, problems[0][0] + 1)]))

    def test_drops_are_summed_by_reason_over_the_traffic_lines(self):
        text = ("12:00:00.000 INFO TRAFFIC - Traffic in the last 60 s (received/relayed or answered/dropped); "
                "ports 14814=90/80/10; bytes in 9000 out 8000; dropped malformed 7, unknown id 3; own sends 4\n"
                "12:01:00.000 INFO TRAFFIC - Traffic in the last 60 s: no traffic\n"
                "12:01:30.000 INFO TRAFFIC - Traffic in the last 30 s (received/relayed or answered/dropped); "
                "ports 4002=2/0/2; bytes in 20 out 0; dropped unknown id 2\n")
        self.assertEqual({"malformed": 7, "unknown id": 5}, checks.traffic_drops(text))


class Junk(unittest.TestCase):
    def test_junk_is_never_a_kind_the_suite_sends(self):
        rng = random.Random(5)
        for _ in range(20000):
            data = junk(rng)
            if data.startswith(b"$ORHYX,"):
                field = data[7:].split(b",", 1)[0]
                self.assertTrue(not field.isdigit() or int(field) >= 90000, data)
            else:
                self.assertNotIn(data[:1], (b"$", b"#", b"\x02"), data)
                self.assertFalse(len(data) > 4 and data[4:5] == b"#", data)


class SettingsEdit(unittest.TestCase):
    def test_a_key_is_replaced_in_its_section_or_added(self):
        text = "[Common]\nVesselName=Ship\nA=1\n\n[XJ2040_1187]\nCurrLine=7\n"
        cases = [
            (("Common", "VesselName", "Chaos 1"), "[Common]\nVesselName=Chaos 1\nA=1\n\n[XJ2040_1187]\nCurrLine=7\n"),
            (("Common", "B", 2), "[Common]\nVesselName=Ship\nA=1\nB=2\n\n[XJ2040_1187]\nCurrLine=7\n"),
            (("New", "K", "v"), text + "\n[New]\nK=v\n"),
        ]
        for args, expected in cases:
            self.assertEqual(expected, set_key(text, *args), args)


if __name__ == "__main__":
    unittest.main()
