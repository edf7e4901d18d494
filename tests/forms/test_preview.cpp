// The print preview: produced once per showing, the page field's keyboard, the zoom list,
// the shortcuts, and Execute.

#include "forms/NumEdit.h"
#include "forms/U_Preview.h"

#include "platform/app/Application.h"
#include "platform/report/Report.h"
#include "platform/report/Printing.h"
#include "platform/report/Viewer.h"

#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTreeWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace report;

namespace {
// Lets a std::unique_ptr release a form through forms::Free rather than plain delete, so forms
// made by forms::CreateForm are disposed of the way the forms module expects.
struct FormDeleter {
    void operator()(forms::TForm *f) const { forms::Free(f); }
};
} // namespace

// Each private slot runs once per data row, with init before it and cleanup after it, so every
// case starts from a fresh 120-row report and no preview window.
class TestPreview : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void producedOncePerShowing();
    void failedProductionIsTriedAgain();
    void enterGoesToTypedPage_data();
    void enterGoesToTypedPage();
    void pageBeyond32BitsFailsTheConversion();
    void keyboardPaging_data();
    void keyboardPaging();
    void zoomList_data();
    void zoomList();
    void zoomListStepsWithArrowKeys();
    void executeShowsModallyUntilEsc();
    void findGoesToTheMatch();
    void highlightCoversTheWholeText_data();
    void highlightCoversTheWholeText();
    void toolBarPicturesTextsAndBorder();
    void focusShowsAfterCtrlZ();
    void toolBarReachableAtAnyWidth_data();
    void toolBarReachableAtAnyWidth();
    void outlineGoesToPages();
    void savingSaysWhereAndIsRemembered();
    void actionsOfTheCaller_data();
    void actionsOfTheCaller();
    void producedAgainKeepsThePage_data();
    void producedAgainKeepsThePage();
    void doubleClickOpensTheRow();
    void ctrlEnterOpensTheFoundRow_data();
    void ctrlEnterOpensTheFoundRow();

private:
    // Creates the preview, attaches the report, shows it, and returns only once the window is
    // active and the page field holds the focus. Showing is what produces the report, so
    // m_produced is 1 afterwards.
    void showPreview();
    QWidget *focused() const { return QApplication::focusWidget(); }

    // Owned here and lent to the viewer by raw pointer, so it must outlive the preview; cleanup
    // resets the preview first for that reason.
    std::unique_ptr<TReport> m_report;
    // The report reads its rows from this pipeline through DataPipeline. A case may change Rows
    // before showing or before producing again, to shape the pages.
    TMemoryPipeline m_rows;
    // Counts calls of the report's BeforePrint, that is, how many times the report was produced.
    int m_produced = 0;
    std::unique_ptr<testsupport::MessageRecorder> m_messages; // an unexpected error box fails the test
    // Destroyed through FormDeleter; reset before m_report in cleanup because the viewer points at
    // the report.
    std::unique_ptr<TF_Preview, FormDeleter> m_preview;
};

// Builds 120 one-field rows named "Fornecedor 1" to "Fornecedor 120". At 25 detail rows a page,
// rows 0 to 24 fill page 1 and 100 to 119 fill page 5, which the page and row expectations below
// rely on. The expected texts are Portuguese, which is why the Brazilian locale is set first.
void TestPreview::init()
{
    testsupport::UseBrazilianLocale();
    m_messages = std::make_unique<testsupport::MessageRecorder>();
    m_produced = 0;
    m_rows = TMemoryPipeline();
    m_rows.Fields = QStringList{QStringLiteral("NOME")};
    for (int i = 1; i <= 120; ++i)
        m_rows.Rows.push_back({QStringLiteral("Fornecedor %1").arg(i)});
    m_report = std::make_unique<TReport>();
    m_report->DataPipeline = &m_rows;
    m_report->PageHeader().Height = 20;
    m_report->Detail().Height = 10; // 25 rows a page: 5 pages
    auto &name = m_report->Detail().Add<TDBText>(QStringLiteral("dbNome"));
    name.DataField = QStringLiteral("NOME");
    name.Width = 80, name.Height = 5;
    m_report->PageFooter().Height = 10;
    // The footer prints the page number with its description, so page text such as "de 5" exists
    // outside any detail row.
    m_report->PageFooter().Add<TSystemVariable>(QStringLiteral("svPagina")).VarType = TVarType::PageNoDesc;
    // Counting productions here lets each case check that zooming, finding or paging reuses the
    // laid-out pages instead of producing again.
    m_report->BeforePrint = [this](TReport &) { ++m_produced; };
    m_report->DeviceType = QStringLiteral("Screen");
}

// Undoes the hooks a case may have set, then destroys the preview before the report it points to.
// An error box recorded during the case fails it here, and the last check waits until every
// top-level window, dialogs included, has gone.
void TestPreview::cleanup()
{
    SetPrintSetupSeam({});
    app::Application()->OnException = nullptr;
    m_preview.reset();
    m_report.reset();
    QCOMPARE(m_messages->texts(), QStringList());
    m_messages.reset();
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestPreview::showPreview()
{
    m_preview.reset(forms::CreateForm<TF_Preview>());
    m_preview->ppViewer1->SetReport(m_report.get());
    m_preview->Show();
    QApplication::setActiveWindow(m_preview.get());
    QVERIFY(QTest::qWaitForWindowActive(m_preview.get()));
    // QTRY_COMPARE polls, since the focus reaches the page field only after the show events are
    // processed.
    QTRY_COMPARE(focused(), m_preview->NumEdit1);
}

// The report is produced on showing and not again on focus moves between the page field and zoom
// list (Ctrl+G, Ctrl+Z) or on clicks. A close followed by a new Show produces it a second time and
// resets the zoom list to its first item.
void TestPreview::producedOncePerShowing()
{
    showPreview();
    TF_Preview &p = *m_preview;
    QCOMPARE(m_produced, 1);
    QVERIFY(p.Executed);
    QCOMPARE(p.ppViewer1->PageCount(), 5);
    QCOMPARE(p.L_Status->text(), QStringLiteral("Página 1 de 5"));
    QCOMPARE(p.NumEdit1->Value(), 1.0L);

    QTest::keyClick(p.NumEdit1, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(focused(), p.NumEdit1);
    QTest::keyClick(p.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(focused(), p.AdrockComboBox1);
    // Starting from the first item, one Down step selects "Página Inteira", and the viewer takes
    // that zoom at once.
    QTest::keyClick(p.AdrockComboBox1, Qt::Key_Down); // "Página Inteira"
    QCOMPARE(p.ppViewer1->ZoomSetting(), zsWholePage);
    QCOMPARE(focused(), p.AdrockComboBox1); // ↓ steps on within the list
    QTest::keyClick(p.AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(focused(), p.NumEdit1);
    QTest::mouseClick(p.NumEdit1, Qt::LeftButton);
    QCOMPARE(m_produced, 1);

    // A second showing of the same window produces the report again.
    p.Close();
    p.Show();
    QApplication::setActiveWindow(&p);
    QVERIFY(QTest::qWaitForWindowActive(&p));
    // QTRY_COMPARE waits because the second production follows the window's activation rather than
    // the Show call itself.
    QTRY_COMPARE(m_produced, 2);
    QCOMPARE(p.AdrockComboBox1->currentIndex(), 0);
}

// The first production throws. The error goes to the application's OnException hook, Executed
// stays false, and the page field's next gain of focus produces again and succeeds.
void TestPreview::failedProductionIsTriedAgain()
{
    QStringList errors;
    // Capturing exceptions here keeps them out of the message recorder, whose texts must stay
    // empty at cleanup.
    app::Application()->OnException = [&](QObject *, const std::exception &e) { errors << QString::fromUtf8(e.what()); };
    m_report->BeforePrint = [this](TReport &) {
        if (++m_produced == 1)
            throw std::runtime_error("banco indisponível");
    };
    showPreview();
    QCOMPARE(errors, QStringList{QStringLiteral("banco indisponível")});
    QVERIFY(!m_preview->Executed);
    // The next arrival of the focus in the page field tries again.
    QTest::keyClick(m_preview->NumEdit1, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(m_preview->AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(m_produced, 2);
    QVERIFY(m_preview->Executed);
    QCOMPARE(m_preview->ppViewer1->PageCount(), 5);
}

// Typed text and the page expected after Return. Out-of-range numbers are clamped: 0 becomes page
// 1 and 9999 becomes page 5. Braced tokens are passed to TypeKeys as editing keys rather than
// characters.
void TestPreview::enterGoesToTypedPage_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("page");
    QTest::newRow("a page of the report") << "3" << 3;
    QTest::newRow("page 0 shows the first page") << "0" << 1;
    QTest::newRow("beyond the last page shows the last") << "9999" << 5;
    // Editing keys edit the field; they are no characters to refuse.
    QTest::newRow("Ctrl+A selects the number, the typed page replaces it") << "{End}{Ctrl+A}4" << 4;
    QTest::newRow("Delete removes a digit") << "{Home}{Del}4" << 4;
}

// selectAll first, so typing replaces the "1" already in the field instead of appending to it.
// After Return the viewer, the field and the status label must all agree on the page, and the
// focus must stay in the field.
void TestPreview::enterGoesToTypedPage()
{
    QFETCH(QString, typed);
    QFETCH(int, page);
    showPreview();
    TF_Preview &p = *m_preview;
    p.NumEdit1->selectAll();
    testsupport::TypeKeys(p.NumEdit1, typed);
    QTest::keyClick(p.NumEdit1, Qt::Key_Return);
    QCOMPARE(p.ppViewer1->AbsolutePageNo(), page);
    QCOMPARE(focused(), p.NumEdit1);
    // The field follows the viewer through the page-changed notification.
    QCOMPARE(p.NumEdit1->Value(), (long double)page);
    QCOMPARE(p.L_Status->text(), QStringLiteral("Página %1 de 5").arg(page));
}

// 3,000,000,000 exceeds the largest 32-bit signed int, 2,147,483,647. Return therefore raises a
// conversion error through OnException and leaves the viewer on page 2, where it was before.
void TestPreview::pageBeyond32BitsFailsTheConversion()
{
    QStringList errors;
    app::Application()->OnException = [&](QObject *, const std::exception &e) { errors << QString::fromUtf8(e.what()); };
    showPreview();
    TF_Preview &p = *m_preview;
    p.ppViewer1->GotoPage(2);
    p.NumEdit1->SetValue(3000000000.0L);
    QTest::keyClick(p.NumEdit1, Qt::Key_Return);
    QCOMPARE(errors, QStringList{QStringLiteral("'3000000000' não é um valor inteiro válido")});
    QCOMPARE(p.ppViewer1->AbsolutePageNo(), 2);
}

// "from" picks the scroll position on page 3 before the key: 0, the maximum, or half of it. "to"
// names the expected position: 0, the maximum, unchanged, or ten scroll-bar increments away from
// the start.
void TestPreview::keyboardPaging_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("from"); // where on page 3 the view starts: top, middle, bottom
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("to"); // top, bottom, same, "+10" / "-10" increments
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::newRow("Page Down at the bottom turns to the next page's top")
        << int(Qt::Key_PageDown) << none << "bottom" << 4 << "top";
    QTest::newRow("Page Down elsewhere scrolls ten increments") << int(Qt::Key_PageDown) << none << "top" << 3 << "+10";
    QTest::newRow("Page Up at the top turns to the previous page's bottom")
        << int(Qt::Key_PageUp) << none << "top" << 2 << "bottom";
    QTest::newRow("Page Up elsewhere scrolls ten increments back") << int(Qt::Key_PageUp) << none << "bottom" << 3 << "-10";
    QTest::newRow("Ctrl+Home goes to the first page") << int(Qt::Key_Home) << ctrl << "middle" << 1 << "same";
    QTest::newRow("Ctrl+End goes to the last page") << int(Qt::Key_End) << ctrl << "middle" << 5 << "same";
    QTest::newRow("Ctrl+Shift+Home scrolls to the top of the page") << int(Qt::Key_Home) << ctrlShift << "middle" << 3 << "top";
    QTest::newRow("Ctrl+Shift+End scrolls to the bottom of the page") << int(Qt::Key_End) << ctrlShift << "middle" << 3 << "bottom";
    QTest::newRow("End alone scrolls to the bottom of the page") << int(Qt::Key_End) << none << "middle" << 3 << "bottom";
}

// Each key is sent to the page field, which pages the viewer. Cases that move within a page check
// the scroll position, and cases that turn the page check where the new page starts.
void TestPreview::keyboardPaging()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, from);
    QFETCH(int, page);
    QFETCH(QString, to);
    showPreview();
    TF_Preview &p = *m_preview;
    // At 150% a page is taller than the view, so there is room to scroll within it.
    p.ppViewer1->SetZoomPercentage(150);
    TViewerScrollBar bar = p.ppViewer1->VertScrollBar();
    // The largest scroll position: the scroll range less the visible height.
    const int bottom = bar.Range() - p.ppViewer1->ClientHeight();
    // More than 20 increments of room means a ten-increment step from the top or from the bottom
    // stays inside the range without clamping.
    QVERIFY2(bottom > 20 * bar.Increment(),
             qPrintable(QStringLiteral("range %1, view %2x%3").arg(bar.Range()).arg(p.ppViewer1->width()).arg(p.ppViewer1->ClientHeight())));
    p.ppViewer1->GotoPage(3);
    // With a maximum of 400, for example, "middle" starts at 200, and a PageDown from the top is
    // expected at 10 × Increment.
    const int start = from == QStringLiteral("top") ? 0 : from == QStringLiteral("bottom") ? bottom : bottom / 2;
    bar.SetPosition(start);

    QTest::keyClick(p.NumEdit1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(p.ppViewer1->AbsolutePageNo(), page);
    QCOMPARE(p.NumEdit1->Value(), (long double)page);
    const int expected = to == QStringLiteral("top")      ? 0
                         : to == QStringLiteral("bottom") ? bottom
                         : to == QStringLiteral("+10")    ? start + 10 * bar.Increment()
                         : to == QStringLiteral("-10")    ? start - 10 * bar.Increment()
                                                          : start;
    QCOMPARE(bar.Position(), expected);
    QCOMPARE(focused(), p.NumEdit1);
}

// Each list item and the zoom it must give the viewer. A percentage of 0 leaves the percentage
// unchecked for the two fit-to-page settings. "Tamanho Normal" is expected as the 100% percentage,
// the same as the "100%" item.
void TestPreview::zoomList_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("setting");
    QTest::addColumn<int>("percentage"); // 0 for a zoom setting
    QTest::newRow("page width") << QStringLiteral("Largura da Página") << int(zsPageWidth) << 0;
    QTest::newRow("whole page") << QStringLiteral("Página Inteira") << int(zsWholePage) << 0;
    QTest::newRow("normal size is the percentage 100") << QStringLiteral("Tamanho Normal") << int(zsPercentage) << 100;
    QTest::newRow("100%") << QStringLiteral("100%") << int(zsPercentage) << 100;
    QTest::newRow("10%") << QStringLiteral("10%") << int(zsPercentage) << 10;
    QTest::newRow("150%") << QStringLiteral("150%") << int(zsPercentage) << 150;
}

// Choosing from the list sets the viewer's zoom, returns the focus to the page field, and does not
// produce the report again.
void TestPreview::zoomList()
{
    QFETCH(QString, item);
    QFETCH(int, setting);
    QFETCH(int, percentage);
    showPreview();
    TF_Preview &p = *m_preview;
    // Start from another zoom, so that the choice shows.
    p.ppViewer1->SetZoomPercentage(75);
    const int index = p.AdrockComboBox1->findText(item);
    QVERIFY(index >= 0);
    p.AdrockComboBox1->setFocus();
    p.AdrockComboBox1->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which is the signal a user's choice sends, so
    // it is emitted by hand.
    emit p.AdrockComboBox1->activated(index);
    QCOMPARE(int(p.ppViewer1->ZoomSetting()), setting);
    if (percentage)
        QCOMPARE(p.ppViewer1->ZoomPercentage(), percentage);
    QCOMPARE(focused(), p.NumEdit1);
    QCOMPARE(m_produced, 1);
}

// Unlike a choice with activated, arrow keys apply each item's zoom at once and keep the focus in
// the list. From the first item, Down gives "Página Inteira", a second Down gives 100%, and Up
// returns to "Página Inteira".
void TestPreview::zoomListStepsWithArrowKeys()
{
    showPreview();
    TF_Preview &p = *m_preview;
    QTest::keyClick(p.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(focused(), p.AdrockComboBox1);
    // Each step shows its zoom and the focus stays in the list for the next one.
    QTest::keyClick(p.AdrockComboBox1, Qt::Key_Down);
    QCOMPARE(p.AdrockComboBox1->currentText(), QStringLiteral("Página Inteira"));
    QCOMPARE(int(p.ppViewer1->ZoomSetting()), int(zsWholePage));
    QCOMPARE(focused(), p.AdrockComboBox1);
    QTest::keyClick(p.AdrockComboBox1, Qt::Key_Down);
    QCOMPARE(p.ppViewer1->ZoomPercentage(), 100);
    QCOMPARE(focused(), p.AdrockComboBox1);
    QTest::keyClick(p.AdrockComboBox1, Qt::Key_Up);
    QCOMPARE(int(p.ppViewer1->ZoomSetting()), int(zsWholePage));
    QCOMPARE(focused(), p.AdrockComboBox1);
    QCOMPARE(m_produced, 1);
}

// Execute shows the preview modally, so the checks run inside the modal loop through OnNextModal.
// There the focus must reach the page field, Ctrl+P must offer printing, and Esc must close the
// window. The print-setup seam records the page count and returns false, so nothing is printed.
void TestPreview::executeShowsModallyUntilEsc()
{
    std::unique_ptr<TF_Preview, FormDeleter> preview(forms::CreateForm<TF_Preview>());
    int producedWhenOpen = -1;
    int offeredPages = 0;
    bool focusInField = false;
    bool closedByEsc = false;
    SetPrintSetupSeam([&](QPrinter &, int pages) {
        offeredPages = pages;
        return false;
    });
    testsupport::OnNextModal([&](QWidget *modal) {
        // Closing the modal after five seconds ends Execute's loop even when a check inside fails.
        QTimer::singleShot(5000, modal, [modal] { modal->close(); }); // never hang the run
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), preview->NumEdit1, 2000);
        focusInField = true;
        producedWhenOpen = m_produced;
        QTest::keyClick(preview->NumEdit1, Qt::Key_P, Qt::ControlModifier);
        QTest::keyClick(preview->NumEdit1, Qt::Key_Escape);
        // Read right after Esc, so it shows whether Esc itself closed the window rather than the
        // timer.
        closedByEsc = !modal->isVisible();
    });
    preview->Execute(*m_report);
    QVERIFY(focusInField);
    QCOMPARE(producedWhenOpen, 1);
    QCOMPARE(offeredPages, 5); // Ctrl+P printed: the print dialog was offered the report
    QVERIFY(closedByEsc);
    // After Execute returns, the viewer still refers to the report it was given.
    QCOMPARE(preview->ppViewer1->Report(), m_report.get());
}


// The four paging buttons show icons only. The zoom list's default item must fit the combo box's
// edit area in the form's font, measured with the current style's sub-control rectangle.
void TestPreview::toolBarPicturesTextsAndBorder()
{
    showPreview();
    TF_Preview &p = *m_preview;
    for (forms::TSpeedButton *paging : {p.SpeedButton3, p.SpeedButton4, p.SpeedButton5, p.SpeedButton6}) {
        QCOMPARE(paging->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QVERIFY(!paging->icon().isNull());
    }
    // The zoom list's default item fits its field, in the module's form font.
    QCOMPARE(p.AdrockComboBox1->font().family(), QStringLiteral("MS Sans Serif"));
    QStyleOptionComboBox option;
    option.initFrom(p.AdrockComboBox1);
    option.frame = true;
    const QRect field = p.AdrockComboBox1->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                 QStyle::SC_ComboBoxEditField, p.AdrockComboBox1);
    QCOMPARE(p.AdrockComboBox1->currentText(), QStringLiteral("Largura da Página"));
    QVERIFY2(p.AdrockComboBox1->fontMetrics().horizontalAdvance(p.AdrockComboBox1->currentText()) <= field.width(),
             qPrintable(QStringLiteral("field %1 px wide").arg(field.width())));
    // The border line along the tool bar's bottom edge.
    auto *line = p.ToolBar1->findChild<forms::TBevel *>(QStringLiteral("Bevel_ToolBar"));
    QVERIFY(line && line->isVisible());
    // QRect::bottom is top + height - 1, so a bottom of height - 1 puts the bevel on the tool
    // bar's last pixel row.
    QCOMPARE(line->geometry().bottom(), p.ToolBar1->height() - 1);
    QCOMPARE(line->width(), p.ToolBar1->width());
}

// Compares pictures of the zoom list before and after Ctrl+Z. Any pixel difference shows the focus
// is drawn even though it arrived by shortcut rather than by Tab.
void TestPreview::focusShowsAfterCtrlZ()
{
    showPreview();
    TF_Preview &p = *m_preview;
    const QImage unfocused = p.AdrockComboBox1->grab().toImage();
    QTest::keyClick(p.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(focused(), p.AdrockComboBox1);
    // The list draws its focus although no Tab was pressed.
    QVERIFY(p.AdrockComboBox1->grab().toImage() != unfocused);
}

// Window widths, the tool bar height they give, and the outline button's left edge. Going from 55
// to 105 to 255 adds 50 pixels a row, that is one, two and five rows.
void TestPreview::toolBarReachableAtAnyWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("barHeight");
    QTest::addColumn<int>("estruturaLeft");
    QTest::newRow("larga: uma fileira, como sempre") << 979 << 55 << 857;
    QTest::newRow("estreita: zoom, localizar e estrutura na segunda fileira") << 400 << 105 << 314;
    QTest::newRow("minima: um grupo por fileira") << 200 << 255 << 0;
}

// Resizes the window and checks the tool bar's wrapping. Each listed control must lie inside the
// window, above the viewer, and clear of the others, and the shortcuts and the outline button must
// still work.
void TestPreview::toolBarReachableAtAnyWidth()
{
    QFETCH(int, width);
    QFETCH(int, barHeight);
    QFETCH(int, estruturaLeft);
    showPreview();
    TF_Preview &p = *m_preview;
    // A maximized window would ignore resize, so the normal state is set first; QTRY_COMPARE then
    // waits for the new width to apply.
    p.setWindowState(Qt::WindowNoState);
    p.resize(width, 600);
    QTRY_COMPARE(p.width(), width);
    QCOMPARE(p.ToolBar1->height(), barHeight);
    QCOMPARE(p.B_Estrutura->x(), estruturaLeft);
    // Every control lies whole inside the window, above the page area, and on none of the others.
    const QList<QWidget *> controls{p.B_Sair, p.B_Imprime, p.Panel2, p.Panel3, p.Panel5, p.B_Estrutura};
    // Holds the area of the controls already checked, so each next control is tested against all
    // earlier ones.
    QRegion taken;
    for (QWidget *c : controls) {
        const QRect place(c->mapTo(&p, QPoint(0, 0)), c->size());
        QVERIFY2(p.rect().contains(place), qPrintable(c->objectName()));
        QVERIFY2(place.bottom() < p.ppViewer1->geometry().top(), qPrintable(c->objectName()));
        QVERIFY2(!taken.intersects(place), qPrintable(c->objectName()));
        taken += place;
    }
    // The page field keeps the focus; the shortcuts reach the zoom list and the find field, and
    // a click reaches the outline's button.
    QCOMPARE(focused(), p.NumEdit1);
    QTest::keyClick(p.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(focused(), p.AdrockComboBox1);
    QTest::keyClick(p.AdrockComboBox1, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(focused(), p.EdtLocalizar);
    QTest::mouseClick(p.B_Estrutura, Qt::LeftButton);
    // The outline starts shown with its button checked, so one click unchecks the button and hides
    // the tree.
    QVERIFY(!p.B_Estrutura->isChecked());
    QVERIFY(p.TreeView_Outline->isHidden());
}

// The outline lists one item per page. Item 3 is "Página 4" because items count from 0, and
// clicking it moves the viewer and the page field to page 4 while the focus stays in the field.
void TestPreview::outlineGoesToPages()
{
    showPreview();
    TF_Preview &p = *m_preview;
    QTreeWidget *tree = p.TreeView_Outline;
    QVERIFY(tree->isVisible());
    QCOMPARE(tree->topLevelItemCount(), 5);
    QCOMPARE(tree->topLevelItem(3)->text(0), QStringLiteral("Página 4"));
    const QRect at = tree->visualItemRect(tree->topLevelItem(3));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at.center());
    QCOMPARE(p.ppViewer1->AbsolutePageNo(), 4);
    QCOMPARE(p.NumEdit1->Value(), 4.0L);
    QCOMPARE(focused(), p.NumEdit1);
    // The panel can be hidden, giving its room to the pages.
    const int viewerWidth = p.ppViewer1->width();
    QTest::mouseClick(p.B_Estrutura, Qt::LeftButton);
    QVERIFY(!tree->isVisible());
    // Hiding the outline must widen the viewer, not just hide the tree.
    QVERIFY(p.ppViewer1->width() > viewerWidth);
}

// The window running the preview puts its own actions on it: shown only when given, a button
// at the tool bar's right end and a menu item before "Sair", both (and the shortcut) running
// the one handler while enabled.
void TestPreview::actionsOfTheCaller_data()
{
    QTest::addColumn<bool>("given");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("menu");
    QTest::addColumn<QStringList>("senders"); // of the handler: click, item, shortcut
    const QStringList own{"Imprime1", "", "Irparapgina1", "Zoom1", "Localizar1", "LocalizarProximo1"};
    QTest::newRow("none given: the window's own buttons and items")
        << false << true << own + QStringList{"", "Sair1"} << QStringList();
    QTest::newRow("given: button, item before Sair and shortcut run it")
        << true << true << own + QStringList{"Analise1", "", "Sair1"}
        << QStringList{"B_Analise", "Analise1", "Analise1"};
    QTest::newRow("disabled: nothing runs it")
        << true << false << own + QStringList{"Analise1", "", "Sair1"} << QStringList();
}

// The caller's action is added before the report is set and the window shown. The menu order, the
// tool bar's last control and the handler's senders are then checked; with no action,
// Controls().back() must be the outline button.
void TestPreview::actionsOfTheCaller()
{
    QFETCH(bool, given);
    QFETCH(bool, enabled);
    QFETCH(QStringList, menu);
    QFETCH(QStringList, senders);
    m_preview.reset(forms::CreateForm<TF_Preview>());
    QStringList ran;
    if (given) {
        const TF_Preview::TAcaoAdicionada acao = m_preview->AdicionarAcao(
            {QStringLiteral("B_Analise"), QStringLiteral("Analise1"), QStringLiteral("&Análise"),
             QStringLiteral("Analisar"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), QIcon(),
             [&ran](QObject *sender) { ran << sender->objectName(); }});
        acao.SetEnabled(enabled);
    }
    m_preview->ppViewer1->SetReport(m_report.get());
    m_preview->Show();
    QApplication::setActiveWindow(m_preview.get());
    QVERIFY(QTest::qWaitForWindowActive(m_preview.get()));
    QTRY_COMPARE(focused(), m_preview->NumEdit1);
    TF_Preview &p = *m_preview;

    QStringList items;
    for (QAction *a : p.PopupMenu1->actions())
        items << (a->isSeparator() ? QString() : a->objectName());
    QCOMPARE(items, menu);
    auto *botao = p.ToolBar1->findChild<forms::TSpeedButton *>(QStringLiteral("B_Analise"));
    QCOMPARE(botao != nullptr, given);
    QCOMPARE(p.ToolBar1->Controls().back(), given ? static_cast<QWidget *>(botao) : p.B_Estrutura);
    if (!given)
        return;
    QCOMPARE(botao->text(), QStringLiteral("&Análise"));
    QVERIFY(botao->x() > p.B_Estrutura->x());
    QTest::mouseClick(botao, Qt::LeftButton);
    p.PopupMenu1->findChild<forms::TMenuItem *>(QStringLiteral("Analise1"))->trigger();
    // The shortcut is sent to the page field, so it must work from there.
    QTest::keyClick(p.NumEdit1, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(ran, senders);
    QCOMPARE(focused(), p.NumEdit1);
}

// Producing again for a caller that changed its report: the page shown stays where the new
// pages still have it, otherwise the first page shows.
void TestPreview::producedAgainKeepsThePage_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<int>("pagesAfter");
    QTest::addColumn<int>("shownAfter");
    QTest::newRow("the same page where it still exists") << 3 << 120 << 5 << 3;
    QTest::newRow("the last page of a longer report") << 5 << 150 << 6 << 5;
    QTest::newRow("the first page when the page is gone") << 5 << 30 << 2 << 1;
}

// Changes the row count on the shown preview and calls ProduzirNovamente. That must count as a
// second production, keep or reset the page by the rule above, and refresh the page field, status
// text and outline to the new page count.
void TestPreview::producedAgainKeepsThePage()
{
    QFETCH(int, shown);
    QFETCH(int, rowsAfter);
    QFETCH(int, pagesAfter);
    QFETCH(int, shownAfter);
    showPreview();
    TF_Preview &p = *m_preview;
    p.ppViewer1->GotoPage(shown);
    QCOMPARE(p.NumEdit1->Value(), static_cast<Extended>(shown));
    // resize keeps the existing rows and pads with "Fornecedor" rows, or cuts from the end.
    m_rows.Rows.resize(size_t(rowsAfter), {QStringLiteral("Fornecedor")});
    p.ProduzirNovamente();
    QCOMPARE(m_produced, 2);
    QVERIFY(p.Executed);
    QCOMPARE(p.ppViewer1->PageCount(), pagesAfter);
    QCOMPARE(p.ppViewer1->AbsolutePageNo(), shownAfter);
    QCOMPARE(p.NumEdit1->Value(), static_cast<Extended>(shownAfter));
    QCOMPARE(p.L_Status->text(), QStringLiteral("Página %1 de %2").arg(shownAfter).arg(pagesAfter));
    QCOMPARE(p.TreeView_Outline->topLevelItemCount(), pagesAfter);
}

// Generates main, which creates the application and runs every private slot of TestPreview.
QTEST_MAIN(TestPreview)

// A double click on a supplier's line reaches the running window's hook with its row; one on
// the page header does not.
void TestPreview::doubleClickOpensTheRow()
{
    showPreview();
    TF_Preview &p = *m_preview;
    QList<int> opened;
    p.OnRowActivated = [&](int row) { opened << row; };
    p.ppViewer1->GotoPage(2);
    QWidget *pages = p.ppViewer1->viewport();
    const int x = pages->width() / 2;
    int firstRowY = -1;
    // The loop stops at the first y where RowAt finds a row; firstRowY stays -1 when none is
    // found.
    for (int y = 0; y < pages->height() && firstRowY < 0; ++y)
        if (p.ppViewer1->RowAt(QPointF(x, y)))
            firstRowY = y;
    QVERIFY(firstRowY > 0);
    QCOMPARE(*p.ppViewer1->RowAt(QPointF(x, firstRowY)), 25); // the first row of page 2
    QTest::mouseDClick(pages, Qt::LeftButton, {}, QPoint(x, firstRowY - 3)); // the page header
    QCOMPARE(opened, QList<int>());
    QTest::mouseDClick(pages, Qt::LeftButton, {}, QPoint(x, firstRowY + 3));
    QCOMPARE(opened, QList<int>{25});
    QCOMPARE(focused(), p.NumEdit1);
}

// With 25 rows a page, "Fornecedor 30" is row 29 on page 2, "fornecedor 57" is row 56 on page 3,
// and "Fornecedor 101" is row 100 on page 5. Typing "0" after an Enter on "Fornecedor 7" makes
// "Fornecedor 70", row 69 on page 3. "de 5" matches only the footer of page 1, which belongs to no
// row.
void TestPreview::ctrlEnterOpensTheFoundRow_data()
{
    QTest::addColumn<QString>("find");
    QTest::addColumn<QStringList>("keys"); // "Enter", "Ctrl+Enter" or "Ctrl+keypad Enter", in turn
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("row"); // -1: nothing opened
    QTest::newRow("Enter finds, Ctrl+Enter opens the found row")
        << "Fornecedor 30" << QStringList{"Enter", "Ctrl+Enter"} << 2 << 29;
    QTest::newRow("Ctrl+Enter on a text not yet found finds it and opens it")
        << "fornecedor 57" << QStringList{"Ctrl+Enter"} << 3 << 56;
    QTest::newRow("Ctrl+keypad Enter opens it too") << "Fornecedor 101" << QStringList{"Ctrl+keypad Enter"} << 5 << 100;
    QTest::newRow("Enter alone only finds") << "Fornecedor 30" << QStringList{"Enter"} << 2 << -1;
    QTest::newRow("a text changed after Enter is found before it opens")
        << "Fornecedor 7" << QStringList{"Enter", "0", "Ctrl+Enter"} << 3 << 69;
    QTest::newRow("the found text of no row opens nothing") << "de 5" << QStringList{"Ctrl+Enter"} << 1 << -1;
}

// The find field keeps Enter for the next match; Ctrl+Enter opens the row the find went to,
// and the focus stays in the field.
void TestPreview::ctrlEnterOpensTheFoundRow()
{
    QFETCH(QString, find);
    QFETCH(QStringList, keys);
    QFETCH(int, page);
    QFETCH(int, row);
    showPreview();
    TF_Preview &p = *m_preview;
    QList<int> opened;
    p.OnRowActivated = [&](int r) { opened << r; };
    QTest::keyClick(p.NumEdit1, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(focused(), p.EdtLocalizar);
    QTest::keyClicks(p.EdtLocalizar, find);
    for (const QString &key : keys) {
        if (key == QStringLiteral("Enter"))
            QTest::keyClick(p.EdtLocalizar, Qt::Key_Return);
        else if (key == QStringLiteral("Ctrl+Enter"))
            QTest::keyClick(p.EdtLocalizar, Qt::Key_Return, Qt::ControlModifier);
        else if (key == QStringLiteral("Ctrl+keypad Enter"))
            QTest::keyClick(p.EdtLocalizar, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
        else
            QTest::keyClicks(p.EdtLocalizar, key);
    }
    QCOMPARE(p.ppViewer1->AbsolutePageNo(), page);
    QCOMPARE(opened, row >= 0 ? QList<int>{row} : QList<int>());
    QCOMPARE(focused(), p.EdtLocalizar);
}

// The last row is renamed so the first search hits page 5 while typed without accents or capitals.
// The highlight must cover the name's measured width, under 40, not the 80-wide field. A new
// search for "FORNECEDOR 2" starts on page 1, and F3 moves from row 1 ("Fornecedor 2") to row 19
// ("Fornecedor 20").
void TestPreview::findGoesToTheMatch()
{
    m_rows.Rows[119][0] = QStringLiteral("Fornecedor Açúcar União");
    showPreview();
    TF_Preview &p = *m_preview;
    QTest::keyClick(p.NumEdit1, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(focused(), p.EdtLocalizar);
    // On the last page, typed without accents or case.
    QTest::keyClicks(p.EdtLocalizar, QStringLiteral("acucar uniao"));
    QTest::keyClick(p.EdtLocalizar, Qt::Key_Return);
    QCOMPARE(p.ppViewer1->AbsolutePageNo(), 5);
    QVERIFY(p.ppViewer1->Highlight().has_value());
    QVERIFY(p.ppViewer1->Highlight()->Box.width() < 40); // the name's own width, not the 80 mm box
    QCOMPARE(p.NumEdit1->Value(), 5.0L);
    // F3 goes on to the next match, round to the first page.
    p.EdtLocalizar->setText(QStringLiteral("FORNECEDOR 2"));
    QTest::keyClick(p.EdtLocalizar, Qt::Key_Return);
    QCOMPARE(p.ppViewer1->AbsolutePageNo(), 1);
    QTest::keyClick(p.EdtLocalizar, Qt::Key_F3);
    QCOMPARE(p.ppViewer1->Highlight()->Index, 19); // "Fornecedor 20", after "Fornecedor 2"
    QVERIFY(!p.L_NaoEncontrado->isVisible());
    // A miss says so in the find group, in place of its caption, and stays on the page; the
    // status bar keeps the page.
    p.EdtLocalizar->setText(QStringLiteral("Zeta"));
    QTest::keyClick(p.EdtLocalizar, Qt::Key_Return);
    QCOMPARE(p.ppViewer1->AbsolutePageNo(), 1);
    QVERIFY(p.L_NaoEncontrado->isVisible());
    QCOMPARE(p.L_NaoEncontrado->text(), QStringLiteral("Texto não encontrado"));
    QVERIFY(p.L_NaoEncontrado->geometry().right() < p.Panel5->width());
    QVERIFY(!p.Label4->isVisible());
    QCOMPARE(p.L_Status->text(), QStringLiteral("Página 1 de 5"));
    // A later hit clears it.
    p.EdtLocalizar->setText(QStringLiteral("Fornecedor 3"));
    QTest::keyClick(p.EdtLocalizar, Qt::Key_Return);
    QVERIFY(!p.L_NaoEncontrado->isVisible());
    QVERIFY(p.Label4->isVisible());
    QCOMPARE(m_produced, 1); // on the laid-out pages: no new production
}

void TestPreview::highlightCoversTheWholeText_data()
{
    QTest::addColumn<int>("zoom");
    QTest::newRow("normal size") << 100;
    QTest::newRow("150%") << 150;
}

// The highlight covers every glyph of the text as the screen paints it, wider than the
// layout's measure: no dark pixel of the text's line lies right of the highlight.
void TestPreview::highlightCoversTheWholeText()
{
    QFETCH(int, zoom);
    m_rows.Rows[3][0] = QStringLiteral("Fornecedor Açúcar União Comércio de Alimentos WWW");
    showPreview();
    TF_Preview &p = *m_preview;
    p.ppViewer1->SetPageColor(Qt::white);
    p.ppViewer1->SetZoomPercentage(zoom);
    p.EdtLocalizar->setText(QStringLiteral("uniao comercio"));
    QTest::keyClick(p.EdtLocalizar, Qt::Key_Return);
    QVERIFY(p.ppViewer1->Highlight().has_value());
    const QImage shot = p.ppViewer1->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto highlighted = [](QColor c) { return c.red() > 230 && c.green() > 200 && c.green() < 250 && c.blue() < 190; };
    auto dark = [](QColor c) { return c.red() < 150 && c.green() < 150 && c.blue() < 150; };
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (highlighted(shot.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    QVERIFY(!box.isEmpty());
    int rightmostText = -1;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x < std::min(shot.width(), box.right() + 80); ++x)
            if (dark(shot.pixelColor(x, y)))
                rightmostText = std::max(rightmostText, x);
    QVERIFY(rightmostText > box.left());
    QVERIFY2(rightmostText < box.right(), qPrintable(QStringLiteral("text to x=%1, highlight to x=%2")
                                                          .arg(rightmostText).arg(box.right())));
}

// Works in a temporary folder with a subfolder made beforehand. The first print dialog chooses an
// xlsx file, and the status label must name the saved path in native separators. The next dialog
// must offer that same choice and path, and is then switched to a report archive beside it. The
// third dialog must show both paths remembered; cancelling it restores the page text in the status
// label.
void TestPreview::savingSaysWhereAndIsRemembered()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pasta/curva.xlsx"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("pasta"))));
    showPreview();
    TF_Preview &p = *m_preview;
    // In the print dialog: a spreadsheet file of a name and folder of the user's own.
    bool chosen = false;
    // OnNextModal runs the handler once the print dialog opens modally from the click below; the
    // checks after the click confirm that the handler ran.
    testsupport::OnNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<report::TPrintOutputDialog *>(modal);
        QVERIFY(dialog);
        dialog->rbArquivo->setChecked(true);
        dialog->cbTipoArquivo->setCurrentIndex(dialog->cbTipoArquivo->findData(int(TFileType::Xlsx)));
        dialog->edArquivo->setText(file);
        dialog->accept();
        chosen = true;
    });
    QTest::mouseClick(p.B_Imprime, Qt::LeftButton);
    QVERIFY(chosen);
    QVERIFY(QFile::exists(file));
    QCOMPARE(p.L_Status->text(), QStringLiteral("Relatório gravado em %1").arg(QDir::toNativeSeparators(file)));

    // The next printing offers the same choice, folder and name.
    bool offered = false;
    testsupport::OnNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<report::TPrintOutputDialog *>(modal);
        QVERIFY(dialog);
        QVERIFY(dialog->rbArquivo->isChecked());
        QCOMPARE(TFileType(dialog->cbTipoArquivo->currentData().toInt()), TFileType::Xlsx);
        QCOMPARE(dialog->edArquivo->text(), QDir::toNativeSeparators(file));
        // then the archive, beside it
        dialog->rbArquivoRelatorio->setChecked(true);
        dialog->edArquivoRelatorio->setText(dir.filePath(QStringLiteral("pasta/curva.raf")));
        dialog->accept();
        offered = true;
    });
    QTest::mouseClick(p.B_Imprime, Qt::LeftButton);
    QVERIFY(offered);
    QCOMPARE(p.L_Status->text(),
             QStringLiteral("Relatório gravado em %1").arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("pasta/curva.raf")))));
    offered = false;
    testsupport::OnNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<report::TPrintOutputDialog *>(modal);
        QVERIFY(dialog);
        QVERIFY(dialog->rbArquivoRelatorio->isChecked());
        QCOMPARE(dialog->edArquivoRelatorio->text(), QDir::toNativeSeparators(dir.filePath(QStringLiteral("pasta/curva.raf"))));
        QCOMPARE(dialog->edArquivo->text(), QDir::toNativeSeparators(file));
        offered = true;
        dialog->reject();
    });
    QTest::mouseClick(p.B_Imprime, Qt::LeftButton);
    QVERIFY(offered);
    // cancelled: the status bar shows the page again
    QCOMPARE(p.L_Status->text(), QStringLiteral("Página 1 de 5"));
}

#include "test_preview.moc"
