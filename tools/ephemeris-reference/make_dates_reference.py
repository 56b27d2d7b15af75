#!/usr/bin/python3
"""Writes tests/data/astro/reference_dates.txt: apparent places of the
almanac's bodies, in the columns of reference_places.txt, at dates far from
the present, where the calendar, Delta-T and the truncated series the
program uses are put to the test:

  - every hour of the almanac pages of 1862-09-08 (the three days, and the
    hour before them for the Moon's first v and d) for Aries, the Sun, the
    Moon and the four planets, and the sixty stars at noon of the middle day;
  - the instants of the window tests: 1961-09-01 12h (the Sun's GHA a few
    hundredths of a minute short of 360), 2100-03-01 12h and 1750-06-01 12h;
  - every body at instants drawn at random within each of a list of years
    from 1 to 4000 (YEARS), and the Moon, whose series gives way first, at
    more instants every fifty years from 1500 to 2500 (MOON_YEARS): over
    which years do the program's places hold?

Beyond about 4000 the models of the references themselves part ways (ERFA's
equation of the equinoxes and its sidereal time drift by degrees by 9999), so
no year beyond is sampled.

The places are computed as in make_reference.py (python3-erfa for the
sidereal time, the Sun and the stars, python3-ephem for the Moon and the
planets; see its header). The dates are those of the proleptic Gregorian
calendar (ERFA's cal2jd), the calendar the program's date edits show.

Delta-T: from 1972 to 2024 as in make_reference.py (32.184 s + TAI-UTC);
outside those years nobody observed it with atomic clocks, and the rows take
the expressions of Espenak and Meeus (NASA Five Millennium Canon of Solar
Eclipses, 2006, "Polynomial expressions for Delta T"), with the decimal year
y = year + (month - 0.5) / 12 they define. That is the model the program
uses there too, so these rows hold the calendar and the body computations to
account, not a choice of Delta-T (whose own uncertainty grows to minutes in
the far past and future).

Usage, from the repository root:
    apt-get install python3-erfa python3-ephem
    tools/ephemeris-reference/make_dates_reference.py
"""
import os
import random
import sys
import warnings

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_reference as ref  # noqa: E402

ATOMIC_FROM_YEAR = 1972

PAGE_BODIES = ["Aries *", "Sun", "Moon", "Venus", "Mars", "Jupiter", "Saturn"]

# Years whose places are sampled, and how many instants in each.
YEARS = [1, 500, 1000, 1200, 1400, 1500, 1600, 1700, 1750, 1800, 1850, 1900, 1950, 2100,
         2200, 2300, 2400, 2500, 2750, 3000, 4000]
INSTANTS_PER_YEAR = 4
MOON_YEARS = list(range(1500, 2501, 50))
MOON_INSTANTS_PER_YEAR = 24


def poly(coefficients, t):
    v = 0.0
    for c in reversed(coefficients):
        v = v * t + c
    return v


def espenak_meeus(y):
    """Delta-T in seconds for the decimal year y (Espenak and Meeus 2006)."""
    if y < -500:
        u = (y - 1820) / 100.0
        return -20 + 32 * u * u
    if y < 500:
        return poly([10583.6, -1014.41, 33.78311, -5.952053, -0.1798452, 0.022174192,
                     0.0090316521], y / 100.0)
    if y < 1600:
        return poly([1574.2, -556.01, 71.23472, 0.319781, -0.8503463, -0.005050998,
                     0.0083572073], (y - 1000) / 100.0)
    if y < 1700:
        return poly([120, -0.9808, -0.01532, 1 / 7129.0], y - 1600)
    if y < 1800:
        return poly([8.83, 0.1603, -0.0059285, 0.00013336, -1 / 1174000.0], y - 1700)
    if y < 1860:
        return poly([13.72, -0.332447, 0.0068612, 0.0041116, -0.00037436, 0.0000121272,
                     -0.0000001699, 0.000000000875], y - 1800)
    if y < 1900:
        return poly([7.62, 0.5737, -0.251754, 0.01680668, -0.0004473624, 1 / 233174.0], y - 1860)
    if y < 1920:
        return poly([-2.79, 1.494119, -0.0598939, 0.0061966, -0.000197], y - 1900)
    if y < 1941:
        return poly([21.20, 0.84493, -0.076100, 0.0020936], y - 1920)
    if y < 1961:
        return poly([29.07, 0.407, -1 / 233.0, 1 / 2547.0], y - 1950)
    if y < 1986:
        return poly([45.45, 1.067, -1 / 260.0, -1 / 718.0], y - 1975)
    if y < 2005:
        return poly([63.86, 0.3345, -0.060374, 0.0017275, 0.000651814, 0.00002373599], y - 2000)
    if y < 2050:
        return poly([62.92, 0.32217, 0.005589], y - 2000)
    if y < 2150:
        return -20 + 32 * ((y - 1820) / 100.0) ** 2 - 0.5628 * (2150 - y)
    u = (y - 1820) / 100.0
    return -20 + 32 * u * u


def delta_t(inst):
    y, mo = inst[0], inst[1]
    if ATOMIC_FROM_YEAR <= y < ref.OBSERVED_UNTIL_YEAR:
        return ref.delta_t(inst)
    return espenak_meeus(y + (mo - 0.5) / 12.0)


def almanac_instants():
    """(instant, bodies) of the almanac pages of 1862-09-08."""
    out = [((1862, 9, 7, 23, 0, 0), ["Moon"])]
    for day in (8, 9, 10):
        for hour in range(24):
            out.append(((1862, 9, day, hour, 0, 0), PAGE_BODIES))
    star_names = [name for name, _ in ref.star_places(ref.navstars.stars())]
    out.append(((1862, 9, 9, 12, 0, 0), ["Aries *"] + star_names))
    return out


def year_instants(rng, years, per_year):
    out = []
    for year in years:
        first = ref.erfa.cal2jd(year, 1, 1)
        last = ref.erfa.cal2jd(year + 1, 1, 1)
        span = (last[0] + last[1]) - (first[0] + first[1])
        chosen = []
        for _ in range(per_year):
            jd = first[0] + first[1] + round(rng.random() * span * 86400.0) / 86400.0
            y, mo, d, fd = ref.erfa.jd2cal(jd, 0.0)
            secs = round(fd * 86400.0)
            chosen.append((int(y), int(mo), int(d), secs // 3600, secs // 60 % 60, secs % 60))
        out.extend(sorted(chosen))
    return out


def main():
    # ERFA warns that epv00 is outside 1900-2100, where its Sun stays within
    # a few arcseconds back to 1000 and on to 3000 (its notes).
    warnings.simplefilter("ignore", ref.erfa.ErfaWarning)
    every = [name for name, _ in ref.bodies()]
    places = dict(ref.bodies())
    rows = almanac_instants()
    rows += [((1961, 9, 1, 12, 0, 0), every), ((2100, 3, 1, 12, 0, 0), every),
             ((1750, 6, 1, 12, 0, 0), every)]
    rng = random.Random(35)
    rows += [(inst, every) for inst in year_instants(rng, YEARS, INSTANTS_PER_YEAR)]
    rows += [(inst, ["Moon"]) for inst in year_instants(rng, MOON_YEARS, MOON_INSTANTS_PER_YEAR)]
    with open(os.path.join(ref.OUT, "reference_dates.txt"), "w") as f:
        f.write("# Apparent places of the almanac's bodies far from the present: the almanac pages\n"
                "# of 1862-09-08, the instants of the window tests, %d instants in each of the years\n"
                "# %s;\n# the Moon at %d instants in each of the years %d to %d, every 50.\n"
                % (INSTANTS_PER_YEAR, ", ".join(str(y) for y in YEARS), MOON_INSTANTS_PER_YEAR,
                   MOON_YEARS[0], MOON_YEARS[-1]))
        f.write("# Generated by tools/ephemeris-reference/make_dates_reference.py with python3-erfa"
                " %s\n" % ref.erfa.__version__)
        f.write("# (ERFA %s) and %s; do not edit.\n"
                % (ref.erfa.version.erfa_version, ref.navstars.VERSION))
        f.write("# UT instants of the proleptic Gregorian calendar; Delta-T: 32.184 s + TAI-UTC from"
                " %d to %d,\n# Espenak and Meeus outside.\n"
                % (ATOMIC_FROM_YEAR, ref.OBSERVED_UNTIL_YEAR - 1))
        f.write("# UT|body|GHA (deg)|Dec (deg)|semidiameter (')|horizontal parallax (')\n")
        for inst, names in rows:
            ins = ref.Instant(inst, delta_t(inst))
            for name in names:
                gha, dec, sd, hp = places[name](ins)
                f.write("%s|%s|%s|%s|%s|%s\n" % (ins.text(), name, ref.angle(gha), ref.angle(dec),
                                                 ref.optional(sd), ref.optional(hp)))


if __name__ == "__main__":
    main()
