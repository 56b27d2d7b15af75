#!/usr/bin/env python3
"""Converts GSHHG shorelines into a chart file ("*.cht").

Needs Debian's `gmt` with its GSHHG coastline data (`gmt-gshhg-low` and, for
the finer resolutions, `gmt-gshhg-high`/`gmt-gshhg-full`). `gmt coast -M -W`
dumps the shorelines cut into the pieces of GMT's storage bins; this tool
joins the pieces back into closed rings, writes land (levels 1 and 3) as land
polygons and lakes (levels 2 and 4) as polygons filled with the sea colour,
drawn after the land they lie in.

Longitudes are east-positive in GSHHG and west-positive in charts: they are
negated.

    tools/gshhg_to_cht.py -D c -R -180/180/-90/90 -A 1000 -o world.cht
"""
import argparse
import subprocess
import sys
from collections import defaultdict

CREDIT = [
    "; Shorelines: GSHHG (Global Self-consistent, Hierarchical, High-resolution",
    "; Geography Database) by P. Wessel and W. H. F. Smith, LGPL-3+.",
]
RESOLUTION_NAMES = {"c": "crude", "l": "low", "i": "intermediate", "h": "high", "f": "full"}
LAKE_COLOUR = "$00800000"  # the default sea colour


def dump(resolution, region, area):
    cmd = ["gmt", "coast", "-R" + region, "-D" + resolution, "-W", "-M"]
    if area:
        cmd.append("-A" + area)
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    pieces, cur = [], None
    for line in out.splitlines():
        if line.startswith(">"):
            level = int(line.rsplit("Level", 1)[1].split()[0]) if "Level" in line else 1
            cur = (level, [])
            pieces.append(cur)
        elif line.strip() and cur is not None:
            lon, lat = (float(v) for v in line.split()[:2])
            cur[1].append((lon, lat))
    return [p for p in pieces if len(p[1]) >= 2]


def key(pt):
    # The map's edges -180 and 180 stay apart: a ring that crosses the date
    # line becomes open chains, each closed along the edge it starts and ends on.
    return (round(pt[0], 6), round(pt[1], 6))


def close_round_pole(ring):
    """A chain from one edge of the map to the other goes round a pole
    (Antarctica): it is closed over that pole."""
    (lon0, lat0), (lon1, _) = ring[0], ring[-1]
    if abs(lon0) == 180 and lon1 == -lon0:
        pole = -90.0 if lat0 < 0 else 90.0
        ring = ring + [(lon1, pole), (lon0, pole)]
    return ring


def join(pieces):
    """Chains the bin pieces of each level into rings."""
    rings = []
    open_pieces = defaultdict(list)
    for level, pts in pieces:
        if key(pts[0]) == key(pts[-1]):
            rings.append((level, pts))
        else:
            open_pieces[level].append(pts)
    for level, group in open_pieces.items():
        by_start = defaultdict(list)
        for i, pts in enumerate(group):
            by_start[key(pts[0])].append(i)
        used = [False] * len(group)
        # Chains that do not close (round a pole) must start at their head.
        ends = {key(pts[-1]) for pts in group}
        order = sorted(range(len(group)), key=lambda i: key(group[i][0]) in ends)
        for i in order:
            if used[i]:
                continue
            used[i] = True
            ring = list(group[i])
            start = key(ring[0])
            while key(ring[-1]) != start:
                nxt = next((j for j in by_start.get(key(ring[-1]), []) if not used[j]), None)
                if nxt is None:
                    break
                used[nxt] = True
                ring.extend(group[nxt][1:])
            rings.append((level, close_round_pole(ring)))
    return rings


def write(rings, out, resolution, region):
    out.write("\n".join(CREDIT) + "\n")
    out.write("; Resolution %s, region %s; longitudes west-positive.\n" % (RESOLUTION_NAMES.get(resolution, resolution), region))
    # Land first, then lakes over it, then islands in lakes, then ponds.
    for level, pts in sorted(rings, key=lambda r: r[0]):
        if key(pts[0]) == key(pts[-1]):
            pts = pts[:-1]
        if len(pts) < 3:
            continue
        lake = level in (2, 4)
        out.write("O;Polygon;%s\n" % ("Lake" if lake else "Land"))
        if lake:
            out.write("A;BGColor=%s\n" % LAKE_COLOUR)
        for lon, lat in pts:
            out.write("P;%10.5f;%10.5f;\n" % (lat, -lon))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("-D", dest="resolution", default="c", choices="clihf")
    ap.add_argument("-R", dest="region", default="-180/180/-90/90", help="west/east/south/north, east-positive")
    ap.add_argument("-A", dest="area", default="", help="smallest feature kept, km^2 (gmt coast -A)")
    ap.add_argument("-o", dest="output", default="-")
    a = ap.parse_args()
    rings = join(dump(a.resolution, a.region, a.area))
    out = sys.stdout if a.output == "-" else open(a.output, "w", newline="\n")
    write(rings, out, a.resolution, a.region)
    if out is not sys.stdout:
        out.close()
    print("%d polygons, %d points" % (len(rings), sum(len(p) for _, p in rings)), file=sys.stderr)


if __name__ == "__main__":
    main()
