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
