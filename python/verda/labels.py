"""Axis labels of verda-plot: a text and the unit of an output column, from
the module's table of the columns of summary.csv and daily.csv."""

from . import _verda

# {"summary": {column: unit}, "daily": {column: unit}}
UNITS = {file: {c["name"]: c["unit"] for c in columns} for file, columns in _verda.COLUMNS.items()}


def label(text, file, column):
    """`text (unit)` with the unit of `column` of `file` ("summary" or
    "daily")."""
    return f"{text} ({UNITS[file][column]})"
