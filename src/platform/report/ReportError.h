#pragma once

#include <QString>

#include <stdexcept>

namespace report {

// A report that cannot be produced or printed as set up.
class EReportError : public std::runtime_error {
public:
    explicit EReportError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

} // namespace report
