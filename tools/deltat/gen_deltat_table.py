#!/usr/bin/env python3
"""Observed Delta-T at the start of each year, for astro/DeltaT.cpp.

Delta-T = TT - UT1 = 32.184 s + (TAI - UTC) - (UT1 - UTC), with
  - UT1 - UTC at 0h UTC on 1 January from the IERS EOP 14 C04 series
    ("eopc04_IAU2000.62-now", IERS Earth Orientation Centre, Paris Observatory),
  - TAI - UTC from the IERS leap-second table ("Leap_Second.dat", IERS
    Bulletin C).
Both files ship inside Debian 12's python3-astropy package (5.2.1), which
need not be installed:

    apt-get download python3-astropy
    dpkg-deb -x python3-astropy_*.deb x
    python3 tools/deltat/gen_deltat_table.py \
        x/usr/lib/python3/dist-packages/astropy/utils/iers/data

The table starts in 1972, when UTC took whole leap seconds, and ends with the
last 1 January the C04 file covers. Paste the printed rows into
astro/DeltaT.cpp.
"""
import os
import sys


def leap_seconds(path):
    steps = []  # (year, month, day, TAI-UTC)
    for line in open(path):
        if line.startswith('#') or not line.strip():
            continue
        _mjd, day, month, year, tai_utc = line.split()
        steps.append((int(year), int(month), int(day), int(tai_utc)))
    return steps


def tai_minus_utc(steps, y, m, d):
    value = None
    for sy, sm, sd, v in steps:
        if (sy, sm, sd) <= (y, m, d):
            value = v
    if value is None:
        raise ValueError('before the first leap-second entry')
    return value


def ut1_minus_utc_on_jan1(path):
    out = {}
    for line in open(path):
        f = line.split()
        if len(f) < 7 or not f[0].isdigit():
            continue
        y, m, d = int(f[0]), int(f[1]), int(f[2])
        if m == 1 and d == 1:
            out[y] = float(f[6])
    return out


def main():
    data = sys.argv[1]
    steps = leap_seconds(os.path.join(data, 'Leap_Second.dat'))
    ut1 = ut1_minus_utc_on_jan1(os.path.join(data, 'eopc04_IAU2000.62-now'))
    for y in sorted(ut1):
        if y < 1972:
            continue
        dt = 32.184 + tai_minus_utc(steps, y, 1, 1) - ut1[y]
        print('    {%d, %.4f},' % (y, dt))


if __name__ == '__main__':
    main()
