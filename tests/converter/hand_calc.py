#!/usr/bin/env python3
"""Independent hand calculation of METDAILY for the test station DE BILT.

Every operation is rounded to single precision (struct pack/unpack), in the
order in which the formulas are written. Prints the monthly quantities used
as expectations in the tests and writes the expected daily weather file
(expected_debilt.dat beside this script). Run: python3 hand_calc.py
"""
import math
import os
import struct
from decimal import Decimal, ROUND_HALF_UP


def f(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def add(a, b): return f(a + b)
def sub(a, b): return f(a - b)
def mul(a, b): return f(a * b)
def div(a, b): return f(a / b)
def exp(a): return f(math.exp(a))
def sin(a): return f(math.sin(a))
def cos(a): return f(math.cos(a))
def atan(a): return f(math.atan(a))
def sqrt(a): return f(math.sqrt(a))
def floor(a): return f(math.floor(a))


PI = f(3.14159)
RAD = div(PI, 180)
MDAYS = [None, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]

# The test station (same values as the CLIMBA fixture of the tests).
LAT, LON, ALT = f(52.1), f(5.18), f(2)
TMAX = [None] + [f(v) for v in (5.2, 6.1, 9.6, 13.1, 17.6, 20.2, 22.0, 22.1, 18.9, 14.5, 9.2, 6.2)]
TMIN = [None] + [f(v) for v in (-0.4, -0.6, 1.6, 3.4, 7.3, 10.2, 12.5, 12.0, 9.7, 6.6, 2.9, 0.9)]
PREC = [None] + [f(v) for v in (67, 48, 65, 49, 62, 72, 78, 72, 72, 76, 79, 75)]
VPA = [None] + [f(v) for v in (6.5, 6.4, 7.3, 8.4, 10.9, 13.3, 15.0, 15.2, 13.6, 11.3, 8.7, 7.2)]
WIND = [None] + [f(v) for v in (4.8, 4.5, 4.6, 4.1, 3.8, 3.6, 3.4, 3.3, 3.5, 3.9, 4.4, 4.7)]
SUNH = [None] + [f(v) for v in (17, 25, 30, 38, 42, 40, 39, 42, 37, 32, 21, 15)]


def sun(cumd, m, lat):
    cumd = add(cumd, MDAYS[m])
    midday = sub(cumd, 15)
    decl = mul(f(-23.45), cos(div(mul(add(mul(2, midday), 20), PI), 365)))
    ssprod = mul(sin(mul(lat, RAD)), sin(mul(decl, RAD)))
    ccprod = mul(cos(mul(lat, RAD)), cos(mul(decl, RAD)))
    return cumd, midday, decl, ssprod, ccprod, div(ssprod, ccprod)


def day_length(scratio):
    asin = atan(div(scratio, sqrt(sub(1, mul(scratio, scratio)))))
    return div(mul(12, add(PI, mul(2, asin))), PI)


def station_months():
    out = {k: [None] * 13 for k in ("PREC", "TMEAN", "ES", "RHA", "DL", "SUNH", "E0", "ET0")}
    for m in range(1, 13):
        out["PREC"][m] = div(PREC[m], 10)
        tmean = div(add(TMAX[m], TMIN[m]), 2)
        es = mul(f(6.11), exp(div(mul(f(17.4), tmean), add(tmean, 239))))
        out["TMEAN"][m], out["ES"][m] = tmean, es
        out["RHA"][m] = div(floor(div(mul(100, VPA[m]), es)), 100)
    cumd = f(0)
    for m in range(1, 13):
        cumd, midday, decl, ssprod, ccprod, scratio = sun(cumd, m, LAT)
        out["DL"][m] = day_length(scratio)
        out["SUNH"][m] = div(mul(SUNH[m], out["DL"][m]), 100)
    cumd = f(0)
    details = None
    for m in range(1, 13):
        cumd, midday, decl, ssprod, ccprod, scratio = sun(cumd, m, LAT)
        tmean, dl, rha, sunh = out["TMEAN"][m], out["DL"][m], out["RHA"][m], out["SUNH"][m]
        pair = mul(1013, exp(div(mul(f(-0.034), ALT), add(tmean, 273))))
        gamma = mul(f(0.000662), pair)
        es = mul(f(6.11), exp(div(mul(f(17.4), tmean), add(tmean, 239))))
        t239 = add(tmean, 239)
        delta = div(mul(f(4158.6), es), mul(t239, t239))
        msine = add(ssprod, div(mul(mul(24, ccprod), sqrt(sub(1, mul(scratio, scratio)))), mul(dl, PI)))
        rax = mul(mul(1353, add(1, mul(f(0.033), cos(div(mul(mul(2, PI), midday), 365))))), msine)
        rax = mul(mul(dl, rax), 3600)
        acoef = mul(f(0.29), cos(mul(RAD, LAT)))
        bcoef = f(0.52)
        rfrac = add(mul(div(sunh, dl), bcoef), acoef)
        rsol = mul(rax, rfrac)
        eact = mul(rha, es)
        t4 = f((add(tmean, 273)) ** 4)
        rlnet = mul(mul(mul(t4, sub(f(0.56), mul(f(0.079), sqrt(eact)))),
                        add(mul(div(sunh, dl), f(0.9)), f(0.1))), f(0.0049))
        radw = div(sub(mul(sub(1, f(0.05)), rsol), rlnet), f(2.45e6))
        radc = div(sub(mul(sub(1, f(0.25)), rsol), rlnet), f(2.45e6))
        tdf = div(sub(sub(TMAX[m], TMIN[m]), 12), 4)
        tdf = min(max(tdf, 0), 1)
        wfac = add(mul(f(0.35), tdf), f(0.54))
        vpdef = mul(sub(1, rha), es)
        aerow = mul(add(mul(mul(WIND[m], wfac), f(0.26)), f(0.13)), vpdef)
        aeroc = mul(add(mul(mul(WIND[m], wfac), f(0.26)), f(0.26)), vpdef)
        e0mm = div(add(mul(delta, radw), mul(gamma, aerow)), add(delta, gamma))
        et0mm = div(add(mul(delta, radc), mul(gamma, aeroc)), add(delta, gamma))
        out["E0"][m] = div(floor(mul(e0mm, 100)), 1000)
        out["ET0"][m] = div(floor(mul(et0mm, 100)), 1000)
        if m == 7:
            details = dict(MIDDAY=midday, DECL=decl, SCRATIO=scratio, PAIR=pair, GAMMA=gamma,
                           DELTA=delta, MSINE=msine, RAX=rax, RSOL=rsol, RLNET=rlnet,
                           RADW=radw, RADC=radc, WFAC=wfac, AEROW=aerow, AEROC=aeroc,
                           E0mm=e0mm, ET0mm=et0mm)
    return out, details


def interpolate(v):
    days = [None]
    for i in range(1, 13):
        ip = 12 if i == 1 else i - 1
        inx = 1 if i == 12 else i + 1
        for d in range(1, 16):
            days.append(add(v[ip], div(mul(sub(v[i], v[ip]), MDAYS[ip] - 15 + d), MDAYS[ip])))
        for d in range(1, MDAYS[i] - 15 + 1):
            days.append(add(v[i], mul(div(sub(v[inx], v[i]), MDAYS[i]), d)))
    assert len(days) == 366
    return days


def number_form(v):
    if v == 0:
        return "0"
    d = Decimal(v)
    sign = "-" if d < 0 else ""
    d = abs(d)
    assert Decimal("1e-7") < d < Decimal("1e7")
    r = d.quantize(Decimal(1).scaleb(d.adjusted() - 6), rounding=ROUND_HALF_UP)
    s = format(r.normalize(), "f")
    if s.startswith("0."):
        s = s[1:]
    return sign + s


def cut(v, scale):
    return div(floor(mul(v, scale)), scale)


def evap(v):
    v = cut(v, 1000)
    return f(0.01) if v < f(0.01) else v


def daily_file(months, name):
    rate = [None] + [div(months["PREC"][m], MDAYS[m]) for m in range(1, 13)]
    series = {k: interpolate(months[k]) for k in ("RHA", "E0", "SUNH", "ET0")}
    series["TMAX"], series["TMIN"], series["PREC"] = interpolate(TMAX), interpolate(TMIN), interpolate(rate)
    lines = ['"%s",%s,%s,%s' % (name, number_form(LAT), number_form(LON), number_form(ALT))]
    for j in range(1, 366):
        vals = [f(j), cut(series["TMAX"][j], 100), cut(series["TMIN"][j], 100),
                cut(series["PREC"][j], 1000), cut(series["RHA"][j], 100), evap(series["E0"][j]),
                cut(series["SUNH"][j], 10), evap(series["ET0"][j])]
        lines.append(",".join(number_form(x) for x in vals))
    return ("\r\n".join(lines) + "\r\n").encode() + b"\x1a"


if __name__ == "__main__":
    months, details = station_months()
    for k, v in months.items():
        print(k, [repr(x) for x in v[1:]])
    print("July:", {k: repr(v) for k, v in details.items()})
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "expected_debilt.dat"), "wb") as out:
        out.write(daily_file(months, "DE BILT"))
