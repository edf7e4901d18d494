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

// The index of a field by its name, whatever its case; -1 when there is none.
int fieldIndexIn(const QStringList &fields, const QString &field)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A row's value of a field; none for an index the row lacks.
QVariant valueIn(const std::vector<QVariant> &row, int fieldIndex)
{
    return fieldIndex >= 0 && size_t(fieldIndex) < row.size() ? row[size_t(fieldIndex)] : QVariant();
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
    return fieldIndexIn(Fields, field);
}

QVariant TMemoryPipeline::Value(int fieldIndex) const
{
    return valueIn(Rows.at(m_row), fieldIndex);
}

void TIncomingPipeline::SetFields(QStringList fields)
{
    {
        const std::lock_guard lock(m_lock);
        m_handedFields = std::move(fields);
        m_haveFields = true;
    }
    m_arrived.notify_all();
}

void TIncomingPipeline::Add(std::vector<std::vector<QVariant>> &&rows)
{
    if (rows.empty())
        return;
    {
        const std::lock_guard lock(m_lock);
        m_handed.push_back(std::move(rows));
    }
    m_arrived.notify_all();
}

void TIncomingPipeline::Finish()
{
    {
        const std::lock_guard lock(m_lock);
        m_finished = true;
    }
    m_arrived.notify_all();
}

void TIncomingPipeline::Fail(std::exception_ptr failure)
{
    {
        const std::lock_guard lock(m_lock);
        m_failure = std::move(failure);
        m_finished = true;
    }
    m_arrived.notify_all();
}

void TIncomingPipeline::First()
{
    m_row = 0;
    if (m_fieldsTaken)
        return;
    std::unique_lock lock(m_lock);
    m_arrived.wait(lock, [this] { return m_haveFields || m_finished; });
    if (m_failure)
        std::rethrow_exception(m_failure);
    m_fields = m_handedFields;
    m_fieldsTaken = true;
}

void TIncomingPipeline::take() const
{
    std::vector<std::vector<std::vector<QVariant>>> handed;
    {
        std::unique_lock lock(m_lock);
        m_arrived.wait(lock, [this] { return !m_handed.empty() || m_finished; });
        // a failure ends the reading here, whatever rows came before it
        if (m_failure)
            std::rethrow_exception(m_failure);
        handed.swap(m_handed);
        m_ended = handed.empty();
    }
    for (auto &chunk : handed)
        m_rows.insert(m_rows.end(), std::make_move_iterator(chunk.begin()), std::make_move_iterator(chunk.end()));
}

bool TIncomingPipeline::Eof() const
{
    while (m_row >= m_rows.size() && !m_ended)
        take();
    return m_row >= m_rows.size();
}

TMemoryPipeline TIncomingPipeline::TakeAll()
{
    First();
    while (!m_ended)
        take();
    TMemoryPipeline all(m_fields, std::exchange(m_rows, {}));
    m_row = 0;
    return all;
}

int TIncomingPipeline::FieldIndex(const QString &field) const
{
    return fieldIndexIn(m_fields, field);
}

QVariant TIncomingPipeline::Value(int fieldIndex) const
{
    return valueIn(m_rows.at(m_row), fieldIndex);
}

} // namespace report
