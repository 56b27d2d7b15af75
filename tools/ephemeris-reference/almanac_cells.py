#!/usr/bin/python3
"""Prints almanac cells of the page of 2000-01-01 computed with the reference
libraries (the functions of make_reference.py), for the literals that
tests/celestial/test_AlmanacPgMaker.cpp holds single cells of the page to.

Each line gives the instant, the cell, the value in degrees (or arcminutes)
to four more digits than the page prints, and the text as the page prints it,
so a literal that lies within a few hundredths of a minute of a rounding
boundary can be seen and avoided.

Usage, from the repository root:
    apt-get install python3-erfa python3-ephem
    tools/ephemeris-reference/almanac_cells.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_reference as ref  # noqa: E402
import navstars  # noqa: E402


def gha_text(x):
    tenths = round((x % 360.0) * 600.0)
    return "%3d %04.1f" % (tenths // 600 % 360, tenths % 600 / 10.0)


def dec_text(x):
    tenths = round(abs(x) * 600.0)
    return "%s%2d %04.1f" % ("S" if x < 0 else "N", tenths // 600, tenths % 600 / 10.0)


def at(inst, body):
    return dict(ref.bodies())[body](ref.Instant(inst))


def star(name):
    for s_name, place in ref.star_places(navstars.stars()):
        if s_name == name:
            return place
    raise KeyError(name)


def show(inst, cell, value, text):
    print("%04d-%02d-%02d %02dh  %-22s %12.6f  %s" % (inst[:4] + (cell, value, text)))


def main():
    d2h13 = (2000, 1, 2, 13, 0, 0)
    show(d2h13, "Aries GHA", at(d2h13, "Aries *")[0], gha_text(at(d2h13, "Aries *")[0]))
    gha, dec = at(d2h13, "Mars")[:2]
    show(d2h13, "Mars GHA", gha, gha_text(gha))
    show(d2h13, "Mars Dec", dec, dec_text(dec))

    d3h20, d3h19 = (2000, 1, 3, 20, 0, 0), (2000, 1, 3, 19, 0, 0)
    gha, dec = at(d3h20, "Sun")[:2]
    show(d3h20, "Sun GHA", gha, gha_text(gha))
    show(d3h20, "Sun Dec", dec, dec_text(dec))
    g1, dec1 = at(d3h19, "Moon")[:2]
    gha, dec = at(d3h20, "Moon")[:2]
    show(d3h20, "Moon GHA", gha, gha_text(gha))
    show(d3h20, "Moon Dec", dec, dec_text(dec))
    v = ((gha - g1) % 360.0) * 60.0 - (14 * 60 + 19)
    show(d3h20, "Moon v (')", v, "%4.1f" % v)
    d = abs(dec - dec1) * 60.0
    show(d3h20, "Moon d (')", d, "%4.1f" % d)

    d0h23, d1h0 = (1999, 12, 31, 23, 0, 0), (2000, 1, 1, 0, 0, 0)
    v = ((at(d1h0, "Moon")[0] - at(d0h23, "Moon")[0]) % 360.0) * 60.0 - (14 * 60 + 19)
    show(d1h0, "Moon v (') first row", v, "%4.1f" % v)

    noon = (2000, 1, 2, 12, 0, 0)
    ins = ref.Instant(noon)
    gha, dec = star("Sirius")(ins)[:2]
    sha = (gha - ref.aries(ins)[0]) % 360.0
    show(noon, "Sirius SHA", sha, gha_text(sha))
    show(noon, "Sirius Dec", dec, dec_text(dec))


if __name__ == "__main__":
    main()
