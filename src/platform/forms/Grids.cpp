#include "Grids.h"

#include "app/Application.h"
#include "db/Query.h"

#include <QHeaderView>

namespace forms {

// ---- TDataSource ----

TDataSource::TDataSource(QObject *parent) : QObject(parent)
{
}

TDataSource::~TDataSource() = default;

void TDataSource::SetDataSet(db::TQuery *query)
{
    m_dataSet = query;
    if (query) {
        // Several sources may watch one query; each keeps the previous listener.
        auto previous = query->OnDataChange;
        QPointer<TDataSource> self(this);
        query->OnDataChange = [self, previous] {
            if (previous)
                previous();
            if (self && self->m_dataSet)
                self->DataChanged();
        };
    }
    DataChanged();
}

void TDataSource::DataChanged()
{
    emit dataChanged();
}

// ---- TQueryModel ----

namespace {
constexpr int kFetchBatch = 64;
}

TQueryModel::TQueryModel(QObject *parent) : QAbstractTableModel(parent)
{
}

void TQueryModel::SetDataSource(TDataSource *source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source)
        connect(source, &TDataSource::dataChanged, this, &TQueryModel::sync);
    beginResetModel();
    m_active = false;
    m_rows = m_columns = 0;
    endResetModel();
    sync();
}

db::TQuery *TQueryModel::Query() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

void TQueryModel::sync()
{
    if (m_syncing)
        return;
    m_syncing = true;
    db::TQuery *q = Query();
    const bool active = q && q->Active();
    const int columns = active ? q->FieldCount() : 0;
    const int rows = active ? q->FetchedCount() : 0;
    if (active != m_active || columns != m_columns || rows < m_rows) {
        beginResetModel();
        m_active = active;
        m_columns = columns;
        m_rows = rows;
        endResetModel();
    } else if (rows > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows > 0 && columns > 0) {
        emit dataChanged(index(0, 0), index(rows - 1, columns - 1));
    }
    m_syncing = false;
}

int TQueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant TQueryModel::data(const QModelIndex &index, int role) const
{
    db::TQuery *q = Query();
    if (!q || !index.isValid() || index.row() >= m_rows || index.column() >= m_columns)
        return QVariant();
    if (role == Qt::DisplayRole)
        return q->ValueAt(index.row(), index.column());
    return QVariant();
}

QVariant TQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    db::TQuery *q = Query();
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && q && section < m_columns)
        return q->FieldNames().value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool TQueryModel::canFetchMore(const QModelIndex &parent) const
{
    db::TQuery *q = Query();
    return !parent.isValid() && q && q->Active() && !q->AllFetched();
}

void TQueryModel::fetchMore(const QModelIndex &parent)
{
    db::TQuery *q = Query();
    if (parent.isValid() || !q)
        return;
    // A failing fetch must not cross the view's event handling.
    app::Guard(m_source, [q] { q->FetchMore(kFetchBatch); });
    sync();
}

// ---- TDBGrid ----

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent), m_model(new TQueryModel(this))
{
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    // The grid's current row is the query's current row.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                db::TQuery *q = m_model->Query();
                if (!q || !current.isValid() || m_moving)
                    return;
                m_moving = true;
                app::Guard(this, [&] { q->MoveTo(current.row()); });
                m_moving = false;
            });
    connect(selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    m_selectedColumn = current.column();
            });
}

void TDBGrid::SetDataSource(TDataSource *source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    m_model->SetDataSource(source);
    if (source) {
        connect(source, &TDataSource::dataChanged, this, [this] {
            db::TQuery *q = m_model->Query();
            if (!q || !q->Active() || m_moving || q->RecNo() < 0 || q->RecNo() >= m_model->rowCount())
                return;
            const int column = std::max(0, SelectedIndex());
            m_moving = true;
            setCurrentIndex(m_model->index(q->RecNo(), std::min(column, ColumnCount() - 1)));
            m_moving = false;
        });
    }
}

int TDBGrid::SelectedIndex() const
{
    return m_selectedColumn;
}

void TDBGrid::SetSelectedIndex(int column)
{
    if (column < 0 || column >= ColumnCount())
        return;
    m_selectedColumn = column;
    if (m_model->rowCount() == 0)
        return;
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    setCurrentIndex(m_model->index(row, column));
}

int TDBGrid::ColumnCount() const
{
    return m_model->columnCount();
}

// ---- TTableGrid ----

TTableGrid::TTableGrid(QWidget *parent) : QTableWidget(parent)
{
    setTabKeyNavigation(false);
}

} // namespace forms
