#!/usr/bin/env python3
"""Reads an exported file back with an independent reader and prints it as JSON.

read_back.py csv FILE SEPARATOR   -> {"bom": bool, "rows": [[field, ...], ...]}
read_back.py xlsx FILE            -> {"properties": {"title", "creator", "created"},
                                      "sheets": [{"name", "freeze", "filter", "rows": [[cell, ...], ...]}]}
  where a cell is null or {"value", "formula", "format", "bold"}; dates come as ISO text.
"""
import csv
import datetime
import json
import sys


def read_csv(path, separator):
    with open(path, "rb") as raw:
        bom = raw.read(3) == b"\xef\xbb\xbf"
    with open(path, newline="", encoding="utf-8-sig") as f:
        rows = list(csv.reader(f, delimiter=separator, strict=True))
    return {"bom": bom, "rows": rows}


def read_xlsx(path):
    import openpyxl

    formulas = openpyxl.load_workbook(path)
    values = openpyxl.load_workbook(path, data_only=True)
    sheets = []
    for sheet in formulas.worksheets:
        cached = values[sheet.title]
        rows = []
        for row in sheet.iter_rows():
            cells = []
            for cell in row:
                value = cached[cell.coordinate].value
                if cell.value is None and value is None:
                    cells.append(None)
                    continue
                if isinstance(value, (datetime.datetime, datetime.date)):
                    value = value.isoformat()
                formula = cell.value if isinstance(cell.value, str) and cell.value.startswith("=") else None
                cells.append({"value": value, "formula": formula, "format": cell.number_format,
                              "bold": bool(cell.font and cell.font.b)})
            rows.append(cells)
        sheets.append({"name": sheet.title, "freeze": sheet.freeze_panes,
                       "filter": sheet.auto_filter.ref, "rows": rows})
    properties = formulas.properties
    created = properties.created.isoformat() if properties.created else None
    return {"properties": {"title": properties.title, "creator": properties.creator, "created": created},
            "sheets": sheets}


if __name__ == "__main__":
    kind, path = sys.argv[1], sys.argv[2]
    result = read_csv(path, sys.argv[3]) if kind == "csv" else read_xlsx(path)
    json.dump(result, sys.stdout)
