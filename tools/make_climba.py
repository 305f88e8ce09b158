#!/usr/bin/env python3
"""Writes the example CLIMBA data set under data/climba/.

Files: STATIONS and the parameter files PAR01 (precipitation, mm/month),
PAR02 (mean air temperature, degrees C; no tool opens it), PAR03 (mean daily
maximum, degrees C), PAR04 (mean daily minimum, degrees C), PAR05 (vapour
pressure of the air, mbar), PAR07 (wind speed at 2 m, m/s) and PAR08
(sunshine, percent of the astronomical day length).

Records 1 to 14 are real climate stations with approximate long-term monthly
normals written down from general climatological knowledge (they are not
copied from any data set).  Records 101 onward are generated stations: their
positions are drawn over land-like boxes and their monthly values follow
simple climate rules of latitude, altitude, continentality and rain regime.
The generator uses a fixed seed and Python's standard library only, so
running this script again rewrites the committed files byte for byte.

Layouts (items separated by commas, CR LF line ends):
  STATIONS  RNO,"SLABEL",LAT,LON,ALT,"SNAME"
  PARnn     RNO,LAT,LON,ALT,Jan,...,Dec,ANNUAL,"SOURCE"
The three numbers after RNO (a copy of the station's position) and the last
two items (annual sum or mean; "EST" for the real stations, "GEN" for the
generated ones) are read past by the tools.  Every file ends with a record
numbered -999 with the full number of items.

Usage: python3 tools/make_climba.py [output directory]
"""

import math
import os
import random
import sys

SEED = 19940501
STATION_COUNT = 3262          # STATFIND reads exactly this many records
FIRST_GENERATED = 101
MAX_ABS_LAT = 65.0            # keeps sunrise and sunset on every day of the year
MDAYS = (31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31)


def esat(t):
    """Saturated vapour pressure (mbar) at temperature t (degrees C)."""
    return 6.11 * math.exp(17.4 * t / (t + 239.0))


# Real stations: number, label, name, lat, lon, alt (m), and per month
# TMAX, TMIN (C), PREC (mm), RH (%), WIND (m/s at 2 m), SUN (% of day length).
# The vapour pressure is RH x ES(mean temperature).
REAL = [
    (1, "NL", "DE BILT", 52.10, 5.18, 2,
     [5.8, 6.6, 10.0, 13.8, 17.8, 20.3, 22.7, 22.5, 19.1, 14.6, 9.7, 6.5],
     [0.2, -0.2, 2.0, 3.7, 7.3, 10.0, 12.3, 11.8, 9.4, 6.6, 3.3, 1.0],
     [70, 57, 64, 44, 60, 67, 77, 78, 78, 82, 80, 78],
     [88, 85, 80, 74, 74, 76, 77, 78, 82, 86, 89, 89],
     [3.4, 3.3, 3.3, 2.9, 2.7, 2.6, 2.5, 2.4, 2.5, 2.8, 3.1, 3.3],
     [23, 30, 33, 42, 44, 40, 41, 43, 37, 33, 25, 20]),
    (2, "ES", "SEVILLE", 37.42, -5.90, 34,
     [16.0, 18.0, 21.5, 23.2, 27.0, 31.8, 35.5, 35.2, 31.5, 25.8, 20.2, 16.5],
     [5.5, 6.8, 9.2, 11.0, 14.2, 18.0, 20.5, 20.5, 18.3, 14.5, 9.8, 7.0],
     [62, 52, 40, 50, 30, 8, 1, 4, 25, 62, 80, 90],
     [76, 72, 64, 61, 56, 51, 47, 49, 56, 65, 73, 78],
     [2.5, 2.7, 2.9, 2.9, 2.9, 2.9, 2.8, 2.7, 2.4, 2.3, 2.4, 2.4],
     [60, 63, 61, 62, 69, 75, 81, 81, 70, 65, 59, 54]),
    (3, "NE", "NIAMEY", 13.48, 2.17, 223,
     [32.7, 35.5, 38.8, 41.2, 40.5, 37.4, 34.2, 32.5, 34.5, 37.7, 36.2, 33.2],
     [16.3, 19.0, 23.1, 27.0, 28.2, 26.0, 24.2, 23.3, 23.8, 23.5, 19.5, 17.0],
     [0, 0, 3, 7, 33, 75, 150, 190, 85, 14, 1, 0],
     [20, 17, 15, 22, 36, 52, 66, 74, 69, 45, 25, 22],
     [2.6, 2.7, 2.6, 2.5, 2.7, 3.0, 2.8, 2.4, 2.0, 1.9, 2.3, 2.5],
     [80, 80, 75, 70, 70, 68, 60, 58, 68, 80, 84, 82]),
    (4, "AU", "ALICE SPRINGS", -23.80, 133.89, 546,
     [36.3, 35.0, 32.6, 28.2, 23.0, 19.8, 19.7, 22.6, 27.2, 30.8, 33.4, 35.4],
     [21.5, 20.7, 17.5, 12.5, 8.0, 5.0, 4.0, 5.8, 10.1, 14.5, 17.7, 20.2],
     [40, 44, 30, 16, 17, 14, 15, 9, 8, 21, 28, 38],
     [27, 31, 31, 34, 42, 46, 40, 31, 24, 23, 24, 25],
     [2.9, 2.6, 2.4, 2.3, 2.2, 2.3, 2.4, 2.7, 3.0, 3.1, 3.1, 3.0],
     [74, 74, 76, 78, 76, 76, 82, 84, 83, 80, 77, 73]),
    (5, "BR", "MANAUS", -3.12, -60.02, 67,
     [30.5, 30.3, 30.5, 30.6, 30.9, 31.2, 31.6, 32.7, 32.9, 32.6, 32.0, 31.2],
     [23.0, 23.0, 23.1, 23.2, 23.3, 23.0, 22.7, 23.1, 23.4, 23.5, 23.5, 23.3],
     [265, 290, 315, 300, 255, 115, 85, 60, 85, 130, 180, 235],
     [86, 87, 87, 87, 85, 82, 79, 76, 76, 78, 80, 84],
     [1.4, 1.4, 1.3, 1.3, 1.3, 1.4, 1.5, 1.6, 1.7, 1.6, 1.5, 1.4],
     [30, 26, 25, 29, 39, 48, 58, 60, 50, 44, 38, 32]),
    (6, "SG", "SINGAPORE", 1.37, 103.98, 16,
     [30.1, 31.2, 31.6, 31.7, 31.6, 31.3, 30.9, 30.9, 31.0, 31.1, 30.6, 29.9],
     [23.3, 23.6, 24.0, 24.5, 24.9, 24.9, 24.6, 24.6, 24.4, 24.3, 23.9, 23.5],
     [240, 160, 185, 180, 170, 135, 150, 150, 135, 155, 255, 290],
     [84, 81, 82, 83, 82, 81, 81, 81, 81, 82, 85, 86],
     [2.7, 2.8, 2.3, 1.7, 1.8, 2.2, 2.4, 2.4, 2.0, 1.6, 1.6, 2.3],
     [48, 60, 52, 49, 48, 46, 49, 46, 40, 40, 37, 38]),
    (7, "IN", "NEW DELHI", 28.58, 77.20, 216,
     [20.5, 24.0, 29.6, 36.2, 39.6, 39.3, 35.1, 33.6, 34.0, 33.0, 28.3, 22.9],
     [7.5, 10.4, 15.1, 20.9, 25.8, 28.0, 27.2, 26.5, 24.8, 19.3, 13.0, 8.5],
     [20, 20, 15, 10, 25, 70, 210, 240, 130, 15, 5, 10],
     [72, 64, 52, 38, 36, 50, 74, 78, 70, 58, 62, 70],
     [1.8, 2.1, 2.3, 2.4, 2.7, 2.8, 2.5, 2.1, 1.9, 1.4, 1.3, 1.5],
     [65, 70, 71, 74, 71, 60, 43, 48, 61, 78, 76, 68]),
    (8, "BD", "DHAKA", 23.78, 90.38, 9,
     [25.2, 28.2, 32.4, 33.6, 33.2, 32.2, 31.4, 31.6, 31.7, 31.4, 29.4, 26.3],
     [12.7, 15.6, 20.3, 23.6, 24.6, 25.8, 26.0, 26.1, 25.6, 23.6, 18.9, 14.4],
     [8, 20, 55, 130, 270, 340, 370, 320, 290, 170, 30, 8],
     [71, 64, 62, 71, 78, 84, 86, 85, 84, 80, 75, 73],
     [1.4, 1.6, 2.1, 2.6, 2.5, 2.4, 2.3, 2.1, 1.8, 1.5, 1.3, 1.3],
     [74, 74, 68, 62, 54, 36, 35, 39, 43, 63, 74, 75]),
    (9, "ET", "ADDIS ABABA", 9.03, 38.75, 2354,
     [23.2, 24.0, 24.8, 24.6, 25.0, 23.1, 20.7, 21.0, 22.0, 22.8, 22.8, 22.6],
     [7.5, 8.8, 10.0, 11.0, 11.4, 11.0, 11.3, 11.2, 10.5, 8.5, 6.4, 5.9],
     [15, 35, 65, 90, 85, 120, 260, 290, 175, 30, 7, 7],
     [50, 50, 52, 58, 56, 68, 80, 80, 74, 58, 52, 50],
     [2.0, 2.1, 2.1, 2.0, 1.9, 2.2, 2.4, 2.2, 1.8, 1.8, 2.0, 2.0],
     [74, 70, 62, 56, 58, 44, 26, 28, 44, 70, 78, 80]),
    (10, "EC", "QUITO", -0.15, -78.48, 2850,
     [19.4, 19.2, 19.1, 19.3, 19.5, 19.8, 20.0, 20.6, 20.6, 19.9, 19.6, 19.6],
     [9.6, 9.8, 9.8, 10.0, 9.8, 9.2, 8.6, 8.6, 8.8, 9.6, 9.4, 9.6],
     [110, 125, 150, 175, 120, 45, 25, 30, 75, 130, 110, 105],
     [78, 80, 81, 82, 79, 73, 67, 65, 69, 77, 78, 78],
     [1.9, 1.8, 1.7, 1.7, 1.9, 2.2, 2.6, 2.8, 2.5, 2.0, 1.9, 1.9],
     [42, 36, 32, 32, 38, 48, 56, 56, 48, 40, 40, 42]),
    (11, "AR", "BUENOS AIRES", -34.58, -58.48, 25,
     [30.1, 28.7, 26.8, 22.9, 19.3, 15.9, 15.2, 17.4, 19.5, 22.6, 25.8, 28.6],
     [20.1, 19.4, 17.7, 13.9, 10.7, 7.9, 7.0, 8.2, 9.9, 12.9, 15.9, 18.4],
     [120, 120, 130, 110, 90, 60, 65, 60, 75, 120, 110, 110],
     [64, 68, 71, 75, 77, 80, 78, 74, 70, 69, 66, 63],
     [2.9, 2.7, 2.5, 2.4, 2.3, 2.4, 2.6, 2.8, 3.1, 3.1, 3.1, 3.0],
     [65, 63, 57, 54, 50, 42, 45, 50, 52, 54, 60, 61]),
    (12, "NZ", "CHRISTCHURCH", -43.48, 172.55, 37,
     [22.5, 22.0, 20.3, 17.6, 14.4, 11.6, 11.2, 12.4, 14.8, 17.0, 19.0, 21.1],
     [12.1, 12.0, 10.5, 7.6, 4.7, 2.5, 1.8, 3.0, 5.0, 6.9, 8.8, 11.0],
     [44, 44, 50, 48, 66, 65, 67, 60, 44, 50, 49, 55],
     [68, 72, 76, 80, 83, 85, 85, 81, 75, 70, 68, 67],
     [3.6, 3.4, 3.0, 2.7, 2.6, 2.6, 2.6, 2.9, 3.3, 3.7, 3.7, 3.7],
     [50, 50, 48, 47, 46, 44, 46, 47, 48, 48, 50, 48]),
    (13, "FI", "HELSINKI", 60.32, 24.97, 51,
     [-2.0, -2.3, 1.5, 8.0, 15.2, 19.5, 22.3, 20.5, 14.8, 8.3, 3.0, 0.0],
     [-8.0, -8.7, -5.5, -0.5, 4.8, 9.5, 12.6, 11.2, 6.8, 2.2, -1.8, -5.5],
     [55, 40, 37, 33, 37, 57, 63, 80, 60, 70, 65, 57],
     [88, 86, 80, 70, 63, 65, 69, 75, 81, 86, 90, 90],
     [3.0, 2.9, 2.9, 2.8, 2.7, 2.6, 2.4, 2.4, 2.7, 2.9, 3.0, 3.0],
     [19, 29, 38, 46, 53, 53, 52, 48, 40, 29, 17, 15]),
    (14, "US", "DES MOINES", 41.53, -93.65, 294,
     [-0.6, 2.2, 9.4, 17.0, 23.0, 28.3, 30.4, 29.2, 24.8, 17.9, 9.1, 1.6],
     [-10.4, -7.6, -1.4, 4.8, 11.2, 16.7, 19.2, 18.0, 12.9, 5.9, -1.0, -7.8],
     [25, 30, 55, 90, 115, 125, 110, 105, 80, 65, 50, 35],
     [74, 73, 68, 63, 64, 66, 69, 72, 71, 66, 71, 76],
     [3.4, 3.4, 3.8, 3.8, 3.3, 2.9, 2.5, 2.4, 2.7, 3.1, 3.3, 3.3],
     [52, 55, 55, 58, 62, 68, 72, 70, 65, 60, 46, 46]),
]


class Station:
    """One station with its twelve monthly values of every element."""

    def __init__(self, rno, label, name, lat, lon, alt, source):
        self.rno, self.label, self.name = rno, label, name
        self.lat, self.lon, self.alt = lat, lon, alt
        self.source = source
        self.tmax = self.tmin = self.prec = self.vpa = None
        self.wind = self.sun = None

    def tmean(self):
        return [(a + b) / 2.0 for a, b in zip(self.tmax, self.tmin)]


def real_stations():
    stations = []
    for rno, label, name, lat, lon, alt, tmax, tmin, prec, rh, wind, sun in REAL:
        s = Station(rno, label, name, lat, lon, alt, "EST")
        s.tmax, s.tmin, s.prec = tmax, tmin, prec
        s.wind, s.sun = wind, sun
        s.vpa = [round(r / 100.0 * esat((a + b) / 2.0), 1)
                 for r, a, b in zip(rh, tmax, tmin)]
        stations.append(s)
    return stations


# ---------------------------------------------------------------- generator
# Land-like boxes: region code, latitude range, longitude range, weight.
# Rain regime: "itcz" (rain in the local summer), "med" (rain in the local
# winter), "even" (little seasonality), "monsoon" (strong summer rain).
REGIONS = [
    ("EUR", (36.0, 65.0), (-10.0, 40.0), 14),
    ("NAF", (15.0, 36.0), (-16.0, 35.0), 8),
    ("WAF", (4.0, 15.0), (-17.0, 15.0), 6),
    ("EAF", (-12.0, 15.0), (15.0, 50.0), 7),
    ("SAF", (-34.0, -12.0), (12.0, 40.0), 6),
    ("MEA", (15.0, 40.0), (35.0, 60.0), 5),
    ("CAS", (35.0, 55.0), (50.0, 90.0), 6),
    ("SAS", (8.0, 32.0), (68.0, 92.0), 8),
    ("EAS", (20.0, 50.0), (100.0, 135.0), 9),
    ("SEA", (-8.0, 20.0), (95.0, 125.0), 5),
    ("NAM", (25.0, 60.0), (-125.0, -68.0), 12),
    ("CAM", (8.0, 25.0), (-110.0, -80.0), 3),
    ("SAM", (-50.0, 10.0), (-80.0, -36.0), 9),
    ("AUS", (-38.0, -12.0), (114.0, 153.0), 5),
]


class Draw:
    """Deterministic draws built only on random.random()."""

    def __init__(self, seed):
        self.rng = random.Random(seed)

    def uniform(self, a, b):
        return a + (b - a) * self.rng.random()

    def normal(self):
        # Box-Muller with a fixed pair of uniforms; 1 - u keeps the log finite.
        u1, u2 = 1.0 - self.rng.random(), self.rng.random()
        return math.sqrt(-2.0 * math.log(u1)) * math.cos(2.0 * math.pi * u2)

    def pick(self, items, weights):
        x = self.uniform(0.0, sum(weights))
        for item, w in zip(items, weights):
            x -= w
            if x < 0.0:
                return item
        return items[-1]


def clamp(x, lo, hi):
    return max(lo, min(hi, x))


def position(d, region):
    code, (la0, la1), (lo0, lo1), _ = region
    lat = d.uniform(la0, la1)
    lon = d.uniform(lo0, lo1)
    if code == "SAM" and lat < -25.0:          # the cone of South America
        lon = d.uniform(-72.0, -48.0 - 0.9 * (-lat - 25.0))
    if code == "SAF" and lat < -25.0:
        lon = d.uniform(17.0, 32.0)
    alt = d.uniform(0.0, 1.0) ** 3 * 2000.0
    if code in ("EAF", "CAS") or (code == "SAM" and lon < -66.0):
        alt += d.uniform(0.0, 1200.0)          # highlands and Andean slopes
    return round(lat, 2), round(lon, 2), int(round(alt))


def rain_regime(code, lat, lon):
    alat = abs(lat)
    if code in ("SAS", "SEA") or (code == "EAS" and lat < 40.0):
        return "monsoon" if alat > 6.0 else "even"
    if alat < 5.0:
        return "even"
    if alat < 25.0:
        return "itcz"
    west_coast_med = ((code in ("EUR", "NAF", "MEA") and alat < 44.0)
                      or (code == "NAM" and lon < -115.0 and alat < 42.0)
                      or (code == "SAM" and lon < -68.0 and 30.0 < alat < 40.0)
                      or (code == "SAF" and alat > 30.0 and lon < 24.0)
                      or (code == "AUS" and alat > 30.0 and lon < 125.0))
    return "med" if west_coast_med else "even"


def annual_rain(d, code, lat, lon, regime):
    alat = abs(lat)
    if alat < 8.0:
        base = 2000.0
    elif alat < 18.0:
        base = 1100.0 - 60.0 * (alat - 8.0)
    elif alat < 32.0:
        base = 350.0
    elif alat < 45.0:
        base = 650.0
    else:
        base = 600.0
    if regime == "monsoon":
        base = max(base, 1300.0)
    if code in ("NAF", "MEA") and alat < 30.0:
        base = 60.0                            # desert belt
    if code == "CAS":
        base = 300.0
    if code == "AUS" and alat < 32.0 and 120.0 < lon < 145.0:
        base = 300.0
    return base * math.exp(0.4 * d.normal())


def generated_station(d, rno):
    region = d.pick(REGIONS, [r[3] for r in REGIONS])
    code = region[0]
    lat, lon, alt = position(d, region)
    alat = abs(lat)
    regime = rain_regime(code, lat, lon)
    ptot = clamp(annual_rain(d, code, lat, lon, regime), 10.0, 4000.0)
    wet = clamp(math.log(ptot / 100.0) / math.log(30.0), 0.0, 1.0)  # 0 arid .. 1 wet

    continental = d.uniform(0.6, 1.4) + (0.3 if code in ("CAS", "NAM", "EAS") else 0.0)
    tann = 28.0 - 0.0062 * alat ** 2 - 0.0065 * alt + 1.5 * d.normal()
    if alat > 30.0:
        tann -= 3.0 * (continental - 1.0)      # cold winters of the interiors
    amp = clamp((0.3 + 0.22 * max(alat - 5.0, 0.0)) * continental, 0.3, 20.0)
    dtr_mean = 16.0 - 9.0 * wet + d.uniform(-1.5, 1.5)
    rh_mean = 35.0 + 45.0 * wet + d.uniform(-5.0, 5.0)
    sun_mean = 82.0 - 40.0 * wet + d.uniform(-5.0, 5.0) - 0.7 * max(alat - 30.0, 0.0)
    wind_mean = d.uniform(1.2, 4.2)
    south = lat < 0.0

    s = Station(rno, code, "", lat, lon, alt, "GEN")
    s.name = "GEN %.1f%s %.1f%s" % (alat, "S" if south else "N",
                                    abs(lon), "W" if lon < 0 else "E")
    # phase: the warmest month is July in the north and January in the south
    peak = 1.0 if south else 7.0
    weights = []
    for m in range(1, 13):
        c = math.cos(2.0 * math.pi * (m - peak) / 12.0)   # +1 local summer
        if regime == "itcz":
            w = 1.0 + clamp((alat - 4.0) / 12.0, 0.2, 0.95) * 1.6 * c
        elif regime == "monsoon":
            w = 1.0 + 1.5 * c
        elif regime == "med":
            w = 1.0 - 0.9 * c
        else:
            w = 1.0 + 0.2 * c
        weights.append(max(w, 0.02))
    wsum = sum(weights)
    s.prec = [round(ptot * w / wsum) for w in weights]

    s.tmax, s.tmin, s.vpa, s.wind, s.sun = [], [], [], [], []
    for m in range(1, 13):
        c = math.cos(2.0 * math.pi * (m - peak) / 12.0)
        wet_month = clamp(s.prec[m - 1] * 12.0 / max(ptot, 1.0), 0.0, 2.5)  # 1 = average
        t = tann + amp * c
        dtr = clamp(dtr_mean * (1.15 - 0.15 * wet_month), 4.0, 20.0)
        tmax = round(t + dtr / 2.0, 1)
        tmin = round(t - dtr / 2.0, 1)
        rh = clamp(rh_mean + 8.0 * (wet_month - 1.0) + 4.0 * d.normal()
                   - (5.0 * c if alat > 30.0 else 0.0), 15.0, 92.0)
        vpa = round(rh / 100.0 * esat((tmax + tmin) / 2.0), 1)
        sun = clamp(sun_mean - 10.0 * (wet_month - 1.0)
                    + 0.7 * max(alat - 30.0, 0.0) * c + 3.0 * d.normal(), 12.0, 92.0)
        wind = clamp(wind_mean * (1.0 - 0.1 * c) + 0.2 * d.normal(), 0.8, 5.5)
        s.tmax.append(tmax)
        s.tmin.append(tmin)
        s.vpa.append(max(vpa, 0.3))
        s.sun.append(int(round(sun)))
        s.wind.append(round(wind, 1))
    return s


def generated_stations(count):
    d = Draw(SEED)
    return [generated_station(d, FIRST_GENERATED + i) for i in range(count)]


# ------------------------------------------------------------------ writing
def num(x):
    """Plain decimal text of a value held to at most two decimals."""
    if isinstance(x, int):
        return str(x)
    text = ("%.2f" % x).rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def write_lines(path, lines):
    with open(path, "wb") as f:
        for line in lines:
            f.write(line.encode("ascii") + b"\r\n")


def station_lines(stations):
    lines = ['%s,"%s",%s,%s,%s,"%s"' % (num(s.rno), s.label, num(s.lat), num(s.lon),
                                         num(s.alt), s.name) for s in stations]
    lines.append('-999,"END",0,0,0,"END OF STATION LIST"')
    return lines


def parameter_lines(stations, values, annual):
    lines = []
    for s in stations:
        v = values(s)
        items = [num(s.rno), num(s.lat), num(s.lon), num(s.alt)]
        items += [num(x) for x in v]
        items.append(num(annual(v)))
        items.append('"%s"' % s.source)
        lines.append(",".join(items))
    lines.append(",".join(["-999", "0", "0", "0"] + ["0"] * 12 + ["0", '"END"']))
    return lines


def mean(v):
    return round(sum(v) / len(v), 1)


def total(v):
    return int(round(sum(v)))


ELEMENTS = [
    ("PAR01", lambda s: s.prec, total),
    ("PAR02", lambda s: [round(t, 1) for t in s.tmean()], mean),
    ("PAR03", lambda s: s.tmax, mean),
    ("PAR04", lambda s: s.tmin, mean),
    ("PAR05", lambda s: s.vpa, mean),
    ("PAR07", lambda s: s.wind, mean),
    ("PAR08", lambda s: s.sun, lambda v: int(round(sum(v) / len(v)))),
]


def all_stations():
    real = real_stations()
    return real + generated_stations(STATION_COUNT - len(real))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "climba")
    os.makedirs(out, exist_ok=True)
    stations = all_stations()
    write_lines(os.path.join(out, "STATIONS"), station_lines(stations))
    for name, values, annual in ELEMENTS:
        write_lines(os.path.join(out, name), parameter_lines(stations, values, annual))


if __name__ == "__main__":
    main()
