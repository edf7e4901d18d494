#include "DBTableView.h"

#include "DBText.h"
#include "platform/app/Application.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace forms {

namespace {

// Draws each cell with the colours the view's cell-drawing event picks.
class TCellDelegate : public QStyledItemDelegate {
public:
    explicit TCellDelegate(TDBTableView *view) : QStyledItemDelegate(view), m_view(view) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int column = index.column();
        if (column < 0 || column >= m_view->ColumnCount()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        bool done = false;
        const TCellCanvas canvas =
            m_view->CellColors(index.row(), m_view->Columns(column), painter, option.rect, &done);
        if (done)
            return;
        painter->fillRect(option.rect, canvas.BrushColor);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.state &= ~QStyle::State_Selected;
        opt.backgroundBrush = Qt::NoBrush;
        opt.palette.setColor(QPalette::Text, canvas.FontColor);
        opt.palette.setColor(QPalette::WindowText, canvas.FontColor);
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }

private:
    TDBTableView *m_view;
};

} // namespace

// ---- TDBTableColumn ----

TDBTableColumn::TDBTableColumn(TDBTableView *view, const QString &name) : QObject(view), m_view(view)
{
    setObjectName(name);
}

int TDBTableColumn::Index() const
{
    const auto &columns = m_view->m_columns;
    const auto it = std::find(columns.begin(), columns.end(), this);
    return it == columns.end() ? -1 : static_cast<int>(it - columns.begin());
}

void TDBTableColumn::SetFieldName(const QString &fieldName)
{
    m_fieldName = fieldName;
    m_view->columnsChanged();
}

void TDBTableColumn::SetVisible(bool visible)
{
    m_visible = visible;
    m_view->columnsChanged();
}

QString TDBTableColumn::Caption() const
{
    return m_caption ? *m_caption : m_fieldName;
}

void TDBTableColumn::SetCaption(const QString &caption)
{
    m_caption = caption;
    m_view->columnsChanged();
}

void TDBTableColumn::SetWidth(int width)
{
    m_width = std::max(width, m_minWidth);
    m_view->columnsChanged();
}

void TDBTableColumn::SetMinWidth(int width)
{
    m_minWidth = width;
    m_width = std::max(m_width, width);
    m_view->columnsChanged();
}

void TDBTableColumn::SetCheckBox(const QString &valueChecked, const QString &valueUnchecked)
{
    m_checkBox = true;
    m_checked = valueChecked;
    m_unchecked = valueUnchecked;
    m_view->columnsChanged();
}

void TCellCanvas::FillRect(const QRect &rect) const
{
    if (Painter)
        Painter->fillRect(rect, BrushColor);
}

// ---- TDBTableModel ----

// The view is still being built here: the model only keeps it and takes it as parent later.
TDBTableModel::TDBTableModel(TDBTableView *view) : m_view(view)
{
}

void TDBTableModel::BindResult()
{
    db::TQuery *q = Query();
    m_fields.assign(static_cast<size_t>(m_view->ColumnCount()), -1);
    if (!q || !ResultActive())
        return;
    for (int c = 0; c < m_view->ColumnCount(); ++c) {
        const QString name = m_view->Columns(c)->FieldName();
        if (!name.isEmpty())
            m_fields[static_cast<size_t>(c)] = q->FieldIndex(name);
    }
}

int TDBTableModel::FieldIndex(int column) const
{
    return column >= 0 && column < static_cast<int>(m_fields.size()) ? m_fields[static_cast<size_t>(column)] : -1;
}

void TDBTableModel::ColumnsChanged()
{
    if (m_fields.size() != static_cast<size_t>(m_view->ColumnCount())) {
        beginResetModel();
        BindResult();
        endResetModel();
        return;
    }
    BindResult();
    if (rowCount() > 0 && !m_fields.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, static_cast<int>(m_fields.size()) - 1));
    if (!m_fields.empty())
        emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(m_fields.size()) - 1);
}

int TDBTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_fields.size());
}

QVariant TDBTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const TDBTableColumn *column = m_view->Columns(index.column());
    if (column->CheckBox()) {
        if (role == Qt::CheckStateRole)
            return m_view->DisplayText(index.row(), column) == column->ValueChecked() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignCenter);
        return QVariant();
    }
    if (role == Qt::DisplayRole)
        return m_view->DisplayText(index.row(), column);
    return QVariant();
}

bool TDBTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    db::TQuery *q = Query();
    const int field = FieldIndex(index.column());
    if (!q || !index.isValid() || role != Qt::CheckStateRole || field < 0)
        return false;
    const TDBTableColumn *column = m_view->Columns(index.column());
    if (!column->CheckBox() || !column->Editable)
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    bool written = false;
    // A refused change must not cross the view's event handling.
    app::Guard(m_view, [&] {
        q->SetValueAt(index.row(), field, checked ? column->ValueChecked() : column->ValueUnchecked());
        written = true;
    });
    return written;
}

Qt::ItemFlags TDBTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.column() >= columnCount())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TDBTableColumn *column = m_view->Columns(index.column());
    if (column->CheckBox() && column->Editable && FieldIndex(index.column()) >= 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TDBTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()) {
        if (role == Qt::DisplayRole)
            return m_view->Columns(section)->Caption();
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignCenter);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---- TDBTableView ----

TDBTableView::TDBTableView(QWidget *parent)
    : TQueryView(parent, new TDBTableModel(this)), m_model(static_cast<TDBTableModel *>(model()))
{
    setItemDelegate(new TCellDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setHighlightSections(false);
    connect(m_model, &TDBTableModel::modelReset, this, &TDBTableView::applyWidths);
    connect(m_model, &TDBTableModel::modelReset, this, &TDBTableView::scheduleFit);
    connect(m_model, &TDBTableModel::rowsInserted, this, &TDBTableView::scheduleFit);
}

int TDBTableView::ColumnToFollow() const
{
    const QModelIndex current = currentIndex();
    int column = current.isValid() ? current.column() : 0;
    while (column < ColumnCount() - 1 && isColumnHidden(column))
        ++column;
    return column;
}

TDBTableColumn *TDBTableView::CreateColumn(const QString &name)
{
    auto *column = new TDBTableColumn(this, name);
    m_columns.push_back(column);
    columnsChanged();
    return column;
}

void TDBTableView::columnsChanged()
{
    m_model->ColumnsChanged();
    applyWidths();
}

void TDBTableView::SetColumnAutoWidth(bool on)
{
    m_autoWidth = on;
    if (on)
        m_fitToContent = false;
    applyWidths();
}

void TDBTableView::applyWidths()
{
    QHeaderView *header = horizontalHeader();
    for (int c = 0; c < ColumnCount() && c < m_model->columnCount(); ++c) {
        const TDBTableColumn *column = m_columns[static_cast<size_t>(c)];
        setColumnHidden(c, !column->Visible());
        if (column->CheckBox() || !m_autoWidth) {
            header->setSectionResizeMode(c, column->CheckBox() ? QHeaderView::Fixed : QHeaderView::Interactive);
            header->resizeSection(c, column->Width());
        } else {
            header->setSectionResizeMode(c, QHeaderView::Stretch);
        }
    }
}

void TDBTableView::ApplyBestFit()
{
    m_fitToContent = !m_autoWidth;
    fitToContent();
}

void TDBTableView::scheduleFit()
{
    if (!m_fitToContent || m_fitPending)
        return;
    // once the view has laid the new rows out, so that the shown ones are measured
    m_fitPending = true;
    QTimer::singleShot(0, this, [this] {
        m_fitPending = false;
        if (m_fitToContent)
            fitToContent();
    });
}

void TDBTableView::fitToContent()
{
    QHeaderView *header = horizontalHeader();
    for (int c = 0; c < ColumnCount() && c < m_model->columnCount(); ++c) {
        TDBTableColumn *column = m_columns[static_cast<size_t>(c)];
        if (!column->Visible() || column->CheckBox())
            continue;
        const int content = std::max(sizeHintForColumn(c), header->sectionSizeHint(c));
        column->m_width = std::max(column->MinWidth(), content);
    }
    applyWidths();
}

int TDBTableView::FocusedRecordIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

bool TDBTableView::RecordSelected(int record) const
{
    return record >= 0 && selectionModel()->isRowSelected(record, QModelIndex());
}

QVariant TDBTableView::Value(int record, const TDBTableColumn *column) const
{
    db::TQuery *q = m_model->Query();
    const int field = column ? m_model->FieldIndex(column->Index()) : -1;
    if (!q || field < 0)
        return QVariant();
    return q->ValueAt(record, field);
}

QString TDBTableView::DisplayText(int record, const TDBTableColumn *column) const
{
    db::TQuery *q = m_model->Query();
    const int field = column ? m_model->FieldIndex(column->Index()) : -1;
    if (!q || field < 0)
        return QString();
    return FieldText(q->ValueAt(record, field), q->Fields(field).DataType());
}

TCellCanvas TDBTableView::CellColors(int record, const TDBTableColumn *column, QPainter *painter,
                                     const QRect &bounds, bool *done)
{
    TCellViewInfo info;
    info.RecordIndex = record;
    info.Item = const_cast<TDBTableColumn *>(column);
    info.Selected = RecordSelected(record);
    info.Bounds = bounds;
    info.Text = DisplayText(record, column);
    TCellCanvas canvas;
    canvas.Painter = painter;
    canvas.FontColor = palette().color(info.Selected ? QPalette::HighlightedText : QPalette::Text);
    canvas.BrushColor = palette().color(info.Selected ? QPalette::Highlight : QPalette::Base);
    bool drawn = false;
    if (OnCustomDrawCell)
        app::Guard(this, [&] { OnCustomDrawCell(this, canvas, info, drawn); });
    if (done)
        *done = drawn;
    return canvas;
}

void TDBTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && OnDblClick)
        app::Guard(this, [this] { OnDblClick(this); });
}

void TDBTableView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    if (event->key() == Qt::Key_Space && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
        && current.isValid()) {
        for (const TDBTableColumn *column : m_columns) {
            if (!column->CheckBox() || !column->Editable || !column->Visible())
                continue;
            const QModelIndex cell = m_model->index(current.row(), column->Index());
            if (!(m_model->flags(cell) & Qt::ItemIsUserCheckable))
                continue;
            const bool ticked = m_model->data(cell, Qt::CheckStateRole).toInt() == Qt::Checked;
            m_model->setData(cell, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

} // namespace forms
