#!/usr/bin/env python3
"""Reads an XLSX workbook back with openpyxl, an independent reader, and prints it as lines:
properties first, then one line per row, each cell as type|value|number format (tab separated;
an empty cell is empty). Types are openpyxl's: n number, s text, d date."""
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.active
print("sheet\t" + sheet.title)
print("title\t" + (book.properties.title or ""))
print("subject\t" + (book.properties.subject or ""))
print("creator\t" + (book.properties.creator or ""))
for row in sheet.iter_rows():
    cells = []
    for cell in row:
        if cell.value is None:
            cells.append("")
        elif cell.data_type == "d":
            cells.append("d|%s|%s" % (cell.value.strftime("%Y-%m-%d %H:%M:%S"), cell.number_format))
        else:
            value = repr(cell.value) if cell.data_type == "n" else str(cell.value)
            cells.append("%s|%s|%s" % (cell.data_type, value, cell.number_format))
    print("row\t" + "\t".join(cells))
