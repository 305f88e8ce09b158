#!/usr/bin/env python3
"""Independent hand calculation of single days of the PS2 water and salt balance.

Written from the model's equations, not from the program: every operation is
rounded to single precision (struct pack/unpack) in the order in which the
formulas are written. Prints the values that the water balance tests expect:

  - the worked soil day with a dense canopy, whose drying layer reaches below
    the root zone, so that the rain is offered for infiltration whole;
  - a thin, wet root zone on coarse sand whose drainage would take more than
    it holds;
  - crop days 1, 2, 57 and 84 of the irrigated maize season of
    tests/scenario/ps2_season.h, each from the state the day before left
    and the crop's values of the day (T24, LAI, RELDEV, DVR, TRPOT).

Run: python3 hand_calc.py
"""
import math
import struct


def f(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def add(a, b): return f(a + b)
def sub(a, b): return f(a - b)
def mul(a, b): return f(a * b)
def div(a, b): return f(a / b)
def exp(a): return f(math.exp(a))
def ln(a): return f(math.log(a))
def pw(a, b): return f(a ** b)


SALTFAC = f(58.4)
DT = 1.0


class Soil:
    def __init__(self, sm0, gam, psimax, k0, alfa, ak, s0, ktr):
        self.SM0, self.GAM, self.PSImax, self.K0 = f(sm0), f(gam), f(psimax), f(k0)
        self.ALFA, self.AK, self.S0, self.Ktr = f(alfa), f(ak), f(s0), f(ktr)

    def theta(self, psi):  # SM0 psi^(-GAM ln psi)
        return mul(self.SM0, pw(psi, mul(-self.GAM, ln(psi))))

    def suction(self, th):  # exp((ln(SM0/theta)/GAM)^0.5)
        return exp(pw(div(ln(div(self.SM0, th)), self.GAM), 0.5))

    def k(self, psi, wet=False):
        below = psi <= self.PSImax if wet else psi < self.PSImax
        if below:
            return mul(self.K0, exp(mul(-self.ALFA, psi)))
        return mul(self.AK, pw(psi, f(-1.4)))

    def infcap(self, ths):
        return add(mul(mul(mul(0.5, self.S0), sub(1.0, div(ths, self.SM0))), pw(DT, -0.5)),
                   self.Ktr)


def rh(psi, t):
    return exp(mul(mul(div(f(1e-4), add(273.0, t)), f(-2.1649)), psi))


def psiair(r, t):
    return div(mul(mul(add(273.0, t), f(1e4)), ln(r)), f(-2.1649))


def esat(t):
    return mul(f(6.11), exp(div(mul(f(17.4), t), add(239.0, t))))


def osmotic(ec):
    return add(add(f(-15.99), mul(f(424.6), ec)), mul(f(1.229), mul(ec, ec)))


GX = [f(0.1127016), 0.5, f(0.8872983)]
GW = [f(0.2777778), f(0.4444444), f(0.2777778)]


def capillary_rise(soil, psi, dz):
    capb = [0.0, soil.PSImax, 1000.0, 3000.0]
    xs, ks, ws = [], [], []
    for i in (1, 2, 3):
        last = capb[i] >= psi
        d = sub(psi, capb[i - 1]) if last else sub(capb[i], capb[i - 1])
        for j in range(3):
            x = add(capb[i - 1], mul(d, GX[j]))
            kx = soil.k(x)
            xs.append(x), ks.append(kx), ws.append(mul(mul(d, GW[j]), kx))
        if last:
            break
    if psi > 3000 and len(xs) == 9:
        l10 = ln(10.0)
        d4 = div(sub(ln(psi), ln(3000.0)), l10)
        for j in range(3):
            u = add(div(ln(3000.0), l10), mul(d4, GX[j]))
            x = pw(10.0, u)
            kx = soil.k(x)
            xs.append(x), ks.append(kx)
            ws.append(mul(mul(mul(mul(d4, GW[j]), kx), l10), x))
    q = mul(sub(div(psi, dz), 1.0), soil.k(psi))
    z, n = 0.0, 0
    while not (abs(z - dz) <= 0.01 * dz or n >= 101):
        n += 1
        z = 0.0
        for w, kx in zip(ws, ks):
            z = add(z, div(w, add(kx, q)))
        if n == 100:
            z = div(add(dz, z), 2.0)
        q = mul(q, div(z, dz))
    return max(q, 0.0)


class Crop:
    def __init__(self, rootint, rootmax, devroot, psicrit, kext):
        self.ROOTint, self.ROOTmax, self.DEVroot = f(rootint), f(rootmax), f(devroot)
        self.PSIcrit, self.KEXT = f(psicrit), f(kext)

    def depths(self, reldev):
        if reldev <= self.DEVroot:
            eqrd = add(self.ROOTint,
                       div(mul(sub(mul(0.5, self.ROOTmax), self.ROOTint), reldev), self.DEVroot))
        else:
            eqrd = mul(0.5, self.ROOTmax)
        rootd = min(add(self.ROOTint,
                        div(mul(sub(self.ROOTmax, self.ROOTint), reldev), self.DEVroot)),
                    self.ROOTmax)
        return eqrd, rootd


def day(soil, crop, st, w, show):
    """One day of the water balance. st: the state the day before left
    (PSI, SS, ZT, EQRD, ROOTD, SALT, ECSW of today and yesterday, PSIOS,
    PSITOT; on crop day 1 PSIint and ECe). w: the day's weather and crop
    values and the scenario's answers. Prints the quantities in `show`."""
    r = {}
    k = st["k"]
    psi = f(st["PSI"])
    rha, t24 = f(w["RHA"]), f(w["T24"])
    if k == 1:
        ece = f(w["ECe"])
        ecsw = div(ece, pw(psi, mul(-soil.GAM, ln(psi))))
        ecsw_today, ecsw_before = ecsw, 0.0
        psitot = add(psi, osmotic(ecsw))
    else:
        ecsw_today, ecsw_before = f(st["ECSW"]), f(st["ECSWprev"])
        psitot = f(st["PSITOT"])
    # Evaporative demand and the drying layer.
    rhsoil = rh(psitot, t24)
    evs0 = div(mul(f(w["E0"]), sub(rhsoil, rha)), sub(1.0, rha))
    evsp = mul(exp(mul(-f(w["LAI"]), crop.KEXT)), evs0)
    psiatm = psiair(rha, t24)
    psimid = div(add(psi, psiatm), 2.0)
    psimidt = div(add(psiatm, psitot), 2.0)
    rhmid = rh(psimidt, t24)
    kmid = soil.k(psimid)
    zevap = div(mul(sub(psiatm, psi), kmid), add(evsp, kmid))
    kpsi = soil.k(psi)
    assert psiatm > psi and zevap > 1e-6  # a drying layer in every case here
    # Rooting depths at the day's development.
    eqrdprev = crop.ROOTint if k == 1 else f(st["EQRD"])
    rootdprev = f(st["ROOTD"])
    eqrd, rootd = crop.depths(f(w["RELDEV"]))
    r["EQRD4"] = eqrd
    # Soil evaporation.
    qliq = mul(sub(div(sub(psimid, psi), sub(eqrd, zevap)), 1.0), kpsi)
    thsurf = soil.theta(psimid)
    theta = sub(soil.SM0, f(0.01)) if psi <= 5 else soil.theta(psi)
    theta0 = theta
    dvap = add(mul(f(0.0192), t24), f(2.38))
    airf = sub(mul(f(0.9), sub(soil.SM0, thsurf)), f(0.1))
    qvap = div(mul(mul(mul(sub(rhmid, rha), dvap), airf), esat(t24)), zevap)
    qsup = min(qliq, qvap)
    ss = f(st["SS"])
    evsa = min(qsup, evsp)
    if ss > 0:
        evsa = evsp
    evsa = max(evsa, 0.0)
    # Infiltration, surface storage, runoff. A drying layer as deep as the
    # root zone or deeper is not refilled: the whole input is offered.
    prec, irr = f(w["PREC"]), f(w.get("IRR", 0))
    netin = sub(add(prec, irr), evsa)
    if zevap >= eqrd:
        wsurf = mul(netin, DT)
        wsup = div(max(netin, 0.0), DT)
        thsurf = theta
    else:
        wsurf = add(mul(zevap, thsurf), mul(netin, DT))
        if mul(zevap, theta) <= wsurf:
            wsup = div(sub(wsurf, mul(zevap, theta)), DT)
            thsurf = theta
        else:
            wsup = 0.0
            thsurf = add(thsurf, div(netin, zevap))
    infcap = soil.infcap(thsurf)
    room = div(sub(f(w["ASSC"]), ss), DT)
    if wsup == infcap:
        ssflow, runoff = 0.0, 0.0
    elif wsup < infcap:
        ssflow = div(ss, DT) if sub(infcap, wsup) >= div(ss, DT) else sub(infcap, wsup)
        runoff = 0.0
    elif sub(wsup, infcap) > room:
        ssflow = -room
        runoff = add(sub(wsup, infcap), ssflow)
    else:
        ssflow, runoff = sub(infcap, wsup), 0.0
    infil = add(sub(ssflow, runoff), wsup)
    # Groundwater.
    zt = f(st["ZT"])
    dz = sub(zt, eqrd)
    caprise = percol = saltperc = saltcap = 0.0
    theq = soil.theta(max(dz, 1.0))  # moisture in equilibrium with the table
    r["THEQ"] = theq
    if zt > eqrd:
        if dz >= psi:
            kpsi = soil.k(psi, wet=True)
            if psi <= soil.PSImax:
                percol = sub(mul(soil.K0, exp(mul(-soil.ALFA, dz))), kpsi)
            else:
                percol = mul(sub(div(psi, dz), 1.0), kpsi)
            # at most the water held above equilibrium at the start of the day
            above = div(mul(max(sub(theta, theq), 0.0), eqrdprev), DT)
            if percol < -above:
                percol = -above
            saltperc = mul(mul(mul(ecsw_today, percol), DT), SALTFAC)
        else:
            caprise = capillary_rise(soil, psi, dz)
            saltcap = mul(mul(mul(caprise, DT), f(w["ECwg"])), SALTFAC)
    r["PERCOL7"] = percol
    # Transpiration.
    rplant = add(mul(f(0.53), crop.PSIcrit), 680.0)
    rsoil = div(13.0, mul(kpsi, eqrd))
    trw = max(div(sub(crop.PSIcrit, psitot), add(rplant, rsoil)), 0.0)
    trpot, lai = f(w["TRPOT"]), f(w["LAI"])
    if theta >= sub(soil.SM0, f(0.04)):
        tra = 0.0
    elif theta > sub(soil.SM0, f(0.08)):
        tra = div(mul(trpot, sub(sub(soil.SM0, f(0.04)), theta)), f(0.04))
    else:
        tra = min(trpot, trw)
    if lai == 0:
        tra = 0.0
    cfwater = div(tra, trpot)
    # End-of-day rooting depths and moisture.
    eqrd, rootd = crop.depths(add(f(w["RELDEV"]), mul(0.5, f(w["DVR"]))))
    dtheta = div(add(sub(add(caprise, percol), tra), infil), eqrd)
    theta = add(theta, mul(dtheta, DT))
    r["THETA10"] = theta
    cap = sub(soil.SM0, f(0.04))
    variable = w.get("WTMODE", "V") != "F"

    def table_after(x, th):
        if not variable:
            return zt
        return add(zt, div(mul(mul(2.0, x), DT), sub(soil.SM0, min(th, theq))))

    # Capillary rise stops where zone and table meet in equilibrium, and at
    # the cap; the rise that just reaches that point is found by halving.
    if caprise > 0:
        rise = caprise
        without = sub(theta, div(mul(rise, DT), eqrd))

        def moisture(c):
            return theta if c == rise else add(without, div(mul(c, DT), eqrd))

        def past(c):
            th = moisture(c)
            eq = soil.theta(max(sub(table_after(c, th), eqrd), 1.0))
            return th > min(eq, cap)

        if past(rise):
            within, beyond = 0.0, rise
            if not past(0.0):
                for _ in range(40):
                    mid = div(add(within, beyond), 2.0)
                    if mid == within or mid == beyond:
                        break
                    if past(mid):
                        beyond = mid
                    else:
                        within = mid
            caprise = within
            theta = moisture(within)
            saltcap = mul(mul(mul(caprise, DT), f(w["ECwg"])), SALTFAC)
    r["THETA10b"] = theta
    if theta > cap:
        percol = sub(percol, div(mul(sub(theta, cap), eqrd), DT))
        theta = cap
    if theta < 0.01:
        if percol < 0:  # the floor's water is taken back from the percolation
            percol = min(add(percol, div(mul(sub(f(0.01), theta), eqrd), DT)), 0.0)
            saltperc = mul(mul(mul(ecsw_today, percol), DT), SALTFAC)
        theta = f(0.01)
    psi = soil.suction(theta)
    # Salt.
    saltext = mul(mul(mul(sub(eqrd, eqrdprev), ecsw_before), theta), SALTFAC)
    ecwirr = f(w.get("ECWIRR", 0))
    if add(irr, div(ss, DT)) > infcap:
        saltirr = mul(mul(mul(max(sub(infcap, div(ss, DT)), 0.0), ecwirr), DT), SALTFAC)
    else:
        saltirr = mul(mul(mul(irr, ecwirr), DT), SALTFAC)
    salt = mul(mul(mul(ecsw_today, theta), crop.ROOTint), SALTFAC) if k == 1 else f(st["SALT"])
    dsalt = add(add(add(saltext, saltirr), saltperc), saltcap)
    held = salt
    salt = add(salt, dsalt)
    if salt < 0:  # the zone is emptied; the day's change is what it held
        dsalt = -held
        salt = 0.0
    r["DSALT"] = dsalt
    ecsw_next = div(salt, mul(mul(SALTFAC, eqrd), theta))
    ece_next = math.floor(f(div(mul(mul(ecsw_next, 100.0), theta), soil.SM0))) / 100
    psitot_next = add(psi, osmotic(ecsw_next))
    # Water table and surface storage.
    # The table moves towards the depth in equilibrium with the new suction.
    eqdepth = add(eqrd, psi)
    zt_new = table_after(add(caprise, percol), theta)
    if zt_new < zt and zt_new < eqdepth:
        zt_new = min(eqdepth, zt)
    if zt_new > zt and zt_new > eqdepth:
        zt_new = max(eqdepth, zt)
    zt = zt_new
    ss = max(sub(ss, mul(ssflow, DT)), 0.0)
    r.update(THETA0=theta0, EVSP=evsp, EVSA=evsa, ZEVAP=zevap, NETIN=netin, WSURF=wsurf,
             WSUP=wsup, THSURF=thsurf, INFCAP=infcap, SSFLOW=ssflow, RUNOFF=runoff,
             INFIL=infil, CAPRISE=caprise, PERCOL=percol, TRW=trw, TRA=tra,
             CFWATER=cfwater, EQRD=eqrd, THETA=theta, PSI=psi, ZT=zt, SS=ss, SALT=salt,
             SALTPERC=saltperc, ECSW=ecsw_next, ECEDAY=ece_next, PSITOT=psitot_next)
    print("  " + ", ".join("%s %.9g" % (q, r[q]) for q in show))
    return r


# The worked soil, crop and scenario of the water balance tests
# (tests/soil/soil_fixture.h): a loam-like soil, crop day 1.
WORKED_SOIL = Soil(0.45, 0.0117, 100, 10, 0.02, 100, 5, 1)
WORKED_CROP = Crop(10, 100, 0.5, 15000, 0.6)
WORKED_STATE = dict(k=1, PSI=200, SS=0, ZT=150, EQRD=10, ROOTD=0)
WORKED_DAY = dict(RHA=0.6, T24=20, E0=0.5, LAI=0.5, RELDEV=0.01, DVR=0.02, TRPOT=0.3,
                  PREC=1.5, ECe=2, ECwg=1, ASSC=1)

ALL = ["EQRD4", "ZEVAP", "EVSP", "EVSA", "NETIN", "WSUP", "THSURF", "INFCAP", "INFIL",
       "RUNOFF", "SS", "CAPRISE", "PERCOL", "TRA", "CFWATER", "THETA", "PSI", "ZT", "SALT",
       "ECSW", "ECEDAY"]

print("Worked day (drying layer 3.29 cm, root zone 10.8 cm):")
day(WORKED_SOIL, WORKED_CROP, WORKED_STATE, WORKED_DAY, ALL)
print("Worked day under a dense canopy (LAI 4): the drying layer reaches below the root zone")
day(WORKED_SOIL, WORKED_CROP, WORKED_STATE, dict(WORKED_DAY, LAI=4), ALL)
print("The same with 3 cm of rain: 1.2999 cm/d of infiltration capacity, 1 cm of storage")
day(WORKED_SOIL, WORKED_CROP, WORKED_STATE, dict(WORKED_DAY, LAI=4, PREC=3), ALL)

# Coarse sand (data/SOILS.DAT, class 1) under a crop on a later day: a 10 cm
# root zone at 8.8 hPa (or 60 hPa) with 400 units of salt in a soil solution
# of 2 mS/cm and 1000 hPa of osmotic suction, the water table 300 cm down, no
# rain, no leaves yet, no development: the percolation of the day at 8.8 hPa
# would empty the root zone many times over.
SAND = Soil(0.36, 0.0265, 70, 600, 0.14, 12.7, 8, 50)
for psi in (8.8, 60):
    print("Coarse sand at %g hPa, 10 cm root zone" % psi)
    day(SAND, WORKED_CROP,
        dict(k=2, PSI=psi, SS=0, ZT=300, EQRD=10, ROOTD=10, SALT=400, ECSW=2, ECSWprev=2,
             PSITOT=f(f(psi) + 1000)),
        dict(WORKED_DAY, PREC=0, LAI=0, RELDEV=0, DVR=0),
        ["THETA0", "ZEVAP", "EVSA", "INFIL", "CAPRISE", "PERCOL7", "THETA10", "PERCOL", "TRA",
         "THETA", "ZT", "SALTPERC", "SALT"])

# The irrigated maize season of tests/scenario/ps2_season.h: a loam under a
# maize crop; each day from the state the day before left.
LOAM = Soil(0.45, 0.0125, 200, 12, 0.025, 135, 4.5, 3)
MAIZE = Crop(10, 140, 0.5, 15000, 0.65)
SCENARIO = dict(ECe=1.5, ECwg=3.5, ASSC=2)
SEASON = [
    (dict(k=1, PSI=200, SS=0, ZT=190, EQRD=0, ROOTD=0),
     dict(T24=22.2744694, LAI=0.0159124993, RELDEV=0.00475815637, DVR=0.00951631274,
          TRPOT=0.00438178051, PREC=0, RHA=0.439999998, E0=0.551999986)),
    (dict(k=2, PSI=181.658295, SS=0, ZT=190.762405, EQRD=11.1419573, ROOTD=12.4742413,
          SALT=409.27179, ECSW=1.96036363, ECSWprev=2.13052249, PSITOT=1002.76184),
     dict(T24=21.2993011, LAI=0.0196234621, RELDEV=0.0139494129, DVR=0.00886620115,
          TRPOT=0.00462332368, PREC=0, RHA=0.519999981, E0=0.583000004)),
    (dict(k=57, PSI=3035.01025, SS=0, ZT=294.747864, EQRD=70, ROOTD=140, SALT=5366.00586,
          ECSW=6.51517344, ECSWprev=6.32862759, PSITOT=5837.53125),
     dict(T24=23.4866028, LAI=4.9300704, RELDEV=0.561022341, DVR=0.0103244018,
          TRPOT=0.330365092, PREC=1.39999998, RHA=0.620000005, E0=0.407000005)),
    (dict(k=84, PSI=8288.98828, SS=0, ZT=344.657135, EQRD=70, ROOTD=140, SALT=6621.07764,
          ECSW=9.95744038, ECSWprev=9.82988453, PSITOT=12622.7832),
     dict(T24=25.0623074, LAI=2.34359407, RELDEV=0.842049301, DVR=0.0113748712,
          TRPOT=0.443627417, PREC=0, RHA=0.50999999, E0=0.666000009, IRR=6, ECWIRR=1)),
]
for st, w in SEASON:
    print("Maize season, crop day %d:" % st["k"])
    day(LOAM, MAIZE, st, dict(SCENARIO, **w), ALL)

# The worked day over a shallow water table: capillary rise from 30 cm would
# overfill the 11.6 cm root zone many times in a day. It stops at
# equilibrium with the table: at the table's depth when the table is fixed,
# at the depth it falls to with the rise when it is variable; from 20 cm
# (equilibrium wetter than the cap), at the cap.
RISE = ["CAPRISE", "THEQ", "THETA10", "THETA10b", "PERCOL", "THETA", "PSI", "ZT", "SALT"]
for zt in (30, 20):
    for mode in ("F", "V"):
        print("Worked day, water table at %g cm, %s" % (zt, "fixed" if mode == "F" else "variable"))
        day(WORKED_SOIL, WORKED_CROP, dict(WORKED_STATE, ZT=zt), dict(WORKED_DAY, WTMODE=mode), RISE)
