#pragma once
// What the report's outputs other than pages are set up with and handed: the types of file a
// report is written to, the spreadsheet's and the rich text's settings, and the worksheets of
// figures that bands give besides the report's rows.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace report {

// The types of file a report is written to; the file name's extension follows the type.
enum class TFileType { Pdf, Xlsx, Rtf };

// "pdf", "xlsx", "rtf".
inline QString FileTypeExtension(TFileType type)
{
    switch (type) {
    case TFileType::Xlsx: return QStringLiteral("xlsx");
    case TFileType::Rtf: return QStringLiteral("rtf");
    case TFileType::Pdf: break;
    }
    return QStringLiteral("pdf");
}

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

struct TRtfSettings {
    QString DefaultFont = QStringLiteral("Arial");
    double DefaultFontSize = 10; // points
};

} // namespace report
