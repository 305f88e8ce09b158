"""Pictures of a sensitivity analysis and of a calibration, for verda-plot.

    verda-plot indices.csv     # the table of verda.sensitivity, written by to_csv
    verda-plot fit.csv         # a Calibration's .fit, written by to_csv

write indices.svg and indices.png (fit.svg, fit.png) beside the file: the
indices as bars with their intervals, one panel per output; the observed
against the simulated values of the fitted seasons, with the 1:1 line.
"""

import os

import matplotlib.pyplot as plt
import numpy as np
import pandas as pd

from .labels import UNITS
from .plot import SAVE_OPTIONS, _replace   # the Agg back end and the style of verda-plot

# The two bars of a key: dark and plain, light and hatched, apart in grey.
BARS = (dict(color="#1f3f73"), dict(color="#c9d3e3", hatch="///", edgecolor="#1f3f73"))
SOBOL = (("S1", "first-order S1"), ("ST", "total ST"))
MORRIS = (("mu_star", "μ*: mean |EE|"), ("sigma", "σ of EE"))


class TableError(ValueError):
    """A file that is neither a table of indices nor a calibration's fit."""


def kind(table):
    """"sobol", "morris" or "fit", by the table's columns."""
    columns = set(table.columns)
    for name, needed in (("sobol", {"output", "param", "S1", "S1_conf", "ST", "ST_conf"}),
                         ("morris", {"output", "param", "mu_star", "mu_star_conf", "sigma"}),
                         ("fit", {"output", "observed", "simulated"})):
        if needed <= columns:
            return name
    raise TableError("neither indices (output, param, S1 ... or mu_star ...) nor a fit "
                     "(output, observed, simulated)")


def _unit(output, form=" ({})"):
    unit = UNITS["summary"].get(output, "")
    return form.format(unit) if unit and unit != "–" else ""


def indices_chart(table):
    """Bars of S1 and ST (or mu_star and sigma) for every key, one panel per
    output, with the intervals as error bars."""
    method = kind(table)
    bars = SOBOL if method == "sobol" else MORRIS
    outputs = list(dict.fromkeys(table["output"]))
    params = list(dict.fromkeys(table["param"]))
    fig, axes = plt.subplots(1, len(outputs), figsize=(2.2 + 3.2 * len(outputs),
                                                       1.3 + 0.42 * len(params)),
                             layout="constrained", sharey=True, squeeze=False)
    y = np.arange(len(params))
    for ax, output in zip(axes[0], outputs):
        rows = table[table["output"] == output].set_index("param").loc[params]
        for k, ((column, text), style) in enumerate(zip(bars, BARS)):
            conf = rows.get(f"{column}_conf")
            ax.barh(y + (k - 0.5) * 0.38, rows[column], height=0.38, label=text,
                    xerr=None if conf is None else conf, capsize=2, ecolor="#000000",
                    linewidth=0.6, **style)
        ax.axvline(0, color="#000000", linewidth=0.8)
        ax.set_title(output, fontsize=10)
        if method == "sobol":
            ax.set_xlabel("share of the output's variance")
        else:
            ax.set_xlabel(f"effect over the whole range{_unit(output)}")
        ax.grid(axis="y", visible=False)
    axes[0][0].set_yticks(y, params)
    axes[0][0].invert_yaxis()
    # Below the panels, where no bar is.
    fig.legend(*axes[0][0].get_legend_handles_labels(), loc="lower center", ncols=2,
               bbox_to_anchor=(0.5, 0.0))
    fig.get_layout_engine().set(rect=(0, 0.07, 1, 0.93))
    fig.suptitle(_title(table, "Sobol' indices with 95 % intervals" if method == "sobol"
                        else "Morris elementary effects, μ* with its 95 % interval"), fontsize=10)
    return fig


def fit_chart(fit):
    """The observed against the simulated values of a calibration's fitted
    seasons, with the 1:1 line and the RMSE."""
    output = fit["output"].iloc[0]
    observed, simulated = fit["observed"].to_numpy(float), fit["simulated"].to_numpy(float)
    fig, ax = plt.subplots(figsize=(4.4, 4.2), layout="constrained")
    both = np.concatenate([observed, simulated])
    pad = 0.05 * (both.max() - both.min()) or 1.0
    lim = (both.min() - pad, both.max() + pad)
    ax.plot(lim, lim, color="#8c8c8c", linestyle="--", linewidth=1, label="1:1")
    ax.plot(observed, simulated, "o", color="#1f3f73", markerfacecolor="none", label="season")
    ax.set_xlim(lim)
    ax.set_ylim(lim)
    ax.set_aspect("equal")
    ax.set_xlabel(f"observed {output}{_unit(output)}")
    ax.set_ylabel(f"simulated {output}{_unit(output)}")
    rmse = float(np.sqrt(np.mean((simulated - observed) ** 2)))
    ax.set_title(f"Calibration: {len(fit)} seasons\nRMSE {rmse:.4g}{_unit(output, ' {}')}",
                 fontsize=10)
    ax.legend(loc="upper left")
    return fig


def _title(table, text):
    """The title, with the seasons of a table that still has its attrs (a
    CSV file does not keep them)."""
    a = table.attrs
    if "seasons" in a:
        text += f"\n{a['seasons']} seasons in {a['seconds']:.2f} s, {a['stopped']:.1%} stopped"
    return text


def plot_table(path):
    """Draws the indices or the fit of a CSV file beside it; returns the
    PNG's path."""
    try:
        table = pd.read_csv(path)
    except pd.errors.EmptyDataError:
        raise TableError("the file is empty") from None
    if table.empty:
        raise TableError("the table has no rows")
    fig = fit_chart(table) if kind(table) == "fit" else indices_chart(table)
    stem = os.path.splitext(os.fspath(path))[0]
    for ext, options in SAVE_OPTIONS.items():
        _replace(f"{stem}.{ext}", lambda p: fig.savefig(p, format=ext, **options))
        fig.set_layout_engine("none")
    plt.close(fig)
    return f"{stem}.png"
