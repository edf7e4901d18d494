#include "SavedFile.h"

#include "ReportError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace report {

void SaveFile(const QString &fileName, const std::vector<QByteArray> &parts)
{
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        QFile file(fileName);
        errno = 0;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            FailFile(app::TFileAccess::Write, fileName, file, errno);
        for (const QByteArray &part : parts) {
            errno = 0;
            if (file.write(part) != part.size())
                FailFile(app::TFileAccess::Write, fileName, file, errno);
        }
        errno = 0;
        file.close();
        const int closing = errno;
        if (file.error() != QFileDevice::NoError)
            FailFile(app::TFileAccess::Write, fileName, file, closing);
        return;
    }
    QSaveFile file(fileName);
    errno = 0;
    bool written = file.open(QIODevice::WriteOnly);
    for (const QByteArray &part : parts)
        written = written && file.write(part) == part.size();
    if (!written || !file.commit())
        FailFile(app::TFileAccess::Write, fileName, file, errno);
}

} // namespace report
