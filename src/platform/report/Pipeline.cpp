#include "Pipeline.h"

#include "ReportError.h"

#include "platform/db/Query.h"

namespace report {

namespace {
db::TQuery &source(db::TQuery *q)
{
    if (!q)
        throw EReportError(QStringLiteral("O pipeline de dados não tem fonte de dados."));
    return *q;
}
} // namespace

void TDBPipeline::First()
{
    // A closed query is opened: its statement runs now, as the report is produced.
    db::TQuery &q = source(DataSource);
    if (q.Active())
        q.First();
    else
        q.Open();
}

bool TDBPipeline::Eof() const
{
    return source(DataSource).Eof();
}

void TDBPipeline::Next()
{
    source(DataSource).Next();
}

int TDBPipeline::FieldIndex(const QString &field) const
{
    return source(DataSource).FieldIndex(field);
}

QVariant TDBPipeline::Value(int fieldIndex) const
{
    return source(DataSource).Fields(fieldIndex).Value();
}

int TMemoryPipeline::FieldIndex(const QString &field) const
{
    for (int i = 0; i < Fields.size(); ++i)
        if (Fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TMemoryPipeline::Value(int fieldIndex) const
{
    const auto &row = Rows.at(m_row);
    return fieldIndex >= 0 && size_t(fieldIndex) < row.size() ? row[size_t(fieldIndex)] : QVariant();
}

} // namespace report
