#include "DBText.h"

#include "platform/app/FormatSettings.h"

#include <QDateTime>

#include <cmath>

namespace forms {

namespace {

// Whole numbers up to 2^53 are exact in a double; beyond that the decimal form is kept.
constexpr double kExactIntegers = 9007199254740992.0;

QString DateTimeText(const QDateTime &dt)
{
    if (dt.time() == QTime(0, 0))
        return app::DateToStr(dt.date());
    return app::DateToStr(dt.date()) + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
}

QDateTime StoredDateTime(const QString &text)
{
    QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return dt;
}

} // namespace

QString FieldText(const QVariant &value, db::FieldType type)
{
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= kExactIntegers)
            return QString::number(static_cast<qint64>(d));
        return app::FloatToStr(d);
    }
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(value.toLongLong());
    case QMetaType::QDateTime:
        return DateTimeText(value.toDateTime());
    case QMetaType::QDate:
        return app::DateToStr(value.toDate());
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    case QMetaType::QString:
        if (type == db::FieldType::DateTime) {
            const QString text = value.toString().trimmed();
            const QDateTime dt = StoredDateTime(text);
            return dt.isValid() ? DateTimeText(dt) : text;
        }
        return value.toString();
    default:
        return value.toString();
    }
}

QString FieldText(const db::TField &field)
{
    return FieldText(field.Value(), field.DataType());
}

} // namespace forms
