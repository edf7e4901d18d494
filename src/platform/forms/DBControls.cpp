#include "DBControls.h"

#include "platform/app/Application.h"
#include "platform/app/FormatSettings.h"
#include "platform/db/Query.h"

namespace forms {

namespace {

bool SameKey(const QVariant &a, const QVariant &b)
{
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    if (okA && okB)
        return x == y;
    return a.toString() == b.toString();
}

} // namespace

TDBLookupComboBox::TDBLookupComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int row) {
        app::Guard(this, [&] { choose(row); });
    });
}

void TDBLookupComboBox::SetListSource(TDataSource *source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source)
        connect(source, &TDataSource::dataChanged, this, [this] {
            // Reached from inside the query's notification: nothing may travel back through it.
            if (!m_moving)
                app::Guard(this, [this] { refill(); });
        });
    refill();
}

void TDBLookupComboBox::refill()
{
    db::TQuery *q = m_source ? m_source->DataSet() : nullptr;
    const bool active = q && q->Active();
    if (active && !q->AllFetched()) {
        // The list shows every row.
        m_moving = true;
        q->RecordCount();
        m_moving = false;
    }
    const int rows = active ? q->FetchedCount() : 0;
    if (active == m_active && rows == m_rows)
        return;
    m_active = active;
    m_rows = rows;
    const QSignalBlocker block(this);
    clear();
    if (!active)
        return;
    const int listIndex = q->FieldIndex(ListField);
    for (int row = 0; row < rows; ++row)
        addItem(listIndex < 0 ? QString() : q->ValueAt(row, listIndex).toString());
    setCurrentIndex(-1);
    if (m_key.isValid())
        SetKeyValue(m_key);
}

void TDBLookupComboBox::SetKeyValue(const QVariant &key)
{
    m_key = key;
    db::TQuery *q = m_source ? m_source->DataSet() : nullptr;
    const int keyIndex = q && q->Active() ? q->FieldIndex(KeyField) : -1;
    int found = -1;
    if (keyIndex >= 0)
        for (int row = 0; row < q->FetchedCount() && found < 0; ++row)
            if (SameKey(q->ValueAt(row, keyIndex), key))
                found = row;
    {
        const QSignalBlocker block(this);
        setCurrentIndex(found);
    }
    if (found >= 0) {
        m_moving = true;
        q->MoveTo(found);
        m_moving = false;
    }
}

void TDBLookupComboBox::choose(int row)
{
    db::TQuery *q = m_source ? m_source->DataSet() : nullptr;
    if (!q || !q->Active() || row < 0)
        return;
    const int keyIndex = q->FieldIndex(KeyField);
    m_key = keyIndex >= 0 ? q->ValueAt(row, keyIndex) : QVariant();
    m_moving = true;
    q->MoveTo(row);
    m_moving = false;
    if (OnChange)
        OnChange(this);
}

} // namespace forms
