#pragma once
// The text form of a field's value, as the host's database gives it as text: dates in the
// module's short date format (with the time of day only when there is one), whole numbers
// without decimals, other numbers with the module's decimal separator.

#include "platform/db/Query.h"

#include <QString>
#include <QVariant>

namespace forms {

QString FieldText(const QVariant &value, db::FieldType type);
// The current row's value of the field.
QString FieldText(const db::TField &field);

} // namespace forms
