#!/usr/bin/env python3
"""Opens a spreadsheet file in LibreOffice (headless, in the locale of the environment), does what a
user does with it, and prints what LibreOffice shows as JSON.

office.py PROFILE STEPS FILE...  -> a list of results per file
  PROFILE  a folder for LibreOffice's profile, of this run alone
  FILE     an .xlsx, .ods or .csv file; a CSV file is opened with LibreOffice's import defaults for the
           locale, the list separator given by the step {"separator": ";"} first in STEPS
  STEPS    a JSON list, done in order on each file's first sheet:
    {"read": true}                              -> the sheet as shown: rows of cells
    {"sort": COLUMN, "range": "A4:F8"}           sorts the range (with its header row) by a column, ascending
    {"filter": COLUMN, "equals": TEXT, "range": "A4:F8"}   shows only the rows whose column is TEXT
    {"formula": "=SUMIF(...)"}                  -> the value of a formula the user types (English names)
    {"pivot": DATA, "by": COLUMN, "range": "A4:F8"}  -> a pivot table summing a column by another: its
                                                   rows of cells
    {"properties": true}                        -> the document's title, author and creation time
A cell is {"text": shown text, "value": number or null, "formula": formula or null}.
"""
import json
import os
import subprocess
import sys
import time
import uuid

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.table import TableSortField
from com.sun.star.sheet import TableFilterField

TEXT_RESULT = 2  # com.sun.star.sheet.FormulaResult.STRING


def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


def connect(profile):
    pipe = "yvo" + uuid.uuid4().hex
    office = subprocess.Popen(["soffice", "-env:UserInstallation=file://" + os.path.abspath(profile),
                               "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
                               "--accept=pipe,name=%s;urp;" % pipe],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(600):
        try:
            context = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            return office, context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
        except Exception:
            if office.poll() is not None:
                raise RuntimeError("LibreOffice ended before it could be reached")
            time.sleep(0.1)
    office.kill()
    raise RuntimeError("LibreOffice could not be reached")


def cell_of(cell):
    kind = cell.getType().value
    formula = cell.getFormula() if kind == "FORMULA" else None
    value = cell.getValue() if kind in ("VALUE", "FORMULA") and cell.getError() == 0 else None
    if kind == "FORMULA" and cell.FormulaResultType2 == TEXT_RESULT:
        value = None
    return {"text": cell.getString(), "value": value, "formula": formula}


def read(sheet):
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    end = cursor.getRangeAddress()
    rows = []
    for row in range(end.EndRow + 1):
        rows.append([cell_of(sheet.getCellByPosition(column, row)) for column in range(end.EndColumn + 1)])
    return rows


def run(document, steps):
    sheet = document.Sheets.getByIndex(0)
    results = []
    for step in steps:
        if "read" in step:
            document.calculateAll()
            results.append(read(sheet))
        elif "sort" in step:
            field = TableSortField()
            field.Field, field.IsAscending = step["sort"], True
            target = sheet.getCellRangeByName(step["range"])
            descriptor = target.createSortDescriptor()
            for p in descriptor:
                if p.Name == "SortFields":
                    p.Value = uno.Any("[]com.sun.star.table.TableSortField", (field,))
                elif p.Name == "ContainsHeader":
                    p.Value = True
            target.sort(descriptor)
        elif "filter" in step:
            target = sheet.getCellRangeByName(step["range"])
            descriptor = target.createFilterDescriptor(True)
            descriptor.ContainsHeader = True
            field = TableFilterField()
            field.Field, field.IsNumeric, field.StringValue = step["filter"], False, step["equals"]
            field.Operator = uno.Enum("com.sun.star.sheet.FilterOperator", "EQUAL")
            descriptor.FilterFields = (field,)
            target.filter(descriptor)
        elif "formula" in step:
            scratch = sheet.getCellByPosition(40, 0)
            scratch.setFormula(step["formula"])
            document.calculateAll()
            results.append(cell_of(scratch))
            scratch.setString("")
        elif "pivot" in step:
            tables = sheet.getDataPilotTables()
            descriptor = tables.createDataPilotDescriptor()
            descriptor.setSourceRange(sheet.getCellRangeByName(step["range"]).getRangeAddress())
            fields = descriptor.getDataPilotFields()
            by = fields.getByIndex(step["by"])
            by.Orientation = uno.Enum("com.sun.star.sheet.DataPilotFieldOrientation", "ROW")
            data = fields.getByIndex(step["pivot"])
            data.Orientation = uno.Enum("com.sun.star.sheet.DataPilotFieldOrientation", "DATA")
            data.Function = uno.Enum("com.sun.star.sheet.GeneralFunction", "SUM")
            tables.insertNewByName("pivot", sheet.getCellByPosition(50, 0).getCellAddress(), descriptor)
            output = tables.getByName("pivot").getOutputRange()
            results.append([[cell_of(sheet.getCellByPosition(column, row))
                             for column in range(output.StartColumn, output.EndColumn + 1)]
                            for row in range(output.StartRow, output.EndRow + 1)])
            tables.removeByName("pivot")
        elif "properties" in step:
            info = document.DocumentProperties
            made = info.CreationDate
            results.append({"title": info.Title, "author": info.Author,
                            "created": "%04d-%02d-%02d" % (made.Year, made.Month, made.Day)})
    return results


def main():
    profile, steps, paths = sys.argv[1], json.loads(sys.argv[2]), sys.argv[3:]
    office, desktop = connect(profile)
    try:
        arguments = [prop("Hidden", True)]
        if steps and "separator" in steps[0]:
            separator = steps.pop(0)["separator"]
            # separator, '"' quotes, UTF-8, from line 1, standard column types; no language: the locale's.
            arguments += [prop("FilterName", "Text - txt - csv (StarCalc)"),
                          prop("FilterOptions", "%d,34,76,1,," % ord(separator))]
        results = []
        for path in paths:
            url = uno.systemPathToFileUrl(os.path.abspath(path))
            document = desktop.loadComponentFromURL(url, "_blank", 0, tuple(arguments))
            if document is None:
                raise RuntimeError("LibreOffice cannot open " + path)
            try:
                results.append(run(document, steps))
            finally:
                document.close(True)
        json.dump(results, sys.stdout)
    finally:
        try:
            desktop.terminate()
        except Exception:
            pass
        try:
            office.wait(30)
        except subprocess.TimeoutExpired:
            office.kill()


if __name__ == "__main__":
    main()
