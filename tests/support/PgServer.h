#pragma once
// The throwaway PostgreSQL cluster of the server tests: ctest starts it before them (the
// fixture "pgserver") and hands its ODBC connection string over through a file.

#include <QFile>
#include <QString>

namespace testsupport {

// The connection string, or an empty text with the reason in why.
inline QString PgConnectionString(QString *why = nullptr)
{
    const QString file = qEnvironmentVariable("CURVAABC_TEST_ODBC_FILE");
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        if (why)
            *why = QStringLiteral("the PostgreSQL test cluster is not running (no %1); run the tests through ctest, "
                                  "whose fixture pg_cluster_start starts it")
                       .arg(file.isEmpty() ? QStringLiteral("CURVAABC_TEST_ODBC_FILE") : file);
        return {};
    }
    return QString::fromUtf8(f.readAll()).trimmed();
}

} // namespace testsupport
