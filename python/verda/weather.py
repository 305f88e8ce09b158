"""Observed daily weather read as VERDA takes it: verda.read_weather_csv."""

import pandas as pd

from . import _verda

_ORDER = ["year", "doy", "TMAX", "TMIN", "PREC", "RHA", "E0", "SUNH", "ET0"]


def read_weather_csv(path, name=None, lat=None, lon=None, alt=None, fill_gaps=0):
    """A daily CSV (named columns, or NASA POWER's daily CSV; docs/files.md) as a
    DataFrame of VERDA's weather file: year, doy, TMAX, TMIN (C), PREC (cm/d),
    RHA (fraction), E0 (cm/d), SUNH (h/d), ET0 (cm/d), every day through
    METDAILY's daily Penman. The site (name, LAT, LON, ALT), the days filled and
    the whole years are in the frame's attrs. A fault raises ValueError."""
    columns, site = _verda.read_weather_csv(str(path), name, lat, lon, alt, fill_gaps)
    frame = pd.DataFrame({k: columns.get(k, []) for k in _ORDER})
    frame["year"] = frame["year"].astype("int64")
    frame["doy"] = frame["doy"].astype("int64")
    frame.attrs.update(site)
    return frame
