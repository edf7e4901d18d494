#pragma once
// The rich-text output: a produced report as an RTF document (see ReportTable.h for how pages
// become rows): the header's lines as paragraphs, the rest as RTF tables, all in the default
// font; bold and italic as the report prints them.

#include "OutputTypes.h"

#include <QByteArray>
#include <QString>

namespace report {

class TDocument;

// Throws EReportError when the file cannot be written.
void WriteRtf(const TDocument &document, const QString &fileName, const TRtfSettings &settings);

// The RTF of the report, as WriteRtf writes it (7-bit text).
QByteArray RtfOf(const TDocument &document, const TRtfSettings &settings);

} // namespace report
