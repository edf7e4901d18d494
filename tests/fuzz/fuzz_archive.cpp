// Report archives as read from any file: the reader either gives pages that paint, or refuses
// the file with its message; it never crashes, hangs or allocates beyond what the file holds.
// The checksum is set right before parsing, so that the fuzzer reaches the pages instead of
// stopping at the checksum.

#include "report/Archive.h"
#include "report/ReportError.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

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
    try {
        const auto archive = report::ParseArchive(bytes, QStringLiteral("fuzz.raf"));
        QImage page(64, 90, QImage::Format_RGB32);
        for (int p = 1; p <= archive->PageCount() && p <= 3; ++p) {
            QPainter painter(&page);
            archive->paintPage(p, painter);
        }
    } catch (const report::EReportError &) {
        // refused with a message: what a damaged file must get
    }
    return 0;
}
