#!/usr/bin/env python3
"""Converts GSHHG shorelines into a chart file ("*.cht").

Needs Debian's `gmt` with its GSHHG coastline data: `gmt-gshhg-low` holds the
crude, low and intermediate resolutions (c, l, i), `gmt-gshhg` adds high and
full (h, f). Install them by hand, they are needed only to make a chart:

    apt-get install gmt gmt-gshhg-low

`gmt coast -M -W` dumps the shorelines cut into the pieces of GMT's storage
bins and at the region's border; this tool joins the pieces back into rings
and closes the rings that the border cuts along the border itself, so land
stays land up to the edge of the region. In a region all round the world
(the default) the date line is no border: land across it (Chukotka, Wrangel
Island, Fiji) is kept whole, its longitudes running on past 180, which charts
allow within a turn of Greenwich. Only land round a pole (Antarctica) cannot
close so; it is closed along the meridian of 180 and the pole, edges the
chart view draws without a shore line. Land (levels 1 and 3) becomes land
polygons, drawn in the view's land and shore colours; lakes (levels 2 and 4)
become polygons drawn after the land they lie in.

Lakes keep the default sea colour ($800000, navy) and shore colour even when
the user picks other colours: a chart polygon either follows the view's land
colours or has fixed colours of its own, and the chart grammar has no way to
say "the sea colour". Nor can a lake be cut out of its land as a hole: a
polygon is one ring of points, so a hole needs a cut from the shore to the
lake and back, which the view would outline as a false shoreline.

Longitudes are east-positive in GSHHG and west-positive in charts: they are
negated. The region is given east-positive, as GMT takes it; write it after
"-R=" (or straight after "-R"), since a value that begins with "-" would be
read as an option:

    tools/gshhg_to_cht.py -D l -R=-180/180/-90/90 -o world.cht
    tools/gshhg_to_cht.py -D i -R-10/5/35/45 -A 10 -o iberia.cht

The world chart the program ships was made at low resolution, which keeps it
near 2 MB (intermediate gives about 11 MB):

    tools/gshhg_to_cht.py -D l -o resources/charts/world.cht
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
EPS = 1e-6  # degrees: a point this close to the border lies on it


def region_arg(text):
    """west/east/south/north in degrees, east-positive."""
    try:
        w, e, s, n = (float(v) for v in text.split("/"))
    except ValueError:
        raise argparse.ArgumentTypeError("region must be west/east/south/north, e.g. -R=-180/180/-90/90")
    if not (-180 <= w < e <= 180 and -90 <= s < n <= 90):
        raise argparse.ArgumentTypeError("region %s: need -180 <= west < east <= 180, -90 <= south < north <= 90" % text)
    return (w, e, s, n)


def region_text(region):
    return "/".join("%g" % v for v in region)


def parse_dump(text):
    """The pieces of a `gmt coast -M -W` dump: [(level, [(lon, lat), ...])]."""
    pieces, cur = [], None
    for line in text.splitlines():
        if line.startswith(">"):
            level = int(line.rsplit("Level", 1)[1].split()[0]) if "Level" in line else 1
            cur = (level, [])
            pieces.append(cur)
        elif line.strip() and cur is not None:
            lon, lat = (float(v) for v in line.split()[:2])
            cur[1].append((lon, lat))
    return [p for p in pieces if len(p[1]) >= 2]


def dump(resolution, region, area):
    cmd = ["gmt", "coast", "-R" + region_text(region), "-D" + resolution, "-W", "-M"]
    if area:
        cmd.append("-A" + area)
    return parse_dump(subprocess.run(cmd, check=True, capture_output=True, text=True).stdout)


def key(pt):
    # The map's edges -180 and 180 stay apart here: a ring that crosses the
    # date line leaves the chaining as open chains, which join_across_seam
    # puts together again.
    return (round(pt[0], 6), round(pt[1], 6))


def chain(pieces):
    """Joins the bin pieces of each level end to start. Returns closed rings
    and the open chains left (those the region's border cuts)."""
    rings, chains = [], []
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
        # A chain that does not close must be followed from its head.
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
            (rings if key(ring[-1]) == start else chains).append((level, ring))
    return rings, chains


class Border:
    """The region's border as one loop, measured counter-clockwise (east
    positive, north up) from the south-west corner."""

    def __init__(self, region):
        self.w, self.e, self.s, self.n = region
        dx, dy = self.e - self.w, self.n - self.s
        self.length = 2 * (dx + dy)
        self.corners = [(0.0, (self.w, self.s)), (dx, (self.e, self.s)),
                        (dx + dy, (self.e, self.n)), (2 * dx + dy, (self.w, self.n))]

    def position(self, pt):
        """Distance along the border, or None for a point off it."""
        x, y = pt
        dx, dy = self.e - self.w, self.n - self.s
        if abs(y - self.s) <= EPS:
            return max(0.0, min(dx, x - self.w))
        if abs(x - self.e) <= EPS:
            return dx + max(0.0, min(dy, y - self.s))
        if abs(y - self.n) <= EPS:
            return dx + dy + max(0.0, min(dx, self.e - x))
        if abs(x - self.w) <= EPS:
            return 2 * dx + dy + max(0.0, min(dy, self.n - y))
        return None

    def walk(self, t_from, t_to, ccw):
        """The corners passed going from t_from to t_to along the border."""
        if ccw:
            d = (t_to - t_from) % self.length
            passed = [((t - t_from) % self.length, pt) for t, pt in self.corners]
        else:
            d = (t_from - t_to) % self.length
            passed = [((t_from - t) % self.length, pt) for t, pt in self.corners]
        return [pt for off, pt in sorted(passed) if 0 < off < d]


def close_along_border(chains, region):
    """Closes the chains that the border cuts into rings that follow the
    border. GSHHG keeps land on the left of a shoreline (lakes on the right),
    so a land ring goes on counter-clockwise along the border from where it
    leaves the region to the next place a shoreline of its level comes in; a
    lake ring goes on clockwise."""
    border = Border(region)
    rings = []
    by_level = defaultdict(list)
    for level, pts in chains:
        if border.position(pts[0]) is None or border.position(pts[-1]) is None:
            print("warning: a level %d shoreline ends inside the region at %s; closed straight" % (level, pts[-1]),
                  file=sys.stderr)
            rings.append((level, pts))
        else:
            by_level[level].append(pts)
    for level, group in by_level.items():
        ccw = level % 2 == 1
        starts = [border.position(pts[0]) for pts in group]
        used = [False] * len(group)
        for first in range(len(group)):
            if used[first]:
                continue
            ring, i = [], first
            while not used[i]:
                used[i] = True
                ring.extend(group[i])
                t_end = border.position(group[i][-1])
                # The next start along the border in the walking direction
                # (the ring's own start included).
                gap = (lambda t: (t - t_end) % border.length) if ccw else (lambda t: (t_end - t) % border.length)
                nxt = min((j for j in range(len(group)) if j == first or not used[j]), key=lambda j: gap(starts[j]))
                ring.extend(border.walk(t_end, starts[nxt], ccw))
                i = nxt
            rings.append((level, ring))
    return rings


def within_a_turn(ring):
    """The ring a whole turn east or west when the middle of its longitudes
    lies beyond 180: a chart reads longitudes only within a turn of Greenwich."""
    lons = [lon for lon, _ in ring]
    middle = (min(lons) + max(lons)) / 2
    turns = 0 if -180 <= middle <= 180 else (1 if middle < -180 else -1)
    return [(lon + 360 * turns, lat) for lon, lat in ring] if turns else ring


def join_across_seam(chains, region):
    """In a region that goes all round the world, its west and east edges are
    one meridian: a chain that leaves by one edge goes on with the chain of
    its level that comes in by the other at the same latitude, its longitudes
    a turn further on. Chains that close so are islands (or coasts) across
    the date line, kept whole with longitudes past 180 rather than cut there
    and closed along the meridian, which would draw a shore line along it.
    A chain that closes only a turn further on goes round a pole
    (Antarctica): it stays open for close_along_border, as do the rest.
    Returns the whole rings and the chains left."""
    w, e = region[0], region[1]
    if e - w < 360:
        return [], chains
    turn = e - w

    def seam_key(level, pt):
        return (level, round(pt[1], 6))

    def on(pt, lon):
        return abs(pt[0] - lon) <= EPS

    # Chains coming in by the west edge and by the east edge, by latitude.
    in_west, in_east = {}, {}
    for i, (level, pts) in enumerate(chains):
        if on(pts[0], w):
            in_west[seam_key(level, pts[0])] = i
        elif on(pts[0], e):
            in_east[seam_key(level, pts[0])] = i
    rings, used = [], set()
    for first, (level, pts) in enumerate(chains):
        if first in used:
            continue
        # shift: how far the chain being followed lies from its own
        # longitudes (whole turns).
        ring, shift, members = list(pts), 0.0, [first]
        while True:
            last = ring[-1]
            if on(last, e + shift):
                nxt, shift = in_west.get(seam_key(level, last)), shift + turn
            elif on(last, w + shift):
                nxt, shift = in_east.get(seam_key(level, last)), shift - turn
            else:
                break
            if nxt is None or nxt in used or (nxt in members and nxt != first):
                break
            if nxt == first:
                if shift == 0:  # back where it began: a whole ring
                    rings.append((level, within_a_turn(ring)))
                    used.update(members)
                break
            members.append(nxt)
            ring.extend((lon + shift, lat) for lon, lat in chains[nxt][1][1:])
    return rings, [c for i, c in enumerate(chains) if i not in used]


def join(pieces, region):
    """Chains the bin pieces of each level into closed rings."""
    rings, chains = chain(pieces)
    whole, chains = join_across_seam(chains, region)
    return rings + whole + close_along_border(chains, region)


def write(rings, out, resolution, region):
    out.write("\n".join(CREDIT) + "\n")
    out.write("; Resolution %s, region %s; longitudes west-positive.\n"
              % (RESOLUTION_NAMES.get(resolution, resolution), region_text(region)))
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
            out.write("P;%10.5f;%10.5f;\n" % (lat, 0.0 - lon))  # 0 - 0 is 0, not -0


def parser():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("-D", dest="resolution", default="c", choices="clihf",
                    help="resolution: crude, low, intermediate, high, full (default c)")
    ap.add_argument("-R", dest="region", type=region_arg, default=(-180.0, 180.0, -90.0, 90.0),
                    metavar="W/E/S/N",
                    help="region in degrees, east-positive, written -R=-10/5/35/45 or -R-10/5/35/45 "
                         "(default the whole world)")
    ap.add_argument("-A", dest="area", default="", help="smallest feature kept, km^2 (gmt coast -A)")
    ap.add_argument("-o", dest="output", default="-", help="output file (default standard output)")
    return ap


def main(argv=None):
    a = parser().parse_args(argv)
    rings = join(dump(a.resolution, a.region, a.area), a.region)
    out = sys.stdout if a.output == "-" else open(a.output, "w", newline="\n")
    write(rings, out, a.resolution, a.region)
    if out is not sys.stdout:
        out.close()
    print("%d polygons, %d points" % (len(rings), sum(len(p) for _, p in rings)), file=sys.stderr)


if __name__ == "__main__":
    main()
