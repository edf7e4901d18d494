/*
 * A report preview window: a tool bar (leave, print, paging buttons around a page-number field, a
 * zoom list, a find field, an outline toggle) above a page viewer, with an outline tree on its
 * left and a status line below. The constructor builds the controls, registers handlers by name
 * and wires the events to them through Handler. Execute or ExecuteArchive gives the viewer its
 * content and shows the window modally. Production is deferred: FormShow clears Executed, and the
 * next entry into the page field runs Produzir, which prints the report to its devices and fills
 * the outline. Paging, zoom and find act on the viewer, and a row it activates goes to
 * OnRowActivated.
 */
#include "U_Preview.h"

#include "forms/NumEdit.h"

#include "platform/app/Application.h"

#include "platform/report/Archive.h"
#include "platform/report/Find.h"
#include "platform/report/Layout.h"
#include "platform/report/Printing.h"
#include "platform/report/Report.h"
#include "platform/report/Viewer.h"

#include <QComboBox>
#include <QIcon>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTreeWidget>

#include <algorithm>
#include <stdexcept>

// The destructor clears this pointer only when it points at the window being destroyed.
TF_Preview *F_Preview = nullptr;

namespace {

// Paging pictures: triangles pointing left or right, with a bar for first and last page.
QIcon PagingPicture(bool right, bool bar)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    QPainterPath triangle;
    // Both triangles span y 3 to 13; the bar sits just beyond the tip, at x 11.5 on the right one
    // and x 2.5 on the left one.
    if (right) {
        triangle.moveTo(5, 3);
        triangle.lineTo(11, 8);
        triangle.lineTo(5, 13);
    } else {
        triangle.moveTo(11, 3);
        triangle.lineTo(5, 8);
        triangle.lineTo(11, 13);
    }
    triangle.closeSubpath();
    p.drawPath(triangle);
    if (bar)
        p.drawRect(right ? QRectF(11.5, 3, 2, 10) : QRectF(2.5, 3, 2, 10));
    return QIcon(pixmap);
}

// The tool bar pictures: a door with an arrow to leave, a printer to print. The disabled
// picture is the toolkit's greyed form of the normal one.
QIcon ToolBarPicture(bool printer)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 1.5));
    // Printer: a sheet, a grey body and an output sheet. Otherwise a door rectangle with an arrow
    // from its middle to the right edge.
    if (printer) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 3, 10, 7));
        p.setBrush(QColor(170, 170, 170));
        p.drawRect(QRectF(3, 10, 18, 8));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 15, 10, 6));
    } else {
        p.setBrush(QColor(190, 140, 80));
        p.drawRect(QRectF(4, 3, 10, 18));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(10, 12), QPointF(21, 12));
        p.drawLine(QPointF(17, 8), QPointF(21, 12));
        p.drawLine(QPointF(17, 16), QPointF(21, 12));
    }
    return QIcon(pixmap);
}

// The outline button's picture: a small tree of lines.
QIcon OutlinePicture()
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(0, 0, 128), 1.5));
    p.drawLine(QPointF(5, 5), QPointF(5, 19));
    // Three branches, at y 5, 12 and 19, leave one vertical trunk, and each ends in a small box.
    for (int y : {5, 12, 19}) {
        p.drawLine(QPointF(5, y), QPointF(9, y));
        p.drawRect(QRectF(10, y - 2, 10, 4));
    }
    return QIcon(pixmap);
}

// The document's outline as tree items: a node per page holding its groups.
void FillOutline(QTreeWidget &tree, const report::TPageSource *document)
{
    // Cleared first, so a new production never adds to an old outline; with no document the tree
    // stays empty.
    tree.clear();
    if (!document)
        return;
    QList<QTreeWidgetItem *> pages;
    for (const report::TOutlineNode &node : document->Outline()) {
        auto *page = new QTreeWidgetItem(QStringList{node.Title});
        // Each item keeps its page number in Qt::UserRole, which the tree's click handler reads to
        // go to that page.
        page->setData(0, Qt::UserRole, node.Page);
        for (const report::TOutlineNode &child : node.Children) {
            auto *group = new QTreeWidgetItem(page, QStringList{child.Title});
            group->setData(0, Qt::UserRole, child.Page);
        }
        pages << page;
    }
    tree.addTopLevelItems(pages);
}

// Ctrl+Enter (or Ctrl+keypad Enter) in the find field, before the field takes it as Enter.
class TCtrlEnterFilter : public QObject {
public:
    TCtrlEnterFilter(QObject *parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // ShortcutOverride is claimed too, so Ctrl+Enter is not taken as a shortcut elsewhere. The
        // action runs only on the KeyPress, so one press runs it once.
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The keypad modifier is masked out so that Ctrl+keypad Enter counts. Any other modifier
        // next to Ctrl, such as Shift, lets the key pass.
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
            return QObject::eventFilter(watched, event);
        event->accept();
        if (event->type() == QEvent::KeyPress)
            m_action();
        // Returning true keeps the field from seeing Enter, whose returnPressed would run find
        // next.
        return true;
    }

private:
    std::function<void()> m_action;
};

forms::TSpeedButton *PagingButton(QWidget *parent, const QString &name, const QString &hint, int left,
                                  bool right, bool bar)
{
    auto *button = new forms::TSpeedButton(parent);
    button->setObjectName(name);
    // y 20 places the 25-pixel buttons under the group caption at y 3.
    button->setGeometry(left, 20, 25, 25);
    button->SetHint(hint);
    button->setIcon(PagingPicture(right, bar));
    // Picture only: the paging buttons have no caption.
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(16, 16));
    return button;
}

forms::TSpeedButton *ToolBarButton(QWidget *parent, const QString &name, const QString &caption,
                                   const QString &hint, bool printer)
{
    auto *button = new forms::TSpeedButton(parent);
    button->setObjectName(name);
    // 50 pixels high, matching the tool bar's ButtonHeight.
    button->resize(65, 50);
    button->SetCaption(caption);
    button->SetHint(hint);
    button->SetGlyphAbove(true);
    button->setIcon(ToolBarPicture(printer));
    button->setIconSize(QSize(24, 24));
    return button;
}

forms::TPanel *FramedGroup(QWidget *parent, const QString &name, int width)
{
    auto *panel = new forms::TPanel(parent);
    panel->setObjectName(name);
    panel->resize(width, 49);
    panel->SetBevelInner(forms::TBevelCut::bvLowered);
    return panel;
}

forms::TLabel *GroupCaption(QWidget *parent, const QString &name, const QString &caption)
{
    auto *label = new forms::TLabel(caption, parent);
    label->setObjectName(name);
    label->move(6, 3);
    forms::SetFont(label, QStringLiteral("MS Sans Serif"), 8, false, forms::clNavy);
    label->adjustSize();
    return label;
}

// The zoom list's items in order: a zoom setting, or a percentage where setting is none.
struct ZoomItem {
    const char16_t *text;
    report::TZoomSetting setting;
    int percentage;
};
// AdrockComboBox1Change matches the current text against these items, so the texts must be unique.
// "Tamanho Normal" and "100%" both give 100 percent, and a percentage of 0 marks the two
// zoom-setting items.
constexpr ZoomItem kZoomItems[] = {
    {u"Largura da Página", report::zsPageWidth, 0},
    {u"Página Inteira", report::zsWholePage, 0},
    // Normal size is the percentage 100, not a zoom setting of its own.
    {u"Tamanho Normal", report::zsPercentage, 100},
    {u"10%", report::zsPercentage, 10},
    {u"25%", report::zsPercentage, 25},
    {u"50%", report::zsPercentage, 50},
    {u"75%", report::zsPercentage, 75},
    {u"100%", report::zsPercentage, 100},
    {u"150%", report::zsPercentage, 150},
};

// The zoom list. Stepping through it with the arrow keys (the list closed) shows each zoom
// and leaves the focus in the list, so that the next key steps on.
class TZoomList : public QComboBox {
public:
    using QComboBox::QComboBox;
    // True only while the closed list handles a step key; AdrockComboBox1Change reads it to tell a
    // step from a choice.
    bool Stepping() const { return m_stepping; }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Alt with an arrow key opens the list in QComboBox, so it is not a step.
        const bool step = !(event->modifiers() & Qt::AltModifier)
                          && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down || event->key() == Qt::Key_PageUp
                              || event->key() == Qt::Key_PageDown || event->key() == Qt::Key_Home
                              || event->key() == Qt::Key_End);
        // Restored on return, so the flag holds only while the base class handles the key,
        // including any activation it emits.
        const QScopedValueRollback<bool> stepping(m_stepping, step);
        QComboBox::keyPressEvent(event);
    }

private:
    bool m_stepping = false;
};

} // namespace

TF_Preview::TF_Preview(QWidget *owner) : forms::TForm(owner)
{
    setObjectName(QStringLiteral("F_Preview"));
    SetCaption(QStringLiteral("Visualização"));
    SetBorderIcons(true, true);
    SetBorderStyle(forms::TBorderStyle::bsSizeable);
    Position = forms::TPosition::poScreenCenter;
    SetClientSize(979, 692);
    setWindowState(Qt::WindowMaximized);
    // Keys go to the focused control; the page field handles the paging keys itself in
    // NumEdit1KeyDown.
    KeyPreview = false;
    // The module's form font: the zoom list's items are measured in it.
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    // The events wired below look these handlers up by the same names through Handler, so a name
    // must change in both places.
    RegisterHandler(QStringLiteral("FormShow"), [this](QObject *s) { FormShow(s); });
    RegisterHandler(QStringLiteral("B_EstruturaClick"), [this](QObject *s) { B_EstruturaClick(s); });
    RegisterHandler(QStringLiteral("NumEdit1Enter"), [this](QObject *s) { NumEdit1Enter(s); });
    RegisterHandler(QStringLiteral("NumEdit1Exit"), [this](QObject *s) { NumEdit1Exit(s); });
    RegisterHandler(QStringLiteral("ppViewer1PageChange"), [this](QObject *s) { ppViewer1PageChange(s); });
    RegisterHandler(QStringLiteral("ppViewer1StatusChange"), [this](QObject *s) { ppViewer1StatusChange(s); });
    RegisterHandler(QStringLiteral("AdrockComboBox1Change"), [this](QObject *s) { AdrockComboBox1Change(s); });
    RegisterHandler(QStringLiteral("SpeedButton3Click"), [this](QObject *s) { SpeedButton3Click(s); });
    RegisterHandler(QStringLiteral("SpeedButton4Click"), [this](QObject *s) { SpeedButton4Click(s); });
    RegisterHandler(QStringLiteral("SpeedButton5Click"), [this](QObject *s) { SpeedButton5Click(s); });
    RegisterHandler(QStringLiteral("SpeedButton6Click"), [this](QObject *s) { SpeedButton6Click(s); });
    RegisterHandler(QStringLiteral("B_ImprimeClick"), [this](QObject *s) { B_ImprimeClick(s); });
    RegisterHandler(QStringLiteral("B_SairClick"), [this](QObject *s) { B_SairClick(s); });
    RegisterHandler(QStringLiteral("Imprime1Click"), [this](QObject *s) { Imprime1Click(s); });
    RegisterHandler(QStringLiteral("Irparapgina1Click"), [this](QObject *s) { Irparapgina1Click(s); });
    RegisterHandler(QStringLiteral("Zoom1Click"), [this](QObject *s) { Zoom1Click(s); });
    RegisterHandler(QStringLiteral("Sair1Click"), [this](QObject *s) { Sair1Click(s); });
    RegisterHandler(QStringLiteral("Localizar1Click"), [this](QObject *s) { Localizar1Click(s); });
    RegisterHandler(QStringLiteral("LocalizarProximo1Click"), [this](QObject *s) { LocalizarProximo1Click(s); });

    ToolBar1 = new forms::TToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->resize(width(), 55);
    ToolBar1->ButtonHeight = 50;
    forms::SetAlign(ToolBar1, forms::TAlign::alTop);

    B_Sair = ToolBarButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                           QStringLiteral("Fechar a janela"), false);
    ToolBar1->AddControl(B_Sair);
    B_Imprime = ToolBarButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir o relatório"), true);
    ToolBar1->AddControl(B_Imprime);
    ToolButton7 = ToolBar1->AddDivider(8, QStringLiteral("ToolButton7"));
    Bevel_ToolBar = forms::BottomLine(ToolBar1, QStringLiteral("Bevel_ToolBar"));

    Panel2 = FramedGroup(ToolBar1, QStringLiteral("Panel2"), 155);
    Label2 = GroupCaption(Panel2, QStringLiteral("Label2"), QStringLiteral("Paginação"));
    // Pixel layout in the 155-wide panel: buttons at x 4 and 29, the page field from 56 to 90,
    // buttons at 92 and 117.
    SpeedButton3 = PagingButton(Panel2, QStringLiteral("SpeedButton3"), QStringLiteral("Primeira página"), 4, false, true);
    SpeedButton4 = PagingButton(Panel2, QStringLiteral("SpeedButton4"), QStringLiteral("Página anterior"), 29, false, false);
    NumEdit1 = new TNumEdit(Panel2);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setGeometry(56, 21, 34, 24);
    NumEdit1->SetAlignment(TAlignment::taCenter);
    NumEdit1->SetDecimals(0);
    NumEdit1->SetShowSeparator(true);
    NumEdit1->SetValue(1);
    // SetFont gives 10-point bold, then a pixel size of 13 replaces the size, keeping the family
    // and the bold.
    forms::SetFont(NumEdit1, QStringLiteral("MS Sans Serif"), 10, true);
    {
        QFont font = NumEdit1->font();
        font.setPixelSize(13);
        NumEdit1->setFont(font);
    }
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    SpeedButton5 = PagingButton(Panel2, QStringLiteral("SpeedButton5"), QStringLiteral("Próxima página"), 92, true, false);
    SpeedButton6 = PagingButton(Panel2, QStringLiteral("SpeedButton6"), QStringLiteral("Última página"), 117, true, true);

    ToolBar1->AddControl(Panel2);
    ToolBar1->AddDivider(2, QStringLiteral("ToolButton8"));

    Panel3 = FramedGroup(ToolBar1, QStringLiteral("Panel3"), 138);
    Label3 = GroupCaption(Panel3, QStringLiteral("Label3"), QStringLiteral("Zoom"));
    AdrockComboBox1 = new TZoomList(Panel3);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setEditable(false);
    AdrockComboBox1->setGeometry(7, 21, 124, 21);
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    // Items are added in kZoomItems's order, so a list index is an array index. Item 0, page
    // width, matches the viewer's starting zoom.
    for (const ZoomItem &item : kZoomItems)
        AdrockComboBox1->addItem(QString::fromUtf16(item.text));

    ToolBar1->AddControl(Panel3);
    ToolBar1->AddDivider(2, QStringLiteral("ToolButton9"));

    Panel5 = FramedGroup(ToolBar1, QStringLiteral("Panel5"), 174);
    Label4 = GroupCaption(Panel5, QStringLiteral("Label4"), QStringLiteral("Localizar (Ctrl+F, F3)"));
    EdtLocalizar = new QLineEdit(Panel5);
    EdtLocalizar->setObjectName(QStringLiteral("EdtLocalizar"));
    EdtLocalizar->setGeometry(7, 21, 160, 21);
    EdtLocalizar->setPlaceholderText(QStringLiteral("Fornecedor ou código"));
    EdtLocalizar->setToolTip(QStringLiteral("Localizar um texto em todas as páginas"));
    // Sits where Label4 does, both placed by GroupCaption; ShowMiss shows one and hides the other.
    L_NaoEncontrado = GroupCaption(Panel5, QStringLiteral("L_NaoEncontrado"), QStringLiteral("Texto não encontrado"));
    forms::SetFont(L_NaoEncontrado, QStringLiteral("MS Sans Serif"), 8, true, QColor(Qt::red));
    L_NaoEncontrado->adjustSize();
    L_NaoEncontrado->hide();
    ToolBar1->AddControl(Panel5);
    // A wide divider that pushes the outline button away from the find group.
    ToolBar1->AddDivider(248, QStringLiteral("ToolButton10"));

    B_Estrutura = ToolBarButton(ToolBar1, QStringLiteral("B_Estrutura"), QStringLiteral("&Estrutura"),
                                QStringLiteral("Mostrar ou ocultar a estrutura do relatório"), false);
    B_Estrutura->setIcon(OutlinePicture());
    B_Estrutura->setCheckable(true);
    // Starts checked because the outline tree starts visible.
    B_Estrutura->setChecked(true);
    ToolBar1->AddControl(B_Estrutura);
    // At widths too small for one row the groups and buttons that do not fit go to further rows.
    ToolBar1->SetWrapable(true);

    Panel1 = new forms::TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->resize(width(), 15);
    Panel1->SetBevelOuter(forms::TBevelCut::bvNone);
    forms::SetAlign(Panel1, forms::TAlign::alBottom);
    L_Status = new forms::TLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    forms::SetFont(L_Status, QStringLiteral("MS Sans Serif"), 8, true);
    L_Status->setGeometry(11, 1, 900, 13);

    TreeView_Outline = new QTreeWidget(this);
    TreeView_Outline->setObjectName(QStringLiteral("TreeView_Outline"));
    TreeView_Outline->setHeaderHidden(true);
    // Like the viewer it never takes the focus: the page field keeps it.
    TreeView_Outline->setFocusPolicy(Qt::NoFocus);
    TreeView_Outline->resize(180, height());
    forms::SetAlign(TreeView_Outline, forms::TAlign::alLeft);

    ppViewer1 = new report::TViewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->SetBackgroundColor(palette().color(QPalette::Dark));
    ppViewer1->SetPageColor(palette().color(QPalette::Base));
    ppViewer1->SetDeadSpace(30);
    ppViewer1->SetZoomPercentage(100);
    // The viewer starts at page width, the setting of the list's first item.
    ppViewer1->SetZoomSetting(report::zsPageWidth);
    forms::SetAlign(ppViewer1, forms::TAlign::alClient);

    PopupMenu1 = new forms::TPopupMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Imprime1 = PopupMenu1->AddItem(QStringLiteral("Imprime1"), QStringLiteral("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P));
    N1 = PopupMenu1->AddSeparator(QStringLiteral("N1"));
    Irparapgina1 = PopupMenu1->AddItem(QStringLiteral("Irparapgina1"), QStringLiteral("Ir para página ..."),
                                       QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = PopupMenu1->AddItem(QStringLiteral("Zoom1"), QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    Localizar1 = PopupMenu1->AddItem(QStringLiteral("Localizar1"), QStringLiteral("Localizar ..."),
                                     QKeySequence(Qt::CTRL | Qt::Key_F));
    LocalizarProximo1 = PopupMenu1->AddItem(QStringLiteral("LocalizarProximo1"), QStringLiteral("Localizar próximo"),
                                            QKeySequence(Qt::Key_F3));
    N3 = PopupMenu1->AddSeparator(QStringLiteral("N3"));
    // Escape closes the window through this item, since KeyPreview is off.
    Sair1 = PopupMenu1->AddItem(QStringLiteral("Sair1"), QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape));
    SetPopupMenu(PopupMenu1);

    OnShow = Handler(QStringLiteral("FormShow"));
    NumEdit1->OnEnter = Handler(QStringLiteral("NumEdit1Enter"));
    NumEdit1->OnExit = Handler(QStringLiteral("NumEdit1Exit"));
    NumEdit1->OnKeyDown = [this](QObject *s, int &key, Qt::KeyboardModifiers shift) { NumEdit1KeyDown(s, key, shift); };
    SpeedButton3->OnClick = Handler(QStringLiteral("SpeedButton3Click"));
    SpeedButton4->OnClick = Handler(QStringLiteral("SpeedButton4Click"));
    SpeedButton5->OnClick = Handler(QStringLiteral("SpeedButton5Click"));
    SpeedButton6->OnClick = Handler(QStringLiteral("SpeedButton6Click"));
    B_Sair->OnClick = Handler(QStringLiteral("B_SairClick"));
    B_Imprime->OnClick = Handler(QStringLiteral("B_ImprimeClick"));
    Imprime1->OnClick = Handler(QStringLiteral("Imprime1Click"));
    Irparapgina1->OnClick = Handler(QStringLiteral("Irparapgina1Click"));
    Zoom1->OnClick = Handler(QStringLiteral("Zoom1Click"));
    Sair1->OnClick = Handler(QStringLiteral("Sair1Click"));
    Localizar1->OnClick = Handler(QStringLiteral("Localizar1Click"));
    LocalizarProximo1->OnClick = Handler(QStringLiteral("LocalizarProximo1Click"));
    // Editing the text hides "Texto não encontrado" and brings the group caption back.
    connect(EdtLocalizar, &QLineEdit::textEdited, this, [this] { ShowMiss(false); });
    // Enter finds the next match. Ctrl+Enter never gets here, because the filter installed in
    // ConnectRowActivation takes it first.
    connect(EdtLocalizar, &QLineEdit::returnPressed, this,
            app::Guarded(this, [this, handler = Handler(QStringLiteral("LocalizarProximo1Click"))] { handler(EdtLocalizar); }));
    // The viewer's notifications and the list's change arrive from Qt's event loop.
    connect(ppViewer1, &report::TViewer::PageChange, this,
            app::Guarded(this, [this, handler = Handler(QStringLiteral("ppViewer1PageChange"))] { handler(ppViewer1); }));
    connect(ppViewer1, &report::TViewer::StatusChange, this,
            app::Guarded(this, [this, handler = Handler(QStringLiteral("ppViewer1StatusChange"))] { handler(ppViewer1); }));
    B_Estrutura->OnClick = Handler(QStringLiteral("B_EstruturaClick"));
    connect(TreeView_Outline, &QTreeWidget::itemClicked, this,
            app::Guarded(this, [this](QTreeWidgetItem *item, int) {
                // A click off an item gives no item and is ignored.
                if (item)
                    ppViewer1->GotoPage(item->data(0, Qt::UserRole).toInt());
            }));
    // Only the user's choice runs the change handler; setting the item by code does not.
    connect(AdrockComboBox1, &QComboBox::activated, this,
            app::Guarded(this, [this, handler = Handler(QStringLiteral("AdrockComboBox1Change"))](int) {
                handler(AdrockComboBox1);
            }));
    ConnectRowActivation();
}

void TF_Preview::ConnectRowActivation()
{
    // A row the viewer activates goes to OnRowActivated, if one is set; otherwise it is dropped.
    connect(ppViewer1, &report::TViewer::RowActivated, this, app::Guarded(this, [this](int row) {
                if (OnRowActivated)
                    OnRowActivated(row);
            }));
    // The filter is a child of the find field, so it lasts as long as the field.
    EdtLocalizar->installEventFilter(
        new TCtrlEnterFilter(EdtLocalizar, app::Guarded(this, [this] { AbrirLinhaLocalizada(); })));
}

bool TF_Preview::AbrirLinhaLocalizada()
{
    const QString text = EdtLocalizar->text().trimmed();
    const std::optional<report::TTextMatch> match = ppViewer1->Highlight();
    // If the field has text and no highlight contains it (both sides passed through
    // FoldForSearch), the text is searched first. So Ctrl+Enter after typing a new text activates
    // that text's row, not the old highlight.
    if (!text.isEmpty() && (!match || !report::FoldForSearch(match->Text).contains(report::FoldForSearch(text))))
        LocalizarProximo1Click(EdtLocalizar);
    // Returns whether the viewer activated a row; with empty text, only the current highlight is
    // tried.
    return ppViewer1->ActivateHighlightedRow();
}

TF_Preview::~TF_Preview()
{
    // Hiding a window that is being destroyed moves the focus out of the page field; nothing
    // of this window may run by then.
    NumEdit1->OnEnter = nullptr;
    NumEdit1->OnExit = nullptr;
    NumEdit1->OnKeyDown = nullptr;
    // Cuts every connection from the viewer, the list and the find field, so none of their signals
    // reaches this window while the children are destroyed.
    disconnect(ppViewer1, nullptr, this, nullptr);
    disconnect(AdrockComboBox1, nullptr, this, nullptr);
    disconnect(EdtLocalizar, nullptr, this, nullptr);
    // Only a pointer to this window is cleared; another instance's is left as it is.
    if (F_Preview == this)
        F_Preview = nullptr;
}

void TF_Preview::Execute(report::TReport &Report)
{
    // The viewer keeps the report's address and Produzir reads it back, so the report must outlive
    // the window's use.
    ppViewer1->SetReport(&Report);
    ShowModal();
}

void TF_Preview::ExecuteArchive(std::shared_ptr<const report::TArchivedReport> Archive)
{
    ppViewer1->SetArchive(std::move(Archive));
    ShowModal();
}

void TF_Preview::FormShow(QObject *)
{
    // Cleared on each show, so the next entry into the page field produces the report again.
    Executed = false;
    // Puts the list back on page width without signals while it changes.
    const QSignalBlocker quiet(AdrockComboBox1);
    AdrockComboBox1->setCurrentIndex(0);
}

void TF_Preview::NumEdit1Enter(QObject *)
{
    // Production waits for the first entry into the page field after a show, and runs only once
    // until Executed is cleared.
    if (!Executed)
        Produzir();
}

void TF_Preview::Produzir()
{
    // With no report in the viewer nothing is printed to devices, but Executed is still set and
    // the outline is still filled.
    if (report::TReport *report = ppViewer1->Report())
        report::PrintToDevices(*report);
    Executed = true;
    // With no pages, FillOutline just leaves the tree empty.
    FillOutline(*TreeView_Outline, ppViewer1->Pages().get());
}

// Adds a divider, a tool bar button after the existing ones and a menu item, all running
// acao.AoClicar. Both are returned so a caller can enable or disable them together through
// SetEnabled.
TF_Preview::TAcaoAdicionada TF_Preview::AdicionarAcao(const TAcaoExtra &acao)
{
    ToolBar1->AddDivider(8, acao.NomeBotao + QStringLiteral("_Divisor"));
    auto *botao = new forms::TSpeedButton(ToolBar1);
    botao->setObjectName(acao.NomeBotao);
    botao->SetCaption(acao.Titulo);
    botao->SetHint(acao.Dica);
    botao->SetGlyphAbove(true);
    botao->setIcon(acao.Figura);
    botao->setIconSize(QSize(24, 24));
    // as wide as its caption needs, never narrower than the window's own buttons
    botao->resize(std::max(65, botao->sizeHint().width()), 50);
    botao->OnClick = acao.AoClicar;
    ToolBar1->AddControl(botao);

    forms::TMenuItem *item = PopupMenu1->AddItem(acao.NomeItem, acao.Titulo, acao.Atalho);
    item->OnClick = acao.AoClicar;
    // the window's own last group, "Sair", stays last
    PopupMenu1->removeAction(item);
    PopupMenu1->insertAction(N3, item);
    return {botao, item};
}

void TF_Preview::TAcaoAdicionada::SetEnabled(bool enabled) const
{
    // Either pointer may be null, and each is enabled on its own.
    if (Botao)
        Botao->setEnabled(enabled);
    if (Item)
        Item->setEnabled(enabled);
}

void TF_Preview::ProduzirNovamente()
{
    if (!ppViewer1->Report())
        return;
    // Example: on page 7 with a new run of 5 pages, the window shows page 1; with 9 pages, it goes
    // back to page 7.
    const int pagina = ppViewer1->AbsolutePageNo();
    Executed = false;
    Produzir();
    if (pagina >= 1 && pagina <= ppViewer1->PageCount())
        ppViewer1->GotoPage(pagina);
    else
        ppViewer1->FirstPage();
}

void TF_Preview::B_EstruturaClick(QObject *)
{
    // ArrangeAligned then lets the viewer take or give back the tree's width.
    TreeView_Outline->setVisible(B_Estrutura->isChecked());
    forms::ArrangeAligned(this);
}

void TF_Preview::NumEdit1Exit(QObject *)
{
    // The value goes through its general-format text, as a typed page number would, so a
    // fraction or a number beyond 32 bits fails the conversion instead of paging somewhere.
    const double value = double(NumEdit1->Value());
    // Example: 3 gives "3" and page 3. 2.5 gives "2.5", which becomes "2,5" under a comma locale
    // and fails. 5e9 gives "5000000000", beyond int, and fails too.
    QString text = QString::number(value, 'g', 15);
    text.replace(u'.', QLocale().decimalPoint());
    bool ok = false;
    const int page = text.toInt(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("'%1' não é um valor inteiro válido").arg(text).toStdString());
    // Any integer reaches the viewer, including 0 or a number past the last page.
    ppViewer1->GotoPage(page);
}

void TF_Preview::NumEdit1KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    report::TViewerScrollBar vert = ppViewer1->VertScrollBar();
    report::TViewerScrollBar horz = ppViewer1->HorzScrollBar();
    // The vertical position at which the bottom of the page is in view.
    const int bottom = vert.Range() - ppViewer1->ClientHeight();
    // Ctrl alone: Shift, Alt or Meta with it makes Home and End scroll rather than page.
    const bool ctrlOnly = (Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                          == Qt::ControlModifier;
    switch (Key) {
    // Enter commits the typed page, as leaving the field does.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit(Sender);
        break;
    case Qt::Key_PageUp:
        // Not at the top, PageUp scrolls up ten increments. At the top, it goes to the previous
        // page and shows its bottom.
        if (vert.Position() != 0) {
            vert.SetPosition(vert.Position() - 10 * vert.Increment());
        } else {
            ppViewer1->PriorPage();
            // The range is read again after the page change instead of reusing bottom, so it
            // follows the page now shown.
            vert.SetPosition(vert.Range() - ppViewer1->ClientHeight());
        }
        break;
    case Qt::Key_PageDown:
        // At the bottom, PageDown goes to the next page from its top; otherwise it scrolls down
        // ten increments.
        if (vert.Position() == bottom) {
            ppViewer1->NextPage();
            vert.SetPosition(0);
        } else {
            vert.SetPosition(vert.Position() + 10 * vert.Increment());
        }
        break;
    // Ctrl+End and Ctrl+Home go to the last and first page; plain End and Home go to the bottom
    // and top of this page.
    case Qt::Key_End:
        if (ctrlOnly)
            ppViewer1->LastPage();
        else
            vert.SetPosition(bottom);
        break;
    case Qt::Key_Home:
        if (ctrlOnly)
            ppViewer1->FirstPage();
        else
            vert.SetPosition(0);
        break;
    // The arrow keys scroll one increment each.
    case Qt::Key_Left:
        horz.SetPosition(horz.Position() - horz.Increment());
        break;
    case Qt::Key_Up:
        vert.SetPosition(vert.Position() - vert.Increment());
        break;
    case Qt::Key_Right:
        horz.SetPosition(horz.Position() + horz.Increment());
        break;
    case Qt::Key_Down:
        vert.SetPosition(vert.Position() + vert.Increment());
        break;
    // Other keys keep their value, so the field still takes digits and editing keys.
    default:
        break;
    }
}

void TF_Preview::ppViewer1PageChange(QObject *)
{
    // The page field follows the viewer's page, whatever changed it.
    NumEdit1->SetValue(ppViewer1->AbsolutePageNo());
}

void TF_Preview::ppViewer1StatusChange(QObject *)
{
    L_Status->SetCaption(ppViewer1->Status());
    // Painted at once: during production no event is processed until the report is done.
    if (L_Status->isVisible())
        L_Status->repaint();
}

void TF_Preview::AdrockComboBox1Change(QObject *)
{
    const QString text = AdrockComboBox1->currentText();
    // The first item whose text matches wins; an unmatched text leaves the zoom as it was.
    for (const ZoomItem &item : kZoomItems) {
        if (text != QString::fromUtf16(item.text))
            continue;
        if (item.percentage > 0)
            ppViewer1->SetZoomPercentage(item.percentage);
        else
            ppViewer1->SetZoomSetting(item.setting);
        break;
    }
    // a choice made in the opened list, or by the mouse, goes back to the page field
    if (!static_cast<TZoomList *>(AdrockComboBox1)->Stepping())
        SetActiveControl(NumEdit1);
}

void TF_Preview::SpeedButton3Click(QObject *) { ppViewer1->FirstPage(); }
void TF_Preview::SpeedButton4Click(QObject *) { ppViewer1->PriorPage(); }
void TF_Preview::SpeedButton5Click(QObject *) { ppViewer1->NextPage(); }
void TF_Preview::SpeedButton6Click(QObject *) { ppViewer1->LastPage(); }
void TF_Preview::B_ImprimeClick(QObject *) { ppViewer1->Print(); }
void TF_Preview::B_SairClick(QObject *) { Close(); }
// The menu item clicks the button, so both take one path; Sair1Click does the same for B_Sair.
void TF_Preview::Imprime1Click(QObject *) { B_Imprime->Click(); }
void TF_Preview::Irparapgina1Click(QObject *) { SetActiveControl(NumEdit1); }
// Ctrl+Z puts the focus in the zoom list, where the arrow keys step through the zooms.
void TF_Preview::Zoom1Click(QObject *) { SetActiveControl(AdrockComboBox1); }
void TF_Preview::Sair1Click(QObject *) { B_Sair->Click(); }

void TF_Preview::Localizar1Click(QObject *)
{
    // All the text is selected, so typing replaces the last search.
    EdtLocalizar->setFocus(Qt::ShortcutFocusReason);
    EdtLocalizar->selectAll();
}

void TF_Preview::LocalizarProximo1Click(QObject *)
{
    const QString text = EdtLocalizar->text().trimmed();
    // With nothing to find, the field just gets the focus.
    if (text.isEmpty()) {
        Localizar1Click(EdtLocalizar);
        return;
    }
    // "Texto não encontrado" shows only when FindText reports no match.
    ShowMiss(!ppViewer1->FindText(text));
}

void TF_Preview::ShowMiss(bool miss)
{
    // The miss note and the group caption share one spot, so exactly one of them is visible.
    L_NaoEncontrado->setVisible(miss);
    Label4->setVisible(!miss);
}
