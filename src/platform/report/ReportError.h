#pragma once

#include "platform/app/FileErrors.h"

#include <QString>

#include <cerrno>
#include <stdexcept>

class QFileDevice;

namespace report {

// A report that cannot be produced or printed as set up.
class EReportError : public std::runtime_error {
public:
    explicit EReportError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

// A report file that could not be written or read: the message names the file and the reason.
class EReportFileError : public EReportError, public app::TFileErrorInfo {
public:
    explicit EReportFileError(const app::TFileFailure &failure)
        : EReportError(failure.Message()), app::TFileErrorInfo(failure)
    {
    }
};

// Throws the failure of a file device; error is errno right after the failing call (0 when
// not known).
[[noreturn]] inline void FailFile(app::TFileAccess access, const QString &fileName, const QFileDevice &device, int error)
{
    throw EReportFileError(app::TFileFailure(access, fileName, device, error));
}

} // namespace report
