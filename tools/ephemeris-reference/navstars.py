"""The sixty navigational stars of the program's catalogue, in catalogue
order, and their J2000.0 places and proper motions from the Hipparcos-based
bright-star table of Debian's python3-ephem.

Source: the Hipparcos Catalogue (ESA 1997, CDS I/239), as carried in
ephem/stars.py of python3-ephem (LGPL-3; its authors brought the 1991.25
Hipparcos places to epoch 2000.0). Install with: apt-get install python3-ephem

Each star: (name in the program, name in that table, RA at J2000.0 in
degrees, Dec in degrees, proper motion in RA times cos Dec and in Dec, both
in milliarcseconds per year).
"""
import ephem.stars

# The program's names in catalogue order, with the places of the program's
# first catalogue (RA in hours, Dec in degrees, for 1993 January 1), kept
# to check that each name finds its star in the table.
CATALOGUE = [
    ("Acamar", 2.96711, -40.335),
    ("Achernar", 1.6245778, -57.275555),
    ("Acrux", 12.43722, -63.05667),
    ("Adhara", 6.973178, -28.963389),
    ("Albireo", 19.507136, 27.9461388),
    ("Aldebaran", 4.59265, 16.49625),
    ("Alioth", 12.89556, 55.99167),
    ("Alkaid", 13.787772, 49.342167),
    ("Al Na'ir", 22.12989, -46.99667),
    ("Alnilam", 5.59833, -1.20667),
    ("Alphard", 9.45467, -8.63),
    ("Alphecca", 15.573125, 26.7350278),
    ("Alpheratz", 0.134, 29.05667),
    ("Altair", 19.840608, 8.85069444),
    ("Ankaa", 0.43256, -42.34667),
    ("Antares", 16.482953, -26.416167),
    ("Arcturus", 14.255792, 19.215222),
    ("Atria", 16.798333, -69.013389),
    ("Avior", 8.37367, -59.48667),
    ("Bellatrix", 5.413264, 6.343278),
    ("Betelgeuse", 5.9139028, 7.4054167),
    ("Canopus", 6.397375, -52.6929722),
    ("Capella", 5.2704694, 45.9925278),
    ("Castor", 7.57003056, 31.901944),
    ("Deneb", 20.686303, 45.258583),
    ("Denebola", 11.8120922, 14.607417),
    ("Diphda", 0.72089, -18.025),
    ("Dubhe", 11.05556, 61.78167),
    ("Elnath", 5.43156, 28.60167),
    ("Eltanin", 17.94022, 51.48833),
    ("Enif", 21.73078, 9.845),
    ("Fomalhaut", 22.954525, -29.660417),
    ("Gacrux", 12.51333, -57.071389),
    ("Gienah", 12.25778, -17.50333),
    ("Hadar", 14.055594, -60.336417),
    ("Hamal", 2.11344, 23.43333),
    ("Kaus Austr.", 18.395, -34.38833),
    ("Kochab", 14.84444, 74.17833),
    ("Markab", 23.07367, 15.17),
    ("Menkar", 3.03244, 4.06333),
    ("Menkent", 14.10467, -36.335),
    ("Miaplacidus", 9.219747, -69.686889),
    ("Mirfak", 3.3978333, 49.8405833),
    ("Nunki", 18.91378, -26.305),
    ("Peacock", 20.418081, -56.758861),
    ("Polaris", 2.3927777, 89.2194444),
    ("Pollux", 7.7489028, 28.0408556),
    ("Procyon", 7.649608, 5.241472),
    ("Rosalhague", 17.57667, 12.565),
    ("Regulus", 10.133869, 11.9983056),
    ("Rigel", 5.237325, -8.2102222),
    ("Rigil Kent", 14.652094, -60.803778),
    ("Sabik", 17.16622, -15.71667),
    ("Schedar", 0.66889, 56.505),
    ("Shaula", 17.55215, -37.098278),
    ("Sirius", 6.747986, -16.7075),
    ("Spica", 13.413961, -11.125861),
    ("Suhail", 9.129633, -43.40383),
    ("Vega", 18.6114, 38.7773056),
    ("Zuben'ubi", 14.84156, -16.01333),
]
# Where the table spells a star another way.
TABLE_NAME = {
    "Albireo": "Albereo",
    "Al Na'ir": "Alnair",
    "Gienah": "Gienah Corvi",  # gamma Corvi, not epsilon Cygni
    "Kaus Austr.": "Kaus Australis",
    "Rosalhague": "Rasalhague",
    "Rigil Kent": "Rigil Kentaurus",
    "Zuben'ubi": "Zubenelgenubi",
}

VERSION = "python3-ephem " + getattr(ephem, "__version__", "?")


def _table():
    rows = {}
    for line in ephem.stars.db.splitlines():
        fields = line.split(",")
        ra_h, pm_ra = fields[2].split("|")
        dec, pm_dec = fields[3].split("|")
        rows[fields[0]] = (float(ra_h) * 15.0, float(dec), float(pm_ra), float(pm_dec))
    return rows


def stars():
    table = _table()
    out = []
    for name, _, _ in CATALOGUE:
        ra, dec, pm_ra, pm_dec = table[TABLE_NAME.get(name, name)]
        out.append((name, TABLE_NAME.get(name, name), ra, dec, pm_ra, pm_dec))
    return out
