#pragma once
// The spreadsheet output: a produced report as an XLSX workbook of one worksheet (see
// ReportTable.h for how pages become rows and columns). Numbers stay numbers, with the
// report's number picture as their display format; dates are dates; texts are texts.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace report {

class TDocument;

// The workbook's properties. (The application that made the file is written by the library
// under a fixed name of its own.)
struct TSpreadsheetSettings {
    QString Author;
    QString Subject = QStringLiteral("Report");
    QString Title = QStringLiteral("Report");
    QString WorksheetName = QStringLiteral("Report");
};

// A worksheet of figures besides the report's rows, such as a closing page's table: a heading
// row, then rows of values. A number is written with its number format (a spreadsheet format
// code such as "#,##0.00" or "0.0%"), a text as text; a null value leaves its cell empty.
struct TDataCell {
    QVariant Value;
    QString NumberFormat;
};
struct TDataSheet {
    QString Name;
    QStringList Header;
    std::vector<std::vector<TDataCell>> Rows;
};

// The report's rows on the first worksheet, then the document's data sheets, each on one of
// its own; every column is as wide as its widest text. Throws EReportError when the file
// cannot be written.
void WriteXlsx(const TDocument &document, const QString &fileName, const TSpreadsheetSettings &settings);

// The report's number picture ("#,0.00;-#,0.00") as a spreadsheet number format
// ("#,##0.00;-#,##0.00", shown with the reader's separators: 1.234,56 in Brazil).
QString SpreadsheetNumberFormat(const QString &picture);

} // namespace report
