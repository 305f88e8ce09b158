"""Maps of a regional study: the stations at their coordinates coloured by
the yield of storage organs SSO and, when the study varies the salinity of
the groundwater (ECwg) or of the irrigation water (ECw), a second map of the
SSO lost to salinity.

The stations stand on a plain grid of longitude and latitude, its
north-south scale that of the middle latitude so that shapes look as on a
map, under the country outlines of Natural Earth's 1:110 million map as
Debian's python3-geopandas ships it (no outlines when it is not installed:
the page then says so), and the study's box (when it names one) is outlined.
A station whose scenarios all matured is a filled circle, one where a season
stopped a triangle, one where none could run a grey cross; a synthetic
station of the example data (named "GEN ...") bears a cross "+".
"""

import functools
import math
import os
import tomllib

from matplotlib import patheffects
import matplotlib.pyplot as plt
from matplotlib.lines import Line2D
from matplotlib.patches import Rectangle
import numpy as np

from . import labels

# The varied keys that are a salinity, in the order a map of the loss takes
# them.
SALINITY_KEYS = ("ECwg", "ECw")

# Colour maps whose lightness changes steadily, so that their order reads
# in grey print too: yield light where high, loss dark where high.
SSO_COLOURS = "viridis"
LOSS_COLOURS = "magma_r"

SSO_LABEL = labels.label("storage organs SSO", "summary", "SSO")
LOSS_LABEL = labels.label("SSO lost to salinity", "summary", "SSO")


# The example data's generated stations: made-up climates, not measurements
# (data/README.md).
SYNTHETIC_PREFIX = "GEN "
OUTLINE_STYLE = dict(color="#8c8c8c", linewidth=0.6, zorder=1)


def synthetic(stations):
    """Which stations of a table with station_name are generated ones."""
    return stations["station_name"].fillna("").astype(str).str.startswith(SYNTHETIC_PREFIX)


@functools.lru_cache(maxsize=1)
def country_rings():
    """The rings of the countries' outlines as (longitudes, latitudes)
    arrays with their bounds; None without python3-geopandas."""
    try:
        import geopandas
        world = geopandas.read_file(geopandas.datasets.get_path("naturalearth_lowres"))
    except (ImportError, ValueError, OSError):
        return None
    rings = []
    for shape in world.geometry:
        for polygon in getattr(shape, "geoms", [shape]):
            x, y = polygon.exterior.xy
            rings.append((np.asarray(x), np.asarray(y), polygon.bounds))
    return rings


def draw_outlines(ax, west, south, east, north):
    """The country outlines that reach into the view, as one line; False
    when there are none to draw from."""
    rings = country_rings()
    if rings is None:
        return False
    xs, ys = [], []
    for x, y, (x0, y0, x1, y1) in rings:
        if x1 >= west and x0 <= east and y1 >= south and y0 <= north:
            xs += [x, [np.nan]]
            ys += [y, [np.nan]]
    if xs:
        ax.plot(np.concatenate(xs), np.concatenate(ys), **OUTLINE_STYLE, label="country outlines")
    return True


def is_regional(summary):
    return "station" in summary.columns


def study_box(folder):
    """LATMIN, LATMAX, LONMIN, LONMAX of the study copied into the folder;
    None when it lists its stations instead."""
    for entry in sorted(os.listdir(folder)):
        if not entry.endswith(".toml"):
            continue
        try:
            with open(os.path.join(folder, entry), "rb") as f:
                weather = tomllib.load(f).get("defaults", {}).get("weather", {})
        except (OSError, ValueError):   # unreadable, not UTF-8, not TOML
            continue
        box = weather.get("box") if isinstance(weather, dict) else None
        if isinstance(box, list) and len(box) == 4:
            return [float(v) for v in box]
    return None


def salinity_key(keys):
    """The varied salinity key, if the study varies one."""
    return next((k for k in SALINITY_KEYS if k in keys), None)


def per_station(summary, rows):
    """One row per station of the summary, in its order: the station's
    number, name and coordinates, the mean SSO of its scenarios among `rows`
    that ran, how many of those ran and how many matured."""
    # A station that STATIONS does not hold has no place on the map.
    stations = summary.drop_duplicates("station").dropna(subset=["LAT", "LON"])
    stations = stations.set_index("station")[["station_name", "LAT", "LON"]]
    ran = rows[~rows["outcome"].isin(["error", "not planted"])]
    by = ran.groupby("station", sort=False)
    stations["SSO"] = by["SSO"].mean()
    stations["ran"] = by.size()
    stations["matured"] = ran[ran["outcome"] == "matured"].groupby("station", sort=False).size()
    return stations.fillna({"ran": 0, "matured": 0})


def sso_values(summary, keys):
    """The SSO map's values and what they are: at the lowest salinity when
    the study varies one, else over all of a station's scenarios."""
    key = salinity_key(keys)
    rows = summary
    what = "SSO"
    if key is not None:
        low = summary[key].min()
        rows = summary[summary[key] == low]
        what = f"SSO at {key} = {low:g} mS/cm"
    per = len(rows) // max(1, summary["station"].nunique())
    if per > 1:
        what += f", mean of the {per} scenarios of each station"
    return per_station(summary, rows), what


def loss_values(summary, keys):
    """Per station, its SSO at the lowest value of the salinity key less its
    SSO at the highest (each the mean over the other factors); None when the
    study varies no salinity."""
    key = salinity_key(keys)
    if key is None:
        return None, ""
    low, high = summary[key].min(), summary[key].max()
    fresh = per_station(summary, summary[summary[key] == low])
    saline = per_station(summary, summary[summary[key] == high])
    loss = fresh.copy()
    loss["SSO"] = fresh["SSO"] - saline["SSO"]
    loss["ran"] = np.minimum(fresh["ran"], saline["ran"])
    loss["matured"] = np.minimum(fresh["matured"], saline["matured"])
    return loss, f"SSO lost from {key} = {low:g} to {high:g} mS/cm"


def station_map(stations, title, label, colours, box):
    """The stations coloured by their value ("SSO"), with a colour bar
    labelled `label` and the box outlined."""
    lats, lons = stations["LAT"].astype(float), stations["LON"].astype(float)
    if box is not None:
        south, north, west, east = box
    else:
        south, north, west, east = lats.min(), lats.max(), lons.min(), lons.max()
    margin = 0.04 * max(north - south, east - west, 1.0)
    stretch = 1 / max(math.cos(math.radians((south + north) / 2)), 0.2)
    # The figure as high as the map needs beside its colour bar, with room
    # for the title, the axis label and the legend below.
    shape = (north - south + 2 * margin) * stretch / (east - west + 2 * margin)
    fig, ax = plt.subplots(figsize=(7.5, min(max(5.8 * shape, 2.5), 9) + 1.5), layout="constrained")
    fig.suptitle(title, fontsize=10)
    ok = (stations["ran"] > 0) & stations["SSO"].notna()
    done = ok & (stations["matured"] == stations["ran"])
    stopped = ok & ~done
    values = stations.loc[ok, "SSO"]
    low, high = (float(values.min()), float(values.max())) if len(values) else (0.0, 1.0)
    if low == high:
        low, high = low - 0.5, high + 0.5
    style = dict(cmap=colours, vmin=low, vmax=high, edgecolors="#000000", linewidths=0.4, zorder=3)
    points = None
    for shown, marker, size in ((done, "o", 26), (stopped, "^", 34)):
        drawn = ax.scatter(stations.loc[shown, "LON"], stations.loc[shown, "LAT"],
                           c=stations.loc[shown, "SSO"], marker=marker, s=size, **style)
        points = points or (drawn if shown.any() else None)
    failed = stations[~ok]
    ax.scatter(failed["LON"], failed["LAT"], marker="x", s=26, color="#7f7f7f", linewidths=1,
               zorder=3)
    if points is None:
        points = plt.cm.ScalarMappable(cmap=colours, norm=plt.Normalize(low, high))
    fig.colorbar(points, ax=ax, shrink=0.9, pad=0.02).set_label(label)

    fake = synthetic(stations)
    ax.plot(stations.loc[fake, "LON"], stations.loc[fake, "LAT"], linestyle="none", marker="+",
            markersize=5, markeredgewidth=0.9, color="#000000", zorder=4,
            label="synthetic station",
            # A white rim keeps the cross seen on the darkest colours.
            path_effects=[patheffects.withStroke(linewidth=2.4, foreground="#ffffff")])
    outlines = draw_outlines(ax, west - margin, south - margin, east + margin, north + margin)

    if box is not None:
        ax.add_patch(Rectangle((west, south), east - west, north - south, fill=False,
                               edgecolor="#000000", linestyle="--", linewidth=1, zorder=2,
                               label="the study's box"))
    ax.set_xlim(west - margin, east + margin)
    ax.set_ylim(south - margin, north + margin)
    ax.set_aspect(stretch)
    ax.set_xlabel(labels.label("longitude", "summary", "LON"))
    ax.set_ylabel(labels.label("latitude", "summary", "LAT"))

    marks = [Line2D([], [], marker="o", linestyle="", color="#ffffff", markeredgecolor="#000000",
                    label="every season matured")]
    if stopped.any():
        marks.append(Line2D([], [], marker="^", linestyle="", color="#ffffff",
                            markeredgecolor="#000000", label="a season stopped"))
    if (~ok).any():
        marks.append(Line2D([], [], marker="x", linestyle="", color="#7f7f7f", label="could not run"))
    if fake.any():
        marks.append(Line2D([], [], marker="+", linestyle="", color="#000000",
                            label="synthetic (GEN …)"))
    if box is not None:
        marks.append(Line2D([], [], linestyle="--", color="#000000", label="the study's box"))
    if outlines:
        marks.append(Line2D([], [], **OUTLINE_STYLE, label="countries"))
    ax.legend(handles=marks, loc="upper center", bbox_to_anchor=(0.5, -0.12),
              ncol=min(len(marks), 3), frameon=False)
    return fig


def unplaced(summary):
    """The record numbers of the stations STATIONS does not hold."""
    rows = summary.drop_duplicates("station")
    return [str(s) for s in rows.loc[rows["LAT"].isna() | rows["LON"].isna(), "station"]]


def map_figures(summary, keys, box):
    """(stem, caption, figure) of each map of a regional study."""
    stations, what = sso_values(summary, keys)
    maps = [("map-sso", f"Stations coloured by {what}",
             station_map(stations, what, SSO_LABEL, SSO_COLOURS, box))]
    loss, what = loss_values(summary, keys)
    if loss is not None:
        maps.append(("map-salinity-loss", f"Stations coloured by the {what}",
                     station_map(loss, what, LOSS_LABEL, LOSS_COLOURS, box)))
    return maps
