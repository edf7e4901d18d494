#pragma once
// Data sources and grids: the data grid family over a query (rows fetched as the view needs
// them, a selected column, column selection, title clicks, columns hidden by field name, a
// row indicator; dates and numbers shown in the module's format) and a plain table grid of
// another family.

#include "Forms.h"
#include "QueryModel.h"

#include <QPointer>
#include <QStringList>
#include <QTableWidget>

#include <functional>
#include <vector>

namespace db {
class TQuery;
}

namespace forms {

// Links data-aware controls to a query; tells them when its rows or current row change.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject *parent = nullptr);
    ~TDataSource() override;
    db::TQuery *DataSet() const { return m_dataSet; }
    void SetDataSet(db::TQuery *query);
    // Called by the query's change notification and by controls that moved the current row.
    void DataChanged();

signals:
    void dataChanged();

private:
    db::TQuery *m_dataSet = nullptr;
};

// The data grid's model: a column per field of the query's result.
class TQueryModel : public TQueryRowsModel {
    Q_OBJECT
public:
    explicit TQueryModel(QObject *parent = nullptr);
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Shows the row indicator in the vertical header, at the query's current row.
    void SetIndicator(bool on) { m_indicator = on; }
    void IndicatorMoved();
    // The text a grid shows for a value: dates (and date-times) in the module's short date
    // format, numbers with the module's decimal separator, the rest as it is.
    static QString DisplayText(const QVariant &value, int fieldType);

private:
    bool m_indicator = false;
};

// The data grid family: subclass it for a specialised data grid and it still counts as one.
class TDBGrid : public TQueryView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);

    // Events. The title click gets the clicked column (its field index); the key-down event
    // sees every key before the grid handles it (setting key to 0 swallows it).
    std::function<void(int column)> OnTitleClick;
    TNotifyEvent OnDblClick;
    TKeyEvent OnKeyDown;

    // Options: the row indicator column, Tab moving between columns (and on to the next row),
    // titles that can be clicked and light up under the mouse.
    void SetIndicator(bool on);
    void SetTabs(bool on) { setTabKeyNavigation(on); }
    void SetHotTitles(bool on);

    // Hides (or shows again) the column of a field, by its name in any letter case; the
    // choice stays in force for every later result that has such a field.
    void SetFieldVisible(const QString &fieldName, bool visible);
    bool ColumnVisible(int column) const { return !isColumnHidden(column); }
    // The field name of a column (empty when out of range).
    QString FieldName(int column) const;
    // Index of the selected column, from 0.
    int SelectedIndex() const;
    void SetSelectedIndex(int column);
    // Number of columns shown.
    int ColumnCount() const;
    TQueryModel *Model() const { return m_model; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    int ColumnToFollow() const override;
    void RowFollowed() override;

private:
    void applyHiddenFields();
    TQueryModel *m_model;
    QStringList m_hiddenFields;
    int m_selectedColumn = 0;
};

// A table grid of another family: not a data grid, whatever it shows.
class TTableGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TTableGrid(QWidget *parent = nullptr);
};

// True when the control is a data grid of the TDBGrid family (or derived from it).
inline TDBGrid *AsDBGrid(QWidget *control)
{
    return qobject_cast<TDBGrid *>(control);
}

} // namespace forms
