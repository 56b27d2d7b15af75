#!/usr/bin/python3
"""Writes tests/data/astro/reference_rise_set.txt: for a table of days and
places, the status of the Sun, of civil twilight and of the Moon for the UT
day (rises and sets, always above, always below) and every rising, setting
and meridian transit from 0h of the day before to 24h of the day after.

The events are those of the program's definition: the body's geocentric
altitude of its centre (apparent place of date, no refraction) crosses the
standard altitude h0, with refraction and semidiameter folded into h0:
    Sun -0.8333 deg, civil twilight -6 deg, Moon +0.125 deg.
The transit is the moment the body's local hour angle is 0.

Nothing here comes from the program. The Sun's and the Moon's apparent
geocentric places come from python3-ephem (at the UT given, with its own
Delta-T); the Greenwich apparent sidereal time from python3-erfa
(IAU 2006/2000A, UT1 taken equal to UT). Each body's GHA and declination are
sampled every 5 minutes over the whole span; every sign change of
altitude - h0 is a crossing, and so is every pair of crossings hidden between
two samples near an extremum of the altitude (found by a golden-section
search); each crossing is then refined to 0.1 s by bisection on the exact
place.

Days whose answer no two theories can settle are left out and counted in the
header: an extremum of the altitude within EPSILON of h0 (the body grazes
the standard altitude, so whether it crosses depends on the last arcseconds
of its place), or a crossing within 90 s of 0h or 24h (the day it belongs to
is then within the tolerance of the test).

Columns: date|latitude (deg, +N)|longitude (deg, +W)|body|status|rises|sets|
transits. Status 0: at least one crossing in the UT day; 1: below h0 all
day; 2: above h0 all day. The event columns list hours from 0h UT of the
date (negative: the day before; 24 or more: the day after), comma-separated,
"-" when there is none.

Usage, from the repository root (a minute or two):
    apt-get install python3-erfa python3-ephem
    tools/ephemeris-reference/make_rise_set.py
"""
import datetime
import math
import os

import ephem
import erfa
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(os.path.dirname(os.path.dirname(HERE)), "tests", "data", "astro",
                   "reference_rise_set.txt")

STEP_DAYS = 5.0 / 1440.0
EPSILON = {"Sun": 0.003, "Twilight": 0.003, "Moon": 0.02}  # degrees
H0 = {"Sun": -0.8333, "Twilight": -6.0, "Moon": 0.125}
BOUNDARY_HOURS = 1.5 / 60.0

# Every day of 2025 at places from 70 S to 70 N (latitude +N, longitude +W).
# 62 N 10 E and 65 N 20 W are the places of known faults; the longitudes are
# spread so that the local midnight falls at different UT hours.
YEAR_PLACES = [
    (-70.0, 0.0), (-60.0, -150.0), (-45.0, 70.0), (-30.0, -120.0), (0.0, 0.0),
    (35.0, 140.0), (41.0, 74.0), (52.0, -13.0), (60.0, 30.0), (62.0, -10.0),
    (65.0, 20.0), (69.7, -19.0), (70.0, 170.0),
]
# 69 42 N 19 00 E through 2031: the midnight sun and the polar night. 89 30 N
# in January 2025: the Moon rises there and stays up for two weeks, so a day
# may have a rising and no setting near it.
EXTRA = [((2031, 1, 1), (2031, 12, 31), 69.7, -19.0), ((2025, 1, 1), (2025, 1, 31), 89.5, 30.0)]


class Body:
    """GHA and declination (degrees) of a body at a UT Julian date."""

    def __init__(self, make):
        self.body = make()

    def place(self, jd):
        d = ephem.Date(jd - 2415020.0)
        self.body.compute(d)
        tt = jd + ephem.delta_t(d) / 86400.0
        gast = erfa.gst06a(jd, 0.0, tt, 0.0)
        return (math.degrees(gast - float(self.body.g_ra)) % 360.0,
                math.degrees(float(self.body.g_dec)))

    def sample(self, jd0, count):
        jds = jd0 + STEP_DAYS * np.arange(count)
        ra = np.empty(count)
        dec = np.empty(count)
        dts = np.empty(count)
        for k, jd in enumerate(jds):
            d = ephem.Date(jd - 2415020.0)
            self.body.compute(d)
            ra[k] = float(self.body.g_ra)
            dec[k] = float(self.body.g_dec)
            dts[k] = ephem.delta_t(d)
        gast = erfa.gst06a(jds, 0.0, jds + dts / 86400.0, 0.0)
        return jds, np.degrees(gast - ra) % 360.0, np.degrees(dec)


def altitude(gha, dec, lat, lon):
    lha = np.radians(gha - lon)
    return np.degrees(np.arcsin(np.sin(math.radians(lat)) * np.sin(np.radians(dec))
                                + math.cos(math.radians(lat)) * np.cos(np.radians(dec))
                                * np.cos(lha)))


def wrap180(x):
    return (x + 180.0) % 360.0 - 180.0


def bisect(f, a, b, fa):
    """A root of f in [a, b] (f(a) has sign of fa, f(b) the other), to 0.1 s."""
    while b - a > 0.1 / 86400.0:
        m = 0.5 * (a + b)
        fm = f(m)
        if (fm > 0) == (fa > 0):
            a, fa = m, fm
        else:
            b = m
    return 0.5 * (a + b)


def extremum(f, a, b, maximum):
    """The extremum of f in [a, b] by golden-section search: (time, value)."""
    g = (math.sqrt(5.0) - 1.0) / 2.0
    s = 1.0 if maximum else -1.0
    c, d = b - g * (b - a), a + g * (b - a)
    fc, fd = s * f(c), s * f(d)
    while b - a > 1.0 / 86400.0:
        if fc > fd:
            b, d, fd = d, c, fc
            c = b - g * (b - a)
            fc = s * f(c)
        else:
            a, c, fc = c, d, fd
            d = a + g * (b - a)
            fd = s * f(d)
    t = 0.5 * (a + b)
    return t, f(t)


def events(body, jds, gha, dec, lat, lon, h0):
    """Rises, sets, transits and near-grazing extrema over the sampled span."""
    def alt(jd):
        g, d = body.place(jd)
        return float(altitude(g, d, lat, lon)) - h0

    def hour_angle(jd):
        return wrap180(body.place(jd)[0] - lon)

    f = altitude(gha, dec, lat, lon) - h0
    rises, sets, grazes = [], [], []
    for k in range(len(f) - 1):
        if (f[k] > 0) != (f[k + 1] > 0):
            t = bisect(alt, jds[k], jds[k + 1], f[k])
            (rises if f[k + 1] > 0 else sets).append(t)
    for k in range(1, len(f) - 1):
        top = f[k] >= f[k - 1] and f[k] >= f[k + 1]
        bottom = f[k] <= f[k - 1] and f[k] <= f[k + 1]
        if not (top or bottom) or abs(f[k]) > 1.0:
            continue
        t, v = extremum(alt, jds[k - 1], jds[k + 1], top)
        grazes.append((t, v))
        same = (f[k - 1] > 0) == (f[k] > 0) == (f[k + 1] > 0)
        if same and (v > 0) != (f[k] > 0):
            first = bisect(alt, jds[k - 1], t, f[k - 1])
            second = bisect(alt, t, jds[k + 1], v)
            (rises if v > 0 else sets).append(first)
            (sets if v > 0 else rises).append(second)
    transits = []
    ha = wrap180(gha - lon)
    for k in range(len(ha) - 1):
        if ha[k] < 0 <= ha[k + 1] and ha[k + 1] - ha[k] < 90.0:
            transits.append(bisect(hour_angle, jds[k], jds[k + 1], ha[k]))
    return sorted(rises), sorted(sets), sorted(transits), grazes, f


def day_rows(name, body, first, last, lat, lon, dropped):
    h0 = H0[name]
    start = ephem.julian_date(ephem.Date(datetime.datetime(*first))) - 2.0
    days = (datetime.date(*last) - datetime.date(*first)).days + 1
    count = int(round((days + 4.0) / STEP_DAYS)) + 1
    if (first, last) not in body.cache:
        body.cache[(first, last)] = body.sample(start, count)
    jds, gha, dec = body.cache[(first, last)]
    rises, sets, transits, grazes, f = events(body, jds, gha, dec, lat, lon, h0)
    rows = []
    for i in range(days):
        date = datetime.date(*first) + datetime.timedelta(days=i)
        jd0 = start + 2.0 + i

        def window(ts):
            return [(t - jd0) * 24.0 for t in ts if jd0 - 1.0 <= t < jd0 + 2.0]

        r, s, tr = window(rises), window(sets), window(transits)
        crossings = [t for t in r + s if 0.0 <= t < 24.0]
        near_edge = any(abs(t) < BOUNDARY_HOURS or abs(t - 24.0) < BOUNDARY_HOURS
                        for t in r + s)
        grazing = any(abs(v) < EPSILON[name] and -1.0 <= (t - jd0) * 24.0 <= 25.0
                      for t, v in grazes)
        if near_edge or grazing:
            dropped[0] += 1
            continue
        if crossings:
            status = 0
        else:
            k = int(round((jd0 + 0.5 - jds[0]) / STEP_DAYS))
            status = 2 if f[k] > 0 else 1
        if name == "Twilight":
            tr = []

        def text(ts):
            return ",".join("%.4f" % t for t in ts) if ts else "-"

        rows.append("%s|%.4f|%.4f|%s|%d|%s|%s|%s" % (date.strftime("%d/%m/%Y"), lat, lon, name,
                                                    status, text(r), text(s), text(tr)))
    return rows


def main():
    sun = Body(ephem.Sun)
    moon = Body(ephem.Moon)
    sun.cache, moon.cache = {}, {}
    spans = [((2025, 1, 1), (2025, 12, 31), lat, lon) for lat, lon in YEAR_PLACES] + EXTRA
    dropped = [0]
    rows = []
    for first, last, lat, lon in spans:
        for name, body in (("Sun", sun), ("Twilight", sun), ("Moon", moon)):
            rows += day_rows(name, body, first, last, lat, lon, dropped)
    with open(OUT, "w") as out:
        out.write("# Rising, setting and meridian transit of the Sun, civil twilight and the Moon\n")
        out.write("# for every day of 2025 at %d places, of 2031 at 69.7 N 19 E and of January 2025\n"
                  "# at 89.5 N 30 W.\n" % len(YEAR_PLACES))
        out.write("# Generated by tools/ephemeris-reference/make_rise_set.py with python3-ephem %s\n"
                  % ephem.__version__)
        out.write("# and python3-erfa %s; do not edit. Geocentric altitude of the centre against\n"
                  % erfa.__version__)
        out.write("# h0 = -0.8333 (Sun), -6 (Twilight), +0.125 (Moon) degrees; %d grazing or\n"
                  % dropped[0])
        out.write("# midnight-edge days left out (see the generator).\n")
        out.write("# date|latitude (deg, +N)|longitude (deg, +W)|body|status|rises|sets|transits"
                  " (hours from 0h UT of the date)\n")
        for row in rows:
            out.write(row + "\n")


main()
