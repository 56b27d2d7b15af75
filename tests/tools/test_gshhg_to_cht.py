#!/usr/bin/env python3
"""The shoreline converter on small hand-made shorelines (no GMT needed)."""
import io
import os
import sys
import unittest
from contextlib import redirect_stderr

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
import gshhg_to_cht as g  # noqa: E402

BOX = (0.0, 10.0, 0.0, 10.0)
WORLD = (-180.0, 180.0, -90.0, 90.0)


class Region(unittest.TestCase):
    def test_forms_that_parse(self):
        for arg in (["-R=-10/5/35/45"], ["-R-10/5/35/45"]):
            with self.subTest(arg=arg):
                self.assertEqual(g.parser().parse_args(arg).region, (-10.0, 5.0, 35.0, 45.0))
        self.assertEqual(g.parser().parse_args([]).region, WORLD)

    def test_bad_regions_are_refused(self):
        for arg in (["-R=1/2/3"], ["-R=a/b/c/d"], ["-R=5/-10/35/45"], ["-R=-10/5/35/95"]):
            with self.subTest(arg=arg), redirect_stderr(io.StringIO()), self.assertRaises(SystemExit):
                g.parser().parse_args(arg)


class ClosingAlongTheBorder(unittest.TestCase):
    # Land lies on the left of a shoreline, lakes on its right.

    def test_land_cut_at_a_corner_takes_the_corner(self):
        # Enters at the top, leaves at the east edge: the land is the
        # north-east corner, not the triangle a straight chord would leave.
        rings = g.join([(1, [(3, 10), (3, 5)]), (1, [(3, 5), (10, 5)])], BOX)
        self.assertEqual(rings, [(1, [(3, 10), (3, 5), (10, 5), (10, 10)])])

    def test_each_coast_finds_the_next_start_along_the_border(self):
        # A strait: two land masses, each closed on its own side.
        south = [(10, 4), (5, 3), (0, 4)]
        north = [(0, 6), (5, 7), (10, 6)]
        rings = g.join([(1, south), (1, north)], BOX)
        self.assertIn((1, south + [(0, 0), (10, 0)]), rings)
        self.assertIn((1, north + [(10, 10), (0, 10)]), rings)
        self.assertEqual(len(rings), 2)
        # A band of land: its two coasts make one ring with no corner.
        band = g.join([(1, [(10, 6), (0, 6)]), (1, [(0, 4), (10, 4)])], BOX)
        self.assertEqual(band, [(1, [(10, 6), (0, 6), (0, 4), (10, 4)])])

    def test_a_lake_closes_the_other_way(self):
        rings = g.join([(2, [(10, 7), (7, 7), (7, 10)])], BOX)
        self.assertEqual(rings, [(2, [(10, 7), (7, 7), (7, 10), (10, 10)])])

    def test_round_the_pole_and_at_the_date_line(self):
        antarctica = [(180, -78), (0, -70), (-180, -78)]
        chukotka = [(-180, 65), (-175, 66), (-180, 69)]
        rings = g.join([(1, antarctica), (1, chukotka)], WORLD)
        self.assertIn((1, antarctica + [(-180, -90), (180, -90)]), rings)
        self.assertIn((1, chukotka), rings)  # closed along the edge it touches

    def test_an_island_across_the_date_line_stays_whole(self):
        # Wrangel Island, cut by the map's edges: its east part leaves by the
        # east edge at 71.5 N and comes back at 71 N; its west part comes in
        # by the west edge at 71.5 N. Joined, it runs on past 180 (to 181.5),
        # with no edge along the meridian.
        east = [(180, 71), (178.5, 71.2), (180, 71.5)]
        west = [(-180, 71.5), (-178.5, 71.3), (-180, 71)]
        for order in ((east, west), (west, east)):
            with self.subTest(first=order[0][0]):
                rings = g.join([(1, order[0]), (1, order[1])], WORLD)
                self.assertEqual(len(rings), 1)
                level, ring = rings[0]
                self.assertEqual(level, 1)
                self.assertEqual(ring[0], ring[-1])
                # The same four shore points, with 181.5 E for 178.5 W
                # (or -181.5 E for 178.5 E, a turn to the west).
                shifted = sorted(set(ring))
                self.assertIn(shifted, (
                    [(178.5, 71.2), (180, 71), (180, 71.5), (181.5, 71.3)],
                    [(-181.5, 71.2), (-180, 71), (-180, 71.5), (-178.5, 71.3)],
                ))
                self.assertFalse(any(lon == 180 and lat == 71.2 for lon, lat in ring))

    def test_a_continent_across_the_date_line_stays_within_a_turn(self):
        # Eurasia with Chukotka east of 180: from whichever piece the joining
        # starts, the ring lies from 10 W to 170 W (190 E), never past 360.
        main = [(180, 65), (100, 75), (-10, 40), (100, 10), (180, 69)]
        chukotka = [(-180, 69), (-170, 67), (-180, 65)]
        for pieces in (((1, main), (1, chukotka)), ((1, chukotka), (1, main))):
            with self.subTest(first=pieces[0][1][0]):
                rings = g.join(list(pieces), WORLD)
                self.assertEqual(len(rings), 1)
                lons = [lon for lon, _ in rings[0][1]]
                self.assertEqual((min(lons), max(lons)), (-10, 190))

    def test_a_coast_round_the_pole_is_closed_along_the_pole(self):
        # Antarctica leaves by the west edge and comes back by the east edge
        # at the same latitude: it closes only a turn further on, so it is
        # closed along the pole as before; an island beside it is kept whole.
        antarctica = [(180, -78), (0, -70), (-180, -78)]
        island = [(180, -70), (179, -71), (180, -72)]
        other_half = [(-180, -72), (-179, -71), (-180, -70)]
        rings = g.join([(1, antarctica), (1, island), (1, other_half)], WORLD)
        self.assertIn((1, antarctica + [(-180, -90), (180, -90)]), rings)
        self.assertEqual(len(rings), 2)

    def test_a_region_short_of_the_whole_world_is_not_joined_across(self):
        region = (-180.0, 170.0, -90.0, 90.0)
        rings = g.join([(1, [(-180, 10), (-175, 11), (-180, 12)])], region)
        self.assertEqual(rings, [(1, [(-180, 10), (-175, 11), (-180, 12)])])

    def test_bin_pieces_join_into_a_ring(self):
        rings = g.join([(1, [(1, 1), (2, 1)]), (1, [(2, 1), (2, 2), (1, 1)])], BOX)
        self.assertEqual(rings, [(1, [(1, 1), (2, 1), (2, 2), (1, 1)])])

    def test_a_chain_ending_inside_is_closed_straight_with_a_warning(self):
        err = io.StringIO()
        with redirect_stderr(err):
            rings = g.join([(1, [(3, 10), (3, 5), (5, 5)])], BOX)
        self.assertEqual(rings, [(1, [(3, 10), (3, 5), (5, 5)])])
        self.assertIn("warning", err.getvalue())


class Writing(unittest.TestCase):
    def test_dump_to_chart(self):
        dump = "\n".join([
            "> Shore Bin # 1, Level 2",
            "1 1", "2 1", "2 2", "1 1",
            "> Shore Bin # 1, Level 1",
            "0 0", "-3 0", "-3 -3", "0 0",
        ])
        out = io.StringIO()
        g.write(g.join(g.parse_dump(dump), BOX), out, "l", BOX)
        lines = out.getvalue().splitlines()
        self.assertTrue(lines[0].startswith("; Shorelines: GSHHG"))
        self.assertIn("LGPL", lines[1])
        self.assertEqual(lines[2], "; Resolution low, region 0/10/0/10; longitudes west-positive.")
        # Land before lakes, longitudes negated (no "-0"), the repeated last
        # point dropped.
        self.assertEqual(lines[3:], [
            "O;Polygon;Land",
            "P;   0.00000;   0.00000;", "P;   0.00000;   3.00000;", "P;  -3.00000;   3.00000;",
            "O;Polygon;Lake", "A;BGColor=$00800000",
            "P;   1.00000;  -1.00000;", "P;   1.00000;  -2.00000;", "P;   2.00000;  -2.00000;",
        ])


if __name__ == "__main__":
    unittest.main()
