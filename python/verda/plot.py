"""verda-plot: pictures of a study's output folder.

    verda-plot OUTPUT_FOLDER [--scenario ID ...] [--by KEY ...] [--ecsw]
    verda-plot TABLE.csv       # sensitivity indices or a calibration's fit

The second form draws the table of verda.sensitivity or the fit of
verda.calibrate, written as CSV, beside the file (verda/analysis_plot.py).

reads `summary.csv`, `daily.csv` (when the study wrote it) and the copy of
the study file from a folder written by `verda-study`, and writes into
OUTPUT_FOLDER/plots/ an SVG and a PNG of every picture and `index.html`,
which shows the study's title, the summary table (sortable by a click on a
column head) and every picture.

Pictures: a season chart for each chosen scenario (default: the first, the
last and the one of median yield), a response chart for each factor (each
varied key and, in a study of two or more [[scenario]] tables, their names)
and,
for a regional study, maps of its stations (verda/maps.py).
Every picture is drawn in a style that stays readable in grey print: lines
differ by dash pattern and marker as well as by colour.
"""

import argparse
import html
import json
import math
import os
import re
import sys
import textwrap
import tomllib

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (after the back end is chosen)
from matplotlib.patches import Patch  # noqa: E402
from matplotlib.ticker import FuncFormatter, NullFormatter  # noqa: E402
import numpy as np  # noqa: E402
import pandas as pd  # noqa: E402

from . import labels, maps  # noqa: E402

# The columns of summary.csv that follow the varied keys.
FIRST_FIXED_COLUMN = "site"
# A response chart draws at most this many factor combinations as lines;
# more are summarised by their median and range.
MAX_LINES = 6
# The summary table of index.html shows at most this many rows; summary.csv
# holds them all.
MAX_TABLE_ROWS = 2000
# Characters of a text tick of a response chart (a [[scenario]] table's name
# may be long).
MAX_TICK = 32
# Characters of a title line at the default size (a stop's message is long).
TITLE_WIDTH = 90

# Units of the scenario keys, for the axes of the response charts.
KEY_UNITS = {
    "year": "year",
    "PSOPT": "production situation",
    "ECe": "mS/cm",
    "ECw": "mS/cm",
    "ECwg": "mS/cm",
    "PLANTDAY": "day of the year",
    "SEED": "kg dry matter/ha",
    "MORT": "fraction",
    "PSIint": "hPa",
    "ASSC": "cm",
    "SSint": "cm",
    "ZTint": "cm",
    "yield_moisture": "fraction",
    # Factors without a unit: what their values are.
    "scenario_name": "[[scenario]] table",
    "irrigation": "schedule",
    # The irrigation rule's entries and the crop's values, varied one by one.
    "irrigate.fc": "hPa",
    "irrigate.refill": "fraction",
    "irrigate.amount": "cm",
    "irrigate.ECw": "mS/cm",
    "irrigate.leaching_fraction": "fraction",
    "irrigate.ECe_threshold": "mS/cm",
    "irrigate.min_interval": "d",
    "irrigate.first_day": "crop day",
    "irrigate.last_day": "crop day",
    "irrigate.max_total": "cm",
    "crop_values.PSIcrit": "hPa",
    "crop_values.HEATSUM": "°C·d",
}

# Line styles that stay apart in grey: a dark-to-light ramp of colours, each
# with its own dash pattern and marker.
STYLES = [
    dict(color="#000000", linestyle="-", marker="o"),
    dict(color="#1f4e9c", linestyle="--", marker="s"),
    dict(color="#b3501f", linestyle="-.", marker="^"),
    dict(color="#4d8f3a", linestyle=":", marker="D"),
    dict(color="#7a3d8f", linestyle=(0, (5, 1, 1, 1, 1, 1)), marker="v"),
    dict(color="#8c8c8c", linestyle=(0, (8, 2)), marker="x"),
]

SAVE_OPTIONS = {
    # No dates or random ids: the same folder gives the same files.
    "svg": dict(metadata={"Date": None}),
    "png": dict(dpi=110, metadata={"Software": None}),
}

plt.rcParams.update({
    "svg.hashsalt": "verda-plot",
    "axes.formatter.useoffset": False,   # 1000.05, not 0.05 and "+1e3"
    "font.size": 9,
    "axes.grid": True,
    "grid.color": "#d9d9d9",
    "grid.linewidth": 0.6,
    "lines.linewidth": 1.4,
    "lines.markersize": 4,
    "legend.fontsize": 8,
    "legend.frameon": False,
})


class PlotError(Exception):
    """An output folder that cannot be drawn."""


class FolderError(PlotError):
    """A folder that is not a whole output folder of verda-study: a run that
    did not finish, a file cut short or edited by hand (exit status 2)."""


# ---- Reading the output folder ------------------------------------------------

MANIFEST = "manifest.json"
# A manifest is a page of JSON; anything far larger is not one.
MAX_MANIFEST_BYTES = 16 << 20
# The columns the pictures and the page read, and those of them that hold
# numbers (empty in the row of a scenario that could not run).
SUMMARY_COLUMNS = ["scenario", "name", "site", "crop", "PSOPT", "outcome", "message", "SSO", "TDM"]
SUMMARY_NUMBERS = ["PSOPT", "SSO", "TDM"]
DAILY_COLUMNS = ["scenario", "CROPDAY", "LAI", "SLEAF", "SROOT", "SSTEM", "SSO", "TDM",
                 "CFWATER", "ECe", "ECsw", "PSI", "ZT", "PREC", "IRR"]


def read_output(folder):
    """The summary and daily tables (daily is None when not written), the
    study's title and the varied keys; FolderError when the folder is not a
    whole output folder."""
    manifest = read_manifest(folder)
    has_daily = "--no-daily" not in manifest["command"]
    summary_path = _whole_file(folder, "summary.csv")
    daily_path = _whole_file(folder, "daily.csv") if has_daily else None
    # Texts stay texts: an empty message is "", not a missing number.
    # The table shows the file's own texts; the pictures take numbers, where
    # an empty cell (a scenario that could not run) is a missing number.
    text = _read_csv(summary_path, dtype=str, keep_default_na=False)
    _check_columns(summary_path, text, SUMMARY_COLUMNS)
    if len(text) != manifest["scenarios"]:
        raise FolderError(f"{summary_path} has {len(text)} rows, but the manifest counts "
                          f"{manifest['scenarios']} scenarios")
    _check_numbers(summary_path, text, ["scenario"], whole=True)
    _check_numbers(summary_path, text, SUMMARY_NUMBERS)
    summary = text.apply(_numbers_or_texts)
    daily = None
    if daily_path:
        daily = _read_csv(daily_path)
        _check_columns(daily_path, daily, DAILY_COLUMNS)
        _check_numbers(daily_path, daily, ["scenario", "CROPDAY"], whole=True)
        _check_numbers(daily_path, daily, DAILY_COLUMNS[2:])
    return summary, text, daily, study_title(folder), varied_keys(summary)


def read_manifest(folder):
    """The manifest of a folder verda-study wrote; FolderError for any other
    folder (a killed run's staging folder has none)."""
    name = os.path.basename(os.path.abspath(folder))
    if not os.path.isdir(folder):
        raise FolderError(f"{folder} is not a folder")
    if name.startswith(".") and ".verda-study-" in name:
        raise FolderError(f"{folder} is the working folder of a verda-study run that did not "
                          "finish: plot the study's output folder")
    path = os.path.join(folder, MANIFEST)
    if not os.path.isfile(path):
        raise FolderError(f"{folder} holds no {MANIFEST}: it is not an output folder of "
                          "verda-study, or its run did not finish")
    not_ours = FolderError(f"{path}: not a manifest of verda-study")
    with open(path, "rb") as f:
        data = f.read(MAX_MANIFEST_BYTES + 1)
    try:
        manifest = json.loads(data.decode("utf-8")) if len(data) <= MAX_MANIFEST_BYTES else None
    except (ValueError, RecursionError):   # not UTF-8, not JSON, nested without end
        raise not_ours from None
    if not (isinstance(manifest, dict) and manifest.get("program") == "verda-study"
            and isinstance(manifest.get("command"), list)
            and all(isinstance(c, str) for c in manifest["command"])
            and type(manifest.get("scenarios")) is int):
        raise not_ours
    return manifest


def _whole_file(folder, name):
    """The path of a file the manifest implies, there and ending with its
    last line's end."""
    path = os.path.join(folder, name)
    if not os.path.isfile(path):
        raise FolderError(f"{path} is missing")
    with open(path, "rb") as f:
        if f.seek(0, os.SEEK_END) == 0:
            raise FolderError(f"{path} is empty")
        f.seek(-1, os.SEEK_END)
        if f.read(1) != b"\n":
            raise FolderError(f"{path} ends in the middle of a line: it is cut short")
    return path


def _read_csv(path, **options):
    try:
        return pd.read_csv(path, **options)
    except UnicodeDecodeError:
        raise FolderError(f"{path} is not UTF-8 text") from None
    except pd.errors.EmptyDataError:
        raise FolderError(f"{path} has no header line") from None
    except pd.errors.ParserError as e:
        raise FolderError(f"{path}: {' '.join(str(e).split())}") from None


def _check_columns(path, table, columns):
    missing = [c for c in columns if c not in table.columns]
    if missing:
        raise FolderError(f"{path} lacks the column{'s' if len(missing) > 1 else ''} "
                          f"{', '.join(missing)}")


def _check_numbers(path, table, columns, whole=False):
    """Every cell of the columns a number (or empty); `whole`: a whole number,
    never empty."""
    for column in columns:
        kind = table[column].dtype
        if pd.api.types.is_integer_dtype(kind) or (pd.api.types.is_numeric_dtype(kind) and not whole):
            continue
        cells = table[column].replace("", np.nan)
        numbers = pd.to_numeric(cells, errors="coerce")
        bad = numbers.isna() & cells.notna()
        if whole:
            bad |= numbers.isna() | (numbers % 1 != 0)
        if bad.any():
            row = int(np.flatnonzero(bad.to_numpy())[0])
            cell = str(table[column].iloc[row])
            cell = cell if len(cell) <= 40 else cell[:40] + "..."
            raise FolderError(f"{path}: {column} of row {row + 1} is \"{cell}\", not a "
                              f"{'whole ' if whole else ''}number")


def _numbers_or_texts(column):
    """A column of numbers (empty cells missing) when every filled cell is a
    number, else the texts as they stand."""
    numbers = pd.to_numeric(column.replace("", np.nan), errors="coerce")
    filled = column != ""
    return numbers if numbers[filled].notna().all() and filled.any() else column


def study_title(folder):
    """The title of the study file copied into the folder, else the folder's
    name."""
    for entry in sorted(os.listdir(folder)):
        if entry.endswith(".toml"):
            try:
                with open(os.path.join(folder, entry), "rb") as f:
                    title = tomllib.load(f).get("title")
            except (OSError, ValueError):   # unreadable, not UTF-8, not TOML
                continue
            if isinstance(title, str) and title:
                return title
    return os.path.basename(os.path.abspath(folder))


def varied_keys(summary):
    """The factors summary.csv names: the columns between `name` and the
    scenario's fixed description, the varied keys and scenario_name (the
    [[scenario]] tables), but for the labels of a varied key's values."""
    columns = list(summary.columns)
    if "name" not in columns or FIRST_FIXED_COLUMN not in columns:
        raise PlotError("summary.csv lacks the columns name and site")
    between = columns[columns.index("name") + 1:columns.index(FIRST_FIXED_COLUMN)]
    return [c for c in between if c not in LABEL_COLUMNS.values()]


def ran(summary):
    """The rows of scenarios that ran (matured or stopped)."""
    return summary[~summary["outcome"].isin(["error", "not planted"])]


def default_scenarios(summary):
    """The first, the last and the median-yield scenario, each once."""
    rows = ran(summary)
    if rows.empty:
        return []
    by_yield = rows.sort_values(["SSO", "scenario"], kind="stable")
    median = by_yield["scenario"].iloc[(len(by_yield) - 1) // 2]
    picked = [rows["scenario"].iloc[0], median, rows["scenario"].iloc[-1]]
    return sorted(set(int(s) for s in picked))


# ---- Season charts --------------------------------------------------------------

def season_chart(row, days, ecsw=False):
    """Aligned panels over crop days for one scenario: LAI; organ weights and
    TDM; in PS2 also CFWATER with the root zone's ECe as the report gives it
    (`ecsw`: and the soil solution's ECsw), the root-zone suction with the
    water-table depth, and the daily rain and irrigation."""
    water = _has_water(row, days)
    panels = 5 if water else 2
    fig, axes = plt.subplots(panels, 1, sharex=True, figsize=(7.5, 1.75 * panels + 0.9),
                             layout="constrained")
    x = days["CROPDAY"].to_numpy()
    title = [f"Scenario {int(row['scenario'])}: {row['name']}",
             f"{row['crop']}, {_site_text(row)}, {_outcome_text(row)}"]
    fig.suptitle("\n".join(textwrap.fill(line, TITLE_WIDTH) for line in title), fontsize=10)

    ax = axes[0]
    ax.plot(x, days["LAI"], **_line(0), markevery=_every(x), label="LAI")
    ax.set_ylabel(labels.label("LAI", "daily", "LAI"))
    ax.set_ylim(bottom=0)

    ax = axes[1]
    organs = [("SLEAF", "leaves"), ("SROOT", "roots"), ("SSTEM", "stems"),
              ("SSO", "storage organs"), ("TDM", "total dry matter")]
    for k, (column, label) in enumerate(organs):
        ax.plot(x, days[column], **_line(k), markevery=_every(x, k), label=f"{label} {column}")
    ax.set_ylabel(labels.label("dry weight", "daily", "TDM"))
    ax.set_ylim(bottom=0)
    _legend_outside(ax)

    if water:
        _water_panels(axes[2:], x, days, ecsw)
    axes[-1].set_xlabel(labels.label("crop day", "daily", "CROPDAY"))
    axes[-1].set_xlim(x.min() - 0.5, x.max() + 0.5)
    return fig


def _water_panels(axes, x, days, ecsw):
    ax = axes[0]
    ax.plot(x, days["CFWATER"], **_line(0), markevery=_every(x), label="CFWATER")
    ax.set_ylabel(labels.label("CFWATER", "daily", "CFWATER"))
    ax.set_ylim(0, 1.05)
    ec = ax.twinx()
    ec.plot(x, days["ECe"], **_line(2), markevery=_every(x, 2), label="root-zone ECe")
    if ecsw:
        ec.plot(x, days["ECsw"], **_line(3), markevery=_every(x, 3), label="soil solution ECsw")
    ec.set_ylabel(labels.label("ECe, ECsw" if ecsw else "ECe", "daily", "ECe"))
    # A flat ECe near 1000 would tick as 1000.05 and reach into the legend.
    ec.yaxis.set_major_formatter(FuncFormatter(lambda v, _: f"{v:.4g}"))
    ec.set_ylim(bottom=0)
    ec.grid(False)
    _legend_outside(ax, ec)

    ax = axes[1]
    ax.plot(x, days["PSI"], **_line(0), markevery=_every(x), label="root-zone suction PSI")
    _suction_axis(ax, days["PSI"])
    zt = ax.twinx()
    zt.plot(x, days["ZT"], **_line(1), markevery=_every(x, 1), label="water-table depth ZT")
    zt.set_ylabel(labels.label("ZT", "daily", "ZT"))
    zt.invert_yaxis()        # depth: deeper is lower
    zt.grid(False)
    _legend_outside(ax, zt)

    ax = axes[2]
    # Bars only on wet days: a bar of zero height is not seen but costs time.
    rain, irrigation = days["PREC"].to_numpy(), days["IRR"].to_numpy()
    wet = rain > 0
    rain_style = dict(color="#404040")
    irrigation_style = dict(facecolor="#b0b0b0", edgecolor="#000000", linewidth=0.5, hatch="////")
    ax.bar(x[wet] - 0.2, rain[wet], width=0.8, **rain_style)
    wet = irrigation > 0
    ax.bar(x[wet] + 0.2, irrigation[wet], width=0.8, **irrigation_style)
    handles = [Patch(**rain_style), Patch(**irrigation_style)]
    names = ["rain PREC", "irrigation IRR"]
    # A study with an irrigation rule: its applications marked apart.
    if "RULEIRR" in days:
        ruled = days["RULEIRR"].to_numpy()
        applied = ruled > 0
        rule_style = dict(facecolor="#ffffff", edgecolor="#000000", linewidth=0.8, hatch="xx")
        ax.bar(x[applied] + 0.2, ruled[applied], width=0.8, **rule_style)
        handles.append(Patch(**rule_style))
        names.append("by the rule RULEIRR")
    ax.set_ylabel(labels.label("water", "daily", "PREC"))
    ax.set_ylim(0, max(0.1, np.nanmax(rain), np.nanmax(irrigation)) * 1.1)
    # The legend shows both kinds of bar also in a season without one of them.
    ax.legend(handles, names, loc="upper left", bbox_to_anchor=(1.01, 1.0))


def _suction_axis(ax, psi):
    """Suction spans decades in a dry season: a log axis then, with plain
    numbers; a linear one otherwise."""
    low, high = float(psi.min()), float(psi.max())
    if low > 0 and high / low > 20:
        ax.set_yscale("log")
        ax.yaxis.set_major_formatter(FuncFormatter(lambda v, _: f"{v:g}"))
        ax.yaxis.set_minor_formatter(NullFormatter())
    ax.set_ylabel(labels.label("PSI", "daily", "PSI"))


def _has_water(row, days):
    """A PS2 season with its water columns filled."""
    if int(row["PSOPT"]) != 2:
        return False
    needed = ["CFWATER", "ECe", "PSI", "ZT", "PREC", "IRR"]
    return all(c in days and days[c].notna().any() for c in needed)


def _site_text(row):
    year = row.get("year")
    if year is None or (isinstance(year, float) and math.isnan(year)) or year == "":
        return str(row["site"])
    return f"{row['site']} {int(year)}"


def _outcome_text(row):
    if row["message"]:
        return f"{row['outcome']} ({row['message'].strip()})"
    return str(row["outcome"])


# ---- Response charts ------------------------------------------------------------

def response_chart(summary, key, keys, by=()):
    """SSO and TDM against one factor, one line per combination of the other
    factors (the [[scenario]] tables, the other varied keys and, in a regional
    study, the stations); more than MAX_LINES combinations are drawn as their
    median and range. `by`: one line per combination of these factors only,
    the median over the others with their range as a band."""
    rows = ran(summary).copy()
    others = [f for f in factors(rows, keys) if f != key]
    grouping = [f for f in by if f != key] if by else others
    xs, positions, ticks = _axis_values(rows[LABEL_COLUMNS.get(key, key)]
                                        if LABEL_COLUMNS.get(key) in rows else rows[key])
    rows["_x"] = positions
    by_what = grouping[0] if len(grouping) == 1 else grouping   # a value, not a 1-tuple
    groups = list(rows.groupby(by_what, sort=False)) if grouping else [((), rows)]
    if by and len(groups) > MAX_LINES:
        raise PlotError(f"--by {' --by '.join(by)} gives {len(groups)} lines in the chart of "
                        f"{key}: at most {MAX_LINES} are drawn")

    if ticks is not None:
        ticks = [t if len(t) <= MAX_TICK else t[:MAX_TICK - 1] + "…" for t in ticks]
    # Long texts are slanted, many of them upright, with room below the axes.
    angle = 0 if ticks is None or not _long(ticks) else 90 if len(ticks) > 6 else 30
    extra = 0.075 * max(len(t) for t in ticks) * math.sin(math.radians(angle)) if angle else 0
    fig, axes = plt.subplots(1, 2, figsize=(9, 3.4 + extra), layout="constrained")
    fig.suptitle(f"Response to {key}", fontsize=10)
    for ax, column, text in ((axes[0], "SSO", "storage organs SSO"),
                             (axes[1], "TDM", "total dry matter TDM")):
        band = _bars if ticks is not None else _band
        if by:
            _median_lines(ax, groups, grouping, column, len(others) > len(grouping), band)
        elif len(groups) <= MAX_LINES:
            for k, (values, group) in enumerate(groups):
                group = group.sort_values("_x")
                ax.plot(group["_x"], group[column], **_line(k),
                        label=_group_label(values, grouping))
        else:
            table = rows.pivot_table(index="_x", columns=grouping, values=column)
            band(ax, table.index, table.min(axis=1), table.max(axis=1), color="#cccccc",
                 label=f"range of {len(groups)} combinations")
            ax.plot(table.index, table.median(axis=1), **_line(0), label="median")
        ax.set_ylabel(labels.label(text, "summary", column))
        ax.set_xlabel(_key_label(key))
        # The range of the data, not from zero: responses are often small.
        ax.margins(x=0.04, y=0.1)
        if ticks is not None:
            ax.set_xticks(range(len(ticks)), ticks, rotation=angle,
                          ha="right" if angle == 30 else "center")
            # Texts have no order: their points are not joined.
            for line in ax.get_lines():
                line.set_linestyle("none")
    _legend_outside(axes[1])
    return fig


def _median_lines(ax, groups, grouping, column, folded, band):
    """A line per group: the median at each x over the factors not grouped
    by, with their range as a light band when any are folded in."""
    for k, (values, group) in enumerate(groups):
        at = group.groupby("_x")[column]
        median = at.median()
        style = _line(k)
        label = _group_label(values, grouping)
        if folded:
            band(ax, median.index, at.min(), at.max(), color=style["color"], alpha=0.15)
            label += " (median, range)"
        ax.plot(median.index, median, **style, label=label)


def _band(ax, x, low, high, **style):
    """A range over a numeric axis: a band."""
    ax.fill_between(x, low, high, linewidth=0, **style)


def _bars(ax, x, low, high, **style):
    """A range over texts, which have nothing between them: a bar at each."""
    ax.vlines(x, low, high, linewidth=7, **style)


# Columns that label a factor's values in short.
LABEL_COLUMNS = {"irrigation": "irrigation_label"}


def factors(rows, keys):
    """The factors of a study's scenarios: its [[scenario]] tables (the
    scenario_name column, or in a folder without it their names taken from
    `name`), its varied keys and, in a regional study, its stations. Adds the
    column _base for names taken from `name`."""
    found = list(keys)
    if "scenario_name" not in keys:
        rows["_base"] = [base_name(n, keys) for n in rows["name"]]
        found.insert(0, "_base")
    if maps.is_regional(rows):
        found.append("station")
    return found


def base_name(name, keys):
    """A scenario's own name: its name without the varied values that
    follow it (`irrigated ECw=2 PLANTDAY=130` -> `irrigated`)."""
    for key in reversed(keys):
        cut = name.rfind(f" {key}=")
        if cut >= 0:
            name = name[:cut]
        elif name.startswith(f"{key}="):
            name = ""
    return name


def _axis_values(column):
    """Numeric values stand on a numeric axis; texts at positions 0, 1, ...
    with their texts as ticks."""
    numeric = pd.to_numeric(column, errors="coerce")
    if numeric.notna().all():
        return numeric, numeric.to_numpy(), None
    ticks = list(dict.fromkeys(column.astype(str)))
    return column, column.astype(str).map(ticks.index).to_numpy(), ticks


def _group_label(values, others):
    if not isinstance(values, tuple):
        values = (values,)
    parts = []
    for name, value in zip(others, values):
        if name in ("_base", "scenario_name"):
            if value:
                parts.append(str(value))
        else:
            parts.append(f"{name}={_short(value)}")
    return ", ".join(parts) or "all scenarios"


def _key_label(key):
    unit = KEY_UNITS.get(key)
    return f"{key} ({unit})" if unit else key


def _short(value):
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    return str(value)


def _long(ticks):
    return sum(len(t) for t in ticks) > 40


# ---- Drawing helpers ------------------------------------------------------------

def _line(k):
    return dict(STYLES[k % len(STYLES)])


def _every(x, k=0):
    """About a dozen markers per line, offset per line so they do not sit on
    top of one another."""
    step = max(1, len(x) // 12)
    return (k * step // len(STYLES), step)


def _legend_outside(ax, *twins):
    handles, labels = ax.get_legend_handles_labels()
    for twin in twins:
        h, l = twin.get_legend_handles_labels()
        handles += h
        labels += l
    (twins[-1] if twins else ax).legend(handles, labels, loc="upper left",
                                        bbox_to_anchor=(1.12 if twins else 1.01, 1.0))


def save(fig, plots, stem):
    """stem.svg and stem.png in the plots folder; returns the two names."""
    names = []
    for ext, options in SAVE_OPTIONS.items():
        name = f"{stem}.{ext}"
        _replace(os.path.join(plots, name), lambda path: fig.savefig(path, format=ext, **options))
        names.append(name)
        # The layout is done: the second picture keeps it.
        fig.set_layout_engine("none")
    plt.close(fig)
    return names


def _replace(path, write):
    """Writes through a temporary file renamed over the old one, so an
    interrupted run leaves the earlier picture whole."""
    temporary = path + ".tmp"
    try:
        write(temporary)
        os.replace(temporary, path)
    finally:
        if os.path.exists(temporary):
            os.remove(temporary)


# ---- The page ---------------------------------------------------------------------

PAGE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>{title}</title>
<style>
body {{ font-family: sans-serif; margin: 1.5em; color: #111; }}
table {{ border-collapse: collapse; font-size: 0.8em; }}
th, td {{ border: 1px solid #bbb; padding: 0.15em 0.4em; text-align: right; white-space: nowrap; }}
th {{ background: #eee; cursor: pointer; position: sticky; top: 0; vertical-align: bottom; }}
th .unit {{ display: block; font-weight: normal; font-size: 0.85em; color: #444; }}
td.text {{ text-align: left; }}
.scroll {{ max-height: 30em; overflow: auto; display: inline-block; }}
figure {{ margin: 1em 0; }}
figure img {{ max-width: 100%; border: 1px solid #ddd; }}
</style>
</head>
<body>
<h1>{title}</h1>
<p>{counts}</p>
<h2>Summary</h2>
<p>{table_note} Numbers are shown to 4 significant digits (summary.csv holds them in
full); under each column's name stands its unit. Click a column head to sort by it; click
again to reverse.</p>
<div class="scroll">
<table id="summary">
<thead><tr>{head}</tr></thead>
<tbody>
{body}
</tbody>
</table>
</div>
{sections}
<script>
// Sort the summary table by the clicked column: numbers as numbers, texts
// as texts; a second click on the same head reverses the order.
document.querySelectorAll("#summary th").forEach(function (th, col) {{
  th.addEventListener("click", function () {{
    var body = document.querySelector("#summary tbody");
    var rows = Array.from(body.rows);
    var up = th.dataset.order !== "up";
    document.querySelectorAll("#summary th").forEach(function (h) {{ delete h.dataset.order; }});
    th.dataset.order = up ? "up" : "down";
    // A number sorts by its full value (data-v), not by the digits shown.
    function key(row) {{ var c = row.cells[col];
      var t = c.dataset.v !== undefined ? c.dataset.v : c.textContent; var n = parseFloat(t);
      return t !== "" && isFinite(t) ? n : t; }}
    rows.sort(function (a, b) {{ var x = key(a), y = key(b);
      var c = typeof x === typeof y ? (x < y ? -1 : x > y ? 1 : 0) : (typeof x === "number" ? -1 : 1);
      return up ? c : -c; }});
    rows.forEach(function (row) {{ body.appendChild(row); }});
  }});
}});
// Mark every picture that did not load, so a reader (or a test) sees it.
window.addEventListener("load", function () {{
  var failed = 0;
  document.querySelectorAll("img").forEach(function (img) {{
    if (!img.complete || img.naturalWidth === 0) {{ img.dataset.failed = "yes"; failed++; }}
  }});
  document.body.dataset.images = failed ? "failed " + failed : "loaded";
}});
</script>
</body>
</html>
"""


def write_index(plots, title, summary, text, sections):
    """index.html: title, summary table (`text`: the cells as summary.csv
    writes them) and every picture. `sections` is a list of (heading,
    [(caption, svg name, png name)], note)."""
    # SSOfresh is shown only when the study gives yield_moisture.
    columns = [c for c in summary.columns if c != "SSOfresh" or (text[c] != "").any()]
    head = "".join(_head(c) for c in columns)
    numeric = [pd.api.types.is_numeric_dtype(summary[c]) for c in columns]
    shown = text[columns].head(MAX_TABLE_ROWS)
    body = "\n".join("<tr>" + "".join(_td(v, n) for v, n in zip(row, numeric)) + "</tr>"
                     for row in shown.itertuples(index=False))
    if len(summary) > len(shown):
        table_note = f"The first {len(shown)} of {len(summary)} scenarios; summary.csv holds all."
    else:
        table_note = f"All {len(summary)} scenarios."
    counts = ", ".join(f"{n} {outcome}" for outcome, n in
                       summary["outcome"].value_counts(sort=False).items())
    parts = []
    for heading, figures, note in sections:
        parts.append(f"<h2>{html.escape(heading)}</h2>")
        if note:
            parts.append(f"<p>{html.escape(note)}</p>")
        for caption, svg, png in figures:
            parts.append(f'<figure><img src="{svg}" alt="{html.escape(caption)}">'
                         f'<figcaption>{html.escape(caption)} '
                         f'(<a href="{svg}">SVG</a>, <a href="{png}">PNG</a>)</figcaption></figure>')
    page = PAGE.format(title=html.escape(title), counts=f"{len(summary)} scenarios: {counts}.",
                       table_note=table_note, head=head, body=body, sections="\n".join(parts))

    def write(path):
        with open(path, "w", encoding="utf-8") as f:
            f.write(page)
    _replace(os.path.join(plots, "index.html"), write)


def _head(column):
    """The column's name and, below it, its unit (from the column table, or
    the key's for a varied key)."""
    unit = labels.UNITS["summary"].get(column) or KEY_UNITS.get(column, "")
    unit = "" if unit in ("", "–") else unit
    span = f'<span class="unit">{html.escape(unit)}</span>' if unit else ""
    return f'<th data-column="{html.escape(column)}">{html.escape(column)}{span}</th>'


def _td(value, numeric):
    """A cell of the table: a number to 4 significant digits with its full
    value in data-v, a text as it stands."""
    if not numeric:
        return f'<td class="text">{html.escape(value)}</td>'
    if value == "":
        return "<td></td>"
    return f'<td data-v="{html.escape(value)}">{html.escape(significant(value))}</td>'


def significant(text, digits=4):
    """A number of summary.csv to `digits` significant digits: a whole number
    as written, large ones without an exponent (12350 kg/ha, not 1.235e+04)."""
    try:
        return str(int(text))
    except ValueError:
        pass
    x = float(text)
    shown = f"{x:.{digits}g}"
    if "e+" in shown and math.isfinite(x):
        shown = str(int(round(x, digits - 1 - int(math.floor(math.log10(abs(x)))))))
    return shown


# ---- The program ------------------------------------------------------------------

def plot_folder(folder, scenarios=None, by=(), ecsw=False):
    """Writes every picture and index.html into folder/plots; returns the
    path of index.html. `by`: the factors the response charts draw a line
    for each combination of; `ecsw`: the season charts show ECsw beside ECe."""
    summary, text, daily, title, keys = read_output(folder)
    known = [f for f in factors(summary.copy(), keys) if f != "_base"]
    unknown = [f for f in by if f not in known]
    if unknown:
        raise PlotError(f"--by {unknown[0]}: not a factor of this study (its factors: "
                        f"{', '.join(known) or 'none'})")
    plots = os.path.join(folder, "plots")
    os.makedirs(plots, exist_ok=True)
    sections = [map_section(summary, keys, folder, plots),
                season_section(summary, daily, plots, scenarios, ecsw),
                response_section(summary, keys, plots, by),
                years_section(summary, plots),
                sequences_section(summary, keys, plots)]
    write_index(plots, title, summary, text, [s for s in sections if s])
    return os.path.join(plots, "index.html")


def map_section(summary, keys, folder, plots):
    """The maps of a regional study's stations; None for a study of sites."""
    if not maps.is_regional(summary):
        return None
    if ran(summary).empty:
        return ("Map of the stations", [], "No scenario ran: no map.")
    figures = []
    for stem, caption, fig in maps.map_figures(summary, keys, maps.study_box(folder)):
        svg, png = save(fig, plots, stem)
        figures.append((caption, svg, png))
    missing = maps.unplaced(summary)
    notes = [f"Not in STATIONS, so not on the map: station {', '.join(missing)}."] if missing else []
    stations = summary.drop_duplicates("station")
    fake = int(maps.synthetic(stations).sum())
    if fake:
        notes.append(f"{fake} of the {len(stations)} stations are synthetic (named GEN …, marked "
                     "+ on the map): generated climates of the example data, not measurements, "
                     "some of them in the sea (data/README.md).")
    if maps.country_rings() is None:
        notes.append("No country outlines: python3-geopandas, which ships them, is not "
                     "installed (tools/deps installs it).")
    return ("Map of the stations", figures, " ".join(notes))


def season_section(summary, daily, plots, scenarios, ecsw=False):
    known = set(int(s) for s in summary["scenario"])
    missing = [s for s in scenarios or [] if s not in known]
    if missing:
        raise PlotError(f"no scenario {missing[0]} in summary.csv")
    if daily is None:
        return ("Seasons", [], "The study was run without daily rows (--no-daily): no season charts.")
    chosen = scenarios or default_scenarios(summary)
    figures, skipped = [], []
    for sid in chosen:
        row = summary[summary["scenario"] == sid].iloc[0]
        days = daily[daily["scenario"] == sid]
        if days.empty:
            skipped.append(f"{sid} ({row['outcome']})")
            continue
        svg, png = save(season_chart(row, days, ecsw), plots, f"season-{sid}")
        figures.append((f"Season of scenario {sid}: {row['name']}", svg, png))
    note = f"No daily rows for scenario {', '.join(skipped)}." if skipped else ""
    return ("Seasons", figures, note)


def response_section(summary, keys, plots, by=()):
    if not keys:
        return None
    if ran(summary).empty:
        return ("Responses", [], "No scenario ran: no response charts.")
    figures = []
    for key in keys:
        svg, png = save(response_chart(summary, key, keys, by), plots,
                        f"response-{_file_part(key)}")
        figures.append((f"Storage organs and total dry matter against {key}", svg, png))
    return ("Responses", figures, "")


YEAR_IN_NAME = re.compile(r"(?:^| )year=(\d+)$")


def weather_years(summary):
    """The weather year of every row of a study on a series or on generated
    weather (its name ends with year=YYYY); None for other studies."""
    years = summary["name"].astype(str).str.extract(YEAR_IN_NAME, expand=False)
    return None if years.isna().any() else years.astype(int)


def years_chart(summary):
    """The distribution of SSO and TDM over the weather years: an exceedance
    curve (the share of years with at least that much) per factor level, the
    level being the scenario's name without its year."""
    rows = ran(summary).copy()
    rows["_level"] = [YEAR_IN_NAME.sub("", str(n)) or "all scenarios" for n in rows["name"]]
    fig, axes = plt.subplots(1, 2, figsize=(9, 3.4), layout="constrained")
    fig.suptitle("Over the weather years", fontsize=10)
    for ax, column, text in ((axes[0], "SSO", "storage organs SSO"),
                             (axes[1], "TDM", "total dry matter TDM")):
        for k, (level, group) in enumerate(rows.groupby("_level", sort=False)):
            if k >= MAX_LINES:
                break
            values = group[column].sort_values(ascending=False).to_numpy()
            share = [(i + 1) / (len(values) + 1) for i in range(len(values))]
            ax.plot(values, share, **_line(k), label=level)
        ax.set_xlabel(labels.label(text, "summary", column))
        ax.set_ylabel("share of years exceeded")
        ax.set_ylim(0, 1)
    _legend_outside(axes[1])
    return fig


def years_section(summary, plots):
    years = weather_years(summary)
    if years is None or years.nunique() < 2:
        return None
    if ran(summary).empty:
        return ("Over the years", [], "No scenario ran: no distribution over the years.")
    svg, png = save(years_chart(summary), plots, "years")
    return ("Over the years", [(f"Storage organs and total dry matter over {years.nunique()} weather years "
                                "(exceedance curves)", svg, png)], "")


# At most this many panels side by side in the chart of the seasons in
# sequence, one per value of the first varied key.
MAX_PANELS = 4


def sequences_chart(summary, keys):
    """SSO and the final ECe of every season of a study of seasons in
    sequence against the season, a line per sequence: a column of panels per
    value of the first varied key, a line per combination of the others."""
    panels = list(dict.fromkeys(summary[keys[0]]))[:MAX_PANELS] if keys else [None]
    fig, axes = plt.subplots(2, len(panels), figsize=(2.9 * len(panels) + 2.2, 5.2),
                             layout="constrained", squeeze=False, sharex=True, sharey="row")
    fig.suptitle("Over the seasons in sequence", fontsize=10)
    for j, level in enumerate(panels):
        part = summary if level is None else summary[summary[keys[0]] == level]
        for k, (_, group) in enumerate(part.groupby("sequence", sort=False)):
            if k >= MAX_LINES:
                break
            others = keys[1:]
            label = _group_label(tuple(group[o].iloc[0] for o in others), others) if others else \
                f"sequence {group['sequence'].iloc[0]}"
            for i, column in enumerate(("SSO", "ECefinal")):
                axes[i][j].plot(group["season"], group[column], **_line(k), label=label)
        if level is not None:
            axes[0][j].set_title(f"{keys[0]}={_short(level)}", fontsize=9)
        axes[1][j].set_xlabel("season")
    axes[0][0].set_ylabel(labels.label("storage organs SSO", "summary", "SSO"))
    axes[1][0].set_ylabel(labels.label("final ECe", "summary", "ECefinal"))
    _legend_outside(axes[0][-1])
    return fig


def sequences_section(summary, keys, plots):
    if "season" not in summary.columns:
        return None
    if ran(summary).empty:
        return ("Over the seasons", [], "No scenario ran: no chart of the seasons.")
    svg, png = save(sequences_chart(summary, keys), plots, "sequences")
    levels = summary[keys[0]].nunique() if keys else 1
    note = (f"The first {MAX_PANELS} of {levels} values of {keys[0]} are drawn." if levels > MAX_PANELS
            else "")
    return ("Over the seasons", [("Storage organs and the root zone's final ECe, season by season "
                                  "(a season that could not run is a gap)", svg, png)], note)


def _file_part(key):
    return "".join(c if c.isalnum() or c in "-_" else "_" for c in key)


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="verda-plot",
        description="Pictures of a study's output folder: season charts, response "
                    "charts and index.html in OUTPUT_FOLDER/plots; or of a CSV file of "
                    "sensitivity indices or of a calibration's fit, beside it.")
    parser.add_argument("folder", metavar="OUTPUT_FOLDER",
                        help="an output folder of verda-study, or a CSV file written from "
                             "verda.sensitivity's table or a Calibration's fit")
    parser.add_argument("--scenario", metavar="ID", type=int, nargs="+",
                        help="season charts of these scenarios (default: the first, "
                             "the last and the median-yield one)")
    parser.add_argument("--by", metavar="KEY", action="append", default=[],
                        help="the response charts draw a line for each value of this factor "
                             "(a varied key, scenario_name or station; repeatable), the median "
                             "and range over the others")
    parser.add_argument("--ecsw", action="store_true",
                        help="the season charts show the soil solution's ECsw beside ECe")
    args = parser.parse_args(argv)
    if os.path.isfile(args.folder):
        return _plot_table(args.folder)
    try:
        index = plot_folder(args.folder, args.scenario, args.by, args.ecsw)
    except FolderError as e:
        print(f"verda-plot: {e}", file=sys.stderr)
        return 2
    except (PlotError, OSError, KeyError, pd.errors.ParserError) as e:
        print(f"verda-plot: {e}", file=sys.stderr)
        return 1
    print(index)
    return 0


def _plot_table(path):
    from .analysis_plot import TableError, plot_table
    try:
        print(plot_table(path))
    except (TableError, pd.errors.ParserError, UnicodeDecodeError) as e:
        print(f"verda-plot: {path}: {e}", file=sys.stderr)
        return 2
    except OSError as e:
        print(f"verda-plot: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
