// The numeric edit's conversions on any pasted text and number of decimals: the text reads as a
// number (or as too large), and the fixed and grouped forms hold only digits, separators and
// a sign.

#include "forms/NumEdit.h"

#include "platform/app/FormatSettings.h"

#include <QApplication>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool plainNumber(const QString &text)
{
    for (QChar c : text)
        if (!(c.isDigit() || c == u',' || c == u'.' || c == u'-'))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(*argc, *argv);
    app::FormatSettings().DecimalSeparator = u',';
    app::FormatSettings().ThousandSeparator = u'.';
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static TNumEdit edit;
    edit.SetDecimals(data[0] % 32);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1));
    const Extended value = TNumEdit::TextToValue(text);
    if (std::isnan(value))
        __builtin_trap();
    if (std::isfinite(value)) {
        if (!plainNumber(edit.FixedText(value)) || !plainNumber(edit.GroupedText(value)))
            __builtin_trap();
        edit.SetValue(value);
    }
    edit.setText(text);
    edit.DisplayText();
    return 0;
}
