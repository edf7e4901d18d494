#pragma once
// Data-bound controls: a lookup combo box listing the rows of a query (choosing an entry moves
// the query's current row); the date entry of the parameter windows comes along.

#include "Forms.h"
#include "DateEdit.h"
#include "Grids.h"

#include <QComboBox>
#include <QDate>
#include <QPointer>
#include <QVariant>

namespace forms {

class TDBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget *parent = nullptr);
    void SetListSource(TDataSource *source);
    TDataSource *ListSource() const { return m_source; }
    QString KeyField;
    QString ListField;

    // Moves the list's current row to the row with this key and shows it; a key that matches
    // no row leaves the row where it was and empties the text.
    void SetKeyValue(const QVariant &key);
    QVariant KeyValue() const { return m_key; }
    QString Text() const { return currentText(); }
    TNotifyEvent OnChange;

private:
    void refill();
    void choose(int row);

    QPointer<TDataSource> m_source;
    QVariant m_key;
    bool m_active = false;
    int m_rows = -1;
    bool m_moving = false;
};

} // namespace forms
