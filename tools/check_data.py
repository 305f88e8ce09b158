#!/usr/bin/env python3
"""Checks the shipped data files: layout by the item rules and physical sense.

Reads data/CROPS.DAT, data/SOILS.DAT and the CLIMBA files under data/climba/
the way the programs do (items separated by commas or line ends, text items
optionally in double quotes, CR LF line ends, an optional byte 26 at the end)
and reports every record that breaks the layout or a plausibility rule.
Exit status 0 when everything holds, 1 otherwise.

Usage: python3 tools/check_data.py [data directory]
"""

import math
import os
import re
import sys

NUMBER = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?")
faults = []


def fault(where, text):
    faults.append("%s: %s" % (where, text))


def read_lines(path):
    """The file's lines without their CR LF; every line must end in CR LF."""
    with open(path, "rb") as f:
        data = f.read()
    if b"\x1a" in data:
        data = data[:data.index(b"\x1a")]
    if data and not data.endswith(b"\r\n"):
        fault(path, "last line does not end with CR LF")
    lines = data.split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    for n, line in enumerate(lines, 1):
        if b"\n" in line or b"\r" in line:
            fault(path, "line %d has a bare CR or LF" % n)
        if b"\t" in line:
            fault(path, "line %d holds a tab" % n)
    return [line.decode("ascii") for line in lines]


def items(line):
    """Splits one line into items: ('text', value) or ('num', value)."""
    out, i, n = [], 0, len(line)
    while True:
        while i < n and line[i] == " ":
            i += 1
        if i >= n:
            break
        if line[i] == '"':
            j = line.find('"', i + 1)
            if j < 0:
                raise ValueError("unclosed quote")
            out.append(("text", line[i + 1:j]))
            i = j + 1
        else:
            j = i
            while j < n and line[j] not in ", ":
                j += 1
            if NUMBER.fullmatch(line[i:j]):
                out.append(("num", float(line[i:j])))
            else:                           # unquoted text runs to the comma
                j = line.find(",", i)
                j = n if j < 0 else j
                out.append(("text", line[i:j].rstrip()))
            i = j
        while i < n and line[i] == " ":
            i += 1
        if i < n and line[i] == ",":
            i += 1
            if i >= n:                      # a comma before the line end ends an empty item
                out.append(("text", ""))
        elif i < n:
            raise ValueError("item followed by %r" % line[i])
    return out


def numbers(where, its, count):
    if len(its) != count:
        fault(where, "expected %d items, found %d" % (count, len(its)))
        return None
    if any(kind != "num" for kind, _ in its):
        fault(where, "expected numbers only: %r" % (its,))
        return None
    return [v for _, v in its]


# ------------------------------------------------------------------ crops
def check_crops(path):
    lines = read_lines(path)
    if len(lines) % 10:
        fault(path, "%d lines, not a whole number of ten-line records" % len(lines))
    names = []
    for r in range(len(lines) // 10):
        rec = lines[10 * r:10 * r + 10]
        where = "%s record %d" % (path, r + 1)
        first = items(rec[0])
        if len(first) != 1 or first[0][0] != "text":
            fault(where, "line 1 must hold one text item")
            continue
        name = first[0][1]
        where += " (%s)" % name
        names.append(name)
        line2 = items(rec[1])
        if len(line2) != 9 or line2[0][0] != "text" or line2[0][1] not in ("C3", "c3", "C4"):
            fault(where, "line 2 must be PATHWAY and eight numbers")
            continue
        tbase, heatsum, leafspan, tlow, devroot, rootmax, rootint, psicrit = numbers(where, line2[1:], 8)
        l3 = numbers(where + " line 3", items(rec[2]), 9)
        l4 = numbers(where + " line 4", items(rec[3]), 8)
        ndev = numbers(where + " line 5", items(rec[4]), 1)
        if None in (l3, l4, ndev):
            continue
        ndev = int(ndev[0])
        tabs = [numbers(where + " line %d" % (6 + k), items(rec[5 + k]), ndev) for k in range(5)]
        if None in tabs:
            continue
        slamax, slaend, kext, cropfac, mleaf, mroot, mstem, mso, floodtol = l3
        dev, pfleaf, pfroot, pfstem, pfso = tabs
        if not 3 <= ndev <= 10:
            fault(where, "NDEV %d outside 3..10" % ndev)
        if dev[0] != 0 or dev[-1] != 1 or any(b <= a for a, b in zip(dev, dev[1:])):
            fault(where, "DEVTAB must rise from 0 to 1")
        for k in range(ndev):
            parts = (pfleaf[k], pfroot[k], pfstem[k], pfso[k])
            if min(parts) < 0 or abs(sum(parts) - 1) > 0.005:
                fault(where, "fractions of row %d sum to %.4f" % (k + 1, sum(parts)))
        checks = [
            (0 <= tbase <= 12, "Tbase"), (800 <= heatsum <= 3000, "HEATSUM"),
            (300 <= leafspan < heatsum, "LEAFSPAN below HEATSUM"), (-15 <= tlow <= 12, "Tlow"),
            (0.3 <= devroot <= 0.7, "DEVroot"), (40 <= rootmax <= 200, "ROOTmax"),
            (5 <= rootint <= 20, "ROOTint"), (10000 <= psicrit <= 16000, "PSIcrit"),
            (20 <= slamax <= 40 and 10 <= slaend < slamax, "SLAmax/SLAend"),
            (0.4 <= kext <= 0.8, "KEXT"), (1 <= cropfac <= 1.25, "CROPFAC"),
            (all(0 < m <= 0.04 for m in (mleaf, mroot, mstem, mso)), "MAINT"),
            (floodtol in (0, 1), "FLOODTOL"),
            (all(0.4 <= c <= 0.9 for c in l4[:4]), "CONV"), (l4[4:] == [0, 0, 0, 0], "spare numbers"),
        ]
        for ok, what in checks:
            if not ok:
                fault(where, "implausible " + what)
    return names


# ------------------------------------------------------------------ soils
def check_soils(path):
    lines = read_lines(path)
    if len(lines) % 5:
        fault(path, "%d lines, not a whole number of five-line records" % len(lines))
    names = []
    for r in range(len(lines) // 5):
        rec = lines[5 * r:5 * r + 5]
        where = "%s record %d" % (path, r + 1)
        first = items(rec[0])
        if len(first) != 1 or first[0][0] != "text":
            fault(where, "line 1 must hold one text item")
            continue
        names.append(first[0][1])
        where += " (%s)" % first[0][1]
        l2 = numbers(where + " line 2", items(rec[1]), 2)
        l3 = numbers(where + " line 3", items(rec[2]), 4)
        l4 = numbers(where + " line 4", items(rec[3]), 2)
        l5 = numbers(where + " line 5", items(rec[4]), 1)
        if None in (l2, l3, l4, l5):
            continue
        sm0, gam = l2
        psimax, k0, alfa, ak = l3
        s0, ktr = l4

        def theta(psi):
            return sm0 * math.exp(-gam * math.log(psi) ** 2)
        low = k0 * math.exp(-alfa * psimax)
        high = ak * psimax ** -1.4
        checks = [
            (0.3 <= sm0 <= 0.85, "SM0"),
            (0.01 <= theta(16000) <= 0.35, "moisture at wilting"),
            (theta(16000) < theta(330) < theta(100) < sm0 - 0.04, "moisture curve"),
            (20 <= psimax <= 2000, "PSImax"), (0.5 <= k0 <= 1000, "K0"),
            (0.001 <= alfa <= 0.2, "ALFA"), (0.9 <= high / low <= 1.1, "conductivity jump at PSImax"),
            (0.5 <= s0 <= 10, "S0"), (0.1 <= ktr <= 60 and ktr <= k0, "Ktr"),
        ]
        for ok, what in checks:
            if not ok:
                fault(where, "implausible " + what)
    if not 16 <= len(names) <= 20:
        fault(path, "%d soil classes; the list needs 16 to 20" % len(names))
    return names


# ------------------------------------------------------------------ CLIMBA
def esat(t):
    return 6.11 * math.exp(17.4 * t / (t + 239.0))


def climba_records(path, size):
    """All records of a CLIMBA file as lists of items, found by counting items."""
    flat = []
    for n, line in enumerate(read_lines(path), 1):
        try:
            flat.extend(items(line))
        except ValueError as e:
            fault(path, "line %d: %s" % (n, e))
    if len(flat) % size:
        fault(path, "%d items, not a whole number of %d-item records" % (len(flat), size))
    return [flat[i:i + size] for i in range(0, len(flat) - size + 1, size)]


def check_climba(folder):
    stations = climba_records(os.path.join(folder, "STATIONS"), 6)
    kinds = ["num", "text", "num", "num", "num", "text"]
    order = []
    for k, rec in enumerate(stations, 1):
        if [kind for kind, _ in rec] != kinds:
            fault("STATIONS record %d" % k, "item kinds %r" % (rec,))
            continue
        rno, lat, lon, alt = rec[0][1], rec[2][1], rec[3][1], rec[4][1]
        order.append(rno)
        if rno == -999:
            if k != len(stations):
                fault("STATIONS", "terminating record is not the last one")
            continue
        if rno <= 0 or rno != int(rno):
            fault("STATIONS record %d" % k, "record number %g" % rno)
        if not (-66 < lat < 66 and -180 <= lon <= 180 and -50 <= alt <= 5000):
            fault("STATIONS record %d" % k, "position %g %g %g" % (lat, lon, alt))
    if not order or order[-1] != -999:
        fault("STATIONS", "no terminating record -999 at the end")
    numbers_ = order[:-1]
    if len(set(numbers_)) != len(numbers_):
        fault("STATIONS", "record numbers are not unique")
    if len(numbers_) < 3262:
        fault("STATIONS", "%d stations before the terminating record; 3262 needed" % len(numbers_))

    values = {}
    for name in ("PAR01", "PAR02", "PAR03", "PAR04", "PAR05", "PAR07", "PAR08"):
        recs = climba_records(os.path.join(folder, name), 18)
        kinds = ["num"] * 17 + ["text"]
        got = []
        for k, rec in enumerate(recs, 1):
            if [kind for kind, _ in rec] != kinds:
                fault("%s record %d" % (name, k), "item kinds")
                continue
            got.append(rec[0][1])
            values.setdefault(rec[0][1], {})[name] = [v for _, v in rec[4:16]]
        if got != order:
            fault(name, "record numbers differ from STATIONS (order or count)")
    for rno in numbers_:
        v = values.get(rno, {})
        if len(v) != 7:
            fault("station %g" % rno, "missing in some parameter file")
            continue
        where = "station %g" % rno
        for m in range(12):
            prec, tmean, tmax, tmin, vpa, wind, sun = (v[p][m] for p in
                ("PAR01", "PAR02", "PAR03", "PAR04", "PAR05", "PAR07", "PAR08"))
            if not tmin < tmax:
                fault(where, "month %d: TMIN not below TMAX" % (m + 1))
            if abs(tmean - (tmax + tmin) / 2) > 0.11:
                fault(where, "month %d: PAR02 is not the mean temperature" % (m + 1))
            if not 0 < vpa < esat((tmax + tmin) / 2):
                fault(where, "month %d: VPA %g not below saturation" % (m + 1, vpa))
            if not (0 <= prec <= 1200 and 0.5 <= wind <= 6 and 10 <= sun <= 95):
                fault(where, "month %d: precipitation, wind or sunshine out of range" % (m + 1))
            if not (-45 < tmin and tmax < 48):
                fault(where, "month %d: temperature out of range" % (m + 1))
    return len(numbers_)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data")
    crops = check_crops(os.path.join(data, "CROPS.DAT"))
    soils = check_soils(os.path.join(data, "SOILS.DAT"))
    count = check_climba(os.path.join(data, "climba"))
    for f in faults:
        print(f)
    print("%d crops, %d soils, %d stations; %d faults" % (len(crops), len(soils), count, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
