// Report archives as read from any file: the reader either gives pages that paint, or refuses
// the file with its message; it never crashes, hangs or allocates beyond what the file holds.
// The checksum is set right before parsing, so that the fuzzer reaches the pages instead of
// stopping at the checksum. The same bytes are also read back as a file: the file's checks
// (its size against the header's length, read before the body) must come to what parsing the
// bytes comes to.

#include "platform/report/Archive.h"
#include "platform/report/ReportError.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    constexpr qsizetype header = 8 + 2 + 4;
    if (bytes.size() >= header + 4) {
        const quint32 crc = report::Crc32(bytes.constData() + header, bytes.size() - header - 4);
        for (int i = 0; i < 4; ++i)
            bytes[bytes.size() - 4 + i] = char((crc >> (8 * i)) & 0xff);
    }
    static const QTemporaryDir dir;
    static const QString file = dir.filePath(QStringLiteral("fuzz.raf"));
    int parsedPages = -1;
    QString parsedRefusal;
    try {
        const auto archive = report::ParseArchive(bytes, file);
        parsedPages = archive->PageCount();
        QImage page(64, 90, QImage::Format_RGB32);
        for (int p = 1; p <= archive->PageCount() && p <= 3; ++p) {
            QPainter painter(&page);
            archive->paintPage(p, painter);
        }
    } catch (const report::EReportError &e) {
        // refused with a message: what a damaged file must get
        parsedRefusal = e.Message();
    }

    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            std::abort();
    }
    int readPages = -1;
    QString readRefusal;
    try {
        readPages = report::ReadArchive(file)->PageCount();
    } catch (const report::EReportError &e) {
        readRefusal = e.Message();
    }
    if (readPages != parsedPages || readRefusal != parsedRefusal)
        std::abort(); // the file's own checks disagree with the bytes'
    return 0;
}
