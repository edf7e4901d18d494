#!/usr/bin/env python3
"""Reads an XLSX workbook back with openpyxl, an independent reader, and prints one worksheet
(the first, or the one named by the second argument) as lines: the workbook's sheet names and
properties, the sheet's column widths, then one line per row, each cell as type|value|number
format (tab separated; an empty cell is empty). Types are openpyxl's: n number, s text, d date."""
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book[sys.argv[2]] if len(sys.argv) > 2 else book.worksheets[0]
print("sheets\t" + "\t".join(book.sheetnames))
print("sheet\t" + sheet.title)
print("title\t" + (book.properties.title or ""))
print("subject\t" + (book.properties.subject or ""))
print("creator\t" + (book.properties.creator or ""))
for letter, dimension in sorted(sheet.column_dimensions.items()):
    if dimension.width:
        print("width\t%s\t%.1f" % (letter, dimension.width))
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
