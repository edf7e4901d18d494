/*
 * Links queries to data-aware controls and gives the data grid its model and behaviour.
 * TDataSource chains itself onto a query's change notification and re-emits it as dataChanged.
 * TQueryModel turns the query's rows into display text, right-aligns numeric columns and marks the
 * current row in the vertical header. TDBGrid configures the view, forwards title clicks,
 * key-downs and double-clicks to its events, keeps a selected column and re-hides the columns
 * named in m_hiddenFields after every result reset.
 */
#include "Grids.h"

#include "platform/app/Application.h"
#include "platform/app/FormatSettings.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <algorithm>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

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
        // A deleted source leaves only the earlier listeners running.
        QPointer<TDataSource> self(this);
        query->OnDataChange = [self, previous] {
            if (previous)
                previous();
            if (self && self->m_dataSet)
                self->DataChanged();
        };
    }
    // Notifies once at once, also when query is null, so linked controls refresh for the new data
    // set.
    DataChanged();
}

void TDataSource::DataChanged()
{
    emit dataChanged();
}

// ---- TQueryModel ----

TQueryModel::TQueryModel(QObject *parent) : TQueryRowsModel(parent)
{
}

int TQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(ResultFields().size());
}

QVariant TQueryModel::data(const QModelIndex &index, int role) const
{
    db::TQuery *q = Query();
    // Indexes outside the current result give an empty value rather than reaching the query.
    if (!q || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return DisplayText(q->ValueAt(index.row(), index.column()),
                           static_cast<int>(q->Fields(index.column()).DataType()));
    if (role == Qt::TextAlignmentRole) {
        const auto type = q->Fields(index.column()).DataType();
        if (type == db::FieldType::Integer || type == db::FieldType::Float)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return QVariant();
}

QString TQueryModel::DisplayText(const QVariant &value, int fieldType)
{
    if (value.isNull())
        return QString();
    const auto type = static_cast<db::FieldType>(fieldType);
    // A date-time stored as text is parsed as date plus time, then as a date alone at midnight.
    // Text that fits neither format is shown trimmed as it is.
    if (type == db::FieldType::DateTime && value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        if (!dt.isValid())
            return text;
        // a date without time of day shows the date alone
        if (dt.time() == QTime(0, 0))
            return app::DateToStr(dt.date());
        return app::DateToStr(dt.date()) + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    // Doubles go through the module's float formatting; byte arrays show a fixed placeholder
    // instead of their bytes.
    if (value.typeId() == QMetaType::Double)
        return app::FloatToStr(value.toDouble());
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("(BLOB)");
    return value.toString();
}

void TQueryModel::IndicatorMoved()
{
    // The old and new indicator rows are not tracked, so every row header is refreshed. Nothing is
    // emitted when the indicator is off or there are no rows.
    if (m_indicator && rowCount() > 0)
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

QVariant TQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    db::TQuery *q = Query();
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section < columnCount())
        return ResultFields().value(section);
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return m_indicator && q && section == q->RecNo() ? QString(QChar(0x25B6)) : QString();
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---- TDBGrid ----

TDBGrid::TDBGrid(QWidget *parent)
    : TQueryView(parent, new TQueryModel), m_model(static_cast<TQueryModel *>(model()))
{
    // One cell at a time and no editing. Tab leaves the grid unless SetTabs turns it on. The
    // vertical header stays hidden until SetIndicator.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(verticalHeader()->minimumSectionSize());
    // A title click must not select the column nor move the current row.
    disconnect(horizontalHeader(), &QHeaderView::sectionPressed, this, nullptr);
    disconnect(horizontalHeader(), &QHeaderView::sectionEntered, this, nullptr);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (OnTitleClick)
            app::Guard(this, [&] { OnTitleClick(column); });
    });
    // A new result may have other columns, so the hidden-field choices are matched again by name.
    connect(m_model, &TQueryModel::resultReset, this, &TDBGrid::applyHiddenFields);
    connect(selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this](const QModelIndex &current) {
                // An invalid current index, as during a reset, keeps the last selected column.
                if (current.isValid())
                    m_selectedColumn = current.column();
            });
}

int TDBGrid::ColumnToFollow() const
{
    // Clamps into range: a selected index of 5 with 3 columns gives 2. With no columns the result
    // is -1.
    return std::min(std::max(0, SelectedIndex()), ColumnCount() - 1);
}

void TDBGrid::RowFollowed()
{
    m_model->IndicatorMoved();
}

void TDBGrid::SetIndicator(bool on)
{
    m_model->SetIndicator(on);
    verticalHeader()->setVisible(on);
    if (on)
        verticalHeader()->setFixedWidth(12);
}

void TDBGrid::SetHotTitles(bool on)
{
    horizontalHeader()->setSectionsClickable(on);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setAttribute(Qt::WA_Hover, on);
}

void TDBGrid::SetFieldVisible(const QString &fieldName, bool visible)
{
    // Any match in any letter case is removed first, so repeated calls never store a name twice.
    m_hiddenFields.removeIf([&](const QString &f) { return f.compare(fieldName, Qt::CaseInsensitive) == 0; });
    if (!visible)
        m_hiddenFields << fieldName;
    applyHiddenFields();
}

QString TDBGrid::FieldName(int column) const
{
    db::TQuery *q = m_model->Query();
    if (!q || column < 0 || column >= m_model->columnCount())
        return QString();
    return q->FieldNames().value(column);
}

void TDBGrid::applyHiddenFields()
{
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const QString name = FieldName(column);
        const bool hidden = std::any_of(m_hiddenFields.cbegin(), m_hiddenFields.cend(), [&](const QString &f) {
            return f.compare(name, Qt::CaseInsensitive) == 0;
        });
        setColumnHidden(column, hidden);
    }
}

void TDBGrid::keyPressEvent(QKeyEvent *e)
{
    if (OnKeyDown) {
        bool swallowed = false;
        app::Guard(this, [&] {
            int key = e->key();
            OnKeyDown(this, key, e->modifiers());
            // Setting key to 0 skips the table's own key handling.
            swallowed = key == 0;
        });
        if (swallowed)
            return;
    }
    QTableView::keyPressEvent(e);
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The base handling runs first, so the clicked cell is current before OnDblClick runs. Only
    // the left button fires it.
    QTableView::mouseDoubleClickEvent(e);
    if (OnDblClick && e->button() == Qt::LeftButton)
        app::Guard(this, [this] { OnDblClick(this); });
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
    // With no rows the column is only remembered; it takes effect on the current row later.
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
