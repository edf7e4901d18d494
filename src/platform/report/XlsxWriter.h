#pragma once
// The spreadsheet output: a produced report as an XLSX workbook of one worksheet (see
// ReportTable.h for how pages become rows and columns). Numbers stay numbers, with the
// report's number picture as their display format; dates are dates; texts are texts.

#include "OutputTypes.h"

#include <QString>

namespace report {

class TDocument;

// The report's rows on the first worksheet, then the document's data sheets, each on one of
// its own; every column is as wide as its widest text. Throws EReportError when the file
// cannot be written.
void WriteXlsx(const TDocument &document, const QString &fileName, const TSpreadsheetSettings &settings);

// The report's number picture ("#,0.00;-#,0.00") as a spreadsheet number format
// ("#,##0.00;-#,##0.00", shown with the reader's separators: 1.234,56 in Brazil).
QString SpreadsheetNumberFormat(const QString &picture);

} // namespace report
