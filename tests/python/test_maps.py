"""verda-plot's maps of a regional study: the stations where STATIONS puts
them, coloured by their SSO and by the SSO lost to salinity, with a colour
bar with units and the study's box."""

import os
import shutil
import subprocess

import matplotlib.image
from matplotlib.patches import Rectangle
import numpy as np
import pandas as pd
import pytest

from conftest import DATA, PYTHON_DIR, python_env, run_cli, write_study
from test_plot import labels
from verda import maps, plot

PLOT = os.path.join(PYTHON_DIR, "verda-plot")

MAIZE = """
[defaults]
crop_file = "CROPS.DAT"
crop = 5
PSOPT = 2
soil_file = "SOILS.DAT"
soil = 12
ECe = 1.5
PLANTDAY = 110
SEED = 25
MORT = 0.05
PSIint = 300
ASSC = 5
SSint = 0
ZTint = 150
WTMODE = "V"
ECwg = 1
irrigation = [[20, 6, 1.2], [32, 6, 1.2], [44, 6, 1.2], [56, 6, 1.2]]
"""

# The 29 stations of 35 to 45 N, 10 W to 5 E, under two groundwater ECs.
BOX = 'title = "Maize in a box"\n' + MAIZE + """
[defaults.weather]
climba = "climba"
box = [35, 45, -10, 5]

[vary]
ECwg = [1, 8]
"""

# Three stations by number and one that STATIONS does not hold, one salinity.
LISTED = MAIZE + """
[defaults.weather]
climba = "climba"
stations = [3, 1, 2, 9999]
"""


def regional_output(folder, name, text, climba=os.path.join(DATA, "climba")):
    if not os.path.exists(folder / "climba"):
        shutil.copytree(climba, folder / "climba")
    out = folder / f"{name}.out"
    run_cli(write_study(folder, f"{name}.toml", text), "--no-daily", "--output", str(out))
    return out


@pytest.fixture(scope="module")
def box_output(data_copy):
    return regional_output(data_copy, "box", BOX)


def summary_of(folder):
    return pd.read_csv(folder / "summary.csv", keep_default_na=False, na_values=[""])


def scatters(fig):
    """(LON, LAT, value) of every coloured station of a map."""
    ax = fig.axes[0]
    points = [(tuple(xy), v) for c in ax.collections if c.get_array() is not None
              for xy, v in zip(c.get_offsets(), c.get_array())]
    return {xy: float(v) for xy, v in points}


def test_the_maps_are_drawn_and_on_the_page(box_output):
    p = subprocess.run([PLOT, str(box_output)], capture_output=True, text=True,
                       env=python_env(), timeout=600)
    assert p.returncode == 0, p.stderr
    plots = box_output / "plots"
    page = (plots / "index.html").read_text()
    for stem in ("map-sso", "map-salinity-loss"):
        svg = (plots / f"{stem}.svg").read_text()
        assert svg.startswith("<?xml") and "</svg>" in svg
        assert matplotlib.image.imread(plots / f"{stem}.png").shape[0] > 200
        assert f'src="{stem}.svg"' in page


def test_stations_are_coloured_by_their_sso_and_its_loss(box_output):
    summary = summary_of(box_output)
    keys = plot.varied_keys(summary)
    assert keys == ["ECwg"]
    figures = maps.map_figures(summary, keys, maps.study_box(box_output))
    assert [stem for stem, _, _ in figures] == ["map-sso", "map-salinity-loss"]
    fresh = summary[summary["ECwg"] == 1].set_index("station")
    saline = summary[summary["ECwg"] == 8].set_index("station")
    assert len(fresh) == 29
    expected_sso = {(r.LON, r.LAT): r.SSO for r in fresh.itertuples()}
    expected_loss = {(r.LON, r.LAT): r.SSO - saline.loc[s, "SSO"] for s, r in fresh.iterrows()}
    for (stem, _, fig), expected in zip(figures, (expected_sso, expected_loss)):
        drawn = scatters(fig)
        assert drawn.keys() == expected.keys(), stem
        for xy, value in expected.items():
            assert drawn[xy] == pytest.approx(value, abs=1e-3), f"{stem} at {xy}"
        plot.plt.close(fig)


def test_colour_bar_with_units_box_outline_and_no_overlaps(box_output):
    summary = summary_of(box_output)
    keys = plot.varied_keys(summary)
    for stem, _, fig in maps.map_figures(summary, keys, maps.study_box(box_output)):
        bar = fig.axes[1]
        assert bar.get_ylabel() in (maps.SSO_LABEL, maps.LOSS_LABEL)
        assert "(kg dry matter/ha)" in bar.get_ylabel()
        assert "(degrees east)" in fig.axes[0].get_xlabel()
        assert "(degrees north)" in fig.axes[0].get_ylabel()
        outlines = [p for p in fig.axes[0].patches if isinstance(p, Rectangle) and not p.get_fill()]
        assert len(outlines) == 1
        box = outlines[0]
        assert (box.get_x(), box.get_y(), box.get_width(), box.get_height()) == (-10, 35, 15, 10)
        boxes = labels(fig)
        for i, (what, b) in enumerate(boxes):
            for other, other_box in boxes[i + 1:]:
                assert not b.padded(-1).overlaps(other_box.padded(-1)), f"{stem}: {what} overlaps {other}"
        plot.plt.close(fig)


def test_a_list_of_stations_has_one_map_without_a_box(data_copy):
    """Its stations where STATIONS puts them; one it does not hold left off."""
    out = regional_output(data_copy, "listed", LISTED)
    summary = summary_of(out)
    figures = maps.map_figures(summary, plot.varied_keys(summary), maps.study_box(out))
    assert [stem for stem, _, _ in figures] == ["map-sso"]
    fig = figures[0][2]
    assert not [p for p in fig.axes[0].patches if isinstance(p, Rectangle)]
    # STATIONS: 3 NIAMEY 13.48 N 2.17 E, 1 DE BILT 52.1 N 5.18 E, 2 SEVILLE 37.42 N 5.9 W.
    assert set(scatters(fig)) == {(2.17, 13.48), (5.18, 52.1), (-5.9, 37.42)}
    assert maps.unplaced(summary) == ["9999"]
    plot.plt.close(fig)


def test_a_station_that_could_not_run_is_a_grey_cross(data_copy, tmp_path):
    # Station 2 (Seville) without its PAR05 record.
    climba = tmp_path / "climba"
    shutil.copytree(os.path.join(DATA, "climba"), climba)
    lines = (climba / "PAR05").read_bytes().split(b"\r\n")
    (climba / "PAR05").write_bytes(b"\r\n".join(l for l in lines if not l.startswith(b"2,")))
    for f in ("CROPS.DAT", "SOILS.DAT"):
        shutil.copy(data_copy / f, tmp_path / f)
    out = regional_output(tmp_path, "cut", LISTED, climba)
    summary = summary_of(out)
    assert list(summary["outcome"])[2] == "error"
    fig = maps.map_figures(summary, [], None)[0][2]
    crosses = [c for c in fig.axes[0].collections if c.get_array() is None]
    assert [tuple(xy) for c in crosses for xy in c.get_offsets()] == [(-5.9, 37.42)]
    assert (-5.9, 37.42) not in scatters(fig)
    plot.plt.close(fig)


def outline_of(fig):
    lines = [l for l in fig.axes[0].get_lines() if l.get_label() == "country outlines"]
    return lines[0] if lines else None


@pytest.mark.skipif(maps.country_rings() is None, reason="python3-geopandas is not installed")
def test_country_outlines_are_drawn(box_output, tmp_path, monkeypatch):
    summary = summary_of(box_output)
    fig = maps.map_figures(summary, ["ECwg"], maps.study_box(box_output))[0][2]
    line = outline_of(fig)
    x, y = line.get_xdata(), line.get_ydata()
    # The coasts of Iberia, France and Morocco lie in 35 to 45 N, 10 W to 5 E.
    inside = (x > -10) & (x < 5) & (y > 35) & (y < 45)
    assert inside.sum() > 20
    # Seville (5.9 W) is inland and Lisbon's coast near 9.2 W: at 38.7 N the
    # outlines cross the parallel west of Seville.
    assert (np.abs(y - 38.7) < 0.5)[(x < -8) & (x > -10)].any()
    fig.savefig(tmp_path / "with.png", dpi=60)
    plot.plt.close(fig)
    # The picture shows them: fewer of their grey pixels without them.
    maps.country_rings.cache_clear()
    monkeypatch.setattr(maps, "country_rings", lambda: None)
    fig = maps.map_figures(summary, ["ECwg"], maps.study_box(box_output))[0][2]
    assert outline_of(fig) is None
    fig.savefig(tmp_path / "without.png", dpi=60)
    plot.plt.close(fig)

    def grey(name):
        pixels = matplotlib.image.imread(tmp_path / name)[:, :, :3]
        return (np.abs(pixels - 0x8c / 255).max(axis=2) < 0.06).sum()
    assert grey("with.png") - grey("without.png") > 150


def test_synthetic_stations_are_marked_and_said(box_output):
    summary = summary_of(box_output)
    stations = summary.drop_duplicates("station")
    fake = stations[stations["station_name"].str.startswith("GEN ")]
    assert 0 < len(fake) < len(stations)
    fig = maps.map_figures(summary, ["ECwg"], maps.study_box(box_output))[0][2]
    marks = [l for l in fig.axes[0].get_lines() if l.get_label() == "synthetic station"][0]
    assert set(zip(marks.get_xdata(), marks.get_ydata())) == set(zip(fake["LON"], fake["LAT"]))
    assert (-5.9, 37.42) not in set(zip(marks.get_xdata(), marks.get_ydata()))   # Seville
    legend = [t.get_text() for t in fig.axes[0].get_legend().get_texts()]
    assert "synthetic (GEN …)" in legend
    plot.plt.close(fig)
    plot.plot_folder(str(box_output))
    page = (box_output / "plots" / "index.html").read_text()
    assert (f"{len(fake)} of the {len(stations)} stations are synthetic (named GEN …, marked + "
            "on the map)") in page
