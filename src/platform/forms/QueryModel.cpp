/*
 * Presents a query's rows as a table model and a table view, fetching rows from the engine in
 * batches only while the view needs them. TQueryRowsModel compares the query's state with the last
 * state it took on each change notice and chooses a reset, a row insert or a repaint. TQueryView
 * ties the view's current row to the query's current row in both directions, and m_moving stops
 * the two directions from feeding each other. Layout and scroll changes queue a single deferred
 * check, which fetches another batch while the last fetched row is inside the viewport.
 */
#include "QueryModel.h"

#include "Grids.h"
#include "platform/app/Application.h"
#include "platform/db/Query.h"

#include <QAbstractItemView>

namespace forms {

namespace {
// Rows asked of the query per fetchMore call.
constexpr int kFetchBatch = 64;
}

// ---- TQueryRowsModel ----

TQueryRowsModel::TQueryRowsModel(QObject *parent) : QAbstractTableModel(parent)
{
}

void TQueryRowsModel::SetDataSource(TDataSource *source)
{
    // The old source is disconnected first so that its notices no longer reach Sync.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source)
        connect(source, &TDataSource::dataChanged, this, &TQueryRowsModel::Sync);
    // Clearing to the closed, empty state before Sync means that an open query on the new source
    // differs from it and takes Sync's reset path, which emits resultReset.
    beginResetModel();
    m_active = false;
    m_rows = 0;
    m_fieldNames.clear();
    BindResult();
    endResetModel();
    Sync();
}

db::TQuery *TQueryRowsModel::Query() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

void TQueryRowsModel::Sync()
{
    // Guards against re-entry: BindResult, or a slot reacting to the signals below, may change the
    // source and raise another notice while this one is still being handled.
    if (m_syncing)
        return;
    m_syncing = true;
    db::TQuery *q = Query();
    const bool active = q && q->Active();
    const int rows = active ? q->FetchedCount() : 0;
    const QStringList names = active ? q->FieldNames() : QStringList();
    // Rows can only be inserted here, not removed one by one, so any drop forces a reset: for
    // example, the model shows 100 rows and the reopened query has fetched 64.
    if (active != m_active || names != m_fieldNames || rows < m_rows) {
        beginResetModel();
        m_active = active;
        m_fieldNames = names;
        m_rows = rows;
        BindResult();
        endResetModel();
        emit resultReset();
    } else {
        if (rows > m_rows) {
            // New rows are appended after the known ones: going from 64 to 128 rows inserts rows
            // 64 to 127.
            beginInsertRows(QModelIndex(), m_rows, rows - 1);
            m_rows = rows;
            endInsertRows();
        }
        // one notice may also carry changed values (a whole column ticked at once)
        const int columns = columnCount();
        if (m_rows > 0 && columns > 0)
            emit dataChanged(index(0, 0), index(m_rows - 1, columns - 1));
    }
    m_syncing = false;
}

int TQueryRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

bool TQueryRowsModel::canFetchMore(const QModelIndex &parent) const
{
    db::TQuery *q = Query();
    // Fetching is possible only at the top level, on an open query that has not yet fetched
    // everything.
    return !parent.isValid() && q && q->Active() && !q->AllFetched();
}

void TQueryRowsModel::fetchMore(const QModelIndex &parent)
{
    db::TQuery *q = Query();
    if (parent.isValid() || !q)
        return;
    // A failing fetch must not cross the view's event handling.
    app::Guard(m_source, [q] { q->FetchMore(kFetchBatch); });
    // Sync is called directly so that the fetched rows appear even when the fetch raises no change
    // notice.
    Sync();
}

// ---- TQueryView ----

TQueryView::TQueryView(QWidget *parent, TQueryRowsModel *model) : QTableView(parent), m_rows(model)
{
    // The view becomes the model's QObject parent, so the model is deleted with the view.
    model->setParent(this);
    setModel(model);
    // The view's current row is the query's current row.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        db::TQuery *q = m_rows->Query();
        // m_moving is set while followQuery moves the view, so a query-driven move is not sent
        // back to the query.
        if (!q || !current.isValid() || m_moving)
            return;
        // MoveTo can raise a change notice that runs followQuery; the flag makes that call return
        // early.
        m_moving = true;
        app::Guard(this, [&] { q->MoveTo(current.row()); });
        m_moving = false;
        RowFollowed();
    });
}

void TQueryView::SetDataSource(TDataSource *source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    // the model takes the change first, so that the row to follow is already there
    m_rows->SetDataSource(source);
    if (source)
        connect(source, &TDataSource::dataChanged, this, &TQueryView::followQuery);
}

void TQueryView::followQuery()
{
    db::TQuery *q = m_rows->Query();
    // The query's current row may not be fetched into the model yet; in that case the view is left
    // as it is.
    if (!q || !q->Active() || m_moving || q->RecNo() < 0 || q->RecNo() >= m_rows->rowCount())
        return;
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.row() != q->RecNo()) {
        m_moving = true;
        // setCurrentIndex fires currentRowChanged, and the lambda returns early because m_moving
        // is set.
        setCurrentIndex(m_rows->index(q->RecNo(), ColumnToFollow()));
        m_moving = false;
    }
    RowFollowed();
}

void TQueryView::updateGeometries()
{
    QTableView::updateGeometries();
    // Each relayout can bring the last row into view, for example after rows were inserted or the
    // view was resized.
    queueFetch();
}

void TQueryView::verticalScrollbarValueChanged(int value)
{
    QTableView::verticalScrollbarValueChanged(value);
    queueFetch();
}

void TQueryView::queueFetch()
{
    // Any number of calls made before the queued call runs result in one check.
    if (m_fetchQueued)
        return;
    m_fetchQueued = true;
    // The check is queued so that it runs after the current layout or scroll finishes and
    // visualRect reflects the new geometry.
    QMetaObject::invokeMethod(this, [this] {
        m_fetchQueued = false;
        fetchWhileVisible();
    }, Qt::QueuedConnection);
}

void TQueryView::fetchWhileVisible()
{
    if (!isVisible() || !m_rows->canFetchMore(QModelIndex()))
        return;
    int column = 0;
    // The first column that is not hidden is used, because a hidden column's visualRect does not
    // show whether the row is on screen.
    while (column < m_rows->columnCount() && isColumnHidden(column))
        ++column;
    if (column >= m_rows->columnCount())
        return;
    const int last = m_rows->rowCount() - 1;
    // An empty model whose query can still fetch gets its first batch. Each batch inserts rows,
    // which triggers updateGeometries and queues another check, so fetching repeats until the last
    // row leaves the viewport or the query has fetched everything.
    if (last < 0 || viewport()->rect().intersects(visualRect(m_rows->index(last, column))))
        m_rows->fetchMore(QModelIndex()); // the rows it brings lay the view out again
}

} // namespace forms
