#pragma once
// The table grid's data-bound view: a fixed set of columns, each bound to a field of the
// data source's query by name (a column without a field, or whose field the result lacks,
// shows nothing), with per-column visibility, centred titles showing the field's name,
// check-box columns that change the local row through the query's cached updates, widths
// shared out automatically or fitted to the content, a cell-drawing event that picks each
// cell's text and background colours, and a double-click event. Rows are fetched as the
// view needs them; the view's focused row is the query's current row. Space ticks or
// unticks the focused row's editable check column, whichever column the focus is in.

#include "Forms.h"
#include "Grids.h"
#include "QueryModel.h"

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace forms {

class TDBTableView;

class TDBTableColumn : public QObject {
    Q_OBJECT
public:
    TDBTableColumn(TDBTableView *view, const QString &name);

    int Index() const;
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &fieldName);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    // The title: the field's name, unless a caption was given (an empty caption shows none).
    QString Caption() const;
    void SetCaption(const QString &caption);
    int Width() const { return m_width; }
    void SetWidth(int width);
    int MinWidth() const { return m_minWidth; }
    void SetMinWidth(int width);
    // A check box: ticked when the field's text is ValueChecked; an editable check column
    // writes ValueChecked or ValueUnchecked into the local row.
    bool CheckBox() const { return m_checkBox; }
    void SetCheckBox(const QString &valueChecked, const QString &valueUnchecked);
    QString ValueChecked() const { return m_checked; }
    QString ValueUnchecked() const { return m_unchecked; }
    bool Editable = false;

private:
    friend class TDBTableView;
    TDBTableView *m_view;
    QString m_fieldName;
    std::optional<QString> m_caption;
    bool m_visible = true;
    int m_width = 64;
    int m_minWidth = 20;
    bool m_checkBox = false;
    QString m_checked = QStringLiteral("1");
    QString m_unchecked = QStringLiteral("0");
};

// What the cell-drawing event can change: the colours the cell is drawn with.
struct TCellCanvas {
    QPainter *Painter = nullptr; // none when the colours are only asked for
    QColor FontColor;
    QColor BrushColor;
    void FillRect(const QRect &rect) const;
};

// The cell being drawn.
struct TCellViewInfo {
    int RecordIndex = -1; // row of the query, from 0
    TDBTableColumn *Item = nullptr;
    bool Selected = false;
    QRect Bounds;
    QString Text;
};

using TCustomDrawCellEvent =
    std::function<void(TDBTableView *sender, TCellCanvas &canvas, const TCellViewInfo &info, bool &done)>;

// The view's model: a column per view column, each showing the field it names.
class TDBTableModel : public TQueryRowsModel {
    Q_OBJECT
public:
    explicit TDBTableModel(TDBTableView *view);
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Query field of a view column, -1 when it has none.
    int FieldIndex(int column) const;
    void ColumnsChanged();

protected:
    void BindResult() override;

private:
    TDBTableView *m_view;
    std::vector<int> m_fields;
};

class TDBTableView : public TQueryView {
    Q_OBJECT
public:
    explicit TDBTableView(QWidget *parent = nullptr);

    TDBTableModel *Model() const { return m_model; }

    TDBTableColumn *CreateColumn(const QString &name);
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    TDBTableColumn *Columns(int index) const { return m_columns.at(static_cast<size_t>(index)); }

    // On: the visible columns share the view's width (check columns keep theirs). Off: each
    // column keeps its own width.
    void SetColumnAutoWidth(bool on);
    bool ColumnAutoWidth() const { return m_autoWidth; }
    // Fits every visible column to its title and the rows shown; until automatic widths
    // are turned on again, the columns are fitted again whenever the rows change.
    void ApplyBestFit();

    // The query row the view stands on, -1 when none.
    int FocusedRecordIndex() const;
    bool RecordSelected(int record) const;
    // A cell's value and its text form.
    QVariant Value(int record, const TDBTableColumn *column) const;
    QString DisplayText(int record, const TDBTableColumn *column) const;
    // The colours a cell is drawn with, after the cell-drawing event.
    TCellCanvas CellColors(int record, const TDBTableColumn *column, QPainter *painter = nullptr,
                           const QRect &bounds = QRect(), bool *done = nullptr);

    TNotifyEvent OnDblClick;
    TCustomDrawCellEvent OnCustomDrawCell;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    int ColumnToFollow() const override;

private:
    friend class TDBTableColumn;
    void columnsChanged();
    void applyWidths();
    void fitToContent();
    void scheduleFit();

    TDBTableModel *m_model;
    std::vector<TDBTableColumn *> m_columns;
    bool m_autoWidth = true;
    bool m_fitToContent = false;
    bool m_fitPending = false;
};

} // namespace forms
