"""verda-plot: pictures of a study's output folder.

    verda-plot OUTPUT_FOLDER [--scenario ID ...]

reads `summary.csv`, `daily.csv` (when the study wrote it) and the copy of
the study file from a folder written by `verda-study`, and writes into
OUTPUT_FOLDER/plots/ an SVG and a PNG of every picture and `index.html`,
which shows the study's title, the summary table (sortable by a click on a
column head) and every picture.

Pictures: a season chart for each chosen scenario (default: the first, the
last and the one of median yield), a response chart for each varied key and,
for a regional study, maps of its stations (verda/maps.py).
Every picture is drawn in a style that stays readable in grey print: lines
differ by dash pattern and marker as well as by colour.
"""

import argparse
import html
import json
import math
import os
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
                 "CFWATER", "ECsw", "PSI", "ZT", "PREC", "IRR"]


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
    """The varied keys: the columns of summary.csv between `name` and the
    scenario's fixed description."""
    columns = list(summary.columns)
    if "name" not in columns or FIRST_FIXED_COLUMN not in columns:
        raise PlotError("summary.csv lacks the columns name and site")
    return columns[columns.index("name") + 1:columns.index(FIRST_FIXED_COLUMN)]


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

def season_chart(row, days):
    """Aligned panels over crop days for one scenario: LAI; organ weights and
    TDM; in PS2 also CFWATER with the soil-solution EC, the root-zone
    suction with the water-table depth, and the daily rain and irrigation."""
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
        _water_panels(axes[2:], x, days)
    axes[-1].set_xlabel(labels.label("crop day", "daily", "CROPDAY"))
    axes[-1].set_xlim(x.min() - 0.5, x.max() + 0.5)
    return fig


def _water_panels(axes, x, days):
    ax = axes[0]
    ax.plot(x, days["CFWATER"], **_line(0), markevery=_every(x), label="CFWATER")
    ax.set_ylabel(labels.label("CFWATER", "daily", "CFWATER"))
    ax.set_ylim(0, 1.05)
    ec = ax.twinx()
    ec.plot(x, days["ECsw"], **_line(2), markevery=_every(x, 2), label="soil solution ECsw")
    ec.set_ylabel(labels.label("ECsw", "daily", "ECsw"))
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
    needed = ["CFWATER", "ECsw", "PSI", "ZT", "PREC", "IRR"]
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

def response_chart(summary, key, keys):
    """SSO and TDM against one varied key, one line per combination of the
    other factors (the scenario and the other varied keys); more than
    MAX_LINES combinations are drawn as their median and range."""
    rows = ran(summary).copy()
    rows["_base"] = [base_name(n, keys) for n in rows["name"]]
    # In a regional study each station is a factor of its own.
    stations = ["station"] if maps.is_regional(rows) else []
    others = ["_base"] + stations + [k for k in keys if k != key]
    xs, positions, ticks = _axis_values(rows[key])
    rows["_x"] = positions
    groups = list(rows.groupby(others, sort=False)) if others else [((), rows)]

    fig, axes = plt.subplots(1, 2, figsize=(9, 3.4), layout="constrained")
    fig.suptitle(f"Response to {key}", fontsize=10)
    for ax, column, text in ((axes[0], "SSO", "storage organs SSO"),
                             (axes[1], "TDM", "total dry matter TDM")):
        if len(groups) <= MAX_LINES:
            for k, (values, group) in enumerate(groups):
                group = group.sort_values("_x")
                ax.plot(group["_x"], group[column], **_line(k),
                        label=_group_label(values, others))
        else:
            table = rows.pivot_table(index="_x", columns=others, values=column)
            ax.fill_between(table.index, table.min(axis=1), table.max(axis=1),
                            color="#cccccc", label=f"range of {len(groups)} combinations")
            ax.plot(table.index, table.median(axis=1), **_line(0), label="median")
        ax.set_ylabel(labels.label(text, "summary", column))
        ax.set_xlabel(_key_label(key))
        # The range of the data, not from zero: responses are often small.
        ax.margins(x=0.04, y=0.1)
        if ticks is not None:
            ax.set_xticks(range(len(ticks)), ticks, rotation=30 if _long(ticks) else 0,
                          ha="right" if _long(ticks) else "center")
    _legend_outside(axes[1])
    return fig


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
        if name == "_base":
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
th {{ background: #eee; cursor: pointer; position: sticky; top: 0; }}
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
<p>{table_note} Click a column head to sort by it; click again to reverse.</p>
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
    function key(row) {{ var t = row.cells[col].textContent; var n = parseFloat(t);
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
    head = "".join(f"<th>{html.escape(str(c))}</th>" for c in summary.columns)
    texts = [not pd.api.types.is_numeric_dtype(summary[c]) for c in summary.columns]
    shown = text.head(MAX_TABLE_ROWS)
    body = "\n".join(
        "<tr>" + "".join(f'<td class="text">{_cell(v)}</td>' if t else f"<td>{_cell(v)}</td>"
                         for v, t in zip(row, texts)) + "</tr>"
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


def _cell(value):
    return html.escape(value)


# ---- The program ------------------------------------------------------------------

def plot_folder(folder, scenarios=None):
    """Writes every picture and index.html into folder/plots; returns the
    path of index.html."""
    summary, text, daily, title, keys = read_output(folder)
    plots = os.path.join(folder, "plots")
    os.makedirs(plots, exist_ok=True)
    sections = [map_section(summary, keys, folder, plots),
                season_section(summary, daily, plots, scenarios),
                response_section(summary, keys, plots)]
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
    note = f"Not in STATIONS, so not on the map: station {', '.join(missing)}." if missing else ""
    return ("Map of the stations", figures, note)


def season_section(summary, daily, plots, scenarios):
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
        svg, png = save(season_chart(row, days), plots, f"season-{sid}")
        figures.append((f"Season of scenario {sid}: {row['name']}", svg, png))
    note = f"No daily rows for scenario {', '.join(skipped)}." if skipped else ""
    return ("Seasons", figures, note)


def response_section(summary, keys, plots):
    if not keys:
        return None
    if ran(summary).empty:
        return ("Responses", [], "No scenario ran: no response charts.")
    figures = []
    for key in keys:
        svg, png = save(response_chart(summary, key, keys), plots, f"response-{_file_part(key)}")
        figures.append((f"Storage organs and total dry matter against {key}", svg, png))
    return ("Responses", figures, "")


def _file_part(key):
    return "".join(c if c.isalnum() or c in "-_" else "_" for c in key)


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="verda-plot",
        description="Pictures of a study's output folder: season charts, response "
                    "charts and index.html in OUTPUT_FOLDER/plots.")
    parser.add_argument("folder", metavar="OUTPUT_FOLDER")
    parser.add_argument("--scenario", metavar="ID", type=int, nargs="+",
                        help="season charts of these scenarios (default: the first, "
                             "the last and the median-yield one)")
    args = parser.parse_args(argv)
    try:
        index = plot_folder(args.folder, args.scenario)
    except FolderError as e:
        print(f"verda-plot: {e}", file=sys.stderr)
        return 2
    except (PlotError, OSError, KeyError, pd.errors.ParserError) as e:
        print(f"verda-plot: {e}", file=sys.stderr)
        return 1
    print(index)
    return 0


if __name__ == "__main__":
    sys.exit(main())
