#!/usr/bin/python3
"""Writes the reference tables that the tests hold the body computations to:

  tests/data/astro/reference_places.txt  GHA and declination of Aries, the Sun,
      the Moon, Venus, Mars, Jupiter, Saturn and the sixty catalogue stars at
      200 instants drawn at random from 1990 to 2050 and at the instants the
      window tests use; the semidiameter and horizontal parallax of the Sun
      and the Moon.
  tests/data/astro/reference_sights.txt  computed altitude Hc and azimuth Zn
      of every body for a set of observers (place and instant).

Nothing here comes from the program: the places are computed with two
general-purpose libraries from the Debian archive.
  - python3-erfa (the IAU's SOFA algorithms): Greenwich apparent sidereal
    time (IAU 2006/2000A), the Sun from the Earth's ephemeris (epv00) with
    light time, aberration and the full precession-nutation matrix, the stars
    from their catalogue data by atci13 (proper motion, light deflection,
    aberration, precession-nutation) and the Earth rotation angle, and the
    altitude and azimuth (hd2ae).
  - python3-ephem for the Moon and the planets (its lunar theory and planetary
    theories are independent of the truncated series the program uses): the
    apparent geocentric place of the true equator and equinox of date, at the
    dynamical time of the instant, turned into GHA with the sidereal time above.

Time: the instants are universal time (UT1, taken equal to UTC: they differ by
less than 0.9 s). Dynamical time TT = UT + Delta-T with Delta-T = 32.184 s +
TAI-UTC from ERFA's table of leap seconds for instants before 2025; after that
nobody knows the Earth's rotation, and the table takes the prediction of
Espenak and Meeus (NASA Five Millennium Canon of Solar Eclipses, 2006:
62.92 + 0.32217 t + 0.005589 t^2 s, t = year - 2000), so that those rows test
the body computations rather than a guess of Delta-T.

The stars' catalogue data (J2000.0 place and proper motion) come from the
Hipparcos values of python3-ephem's bright-star table (navstars.py); their
parallax and radial velocity are taken as zero (below 1" for all sixty).

Usage, from the repository root:
    apt-get install python3-erfa python3-ephem
    tools/ephemeris-reference/make_reference.py
"""
import math
import os
import random
import sys
import warnings

import ephem
import erfa
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import navstars  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(ROOT, "tests", "data", "astro")

C_AU_PER_DAY = 173.1446326846693
EARTH_RADIUS_KM = 6378.14
AU_KM = 149597870.7
MOON_RADIUS_RATIO = 0.2725076   # Moon's radius / Earth's equatorial radius
SUN_SD_1AU = 959.63             # arcseconds
SUN_HP_1AU = 8.794              # arcseconds
OBSERVED_UNTIL_YEAR = 2025

# The instants the tests of the windows use (UT: year, month, day, h, m, s).
NAMED_INSTANTS = [
    # almanac page of 2000-01-01: Moon rows to spot-check
    (2000, 1, 1, 0, 0, 0), (2000, 1, 1, 13, 0, 0), (2000, 1, 2, 6, 0, 0),
    (2000, 1, 2, 17, 0, 0), (2000, 1, 3, 11, 0, 0), (2000, 1, 3, 23, 0, 0),
    # sights of the celestial window's reports
    (2016, 3, 14, 15, 42, 10),   # Sun sight
    (2024, 11, 14, 17, 21, 0),   # Arcturus sight
    (2021, 8, 18, 13, 59, 0),    # Sun at the meridian
    # skies of the star finder
    (2024, 1, 15, 22, 0, 0), (2024, 1, 16, 0, 0, 0), (2024, 3, 20, 0, 0, 0),
    (2024, 3, 20, 12, 0, 0), (2024, 3, 21, 1, 30, 0), (2024, 6, 21, 20, 40, 0),
]

# Observers of the tests (instant index into NAMED_INSTANTS, latitude +N,
# longitude +W), then places paired with random instants.
NAMED_OBSERVERS = [
    (6, 42.25, 71.25),           # Sun sight
    (7, 46.0, 19.75),            # Arcturus sight
    (9, 38.7, 9.15), (10, 38.7, 9.15), (11, 0.0, 0.0), (12, 0.0, 0.0),
    (13, 38.7, 45.0), (14, 51.5, 0.0),
]
PLACES = [
    (60.0, -5.0), (-33.9, -18.4), (0.0, 150.0), (71.0, 25.0), (-55.0, 67.0), (20.0, -110.0),
    (38.7, 9.15), (-12.5, 45.0), (48.4, 124.6), (-40.0, -150.0), (5.0, 80.0), (30.0, -60.0),
]
RANDOM_INSTANTS = 200
RANDOM_OBSERVERS = 36


def espenak_meeus(year):
    t = year - 2000.0
    return 62.92 + 0.32217 * t + 0.005589 * t * t


def instant_parts(inst):
    y, mo, d, h, mi, s = inst
    fd = (h + (mi + s / 60.0) / 60.0) / 24.0
    jd0 = erfa.cal2jd(y, mo, d)
    return y, mo, d, fd, jd0[0] + jd0[1]  # jd0: JD of 0h


def delta_t(inst):
    y, mo, d, fd, _ = instant_parts(inst)
    if y < OBSERVED_UNTIL_YEAR:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            return 32.184 + erfa.dat(y, mo, d, fd)
    return espenak_meeus(y + (mo - 0.5) / 12.0)


class Instant:
    def __init__(self, inst, dt=None):
        y, mo, d, fd, jd0 = instant_parts(inst)
        self.inst = inst
        self.ut1 = (jd0, fd)
        self.dt = delta_t(inst) if dt is None else dt
        self.tt = (jd0, fd + self.dt / 86400.0)
        self.gast = erfa.gst06a(*self.ut1, *self.tt)
        self.era = erfa.era00(*self.ut1)
        self.npb = erfa.pnm06a(*self.tt)
        pvh, pvb = erfa.epv00(*self.tt)
        self.earth_h = pvh[0]
        self.earth_b = pvb[0]
        self.earth_v = pvb[1]

    def text(self):
        y, mo, d, h, mi, s = self.inst
        return "%04d-%02d-%02d %02d:%02d:%02d" % (y, mo, d, h, mi, s)

    def gha_dec_of_date(self, p):
        """GHA and Dec (degrees) of a direction on the true equator and
        equinox of date."""
        ra = math.atan2(p[1], p[0])
        dec = math.asin(p[2] / np.linalg.norm(p))
        return math.degrees(self.gast - ra) % 360.0, math.degrees(dec)


def aries(ins):
    return math.degrees(ins.gast) % 360.0, 0.0, None, None


def sun(ins):
    # The Sun's barycentric place at the time light left it, seen from the
    # Earth, then aberration by the Earth's velocity.
    sun_b = ins.earth_b - ins.earth_h
    sun_v = np.zeros(3)  # its barycentric speed moves it < 0.01" in light time
    p = sun_b - ins.earth_b
    tau = np.linalg.norm(p) / C_AU_PER_DAY
    p = sun_b - tau * sun_v - ins.earth_b
    r = np.linalg.norm(p)
    v = ins.earth_v / C_AU_PER_DAY
    pa = erfa.ab(p / r, v, r, math.sqrt(1.0 - v.dot(v)))
    gha, dec = ins.gha_dec_of_date(ins.npb @ pa)
    return gha, dec, SUN_SD_1AU / r / 60.0, SUN_HP_1AU / r / 60.0


def ephem_body(body, ins):
    """The body's apparent geocentric place of date from python3-ephem,
    computed at the dynamical time of the instant (python3-ephem takes UT
    and adds its own Delta-T, so the UT it is given is solved for)."""
    tt_dublin = ins.tt[0] + ins.tt[1] - 2415020.0
    d = tt_dublin
    for _ in range(4):
        d = tt_dublin - ephem.delta_t(ephem.Date(d)) / 86400.0
    body.compute(ephem.Date(d))
    gha = math.degrees(ins.gast - float(body.g_ra)) % 360.0
    return gha, math.degrees(float(body.g_dec)), body


def moon(ins):
    gha, dec, b = ephem_body(ephem.Moon(), ins)
    distance = b.earth_distance * AU_KM
    hp = math.degrees(math.asin(EARTH_RADIUS_KM / distance)) * 60.0
    sd = math.degrees(math.asin(MOON_RADIUS_RATIO * EARTH_RADIUS_KM / distance)) * 60.0
    return gha, dec, sd, hp


def planet(cls):
    def place(ins):
        gha, dec, _ = ephem_body(cls(), ins)
        return gha, dec, None, None
    return place


def star_places(stars):
    mas = math.radians(1.0 / 3600000.0)

    def place_of(star):
        _, _, ra, dec, pm_ra, pm_dec = star
        rc, dc = math.radians(ra), math.radians(dec)
        pr = pm_ra * mas / math.cos(dc)  # atci13 wants dRA/dt
        pd = pm_dec * mas

        def place(ins):
            ri, di, _ = erfa.atci13(rc, dc, pr, pd, 0.0, 0.0, *ins.tt)
            return math.degrees(ins.era - ri) % 360.0, math.degrees(di), None, None
        return place
    return [(s[0], place_of(s)) for s in stars]


def bodies():
    out = [("Aries *", aries), ("Sun", sun), ("Moon", moon)]
    for name, cls in (("Venus", ephem.Venus), ("Mars", ephem.Mars),
                      ("Jupiter", ephem.Jupiter), ("Saturn", ephem.Saturn)):
        out.append((name, planet(cls)))
    return out + star_places(navstars.stars())


def random_instants():
    rng = random.Random(20)
    first = erfa.cal2jd(1990, 1, 1)
    last = erfa.cal2jd(2051, 1, 1)
    span = (last[0] + last[1]) - (first[0] + first[1])
    out = []
    for _ in range(RANDOM_INSTANTS):
        jd = first[0] + first[1] + round(rng.random() * span * 86400.0) / 86400.0
        y, mo, d, fd = erfa.jd2cal(jd, 0.0)
        secs = round(fd * 86400.0)
        out.append((int(y), int(mo), int(d), secs // 3600, secs // 60 % 60, secs % 60))
    return sorted(out), rng


def angle(x, digits=5):
    return "%.*f" % (digits, x)


def optional(x):
    return "-" if x is None else "%.3f" % x


def header(f, what, columns):
    f.write("# %s\n" % what)
    f.write("# Generated by tools/ephemeris-reference/make_reference.py with python3-erfa %s\n"
            % erfa.__version__)
    f.write("# (ERFA %s) and %s; do not edit.\n" % (erfa.version.erfa_version, navstars.VERSION))
    f.write("# UT instants; Delta-T: 32.184 s + TAI-UTC before %d, Espenak and Meeus after.\n"
            % OBSERVED_UNTIL_YEAR)
    f.write("# %s\n" % columns)


def main():
    randoms, rng = random_instants()
    named = [Instant(i) for i in NAMED_INSTANTS]
    instants = [Instant(i) for i in randoms] + named
    all_bodies = bodies()
    places = {}
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "reference_places.txt"), "w") as f:
        header(f, "Apparent places of the almanac's bodies (%d random instants 1990-2050, %d "
               "instants of the window tests)" % (len(randoms), len(named)),
               "UT|body|GHA (deg)|Dec (deg)|semidiameter (')|horizontal parallax (')")
        for ins in instants:
            for name, place in all_bodies:
                gha, dec, sd, hp = place(ins)
                places[(ins.text(), name)] = (gha, dec)
                f.write("%s|%s|%s|%s|%s|%s\n" % (ins.text(), name, angle(gha), angle(dec),
                                                 optional(sd), optional(hp)))

    observers = [(named[i], lat, lon) for i, lat, lon in NAMED_OBSERVERS]
    for k in range(RANDOM_OBSERVERS):
        lat, lon = PLACES[k % len(PLACES)]
        observers.append((instants[rng.randrange(len(randoms))], lat, lon))
    with open(os.path.join(OUT, "reference_sights.txt"), "w") as f:
        header(f, "Computed altitude and azimuth of every body for %d observers (geocentric, "
               "no refraction)" % len(observers),
               "UT|latitude (deg, +N)|longitude (deg, +W)|body|Hc (deg)|Zn (deg)")
        for ins, lat, lon in observers:
            for name, _ in all_bodies:
                gha, dec = places[(ins.text(), name)]
                az, el = erfa.hd2ae(math.radians(gha - lon), math.radians(dec), math.radians(lat))
                f.write("%s|%s|%s|%s|%s|%s\n" % (ins.text(), angle(lat, 7), angle(lon, 7), name,
                                                 angle(math.degrees(el)),
                                                 angle(math.degrees(az) % 360.0, 4)))


if __name__ == "__main__":
    main()
