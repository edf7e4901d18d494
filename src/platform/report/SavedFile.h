#pragma once
// Writing an output file whose bytes are known in parts, written one after the other without
// joining them first.

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <vector>

namespace report {

// A regular file (or a new one) is written beside the name and put in its place once complete,
// so that a failure leaves what was there. Anything else the name stands for (a device, a FIFO)
// is written in place and never replaced by a file. Throws EReportFileError when the file cannot
// be written.
void SaveFile(const QString &fileName, const std::vector<QByteArray> &parts);

} // namespace report
