// The report's number pictures on any picture and value: no crash, and no NUL in the text
// unless the picture itself holds one (a picture's other characters are printed as they stand).

#include "platform/report/NumberFormat.h"

#include <QLocale>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < sizeof(double))
        return 0;
    double value;
    std::memcpy(&value, data, sizeof value);
    const QString picture = QString::fromUtf8(reinterpret_cast<const char *>(data) + sizeof value,
                                              static_cast<qsizetype>(size - sizeof value));
    static const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    const QString text = report::FormatFloat(picture, value, brazil);
    if (!picture.contains(QChar(0)))
        for (QChar c : text)
            if (c.isNull())
                __builtin_trap();
    return 0;
}
