#pragma once
// What the data grid and the table grid's view share over a data source's query: the rows as
// an item model, fetched from the engine a batch at a time as the view needs them, and a
// table view whose current row is the query's current row and that keeps fetching while its
// last row is in sight. Each grid gives its own columns.

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QTableView>

namespace db {
class TQuery;
}

namespace forms {

class TDataSource;

// The query's rows. A new result (opened, closed, other fields, fewer rows) resets the model;
// rows fetched since the last change notice are inserted; any other notice repaints the rows.
class TQueryRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TQueryRowsModel(QObject *parent = nullptr);
    void SetDataSource(TDataSource *source);
    db::TQuery *Query() const;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // After the model took a new result: its columns are new.
    void resultReset();

protected:
    // True while the query is open and the model shows its result.
    bool ResultActive() const { return m_active; }
    // The field names of the result the model shows.
    const QStringList &ResultFields() const { return m_fieldNames; }
    // Called inside a reset, once the new result is taken: the columns bind to it here.
    virtual void BindResult() {}
    // Takes the query's state: resets, inserts the new rows or repaints, as the change asks.
    void Sync();

private:
    QPointer<TDataSource> m_source;
    bool m_active = false;
    int m_rows = 0;
    QStringList m_fieldNames;
    bool m_syncing = false;
};

// A table view over a TQueryRowsModel: the view's current row is the query's current row,
// both ways, and rows are fetched while the last fetched row is in view (looking at the first
// column shown, so that a hidden first column does not stop the fetching).
class TQueryView : public QTableView {
    Q_OBJECT
public:
    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return m_source; }

protected:
    // The view owns the model.
    TQueryView(QWidget *parent, TQueryRowsModel *model);
    // The column the view lands on when the query moves it to another row.
    virtual int ColumnToFollow() const = 0;
    // After the query's current row and the view's were linked (either way).
    virtual void RowFollowed() {}
    void updateGeometries() override;
    void verticalScrollbarValueChanged(int value) override;

private:
    void followQuery();
    void queueFetch();
    void fetchWhileVisible();

    TQueryRowsModel *m_rows;
    QPointer<TDataSource> m_source;
    bool m_moving = false;
    bool m_fetchQueued = false;
};

} // namespace forms
