"""verda-plot: the pictures of a study and the page that shows them."""

import json
import os
import re
import shutil
import subprocess

import matplotlib.image
import numpy as np
import pytest

from conftest import PYTHON_DIR, python_env, run_cli, write_study
from studies import CASES, LABELLED, SALINITY, THREE_FACTORS
from verda import plot

PLOT = os.path.join(PYTHON_DIR, "verda-plot")


@pytest.fixture(scope="module")
def salinity_output(data_copy, tmp_path_factory):
    folder = tmp_path_factory.mktemp("salinity") / "out"
    run_cli(write_study(data_copy, "salinity.toml", SALINITY), "--output", str(folder))
    return folder


@pytest.fixture(scope="module")
def plotted(salinity_output):
    p = subprocess.run([PLOT, str(salinity_output)], capture_output=True, text=True,
                       env=python_env(), timeout=600)
    assert p.returncode == 0, p.stderr
    return salinity_output / "plots"


# ---- The pictures -------------------------------------------------------------

def test_every_picture_as_svg_and_png(plotted, salinity_output):
    summary, _, _, _, keys = plot.read_output(salinity_output)
    seasons = plot.default_scenarios(summary)
    assert len(seasons) == 3
    stems = [f"season-{s}" for s in seasons] + [f"response-{k}" for k in keys]
    for stem in stems:
        svg = (plotted / f"{stem}.svg").read_text()
        assert svg.startswith("<?xml") and "</svg>" in svg
        png = matplotlib.image.imread(plotted / f"{stem}.png")
        assert png.shape[0] > 200 and png.shape[1] > 200
    assert sorted(p.name for p in plotted.iterdir()) == sorted(
        [f"{s}.{e}" for s in stems for e in ("svg", "png")] + ["index.html"])


def test_default_seasons_are_first_last_and_median_yield(salinity_output):
    summary = plot.read_output(salinity_output)[0]
    ran = summary[summary["outcome"] != "error"]
    by_yield = sorted(zip(ran["SSO"], ran["scenario"]))
    median = by_yield[(len(by_yield) - 1) // 2][1]
    assert plot.default_scenarios(summary) == sorted(
        {ran["scenario"].iloc[0], median, ran["scenario"].iloc[-1]})


def figures(folder, every_season=False):
    """Every figure verda-plot draws for a folder, with its name (and the
    season chart of every scenario that ran)."""
    summary, _, daily, _, keys = plot.read_output(folder)
    seasons = list(plot.ran(summary)["scenario"]) if every_season else plot.default_scenarios(summary)
    for sid in seasons:
        row = summary[summary["scenario"] == sid].iloc[0]
        yield f"season {sid}", plot.season_chart(row, daily[daily["scenario"] == sid])
    for key in keys:
        yield f"response {key}", plot.response_chart(summary, key, keys)


def labels(fig):
    """(what, box) of every text drawn: titles, axis labels, the tick
    labels inside the axis range and legends."""
    fig.canvas.draw()
    renderer = fig.canvas.get_renderer()
    boxes = []

    def add(what, artist):
        if artist.get_visible() and artist.get_text().strip():
            boxes.append((what, artist.get_window_extent(renderer)))
    if fig._suptitle is not None:
        add("title", fig._suptitle)
    for ax in fig.axes:
        for axis in (ax.xaxis, ax.yaxis):
            for tick in axis._update_ticks():   # the ticks the axis draws
                add(f"tick {tick.label1.get_text()}", tick.label1)
                add(f"tick {tick.label2.get_text()}", tick.label2)
            add("axis label", axis.label)
        add("axes title", ax.title)
        if ax.get_legend() is not None:
            boxes.append(("legend", ax.get_legend().get_window_extent(renderer)))
    return boxes


@pytest.mark.parametrize("folder", ["salinity_output", "three_factor_output", "cases_output"])
def test_no_overlapping_labels_and_nothing_empty(folder, request):
    for name, fig in figures(request.getfixturevalue(folder), folder == "cases_output"):
        boxes = labels(fig)
        for what, box in boxes:
            assert fig.bbox.padded(1).contains(box.x0, box.y0) and \
                fig.bbox.padded(1).contains(box.x1, box.y1), f"{name}: {what} is cut off"
        for i, (what, box) in enumerate(boxes):
            for other, other_box in boxes[i + 1:]:
                # A pixel of slack: neighbouring boxes may touch.
                assert not box.padded(-1).overlaps(other_box.padded(-1)), \
                    f"{name}: {what} overlaps {other}"
        for ax in fig.axes:
            drawn = ax.lines + ax.patches + ax.collections
            assert drawn, f"{name}: an empty panel"
            if ax.get_ylabel():
                assert re.search(r"\(.+\)", ax.get_ylabel()), f"{name}: {ax.get_ylabel()} lacks a unit"
        for ax in fig.axes:
            if ax.get_xlabel():
                assert re.search(r"\(.+\)", ax.get_xlabel()), f"{name}: {ax.get_xlabel()} lacks a unit"
        plot.plt.close(fig)


@pytest.fixture(scope="module")
def cases_output(data_copy, tmp_path_factory):
    """Every way a season goes: PS1, PS2, each stop (with its long message),
    a scenario that cannot run."""
    folder = tmp_path_factory.mktemp("cases") / "out"
    run_cli(write_study(data_copy, "cases.toml", CASES), "--output", str(folder), "--no-reports")
    return folder


def test_season_chart_panels(salinity_output):
    summary, _, daily, _, _ = plot.read_output(salinity_output)
    ps2 = summary[(summary["outcome"] == "matured")].iloc[0]
    fig = plot.season_chart(ps2, daily[daily["scenario"] == ps2["scenario"]])
    ylabels = [ax.get_ylabel() for ax in fig.axes]
    for expected in ["LAI (m²/m²)", "dry weight (kg/ha)", "CFWATER (–)", "ECe (mS/cm)",
                     "PSI (hPa)", "ZT (cm)", "water (cm/d)"]:
        assert expected in ylabels
    # The panels share the crop-day axis.
    limits = {ax.get_xlim() for ax in fig.axes}
    assert len(limits) == 1
    # The EC drawn is the report's ECe; ECsw only on request, beside it.
    days = daily[daily["scenario"] == ps2["scenario"]]
    ec = [ax for ax in fig.axes if ax.get_ylabel() == "ECe (mS/cm)"][0]
    assert [line.get_label() for line in ec.get_lines()] == ["root-zone ECe"]
    np.testing.assert_array_equal(ec.get_lines()[0].get_ydata(), days["ECe"])
    assert not np.array_equal(days["ECe"], days["ECsw"])
    plot.plt.close(fig)
    fig = plot.season_chart(ps2, days, ecsw=True)
    ec = [ax for ax in fig.axes if ax.get_ylabel() == "ECe, ECsw (mS/cm)"][0]
    assert [line.get_label() for line in ec.get_lines()] == ["root-zone ECe",
                                                             "soil solution ECsw"]
    np.testing.assert_array_equal(ec.get_lines()[1].get_ydata(), days["ECsw"])
    plot.plt.close(fig)


def test_styles_differ_without_colour():
    dashes = [str(s["linestyle"]) for s in plot.STYLES]
    markers = [s["marker"] for s in plot.STYLES]
    assert len(set(dashes)) == len(dashes) and len(set(markers)) == len(markers)


@pytest.fixture(scope="module")
def three_factor_output(data_copy, tmp_path_factory):
    folder = tmp_path_factory.mktemp("three") / "out"
    run_cli(write_study(data_copy, "three.toml", THREE_FACTORS), "--output", str(folder),
            "--no-reports")
    return folder


def test_many_combinations_are_summarised(three_factor_output):
    summary, _, _, _, keys = plot.read_output(three_factor_output)
    # The [[scenario]] tables are a factor like the varied keys.
    assert keys == ["scenario_name", "ECw", "PLANTDAY", "SEED"]
    fig = plot.response_chart(summary, "ECw", keys)
    legend = [t.get_text() for t in fig.axes[1].get_legend().get_texts()]
    # 2 scenarios x 3 planting days x 3 seed amounts: 18 lines are too many.
    assert legend == ["range of 18 combinations", "median"]
    plot.plt.close(fig)


def test_base_name():
    keys = ["ECw", "PLANTDAY"]
    assert plot.base_name("irrigated ECw=2 PLANTDAY=130", keys) == "irrigated"
    assert plot.base_name("ECw=2 PLANTDAY=130", keys) == ""
    assert plot.base_name("wet ECw=2 PLANTDAY=130", ["PLANTDAY"]) == "wet ECw=2"


def test_unknown_scenario_is_refused(salinity_output):
    p = subprocess.run([PLOT, str(salinity_output), "--scenario", "999"], capture_output=True,
                       text=True, env=python_env(), timeout=600)
    assert p.returncode == 1
    assert p.stderr == "verda-plot: no scenario 999 in summary.csv\n"


def test_without_daily_rows(salinity_output, tmp_path):
    folder = tmp_path / "out"
    shutil.copytree(salinity_output, folder, ignore=shutil.ignore_patterns("daily.csv", "plots"))
    # As a run with --no-daily writes it.
    manifest = json.loads((folder / "manifest.json").read_text())
    manifest["command"].append("--no-daily")
    (folder / "manifest.json").write_text(json.dumps(manifest))
    index = plot.plot_folder(str(folder))
    page = open(index).read()
    assert "without daily rows" in page
    assert not any(name.startswith("season-") for name in os.listdir(folder / "plots"))


# ---- Folders that are not a whole output of verda-study ---------------------------

def _edit(name, change):
    """A damage: `change` applied to the bytes of the folder's file `name`."""
    def damage(folder):
        path = folder / name
        path.write_bytes(change(path.read_bytes()))
    return damage


def _remove(name):
    return lambda folder: os.remove(folder / name)


def _replace_line(k, change):
    """Line k (from 0) of a text changed."""
    def edit(data):
        lines = data.split(b"\n")
        lines[k] = change(lines[k])
        return b"\n".join(lines)
    return edit


def _without_last_row(data):
    return data[:data.rstrip(b"\n").rindex(b"\n") + 1]


# The salinity study has 2 scenarios x 4 ECw x 3 planting days = 24.
DAMAGED = [
    ("no manifest", _remove("manifest.json"),
     "{f} holds no manifest.json: it is not an output folder of verda-study, or its run did "
     "not finish"),
    ("another program's manifest", _edit("manifest.json", lambda _: b'{"program": "other"}'),
     "{f}/manifest.json: not a manifest of verda-study"),
    ("a manifest that is not UTF-8", _edit("manifest.json", lambda d: b"\xff" + d),
     "{f}/manifest.json: not a manifest of verda-study"),
    ("a manifest nested without end", _edit("manifest.json", lambda _: b"[" * 100000),
     "{f}/manifest.json: not a manifest of verda-study"),
    ("a manifest without its count", _edit("manifest.json", lambda d: d.replace(
        b'"scenarios": 24', b'"scenarios": "24"')),
     "{f}/manifest.json: not a manifest of verda-study"),
    ("no summary.csv", _remove("summary.csv"), "{f}/summary.csv is missing"),
    ("no daily.csv, but run without --no-daily", _remove("daily.csv"), "{f}/daily.csv is missing"),
    ("an empty summary.csv", _edit("summary.csv", lambda _: b""), "{f}/summary.csv is empty"),
    ("a summary.csv of one line end", _edit("summary.csv", lambda _: b"\n"),
     "{f}/summary.csv has no header line"),
    ("a missing column", _edit("summary.csv", _replace_line(0, lambda h: h.replace(
        b"outcome", b"result"))), "{f}/summary.csv lacks the column outcome"),
    ("a scenario id that is not a number", _edit("summary.csv", _replace_line(
        1, lambda r: b"x" + r[r.index(b","):])),
     '{f}/summary.csv: scenario of row 1 is "x", not a whole number'),
    ("a fraction for a scenario id", _edit("summary.csv", _replace_line(
        2, lambda r: b"2.5" + r[r.index(b","):])),
     '{f}/summary.csv: scenario of row 2 is "2.5", not a whole number'),
    ("bytes that are not UTF-8", _edit("summary.csv", lambda d: d.replace(
        b"rainfed", b"rain\xe9fed", 1)), "{f}/summary.csv is not UTF-8 text"),
    ("a row removed", _edit("summary.csv", _without_last_row),
     "{f}/summary.csv has 23 rows, but the manifest counts 24 scenarios"),
    ("daily.csv cut in the middle of a line", _edit("daily.csv", lambda d: d[:-5]),
     "{f}/daily.csv ends in the middle of a line: it is cut short"),
    ("a text in daily.csv's scenario", _edit("daily.csv", _replace_line(
        1, lambda r: b"one" + r[r.index(b","):])),
     '{f}/daily.csv: scenario of row 1 is "one", not a whole number'),
]


@pytest.mark.parametrize("damage,message", [c[1:] for c in DAMAGED], ids=[c[0] for c in DAMAGED])
def test_a_damaged_folder_is_named_in_one_line(salinity_output, tmp_path, capsys, damage, message):
    folder = tmp_path / "out"
    shutil.copytree(salinity_output, folder, ignore=shutil.ignore_patterns("plots"))
    damage(folder)
    assert plot.main([str(folder)]) == 2
    out, err = capsys.readouterr()
    assert (out, err) == ("", f"verda-plot: {message.format(f=folder)}\n")
    assert not (folder / "plots").exists()


def test_a_killed_runs_staging_folder_and_no_folder(salinity_output, tmp_path):
    # A run killed before its commit leaves its files in the staging folder
    # beside the output folder, without a manifest.
    staging = tmp_path / ".out.verda-study-Zq81bx"
    shutil.copytree(salinity_output, staging, ignore=shutil.ignore_patterns("plots", "manifest.json"))
    cases = [(staging, f"{staging} is the working folder of a verda-study run that did not "
                       "finish: plot the study's output folder"),
             (tmp_path / "nowhere", f"{tmp_path / 'nowhere'} is not a folder")]
    for folder, message in cases:
        p = subprocess.run([PLOT, str(folder)], capture_output=True, text=True, env=python_env(),
                           timeout=600)
        assert (p.returncode, p.stdout, p.stderr) == (2, "", f"verda-plot: {message}\n")


# ---- The page in a browser ------------------------------------------------------

CHROMIUM = shutil.which("chromium")


def chromium(page, *options, profile):
    """Headless Chromium on a local page with a fresh profile and nothing
    fetched from the network."""
    command = [CHROMIUM, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               f"--user-data-dir={profile}", "--virtual-time-budget=20000", *options,
               page.as_uri()]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")   # Chromium's sandbox refuses to run as root
    p = subprocess.run(command, capture_output=True, text=True, timeout=120)
    assert p.returncode == 0, p.stderr
    return p.stdout


@pytest.mark.skipif(CHROMIUM is None, reason="chromium is not installed")
def test_page_loads_every_picture(plotted, tmp_path):
    index = plotted / "index.html"
    dom = chromium(index, "--dump-dom", profile=tmp_path / "profile")
    pictures = len([p for p in os.listdir(plotted) if p.endswith(".svg")])
    assert len(re.findall(r"<img ", dom)) == pictures
    assert 'data-images="loaded"' in dom and "data-failed" not in dom
    # The check sees a picture that is missing.
    broken = tmp_path / "broken"
    shutil.copytree(plotted, broken)
    os.remove(broken / sorted(p for p in os.listdir(broken) if p.endswith(".svg"))[0])
    dom = chromium(broken / "index.html", "--dump-dom", profile=tmp_path / "profile2")
    assert 'data-images="failed 1"' in dom and dom.count('data-failed="yes"') == 1


@pytest.mark.skipif(CHROMIUM is None, reason="chromium is not installed")
def test_page_screenshot_is_not_blank(plotted, tmp_path):
    shot = tmp_path / "page.png"
    chromium(plotted / "index.html", f"--screenshot={shot}", "--window-size=1280,2000",
             profile=tmp_path / "profile")
    pixels = matplotlib.image.imread(shot)[:, :, :3]
    grey = pixels.mean(axis=2)
    # Mostly white paper with text, table rules and lines on it.
    assert (grey < 0.5).mean() > 0.01
    assert len(np.unique((pixels * 255).astype(np.uint8).reshape(-1, 3), axis=0)) > 50


@pytest.mark.skipif(CHROMIUM is None, reason="chromium is not installed")
def test_table_sorts_by_a_clicked_column(plotted, tmp_path):
    # The page with a script that clicks the SSO head twice and notes the
    # order of the scenarios after each click.
    page = (plotted / "index.html").read_text()
    probe = """<script>
window.addEventListener("load", function () {
  var heads = Array.from(document.querySelectorAll("#summary th"));
  var sso = heads.findIndex(function (h) { return h.dataset.column === "SSO"; });
  function column(k) { return Array.from(document.querySelectorAll("#summary tbody tr"))
    .map(function (r) { return r.cells[k].textContent; }).join(" "); }
  heads[sso].click(); document.body.dataset.up = column(sso);
  heads[sso].click(); document.body.dataset.down = column(sso);
});
</script>
</body>"""
    (plotted.parent / "probe.html").write_text(page.replace("</body>", probe).replace(
        'src="', 'src="plots/'))
    dom = chromium(plotted.parent / "probe.html", "--dump-dom", profile=tmp_path / "profile")
    up = re.search(r'data-up="([^"]*)"', dom).group(1).split(" ")
    down = re.search(r'data-down="([^"]*)"', dom).group(1).split(" ")
    numbers = [float(v) for v in up if v]
    assert numbers == sorted(numbers) and len(numbers) >= 20
    assert [float(v) for v in down if v] == sorted(numbers, reverse=True)


SIGNIFICANT = [
    # (summary.csv's text, the page's)
    ("6.3530545", "6.353"),
    ("12345.6", "12350"),      # no exponent for a yield in kg/ha
    ("9999.7", "10000"),
    ("0.05", "0.05"),
    ("0.000123456", "0.0001235"),
    ("1e-05", "1e-05"),
    ("113", "113"),            # whole numbers as written
    ("1989", "1989"),
    ("-2.71828", "-2.718"),
]


def test_significant_digits():
    assert [plot.significant(t) for t, _ in SIGNIFICANT] == [p for _, p in SIGNIFICANT]


@pytest.mark.skipif(CHROMIUM is None, reason="chromium is not installed")
def test_page_shows_four_digits_and_the_units(plotted, salinity_output, tmp_path):
    dom = chromium(plotted / "index.html", "--dump-dom", profile=tmp_path / "profile")
    heads = dict(re.findall(r'<th data-column="([^"]*)">[^<]*(?:<span class="unit">([^<]*)'
                            r'</span>)?</th>', dom))
    # Units from the column table, and the varied keys' own.
    assert heads["SSO"] == "kg dry matter/ha" and heads["PREC"] == "cm"
    assert heads["ECw"] == "mS/cm" and heads["PLANTDAY"] == "day of the year"
    assert heads["name"] == "" and "SSOfresh" not in heads   # no yield_moisture in this study
    cells = re.findall(r'<td data-v="([^"]*)">([^<]*)</td>', dom)
    assert len(cells) > 100
    full = (salinity_output / "summary.csv").read_text()
    for value, shown in cells:
        assert value in full
        digits = re.sub(r"^[-0.]*|e.*$|\.", "", shown)
        digits = digits if "." in shown else digits.rstrip("0")   # 14650: 4 digits
        assert len(digits) <= 4 or shown == value, (value, shown)
        assert float(shown) == pytest.approx(float(value), rel=5e-4, abs=1e-30), (value, shown)
    assert any(len(v.replace(".", "").lstrip("0")) > 4 for v, _ in cells)


def test_by_chooses_the_lines(three_factor_output):
    """--by KEY: a line per value of KEY, at each x the median over the
    other factors with their range as a band."""
    summary, _, _, _, keys = plot.read_output(three_factor_output)
    ran = plot.ran(summary)
    cases = [
        # (by, the legend, the rows of the first line)
        (["PLANTDAY"], [f"PLANTDAY={d} (median, range)" for d in (90, 120, 150)],
         ran["PLANTDAY"] == 90),
        (["scenario_name"], ["rainfed (median, range)", "irrigated (median, range)"],
         ran["scenario_name"] == "rainfed"),
        # Every other factor chosen: nothing is folded, so no band.
        (["scenario_name", "PLANTDAY", "SEED"], None, None),
    ]
    for by, legend, first in cases:
        if legend is None:
            with pytest.raises(plot.PlotError, match="gives 18 lines"):
                plot.response_chart(summary, "ECw", keys, by)
            continue
        fig = plot.response_chart(summary, "ECw", keys, by)
        ax = fig.axes[0]
        assert [t.get_text() for t in fig.axes[1].get_legend().get_texts()] == legend
        line = ax.get_lines()[0]
        expected = ran[first].groupby("ECw")["SSO"].median()
        np.testing.assert_array_equal(line.get_xdata(), expected.index)
        np.testing.assert_allclose(line.get_ydata(), expected.to_numpy())
        assert len(ax.collections) == len(legend)   # a band per line
        plot.plt.close(fig)


def test_by_from_the_command_line(three_factor_output):
    p = subprocess.run([PLOT, str(three_factor_output), "--by", "PLANTDAY", "--ecsw"],
                       capture_output=True, text=True, env=python_env(), timeout=600)
    assert p.returncode == 0, p.stderr
    p = subprocess.run([PLOT, str(three_factor_output), "--by", "ECWG"], capture_output=True,
                       text=True, env=python_env(), timeout=600)
    assert (p.returncode, p.stderr) == (1, "verda-plot: --by ECWG: not a factor of this study "
                                           "(its factors: scenario_name, ECw, PLANTDAY, SEED)\n")


def test_page_shows_the_fresh_yield_when_the_study_gives_its_moisture(data_copy, tmp_path):
    text = SALINITY.replace("[vary]", "[vary]\nyield_moisture = [0.155]")
    folder = tmp_path / "fresh.out"
    run_cli(write_study(data_copy, "fresh.toml", text), "--output", str(folder), "--no-daily")
    page = (tmp_path / "fresh.out" / "plots" / "index.html")
    plot.plot_folder(str(folder))
    head = re.findall(r'<th data-column="([^"]*)">[^<]*(?:<span class="unit">([^<]*)</span>)?</th>',
                      page.read_text())
    assert ("SSOfresh", "kg/ha at yield_moisture") in head
    assert ("yield_moisture", "fraction") in head


def test_a_varied_schedule_is_a_factor_named_by_its_label(data_copy, tmp_path):
    folder = tmp_path / "labelled.out"
    run_cli(write_study(data_copy, "labelled.toml", LABELLED), "--output", str(folder),
            "--no-daily", "--no-reports")
    summary, _, _, _, keys = plot.read_output(folder)
    assert keys == ["scenario_name", "irrigation", "PLANTDAY"]
    fig = plot.response_chart(summary, "irrigation", keys)
    ticks = [t.get_text() for t in fig.axes[0].get_xticklabels()]
    assert ticks == ["#1: 1 application, 6 cm", "#2: 2 applications, 10.5 cm",
                     "#3: 0 applications, 0 cm"]
    # Schedules have no order: points, not lines.
    assert all(l.get_linestyle() == "None" for l in fig.axes[0].get_lines())
    plot.plt.close(fig)
# ---- A study with an irrigation rule ----------------------------------------------

def test_a_rule_study_draws_its_applications_and_a_chart_per_rule_key(data_copy, tmp_path):
    from studies import RULES
    folder = tmp_path / "out"
    run_cli(write_study(data_copy, "rules.toml", RULES), "--output", str(folder), "--no-reports")
    summary, _, daily, _, keys = plot.read_output(folder)
    assert keys == ["irrigate.trigger", "irrigate.ECw"]
    # The 8 scheduled and the rule's (which the schedule keeps above the 0.6 trigger).
    assert (summary["NIRR"] >= 8).all() and summary["NIRR"].iloc[0] > 8
    row = summary.iloc[0]
    fig = plot.season_chart(row, daily[daily["scenario"] == row["scenario"]])
    legends = [t.get_text() for ax in fig.axes if ax.get_legend()
               for t in ax.get_legend().get_texts()]
    assert "by the rule RULEIRR" in legends
    plot.plt.close(fig)
    fig = plot.response_chart(summary, "irrigate.ECw", keys)
    assert "irrigate.ECw (mS/cm)" in [ax.get_xlabel() for ax in fig.axes]
    plot.plt.close(fig)
    p = subprocess.run([PLOT, str(folder)], capture_output=True, text=True, env=python_env(),
                       timeout=600)
    assert p.returncode == 0, p.stderr
    assert (folder / "plots" / "response-irrigate_trigger.png").exists()
