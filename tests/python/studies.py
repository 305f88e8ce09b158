"""Study files of the Python tests, on the example data (data/)."""

DEFAULTS = """
[defaults]
site = "SEVILLE"
year = 88
crop_file = "CROPS.DAT"
crop = 5
PSOPT = 2
soil_file = "SOILS.DAT"
soil = 12
ECe = 1.5
PLANTDAY = 100
SEED = 25
MORT = 0.05
PSIint = 300
ASSC = 5
SSint = 0
ZTint = 200
WTMODE = "V"
ECwg = 4
FALLOW = false
irrigation = [[20, 6, 1.2], [32, 6, 1.2], [44, 6, 1.2], [56, 6, 1.2], [68, 6, 1.2],
              [80, 6, 1.2], [92, 6, 1.2], [104, 6, 1.2]]
"""

# Irrigation-water salinity and maize at Seville: 2 x 4 x 3 scenarios.
SALINITY = """title = "Irrigation-water salinity and maize at Seville"
""" + DEFAULTS + """
[[scenario]]
name = "rainfed"
irrigation = []

[[scenario]]
name = "irrigated"

[vary]
ECw = [0.5, 2, 4, 8]
PLANTDAY = [90, 110, 130]
"""

# Two [[scenario]] tables and a varied schedule: the label columns.
LABELLED = """title = "Two schedules"
""" + DEFAULTS + """
[[scenario]]
name = "thin"
SEED = 15

[[scenario]]
name = "dense"
SEED = 40

[vary]
irrigation = [[[20, 6, 1]], [[20, 6, 1], [40, 4.5, 1]], []]
PLANTDAY = [100, 120]
"""


# Three varied keys: more factor combinations than a response chart draws.
THREE_FACTORS = """title = "Salinity, planting day and seed"
""" + DEFAULTS + """
[[scenario]]
name = "rainfed"
irrigation = []

[[scenario]]
name = "irrigated"

[vary]
ECw = [1, 4, 8]
PLANTDAY = [90, 120, 150]
SEED = [15, 25, 40]
"""


def large(count_ecw, count_days, title="A large study"):
    """count_ecw x count_days irrigated scenarios."""
    ecw = ", ".join(f"{0.25 + 8 * k / count_ecw:.4g}" for k in range(count_ecw))
    days = ", ".join(str(60 + k) for k in range(count_days))
    return f'title = "{title}"\n' + DEFAULTS + f"\n[vary]\nECw = [{ecw}]\nPLANTDAY = [{days}]\n"


def _every(first, last, step, amount, ec):
    return "[" + ", ".join(f"[{d}, {amount}, {ec}]" for d in range(first, last + 1, step)) + "]"


def _ps2(soil, ECe, PSIint, ASSC, SSint, ZTint, WTMODE, ECwg, fallow, irrigation):
    return (f"soil = {soil}\nECe = {ECe}\nPSIint = {PSIint}\nASSC = {ASSC}\nSSint = {SSint}\n"
            f"ZTint = {ZTint}\nWTMODE = \"{WTMODE}\"\nECwg = {ECwg}\n"
            f"FALLOW = {'true' if fallow else 'false'}\nirrigation = {irrigation}\n")


def _case(name, site, crop, psopt, plantday, seed, ps2="", weather_dir="."):
    return (f'\n[[scenario]]\nname = "{name}"\nsite = "{site}"\nyear = 88\n'
            f'weather_dir = "{weather_dir}"\ncrop = {crop}\nPSOPT = {psopt}\n'
            f"PLANTDAY = {plantday}\nSEED = {seed}\nMORT = 0.05\n" + ps2)


# A table of scenarios, one for each way a season goes: crops of
# data/CROPS.DAT (1 spring wheat, 2 winter wheat, 4 rice, 5 grain maize,
# 16 tropical sugar beet) on soils of data/SOILS.DAT (1 coarse sand,
# 4 loam, 12 clay loam). The last one's weather folder (`lonely`) holds
# DEBILT88.DAT alone: its season cannot cross into 1989.
CASES = ('title = "Every way a season goes"\n[defaults]\ncrop_file = "CROPS.DAT"\n'
         'soil_file = "SOILS.DAT"\n'
         + _case("PS1 spring wheat at De Bilt", "DEBILT", 1, 1, 80, 130)
         + _case("PS2 maize at Seville, irrigated, variable water table", "SEVILLE", 5, 2, 100, 25,
                 _ps2(12, 1.5, 300, 5, 0, 200, "V", 4, False, _every(20, 104, 12, 6, 1.2)))
         + _case("saline irrigation water, fixed water table", "SEVILLE", 5, 2, 100, 25,
                 _ps2(12, 1.5, 300, 5, 0, 200, "F", 4, False, _every(20, 104, 12, 6, 8)))
         + _case("fallow, two applications on one crop day", "SEVILLE", 5, 2, 130, 25,
                 _ps2(4, 1.2, 300, 1, 0, 160, "V", 1.5, True, "[[30, 3, 0.8], [30, 2, 4], [60, 3, 0.8]]"))
         + _case("winter wheat crossing into 1989 (PS1)", "DEBILT", 2, 1, 288, 150)
         + _case("winter wheat crossing into 1989 (PS2, fixed water table)", "DEBILT", 2, 2, 288, 150,
                 _ps2(12, 0.5, 250, 2, 0, 300, "F", 1, False, "[]"))
         + _case("stop 1: rice in a Dutch May", "DEBILT", 4, 1, 135, 80)
         + _case("stop 2: tropical beet more than a year at De Bilt", "DEBILT", 16, 1, 105, 3)
         + _case("stop 3: dry coarse sand", "SEVILLE", 5, 2, 180, 25,
                 _ps2(1, 1.2, 15000, 1, 0, 1000, "V", 1.5, False, "[]"))
         + _case("stop 4: waterlogged over a fixed shallow table", "SEVILLE", 5, 2, 100, 25,
                 _ps2(12, 1.2, 5, 5, 2, 80, "F", 1.5, False, _every(1, 59, 1, 3, 1)))
         + _case("stop 5: the water table rises into the root zone", "SEVILLE", 5, 2, 100, 25,
                 _ps2(1, 1.5, 300, 2, 0, 100, "V", 4, False, _every(10, 110, 10, 8, 2)))
         + _case("no 1989 weather to cross into", "DEBILT", 2, 1, 288, 150, weather_dir="lonely"))

CASE_OUTCOMES = ["matured"] * 6 + ["stop1", "stop2", "stop3", "stop4", "stop5", "error"]

# An irrigation rule beside the schedule, two of its entries varied.
RULES = """title = "Irrigation by rule"
""" + DEFAULTS + """irrigate = { when = "depletion", trigger = 0.5, ECw = 2, leaching_fraction = 0.2 }

[vary]
irrigate.trigger = [0.3, 0.6]
irrigate.ECw = [1, 8]
"""

# Three seasons on one field, 1988 to 1990 (1990's weather is missing, so
# its season is an error), for three irrigation-water salinities.
SEQUENCE = """title = "Maize after maize at Seville"
sequence = 3
""" + DEFAULTS + """
[vary]
ECw = [0.5, 4, 8]
"""
