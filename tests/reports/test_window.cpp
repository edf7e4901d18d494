// The supplier ABC window: its run against the thresholds, the header captions, the company
// choice, preview against printer, and the pages the report produces.

#include "MemoryHost.h"

#include "reports/U_RCurvaABC_Fornecedor.h"
#include "reports/CurvaABCRanking.h"
#include "reports/U_RelatorioCurvaABC.h"

#include "platform/app/Application.h"
#include "platform/app/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/forms/DBControls.h"
#include "platform/forms/DateEdit.h"
#include "platform/forms/Forms.h"
#include "forms/NumEdit.h"
#include "forms/U_AnaliseCurva.h"
#include "forms/U_OrdensFornecedor.h"
#include "forms/U_Preview.h"
#include "platform/hostdb/HostDatabase.h"
#include "platform/report/Layout.h"
#include "platform/report/Printing.h"
#include "platform/report/Viewer.h"

#include "TestSupport.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QBuffer>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sqlite3.h>

#include <cstring>
#include <memory>

namespace {

// Four suppliers of company 1 worth 500, 300, 150 and 50 in January 2025 (shares 50, 30, 15
// and 5; running sums 50, 80, 95, 100), and one of company 2.
class Host : public testsupport::MemoryHost {
public:
    // The user name given here is the one the report footers print ("ppFooterBand1 TESTE") and the
    // key of the USUARIO_EMPRESA rows below, so both companies belong to this user's list and any
    // other code, such as 7, is outside it.
    Host() : MemoryHost(QStringLiteral("TESTE"))
    {
        // ALFA names company 1; the header and combo checks match on this name with endsWith, so
        // whatever precedes it in the combo text does not matter.
        exec("INSERT INTO orvix_fis.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'ALFA'), (2, 'BETA')");
        // Company codes missing from this list, such as the 7 used by companyChoice and
        // pdfRefusesWhatTheWindowRefuses, are what those tests expect to be refused or shown as
        // nothing.
        exec("INSERT INTO orvix.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('TESTE', 1), ('TESTE', 2)");
        // Order numbers start at 1 and grow by one per call, so the January orders get 1 to 5;
        // PreviousPeriod uses 100 and 101 because every order shares the year 2025 in its key.
        int number = 0;
        // Each supplier gets a single order with a single item, so the order's item value is the
        // supplier's whole total: 500 of a 1000 total gives the 50% share and running sum 50 that
        // producedPages expects.
        for (auto [code, value] : {std::pair{10, 500}, {20, 300}, {30, 150}, {40, 50}})
            order(++number, code, value, 1);
        // Supplier 50 belongs to company 2 only; with company 1 chosen it must stay out of the
        // ranking, which is why every company-1 list holds exactly the four suppliers 10 to 40.
        order(++number, 50, 1000, 2);
        // A fresh window preselects the session's company, so tests that do not call SetCompany
        // again run against ALFA.
        SetCompany(1);
    }
    // companyChoice and minimisingKeepsTheWork call this before creating the window, because the
    // window reads the session's company while it opens.
    void SetCompany(int company) { hostdb::SetSessionValue(handle(), QStringLiteral("EMPRESA"), company); }


    // With false every company's logo is cleared (the UPDATE has no WHERE); with true only company
    // 1 gets one, which is the company the windows run for.
    void SetLogo(bool present)
    {
        // Clearing first matters in logoIsLookedUpOncePerWindow, where the second call flips the
        // logo off after a run that found one.
        if (!present) {
            exec("UPDATE orvix_fis.EMPRESA SET LOGOTIPO = NULL");
            return;
        }
        // Any decodable image will do: the test only checks whether the report's picture ends up
        // null or not, never its pixels.
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        // The BMP bytes go in as an SQL hex blob literal (x'...'), so no parameter binding is
        // needed on this raw exec path.
        exec(QStringLiteral("UPDATE orvix_fis.EMPRESA SET LOGOTIPO = x'%1' WHERE CODIGO_EMPRESA = 1")
                 .arg(QString::fromLatin1(bytes.toHex())));
    }

    // Statements the connection runs while counting is on.
    int statements = 0;
    // Of those, evaluations of the ranking statement (tagged 8604).
    int rankings = 0;
    // Both counters are zeroed on every call, whether turning counting on or off;
    // comparisonFromThePreview calls it with true a second time to count only what happens after
    // that point.
    void CountStatements(bool on)
    {
        statements = 0;
        rankings = 0;
        // The lambda captures nothing, so it converts to the plain callback pointer SQLite wants;
        // the host itself travels as the context pointer and is cast back inside.
        if (on)
            sqlite3_trace_v2(handle(), SQLITE_TRACE_STMT, [](unsigned, void *ctx, void *, void *sql) {
                auto *host = static_cast<Host *>(ctx);
                ++host->statements;
                // For SQLITE_TRACE_STMT the last argument is the statement's SQL text, so a
                // ranking is recognised purely by the comment tag appearing somewhere in that
                // text.
                if (std::strstr(static_cast<const char *>(sql), "/*8604*/"))
                    ++host->rankings;
                // SQLite ignores the return value of a trace callback; 0 is returned only because
                // the signature requires an int.
                return 0;
            }, this);
        else
            sqlite3_trace_v2(handle(), 0, nullptr, nullptr);
    }

    // December 2024, the period before January: supplier 40 worth 900 (running sum 90) and
    // supplier 60, of no later order, worth 100.
    void PreviousPeriod()
    {
        // The December approval dates put these two orders in the period before January while
        // their key year stays 2025, hence the numbers 100 and 101 that cannot collide with the
        // January orders 1 to 5.
        order(100, 40, 900, 1, "2024-12-10 10:00:00");
        order(101, 60, 100, 1, "2024-12-10 10:00:00");
    }

private:
    // The default approval date lies inside the January period that OpenWindow sets, so every
    // order made by the constructor falls within a standard run.
    void order(int number, int supplier, int value, int company, const char *approved = "2025-01-10 10:00:00")
    {
        // INSERT OR IGNORE lets a supplier with orders in both periods, such as 40 after
        // PreviousPeriod, be created once without a key violation.
        exec(QStringLiteral("INSERT OR IGNORE INTO orvix_mat.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL) "
                            "VALUES (%1, 'FORNECEDOR %1')")
                 .arg(supplier));
        // Every order is approved ('S') and has zero freight, discount and additions, leaving the
        // item total as the only nonzero amount the order carries.
        exec(QStringLiteral("INSERT INTO orvix_mat.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, "
                            "CODIGO_FORNECEDOR, APROVADO, DATA_APROVADO, DATA_CRIACAO, FRETE, DESCONTO, TIPO_DESCONTO, "
                            "ACRESCIMOS, TIPO_ACRESCIMO) VALUES (2025, %1, %2, %3, 'S', '%4', "
                            "'2025-01-02 08:00:00', 0, 0, 'V', 0, 'V')")
                 .arg(number).arg(company).arg(supplier).arg(QString::fromLatin1(approved)));
        // Quantity 1, unit value and total equal, IPI zero: the value passed in appears unchanged
        // in every amount column of the item.
        exec(QStringLiteral("INSERT INTO orvix_mat.ITEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, SEQUENCIA, "
                            "QUANTIDADE, VALOR_UNITARIO, PERCENTUAL_IPI, VALOR_TOTAL) VALUES (2025, %1, 1, 1, %2, 0, %2)")
                 .arg(number).arg(value));
    }
};

// unique_ptr's default delete is replaced by forms::Free, so a window leaving scope is released
// through the form library; cleanup then requires that no top-level widget remains.
struct FormDeleter {
    void operator()(forms::TForm *f) const { forms::Free(f); }
};
using WindowPtr = std::unique_ptr<TF_RCurvaABC_Fornecedor, FormDeleter>;

// The window shown, with the January period and the thresholds set.
WindowPtr OpenWindow(double a, double b)
{
    // The window is shown and made active before any field is set, so key clicks, focus and
    // ActiveControl checks in the tests act on it.
    WindowPtr w(forms::CreateForm<TF_RCurvaABC_Fornecedor>());
    w->show();
    QApplication::setActiveWindow(w.get());
    // January 2025 covers the default approval date of the Host's orders and excludes the December
    // ones of PreviousPeriod.
    w->EdtDataInicial->SetDate(QDate(2025, 1, 1));
    w->EdtDataFinal->SetDate(QDate(2025, 1, 31));
    // Thresholds are set as values, so the fields show them formatted, for example 60 as "60,00",
    // unlike text typed by the keyboard.
    w->EdtCurvaA->SetValue(a);
    w->EdtCurvaB->SetValue(b);
    return w;
}

// Clicks the preview button and closes the preview as soon as it has produced the report.
// Returns whether a preview opened.
bool RunPreview(TF_RCurvaABC_Fornecedor &w)
{
    // Shared with the closer, which stays armed when no preview opens.
    auto armed = std::make_shared<bool>(true);
    // Both flags live in shared pointers because the callback can fire after this function has
    // returned; setting armed to false after the click keeps it from acting on a later test's
    // preview.
    auto opened = std::make_shared<bool>(false);
    // The callback is registered before the click because the preview is shown modally inside the
    // click; mouseClick returns only once the preview's loop has ended.
    testsupport::OnNextModal(
        [armed, opened](QWidget *modal) {
            // A message box or any other modal window is ignored, so a run that is refused with a
            // message leaves opened false and the function returns false.
            auto *preview = qobject_cast<TF_Preview *>(modal);
            if (!*armed || !preview)
                return;
            *opened = true;
            // QTRY_VERIFY waits until the preview reports that the report has been produced; if
            // the wait fails, it returns from the lambda and the preview is left open.
            QTRY_VERIFY(preview->Executed);
            // Closing the preview ends its modal loop, which lets the click started below return.
            preview->Close();
        },
        3000);
    // w.B_Visualiza is clicked with the mouse rather than having its handler called, so the
    // enabled state and the event path a user would take are exercised too.
    QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
    *armed = false;
    return *opened;
}

// The document's bands as lines: band name, then the texts its data elements printed.
QStringList Bands(const report::TDocument &doc)
{
    // Each line is built from one placed band: its name, a space, then its data texts joined by
    // '|'; a detail band gives "ppDetailBand1 10|FORNECEDOR 10|500,00|50,00|50,00".
    QStringList out;
    // Page numbers run from 1 for PageCount and TextOf, while Pages() is indexed from 0, hence the
    // pageNo - 1 below.
    for (int pageNo = 1; pageNo <= doc.PageCount(); ++pageNo)
        for (const report::TPlacedBand &placed : doc.Pages()[size_t(pageNo - 1)].Bands) {
            QStringList texts;
            const auto &elements = placed.Band->Elements();
            for (size_t i = 0; i < elements.size(); ++i) {
                const report::TElement *e = elements[i].get();
                // Only database texts and calculations count; labels and other elements are
                // skipped, which is why header bands show no text, as in "ppHeaderBand1".
                if (!dynamic_cast<const report::TDBText *>(e) && !dynamic_cast<const report::TDBCalc *>(e))
                    continue;
                // TextOf is given the page number along with the band and the element's index, so
                // each text is read as it appears on that particular page.
                const QString text = doc.TextOf(placed, i, pageNo);
                // Empty texts are dropped, so a band whose data prints nothing leaves only its
                // name.
                if (!text.isEmpty())
                    texts << text;
            }
            // trimmed removes the trailing space that a band with no texts would otherwise keep
            // after its name.
            out << (placed.Band->Name + QLatin1Char(' ') + texts.join(QLatin1Char('|'))).trimmed();
        }
    return out;
}

// The suppliers of the report's list with the class of their group: "10 A", ...
QStringList ClassedSuppliers(const report::TDocument &doc)
{
    QStringList out;
    // group holds the class of the latest group header, and every detail band that follows is
    // tagged with it until the next header.
    QString group;
    for (const QString &line : Bands(doc)) {
        if (line.startsWith(QStringLiteral("ppGroup1Header")))
            group = line.section(QLatin1Char(' '), 1);
        else if (line.startsWith(QStringLiteral("ppDetailBand1")))
            out << line.section(QLatin1Char(' '), 1).section(QLatin1Char('|'), 0, 0) + QLatin1Char(' ') + group;
    }
    return out;
}

// The closing page's class movement as lines: previous class, then its counts per current
// class ("A,B,C,Saiu").
QStringList MovementMatrix(report::TReport &r)
{
    QStringList out;
    // Rows 1 to 4 are the previous classes; column 0 holds each row's caption and columns 1 to 4
    // its counts under A, B, C and Saiu.
    for (int de = 1; de <= 4; ++de) {
        QStringList cells;
        for (int para = 0; para <= 4; ++para)
            cells << static_cast<report::TLabel *>(r.FindElement(QStringLiteral("lbResumoMatriz%1_%2").arg(de).arg(para)))
                         ->Caption;
        // An empty cell stays empty between the commas, as in "Novo 1,1,1," where the last column
        // holds nothing.
        out << cells.first() + QLatin1Char(' ') + cells.mid(1).join(QLatin1Char(','));
    }
    return out;
}

// Reads amounts printed in the Brazilian format: "1.000,00" loses its thousands dot, becoming
// "1000,00", then its comma turns into a point, giving "1000.00" and so 1000; text that does not
// parse yields 0.
double ParseAmount(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    return t.toDouble();
}

} // namespace

class TestWindow : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row; texts the tests expect, such as
    // "500,00", "1.000,00" and "01/01/2025", rely on this locale and these separators.
    void init()
    {
        testsupport::UseBrazilianLocale();
        app::FormatSettings().DecimalSeparator = u',';
        app::FormatSettings().ThousandSeparator = u'.';
    }
    // The print seam is reset first, because seams set by tests capture their locals by reference;
    // pending events are then processed, and only after that must no top-level widget remain.
    void cleanup()
    {
        report::SetPrintSetupSeam({});
        app::Application()->ProcessMessages();
        QCOMPARE(QApplication::topLevelWidgets().size(), 0);
    }

    void runAgainstThresholds_data()
    {
        // Shares of company 1 run 50, 80, 95 and 100, so with A at 60 and B at 90 supplier 10 is
        // A, 20 is B and 30 and 40 are C; the expected classes are the group headers in report
        // order.
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("statementRuns");
        QTest::addColumn<QString>("classes");

        QTest::newRow("both zero: every supplier is class C") << 0.0 << 0.0 << "" << true << "C";
        // A running sum equal to a threshold stays in that class: 20 reaches 80, which equals A,
        // so it is A, and nothing is left between 80 and 80 for class B.
        QTest::newRow("80 and 80: class B stays empty") << 80.0 << 80.0 << "" << true << "A,C";
        QTest::newRow("60 and 90: three classes") << 60.0 << 90.0 << "" << true << "A,B,C";
        // A greater than B is refused before anything is queried, so no statement runs and no
        // preview opens.
        QTest::newRow("90 and 80: first message, no database access") << 90.0 << 80.0 << kMsgCurvaAMaiorQueB << false << "";
        // The check for values above 100 comes after the ranking statement, so a B above 100 still
        // shows statement activity before its message.
        QTest::newRow("90 and 120: the statement runs, then the second message")
            << 90.0 << 120.0 << kMsgCurvaAcimaDe100 << true << "";
        QTest::newRow("120 and 150: the second message") << 120.0 << 150.0 << kMsgCurvaAcimaDe100 << true << "";
        // 100 and 100 put every running sum, the last being exactly 100, into class A.
        QTest::newRow("100 and 100: accepted") << 100.0 << 100.0 << "" << true << "A";
    }
    // One run per row; each row's outcome is judged on four things: the messages, whether any
    // statement ran, whether a preview opened and which classes it produced.
    void runAgainstThresholds()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(QString, message);
        QFETCH(bool, statementRuns);
        QFETCH(QString, classes);

        Host host;
        testsupport::MessageRecorder messages;
        WindowPtr w = OpenWindow(a, b);
        // The network option is checked so that ConsiderarRede afterwards shows whether this run
        // read the window's parameters.
        w->ck_considerar_rede->setChecked(true);
        // Counting starts after the window has opened, so only statements caused by the click are
        // counted.
        host.CountStatements(true);
        // Shared with the closer, which stays armed after a run that opens no preview.
        struct Seen {
            // The struct is shared with the callback for the same reason as in RunPreview: the
            // callback can outlive this function's frame.
            bool armed = true;
            bool opened = false;
            QStringList classes;
        };
        auto seen = std::make_shared<Seen>();
        TF_RCurvaABC_Fornecedor *window = w.get();
        testsupport::OnNextModal(
            [seen, window](QWidget *modal) {
                auto *preview = qobject_cast<TF_Preview *>(modal);
                if (!seen->armed || !preview)
                    return;
                seen->opened = true;
                QTRY_VERIFY(preview->Executed);
                // BotaoClicado is expected to be true while the preview shows and false again
                // after the run (checked below).
                QVERIFY(window->BotaoClicado);
                // The classes are read from a freshly produced document of the window's report
                // while the preview is still open.
                for (const QString &line : Bands(*window->ppReport1->Produce()))
                    if (line.startsWith(QStringLiteral("ppGroup1Header")))
                        seen->classes << line.section(QLatin1Char(' '), 1);
                preview->Close();
            },
            3000);
        QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
        seen->armed = false;
        const bool opened = seen->opened;
        const QStringList produced = seen->classes;
        const int statements = host.statements;
        host.CountStatements(false);

        // At most one message per row: an empty expected message means no message box appeared at
        // all.
        QCOMPARE(messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(statements > 0, statementRuns);
        // A preview opens exactly in the rows without a message, including the 100 and 100 row.
        QCOMPARE(opened, message.isEmpty());
        QCOMPARE(produced.join(QLatin1Char(',')), classes);
        QVERIFY(!w->BotaoClicado);
        if (!message.isEmpty())
            QCOMPARE(w->ActiveControl(), static_cast<QWidget *>(w->EdtCurvaA));
        // The network choice is taken into the run's parameters only by a run that passed the
        // first check.
        QCOMPARE(ParametrosResumo(*w->ppReport1)->ConsiderarRede, statementRuns);
        // After a preview the query is closed and the preview released.
        if (opened) {
            // Once a preview has closed, the report query is no longer open and the global
            // F_Preview is null again.
            QVERIFY(!w->q_Relatorio->Active());
            QVERIFY(F_Preview == nullptr);
            // Events are processed before looking for preview children, so a preview whose
            // deletion was only scheduled has gone by then.
            app::Application()->ProcessMessages();
            QVERIFY(w->findChildren<TF_Preview *>().isEmpty());
        }
    }

    // A period whose year lies outside 1900 to 2099 is refused before anything is queried:
    // the message names the field and the year as the field shows it, the focus goes there.
    void yearsOutsideTheRangeAreRefused_data()
    {
        // QDate(120, 1, 15) is the year 120, which the field shows as "0120" and which the message
        // repeats in that four-digit form.
        QTest::addColumn<QDate>("inicial");
        QTest::addColumn<QDate>("final");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("the year 0120 typed for 2025")
            << QDate(120, 1, 15) << QDate(2025, 12, 31)
            << "Ano inválido em \"Período Aprovação (data inicial)\": 0120. Digite um ano de 1900 a 2099."
            << "EdtDataInicial";
        // The bounds are inclusive: 1899 and 2100 are refused while the last row's 1900 and 2099
        // run.
        QTest::newRow("1899 on the initial date")
            << QDate(1899, 12, 31) << QDate(2025, 1, 31)
            << "Ano inválido em \"Período Aprovação (data inicial)\": 1899. Digite um ano de 1900 a 2099."
            << "EdtDataInicial";
        QTest::newRow("2100 on the final date")
            << QDate(2025, 1, 1) << QDate(2100, 1, 1)
            << "Ano inválido em \"Período Aprovação (data final)\": 2100. Digite um ano de 1900 a 2099."
            << "EdtDataFinal";
        // The accepted row spans two centuries, so the run finds all of the Host's orders and a
        // preview opens.
        QTest::newRow("1900 and 2099 run") << QDate(1900, 1, 1) << QDate(2099, 12, 31) << "" << "";
    }
    void yearsOutsideTheRangeAreRefused()
    {
        QFETCH(QDate, inicial);
        QFETCH(QDate, final);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Host host;
        testsupport::MessageRecorder messages;
        WindowPtr w = OpenWindow(80, 95);
        w->EdtDataInicial->SetDate(inicial);
        w->EdtDataFinal->SetDate(final);
        // Counting starts after the dates are set; a refused year must leave the statement count
        // at zero.
        host.CountStatements(true);
        const bool opened = RunPreview(*w);
        const int statements = host.statements;
        host.CountStatements(false);

        QCOMPARE(messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(opened, message.isEmpty());
        QCOMPARE(statements > 0, message.isEmpty());
        QVERIFY(!w->BotaoClicado);
        if (!message.isEmpty()) {
            QWidget *active = w->ActiveControl();
            QVERIFY(active);
            // The focus is compared by object name, so the message must leave the field that
            // carries the bad year active.
            QCOMPARE(active->objectName(), focus);
        }
    }

    // Checks each control's geometry in pixels and the tab order between neighbours, then the
    // defaults of a fresh window.
    void controlsSitWhereTheLayoutPutsThem()
    {
        Host host;
        WindowPtr w(forms::CreateForm<TF_RCurvaABC_Fornecedor>());
        w->show();
        QApplication::setActiveWindow(w.get());
        // Waiting for activation lets setFocus take effect, which the tab order check relies on.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        const std::vector<std::pair<QWidget *, QRect>> places{
            {w->cbEmpresa, QRect(112, 56, 314, 21)},      {w->EdtDataInicial, QRect(112, 82, 105, 21)},
            {w->EdtDataFinal, QRect(225, 82, 105, 21)},   {w->EdtCurvaA, QRect(112, 108, 52, 21)},
            {w->EdtCurvaB, QRect(112, 132, 52, 21)},      {w->ck_considerar_rede, QRect(113, 158, 105, 17)},
        };
        QWidget *previous = nullptr;
        for (const auto &[control, rect] : places) {
            QCOMPARE(control->geometry(), rect);
            if (previous) {
                // Focusing one control and moving to the next must land on the following entry of
                // the list, so the five pairs together cover the order of all six controls.
                previous->setFocus();
                w->SelectNext();
                QCOMPARE(QApplication::focusWidget(), control);
            }
            previous = control;
        }
        // A fresh window shows 0 as "0,00" in % Curva A, the network option off and today's date
        // in both date fields.
        QCOMPARE(w->EdtCurvaA->text(), QStringLiteral("0,00"));
        QVERIFY(!w->ck_considerar_rede->isChecked());
        QCOMPARE(w->EdtDataInicial->Date(), QDate::currentDate());
        QCOMPARE(w->EdtDataFinal->Date(), QDate::currentDate());
    }

    void headerCaptionsAreTheControlsTexts()
    {
        Host host;
        // B is set as a value, giving "90,00", while A is typed below as "80"; the caption keeps
        // each field's text as it stands, giving "A 80% , B 90,00%".
        WindowPtr w = OpenWindow(0, 90);
        w->EdtCurvaA->setFocus();
        QTest::keyClicks(w->EdtCurvaA, QStringLiteral("80"));
        QVERIFY(RunPreview(*w));
        auto caption = [&](const char *name) {
            return static_cast<report::TLabel *>(w->ppReport1->FindElement(QString::fromLatin1(name)))->Caption;
        };
        // The company caption is the combo's text itself and must end with ALFA, the session's
        // company.
        QCOMPARE(caption("lbCodEmp"), w->cbEmpresa->Text());
        QVERIFY(caption("lbCodEmp").endsWith(QStringLiteral("ALFA")));
        // The initial date caption carries the " a" that joins it to the final date caption.
        QCOMPARE(caption("lbDataInicial"), QStringLiteral("01/01/2025 a"));
        QCOMPARE(caption("lbDataFinal"), QStringLiteral("31/01/2025"));
        QCOMPARE(caption("pplbCurva"), QStringLiteral("A 80% , B 90,00%"));
    }

    void windowRights_data()
    {
        QTest::addColumn<QString>("hostDatabase");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("logged");

        // The three rows cover the routine granting printing, the routine refusing it, and the
        // routine being absent altogether.
        QTest::newRow("the routine grants printing") << "" << true << 0;
        // Deleting every USUARIO_FORMULARIO row leaves the user without the form's rights, and
        // both buttons are expected disabled.
        QTest::newRow("the routine refuses printing") << "DELETE FROM orvix.USUARIO_FORMULARIO" << false << 0;
        // the stand-in has the routine only where it has the table the routine reads
        QTest::newRow("no routine: the host's menu decided, and the log says so once")
            << "DROP TABLE orvix.USUARIO_FORMULARIO" << true << 1;
    }
    void windowRights()
    {
        // hostDatabase is raw SQL run on the host before the window opens; an empty string runs
        // nothing.
        QFETCH(QString, hostDatabase);
        QFETCH(bool, enabled);
        QFETCH(int, logged);

        Host host;
        if (!hostDatabase.isEmpty())
            host.exec(hostDatabase);
        // as the module prepares the host's connection when it takes it over
        hostdb::PrepareHandle(host.handle());
        // The list is static because the handler must be a capture-less function pointer; it is
        // cleared so one data row's lines do not carry over into the next.
        static QStringList messages;
        messages.clear();
        // Only lines of the "curvaabc" category are kept; the previous handler is restored once
        // both windows have been checked.
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &text) {
            if (QByteArray(context.category) == "curvaabc")
                messages << text;
        });
        testsupport::MessageRecorder boxes;
        // Two windows open in turn, so a count of one logged line shows that the second opening
        // did not log again.
        for (int opening = 0; opening < 2; ++opening) {
            WindowPtr w = OpenWindow(60, 90);
            QCOMPARE(w->B_Visualiza->isEnabled(), enabled);
            QCOMPARE(w->B_Imprime->isEnabled(), enabled);
            QVERIFY2(w->cbEmpresa->Text().endsWith(QStringLiteral("ALFA")), qPrintable(w->cbEmpresa->Text()));
            // A preview runs only from the first window and only when printing is allowed, showing
            // that the rights check does not block a run.
            if (enabled && opening == 0)
                QVERIFY(RunPreview(*w));
        }
        qInstallMessageHandler(previous);
        // Rights are settled without any message box, whichever way the routine answers.
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(messages.size(), logged);
    }

    void companyChoice_data()
    {
        QTest::addColumn<int>("sessionCompany");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("shownAtStart");
        QTest::addColumn<double>("boundCompany");
        QTest::addColumn<QString>("header");

        QTest::newRow("the session's company is preselected") << 1 << -1 << "ALFA" << 1.0 << "ALFA";
        QTest::newRow("<Todas> chosen gives company 0") << 1 << 0 << "ALFA" << 0.0 << " <Todas>";
        // Company 7 is not in the user's list, so the combo shows nothing and the run binds
        // company 0 with the " <Todas>" header, as if the first entry had been chosen.
        QTest::newRow("a company missing from the list shows nothing and runs the first entry")
            << 7 << -1 << "" << 0.0 << " <Todas>";
    }
    void companyChoice()
    {
        QFETCH(int, sessionCompany);
        QFETCH(int, chosen);
        QFETCH(QString, shownAtStart);
        QFETCH(double, boundCompany);
        QFETCH(QString, header);

        Host host;
        host.SetCompany(sessionCompany);
        WindowPtr w = OpenWindow(60, 90);
        if (shownAtStart.isEmpty())
            QCOMPARE(w->cbEmpresa->Text(), QString());
        else
            QVERIFY2(w->cbEmpresa->Text().endsWith(shownAtStart), qPrintable(w->cbEmpresa->Text()));
        if (chosen >= 0) {
            // The entry's text starts with a space, and findText matches it exactly.
            const int index = w->cbEmpresa->findText(QStringLiteral(" <Todas>"));
            w->cbEmpresa->setCurrentIndex(index);
            // activated is emitted by hand because setCurrentIndex alone does not emit it; in Qt
            // it follows only from user interaction.
            emit w->cbEmpresa->activated(index);
        }
        QVERIFY(RunPreview(*w));
        // The run leaves its parameters on q_Relatorio, so the bound company can be read after the
        // preview has closed.
        QCOMPARE(w->q_Relatorio->ParamByName(QStringLiteral("CODIGO_EMPRESA")).Value().toDouble(), boundCompany);
        auto *lbCodEmp = static_cast<report::TLabel *>(w->ppReport1->FindElement(QStringLiteral("lbCodEmp")));
        QVERIFY(lbCodEmp->Caption.endsWith(header));
    }

    // The run opens the ranking before any window opens (so that a failing statement is
    // reported first), and the report reads those very rows.
    // Keys typed in % Curva A, as the keyboard sends them: editing keys edit the number, the
    // context menu's shortcuts work from the field.
    void keysInTheWindow_data()
    {
        // keys uses TypeKeys' braces for named keys; starting from "80,00", "{Home}{Del}" removes
        // the 8 and leaves "0,00".
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text"); // of % Curva A afterwards
        QTest::addColumn<QString>("outcome"); // stays, preview, printed, closed
        QTest::newRow("Delete removes the digit after the caret") << "{Home}{Del}" << "0,00" << "stays";
        QTest::newRow("keypad Delete too") << "{Home}{KpDel}" << "0,00" << "stays";
        // Ctrl+A then "75" replaces the whole number, and the field keeps the typed "75"
        // unformatted.
        QTest::newRow("Ctrl+A selects the number, the typed one replaces it") << "{End}{Ctrl+A}75" << "75" << "stays";
        QTest::newRow("Ctrl+Z undoes the typing") << "{Ctrl+A}7{Ctrl+Z}" << "80,00" << "stays";
        QTest::newRow("Shift+Delete cuts the number") << "{Shift+Del}" << "" << "stays";
        // The preview's caption shows the typed 70 as it is and B as set, giving "A 70% , B
        // 95,00%".
        QTest::newRow("Ctrl+L previews what was typed") << "{Ctrl+A}70{Ctrl+L}" << "70" << "preview";
        QTest::newRow("Ctrl+P prints") << "{Ctrl+P}" << "80,00" << "printed";
        // Esc hides the window without freeing it; the WindowPtr still owns it and frees it at the
        // end.
        QTest::newRow("Esc leaves the window") << "{Esc}" << "80,00" << "closed";
    }
    void keysInTheWindow()
    {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(QString, outcome);
        Host host;
        testsupport::MessageRecorder messages;
        WindowPtr w = OpenWindow(80, 95);
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        int beeps = 0;
        // Every beep is counted while the keys are typed; no key in any row may beep, and the
        // previous beep seam is put back afterwards.
        const forms::BeepSeam previousBeep = forms::SetBeepSeam([&beeps] { ++beeps; });
        int printedPages = 0;
        // Records the page count the print setup receives; a positive count is what marks the
        // Ctrl+P row as printed.
        report::SetPrintSetupSeam([&](QPrinter &, int pages) {
            printedPages = pages;
            return false;
        });
        auto armed = std::make_shared<bool>(true);
        auto previewed = std::make_shared<QString>();
        testsupport::OnNextModal(
            [armed, previewed](QWidget *modal) {
                auto *preview = qobject_cast<TF_Preview *>(modal);
                if (!*armed || !preview)
                    return;
                QTRY_VERIFY(preview->Executed);
                *previewed = static_cast<report::TLabel *>(
                                 static_cast<TF_RCurvaABC_Fornecedor *>(preview->parentWidget())
                                     ->ppReport1->FindElement(QStringLiteral("pplbCurva")))
                                 ->Caption;
                preview->Close();
            },
            3000);
        w->EdtCurvaA->setFocus();
        // The keys are sent to the focused field, so shortcuts such as Ctrl+L and Ctrl+P must work
        // from inside % Curva A.
        testsupport::TypeKeys(w->EdtCurvaA, keys);
        *armed = false;
        forms::SetBeepSeam(previousBeep);

        QCOMPARE(w->EdtCurvaA->text(), text);
        QCOMPARE(beeps, 0);
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(*previewed, outcome == u"preview" ? QStringLiteral("A 70% , B 95,00%") : QString());
        QCOMPARE(printedPages > 0, outcome == u"printed");
        // Only Esc hides the window; every other row leaves it visible.
        QCOMPARE(w->isVisible(), outcome != u"closed");
    }

    // Minimising the parameter window or the preview loses nothing: both come back as they
    // were, and only Sair ends their modal showings.
    void minimisingKeepsTheWork_data()
    {
        QTest::addColumn<QString>("minimised");
        QTest::newRow("the parameter window") << "window";
        QTest::newRow("the preview") << "preview";
        QTest::newRow("the parameter window under its preview") << "window under preview";
    }
    void minimisingKeepsTheWork()
    {
        QFETCH(QString, minimised);
        Host host;
        // The window opens on company 2, and the first step switches it to company 1, so the final
        // ALFA check shows that the choice survived both minimisings.
        host.SetCompany(2);
        WindowPtr w(forms::CreateForm<TF_RCurvaABC_Fornecedor>());
        QStringList steps;
        // Minimises, lets the window system react, then restores and lets it react again, so any
        // loop that a minimise ended has had its chance to return.
        auto cycle = [](QWidget *window) {
            window->setWindowState(window->windowState() | Qt::WindowMinimized);
            app::Application()->ProcessMessages();
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
            app::Application()->ProcessMessages();
        };
        // A snapshot of the five values a user enters, compared before and after each minimise.
        auto typed = [&] {
            return QStringList{w->cbEmpresa->Text(), w->EdtDataInicial->Text(), w->EdtCurvaA->text(),
                               w->EdtCurvaB->text(), w->ck_considerar_rede->isChecked() ? "rede" : "sem rede"};
        };
        QStringList before;
        // Each step runs from the event loop of the window shown then: a loop that a minimise
        // ended would return before the next step.
        testsupport::OnNextModal([&](QWidget *) {
            // typed into the active window, as a user does
            QVERIFY(QTest::qWaitForWindowActive(w.get()));
            // SetKeyValue(1) picks ALFA by its code rather than by its text.
            w->cbEmpresa->SetKeyValue(1);
            w->EdtDataInicial->SetDate(QDate(2025, 1, 1));
            w->EdtDataFinal->SetDate(QDate(2025, 1, 31));
            w->EdtCurvaA->setFocus();
            testsupport::TypeKeys(w->EdtCurvaA, QStringLiteral("{Ctrl+A}60"));
            w->EdtCurvaB->setFocus();
            testsupport::TypeKeys(w->EdtCurvaB, QStringLiteral("{Ctrl+A}90"));
            w->ck_considerar_rede->setChecked(true);
            before = typed();
            // Only the "window" row minimises here, before the preview opens; the other two rows
            // minimise once the preview shows.
            if (minimised == u"window")
                cycle(w.get());
            // This timer fires from inside the window's modal loop; if a minimise had ended that
            // loop, ShowModal would already have returned and the steps would not match.
            QTimer::singleShot(20, w.get(), [&] {
                steps << (w->Modal() && typed() == before ? "window as it was" : "window changed");
                testsupport::OnNextModal([&](QWidget *modal) {
                    auto *preview = qobject_cast<TF_Preview *>(modal);
                    QVERIFY(preview);
                    QTRY_VERIFY(preview->Executed);
                    // The preview's combo is moved to index 1 so that a preview rebuilt or reset
                    // by the minimise would show up as changed.
                    preview->AdrockComboBox1->setCurrentIndex(1);
                    // In the "preview" row the preview itself is minimised; in the other two rows
                    // the window under it is.
                    cycle(minimised == u"preview" ? static_cast<QWidget *>(preview) : w.get());
                    QTimer::singleShot(20, preview, [&steps, preview] {
                        steps << (preview->Modal() && preview->Executed && preview->AdrockComboBox1->currentIndex() == 1
                                      ? "preview as it was"
                                      : "preview changed");
                        // Sair on the preview is the only thing that ends its loop; B_Visualiza's
                        // click below then returns.
                        preview->B_Sair->Click();
                    });
                });
                QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
                // The third step checks the window after the preview has ended and then leaves
                // through Sair, which makes ShowModal return mrCancel.
                QTimer::singleShot(20, w.get(), [&] {
                    steps << (w->Modal() && typed() == before ? "window as it was" : "window changed");
                    w->B_Sair->Click();
                });
            });
        });
        // never hang the run
        QTimer::singleShot(10000, w.get(), [&] { w->SetModalResult(app::mrAbort); });
        // ShowModal drives the whole test: the first OnNextModal callback fires once the window
        // shows modally.
        QCOMPARE(w->ShowModal(), int(app::mrCancel));
        QCOMPARE(steps, (QStringList{"window as it was", "preview as it was", "window as it was"}));
        // The typed thresholds keep their raw text "60" and "90", unlike values set through
        // SetValue, which the fields format.
        QCOMPARE(before, (QStringList{w->cbEmpresa->Text(), "01/01/2025", "60", "90", "rede"}));
        QVERIFY(w->cbEmpresa->Text().endsWith(QStringLiteral("ALFA")));
    }

    void rankingIsEvaluatedOncePerRun_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::newRow("preview") << true;
        QTest::newRow("print") << false;
    }
    void rankingIsEvaluatedOncePerRun()
    {
        QFETCH(bool, preview);
        Host host;
        WindowPtr w = OpenWindow(60, 90);
        int printedPages = 0;
        bool queryOpenWhilePrinting = false;
        report::SetPrintSetupSeam([&](QPrinter &, int pages) {
            printedPages = pages;
            // Whether the query was still open at print setup shows that printing reads the rows
            // already fetched; it must be closed once the run ends.
            queryOpenWhilePrinting = w->q_Relatorio->Active();
            return false;
        });
        host.CountStatements(true);
        if (preview)
            QVERIFY(RunPreview(*w));
        else
            QTest::mouseClick(w->B_Imprime, Qt::LeftButton);
        const int rankings = host.rankings;
        host.CountStatements(false);

        // Exactly one evaluation of the tagged ranking statement per run, whether the run previews
        // or prints.
        QCOMPARE(rankings, 1);
        QVERIFY(!w->q_Relatorio->Active());
        if (!preview) {
            QVERIFY(printedPages > 0);
            QVERIFY(queryOpenWhilePrinting);
        }
    }

    // "Análise" on the curve's preview: the analysis window over the rows of the run being
    // shown and its thresholds, without a statement; "Aplicar" puts its thresholds into the
    // window and runs the report again, once the preview has closed, with the classes the
    // analysis showed; "Fechar" leaves the preview as it was.
    void analysisFromThePreview_data()
    {
        QTest::addColumn<QString>("opened"); // by the shortcut, the tool bar button or the menu item
        QTest::addColumn<bool>("apply");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<QString>("typed"); // % Curva A and B afterwards
        QTest::addColumn<QString>("classes"); // of the report afterwards

        // With A at 72,35 and B at 85, running sums 50, 80, 95 and 100 give A, B, C and C; the
        // fields keep the two decimals as "72,35".
        QTest::newRow("Ctrl+Shift+A, Aplicar with two decimals: a new run with its classes")
            << "shortcut" << true << 72.35 << 85.0 << "72,35 85,00" << "10 A,20 B,30 C,40 C";
        // A running sum of 80 meets A at 80, so 20 joins 10 in A and B stays empty.
        QTest::newRow("the button, Aplicar 80 and 80: class B left empty")
            << "button" << true << 80.0 << 80.0 << "80,00 80,00" << "10 A,20 A,30 C,40 C";
        // Fechar keeps 30 and 40 out of the window: the fields stay "60,00 90,00" and the classes
        // are those of the first run.
        QTest::newRow("the menu item, Fechar: the preview stays, nothing runs again")
            << "menu" << false << 30.0 << 40.0 << "60,00 90,00" << "10 A,20 B,30 C,40 C";
    }
    void analysisFromThePreview()
    {
        QFETCH(QString, opened);
        QFETCH(bool, apply);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(QString, typed);
        QFETCH(QString, classes);

        Host host;
        testsupport::MessageRecorder messages;
        WindowPtr w = OpenWindow(60, 90);
        host.CountStatements(true);
        struct Seen {
            bool armed = true;
            QStringList actions;
            QStringList rows;        // the analysis's suppliers, and the window's rows of the run
            QStringList runRows;
            QString thresholds;      // the analysis's at its opening
            bool overThePreview = false;
            QStringList analysed;    // the classes the analysis showed for the applied thresholds
            bool previewStayed = false;
            int previews = 0;
            // QPointer reads null once the first preview has been deleted, which the new preview's
            // callback uses to tell that the first one's loop has ended.
            QPointer<TF_Preview> first;
            bool firstEnded = false; // the first preview's loop had ended when the new one showed
            QStringList rerun;       // the classes of the report that the new run produced
        };
        auto seen = std::make_shared<Seen>();
        TF_RCurvaABC_Fornecedor *window = w.get();
        testsupport::OnNextModal(
            [seen, window, opened, apply, a, b](QWidget *modal) {
                auto *preview = qobject_cast<TF_Preview *>(modal);
                if (!seen->armed || !preview)
                    return;
                ++seen->previews;
                seen->first = preview;
                QTRY_VERIFY(preview->Executed);
                // Records which of the two actions the preview's tool bar carries; the test
                // expects both of them.
                for (const char *name : {"B_Analise", "B_CompararAnterior"})
                    if (preview->ToolBar1->findChild<forms::TSpeedButton *>(QString::fromLatin1(name)))
                        seen->actions << QString::fromLatin1(name);
                // Registered before the analysis is opened, because the analysis shows modally
                // from inside the key, button or menu action.
                testsupport::OnNextModal([seen, window, preview, apply, a, b](QWidget *modal) {
                    auto *analise = qobject_cast<TF_AnaliseCurva *>(modal);
                    if (!analise)
                        return;
                    seen->overThePreview = analise->parentWidget() == preview;
                    // The analysis's supplier list and the window's rows of the run are read side
                    // by side; they must match in content and order, showing that the analysis
                    // reuses the run's rows.
                    for (const TValorFornecedor &f : analise->Curva().Fornecedores())
                        seen->rows << f.Codigo;
                    for (const TLinhaCurva &l : window->LinhasDaExecucao())
                        seen->runRows << l.Codigo;
                    // QString::arg on a double uses the shortest form, so the run's 60 and 90 read
                    // "60 90".
                    seen->thresholds = QStringLiteral("%1 %2").arg(analise->EdtCurvaA->value()).arg(analise->EdtCurvaB->value());
                    analise->EdtCurvaA->setValue(a);
                    analise->EdtCurvaB->setValue(b);
                    // The classes are read after the new thresholds are set, so they are the
                    // analysis's own classing, later compared with the report of the new run.
                    for (size_t i = 0; i < analise->Curva().Classes().size(); ++i)
                        seen->analysed << analise->Curva().Fornecedores()[i].Codigo + QLatin1Char(' ')
                                              + TextoClasse(analise->Curva().Classes()[i]);
                    QTest::mouseClick(apply ? analise->B_Aplicar : analise->B_Fechar, Qt::LeftButton);
                });
                if (opened == u"shortcut")
                    QTest::keyClick(preview->NumEdit1, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
                else if (opened == u"button")
                    QTest::mouseClick(preview->ToolBar1->findChild<forms::TSpeedButton *>(QStringLiteral("B_Analise")),
                                      Qt::LeftButton);
                else
                    preview->PopupMenu1->findChild<forms::TMenuItem *>(QStringLiteral("Analise1"))->trigger();
                // If the preview is still visible after the action, Fechar was used and nothing
                // else runs; with Aplicar the preview is expected to have closed itself.
                seen->previewStayed = preview->isVisible();
                if (seen->previewStayed) {
                    preview->Close();
                    return;
                }
                // the new run's preview, once this one's loop has ended
                testsupport::OnNextModal([seen, window](QWidget *modal) {
                    auto *preview = qobject_cast<TF_Preview *>(modal);
                    if (!seen->armed || !preview)
                        return;
                    ++seen->previews;
                    // The first preview has ended if it is gone or no longer modal when the new
                    // one shows.
                    seen->firstEnded = !seen->first || !seen->first->Modal();
                    QTRY_VERIFY(preview->Executed);
                    seen->rerun = ClassedSuppliers(*window->ppReport1->Produce());
                    preview->Close();
                });
            },
            3000);
        QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
        // The new run happens after the click has returned, so the test waits for the second
        // preview instead of reading the count at once.
        QTRY_COMPARE(seen->previews, apply ? 2 : 1);
        QTRY_VERIFY(!w->BotaoClicado);
        app::Application()->ProcessMessages();
        seen->armed = false;
        const int rankings = host.rankings;
        host.CountStatements(false);

        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(seen->actions, (QStringList{"B_Analise", "B_CompararAnterior"}));
        QVERIFY(seen->overThePreview);
        QCOMPARE(seen->rows, (QStringList{"10", "20", "30", "40"}));
        QCOMPARE(seen->runRows, seen->rows);
        QCOMPARE(seen->thresholds, QStringLiteral("60 90"));
        QCOMPARE(seen->previewStayed, !apply);
        // the analysis asked nothing of the database: one ranking per run
        QCOMPARE(rankings, apply ? 2 : 1);
        QCOMPARE(w->EdtCurvaA->text() + QLatin1Char(' ') + w->EdtCurvaB->text(), typed);
        if (apply) {
            QVERIFY(seen->firstEnded);
            QCOMPARE(seen->rerun.join(QLatin1Char(',')), classes);
            QCOMPARE(seen->analysed, seen->rerun);
            // The caption is built from the fields' texts, so "72,35 85,00" gives "A 72,35% , B
            // 85,00%".
            QCOMPARE(static_cast<report::TLabel *>(w->ppReport1->FindElement(QStringLiteral("pplbCurva")))->Caption,
                     QStringLiteral("A %1% , B %2%").arg(typed.section(QLatin1Char(' '), 0, 0), typed.section(QLatin1Char(' '), 1)));
        }
        // After every path the query is closed, the global preview is released and no analysis
        // window is left under the parameter window.
        QVERIFY(!w->q_Relatorio->Active());
        QVERIFY(F_Preview == nullptr);
        QVERIFY(w->findChildren<TF_AnaliseCurva *>().isEmpty());
    }

    // A supplier opened in the preview's pages, or in the analysis window's list, shows the
    // orders behind its row of this run, over the window it was opened from.
    void ordersOfARow_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("supplier");
        // Rows count from 0 in run order, so row 1 is 20 and row 3, the last of four, is 40.
        QTest::newRow("a row of the pages") << "pages" << 1 << "20";
        QTest::newRow("the last row of the pages") << "pages" << 3 << "40";
        // Row 4 lies past the four rows of the run, so no orders window opens and the recorded
        // caption stays empty.
        QTest::newRow("a row past the run opens nothing") << "pages" << 4 << "";
        QTest::newRow("a supplier of the analysis's list") << "analysis" << 2 << "30";
    }
    void ordersOfARow()
    {
        QFETCH(QString, from);
        QFETCH(int, row);
        QFETCH(QString, supplier);

        Host host;
        testsupport::MessageRecorder messages;
        WindowPtr w = OpenWindow(60, 90);
        struct Seen {
            bool armed = true;
            QString caption;
            QString total;
            bool overItsOpener = false;
        };
        auto seen = std::make_shared<Seen>();
        TF_RCurvaABC_Fornecedor *window = w.get();
        // records the orders window over `opener` and closes it with Esc
        auto ordersOver = [seen](QWidget *opener) {
            testsupport::OnNextModal([seen, opener](QWidget *modal) {
                auto *ordens = qobject_cast<TF_OrdensFornecedor *>(modal);
                if (!ordens)
                    return;
                seen->caption = ordens->windowTitle();
                seen->total = ordens->lbTotal->text();
                seen->overItsOpener = ordens->parentWidget() == opener;
                QTest::keyClick(ordens->GridOrdens, Qt::Key_Escape);
            });
        };
        testsupport::OnNextModal(
            [seen, window, from, row, ordersOver](QWidget *modal) {
                auto *preview = qobject_cast<TF_Preview *>(modal);
                if (!seen->armed || !preview)
                    return;
                QTRY_VERIFY(preview->Executed);
                if (from == u"pages") {
                    ordersOver(preview);
                    // OnRowActivated is called directly with a row index, as a double click on the
                    // pages would do.
                    preview->OnRowActivated(row);
                } else {
                    testsupport::OnNextModal([seen, window, row, ordersOver](QWidget *modal) {
                        auto *analise = qobject_cast<TF_AnaliseCurva *>(modal);
                        if (!analise)
                            return;
                        // The analysis's list is indexed by the same row number as the run's rows;
                        // both follow the order of the ranking.
                        const TValorFornecedor &f = analise->Curva().Fornecedores()[size_t(row)];
                        ordersOver(analise);
                        // The signal carries the supplier's code and the run row's company name,
                        // which is what the orders window is opened from.
                        emit analise->FornecedorEscolhido(f.Codigo, window->LinhasDaExecucao()[size_t(row)].RazaoSocial);
                        analise->Close();
                    });
                    QTest::keyClick(preview->NumEdit1, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
                }
                // Pending events are processed so that an orders window opened from a queued
                // signal has shown and closed before the preview closes.
                app::Application()->ProcessMessages();
                preview->Close();
            },
            3000);
        QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
        QTRY_VERIFY(!w->BotaoClicado);
        seen->armed = false;

        QCOMPARE(messages.texts(), QStringList());
        if (supplier.isEmpty()) {
            QCOMPARE(seen->caption, QString());
            return;
        }
        // The run row of the chosen supplier supplies the total the orders window must show.
        const auto linha = std::find_if(w->LinhasDaExecucao().begin(), w->LinhasDaExecucao().end(),
                                        [&](const TLinhaCurva &l) { return l.Codigo == supplier; });
        QVERIFY(linha != w->LinhasDaExecucao().end());
        // The title joins the fixed text to the supplier's name with an en dash.
        QCOMPARE(seen->caption, QStringLiteral("Ordens de compra – FORNECEDOR %1").arg(supplier));
        QVERIFY(seen->overItsOpener);
        // The total is the run row's Total converted to cents and formatted, so the orders window
        // and the run agree to the cent.
        QVERIFY2(seen->total.endsWith(QStringLiteral("Total: ") + TextoCentavos(Centavos(*linha->Total))),
                 qPrintable(seen->total));
    }

    // "Comparar com o período anterior" lays the report out again with the class movement on
    // its closing page: the current period's rows are those already read, so the previous
    // period's ranking is the one ranking that runs; the viewer stays on its page, and the
    // action is done once.
    void comparisonFromThePreview_data()
    {
        QTest::addColumn<int>("shown");
        QTest::newRow("from the first page") << 1;
        QTest::newRow("from the closing page") << 2;
    }
    void comparisonFromThePreview()
    {
        QFETCH(int, shown);
        Host host;
        // December adds supplier 40 at 900 of 1000 (running sum 90) and 60 at 100 (running sum
        // 100); with B at 90 this puts 40 in B and 60 in C for the previous period.
        host.PreviousPeriod();
        testsupport::MessageRecorder messages;
        WindowPtr w = OpenWindow(60, 90);
        struct Seen {
            bool armed = true;
            int rankingsBefore = -1;
            int rankings = -1;
            int rankingsOnSecondClick = -1;
            int page = 0;
            int pages = 0;
            bool disabled = false;
            bool titleShown = false;
            QString title;
            QStringList matrix;
            QStringList list;
        };
        auto seen = std::make_shared<Seen>();
        TF_RCurvaABC_Fornecedor *window = w.get();
        // A plain pointer to the host is captured so the callback can restart counting in the
        // middle of the run.
        Host *counting = &host;
        counting->CountStatements(true);
        testsupport::OnNextModal(
            [seen, window, counting, shown](QWidget *modal) {
                auto *preview = qobject_cast<TF_Preview *>(modal);
                if (!seen->armed || !preview)
                    return;
                QTRY_VERIFY(preview->Executed);
                // The count at this point covers the current period's ranking alone, expected to
                // be 1.
                seen->rankingsBefore = counting->rankings;
                // Restarting the count means that seen->rankings covers the comparison only: the
                // previous period's single ranking.
                counting->CountStatements(true);
                // The viewer is moved to the shown page before comparing, and it must still be on
                // that page after the report is laid out again.
                preview->ppViewer1->GotoPage(shown);
                auto *comparar = preview->ToolBar1->findChild<forms::TSpeedButton *>(QStringLiteral("B_CompararAnterior"));
                QTest::mouseClick(comparar, Qt::LeftButton);
                seen->rankings = counting->rankings;
                seen->page = preview->ppViewer1->AbsolutePageNo();
                seen->pages = preview->ppViewer1->PageCount();
                // Both the tool bar button and the menu item must be disabled once the comparison
                // has been done.
                seen->disabled = !comparar->isEnabled()
                                 && !preview->PopupMenu1->findChild<forms::TMenuItem *>(QStringLiteral("CompararAnterior1"))
                                         ->isEnabled();
                auto *titulo = static_cast<report::TLabel *>(window->ppReport1->FindElement(QStringLiteral("lbResumoMovimento")));
                seen->titleShown = titulo->Visible;
                seen->title = titulo->Caption;
                seen->matrix = MovementMatrix(*window->ppReport1);
                // The handler is called directly, bypassing the disabled button; the ranking count
                // must stay at 1, so a second comparison queries nothing.
                window->B_CompararAnteriorClick(comparar);
                seen->rankingsOnSecondClick = counting->rankings;
                // The list part of the report is unchanged by the comparison: the current period's
                // classes stay 10 A, 20 B, 30 C, 40 C.
                seen->list = ClassedSuppliers(*window->ppReport1->Produce());
                preview->Close();
            },
            3000);
        QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
        seen->armed = false;
        host.CountStatements(false);

        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(seen->rankingsBefore, 1);
        QCOMPARE(seen->rankings, 1);
        QCOMPARE(seen->rankingsOnSecondClick, 1);
        QCOMPARE(seen->pages, 2);
        QCOMPARE(seen->page, shown);
        QVERIFY(seen->disabled);
        QVERIFY(seen->titleShown);
        // The title ends with the previous period, the whole month before the January run.
        QVERIFY2(seen->title.endsWith(QStringLiteral("(01/12/2024 a 31/12/2024)")), qPrintable(seen->title));
        // 40 went from B to C, 60 of December left, 10, 20 and 30 are new
        QCOMPARE(seen->matrix, (QStringList{"A 0,0,0,0", "B 0,0,1,0", "C 0,0,0,1", "Novo 1,1,1,"}));
        QCOMPARE(seen->list, (QStringList{"10 A", "20 B", "30 C", "40 C"}));
        // the next run starts without the comparison
        QVERIFY(RunPreview(*w));
        // The comparison belongs only to the run it was asked in; a new preview starts without it.
        QVERIFY(!ParametrosResumo(*w->ppReport1)->CompararAnterior);
    }

    void failingRankingOpensNoPreview()
    {
        Host host;
        WindowPtr w = OpenWindow(60, 90);
        // The table is dropped after the window has opened, so the window itself is built normally
        // and only the run's statement fails.
        host.exec("DROP TABLE orvix_mat.ITEM_COMPRA");
        // Shared with the closer, which is disarmed once the run is over, so that it leaves
        // the previews of later tests alone.
        auto previewOpened = std::make_shared<bool>(false);
        auto armed = std::make_shared<bool>(true);
        testsupport::OnNextModal([previewOpened, armed](QWidget *modal) {
            if (*armed && qobject_cast<TF_Preview *>(modal)) {
                *previewOpened = true;
                modal->close();
            }
        }, 1000);
        QString error;
        try {
            // The click handler is called directly so that the exception reaches this try block
            // rather than the event dispatch.
            w->B_VisualizaClick(w->B_Visualiza);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        *armed = false;
        // The error text names the missing table, matched without regard to case.
        QVERIFY2(error.contains(QStringLiteral("ITEM_COMPRA"), Qt::CaseInsensitive), qPrintable(error));
        QVERIFY(!*previewOpened);
        QVERIFY(w->findChildren<TF_Preview *>().isEmpty());
    }

    void printButtonGoesToThePrinter()
    {
        Host host;
        WindowPtr w = OpenWindow(60, 90);
        int printedPages = 0;
        // The seam records the pages the print setup receives instead of asking for a printer.
        report::SetPrintSetupSeam([&](QPrinter &, int pages) {
            printedPages = pages;
            return false;
        });
        QTest::mouseClick(w->B_Imprime, Qt::LeftButton);
        // Company 1's four suppliers fit on the list page, and the summary follows on its own
        // page.
        QCOMPARE(printedPages, 2); // the list, then the summary page
        QVERIFY(w->findChildren<TF_Preview *>().isEmpty());
        // After a print run, the report's device type is the printer.
        QCOMPARE(w->ppReport1->DeviceType, QStringLiteral("Printer"));
    }

    void producedPages()
    {
        Host host;
        WindowPtr w = OpenWindow(60, 90);
        QVERIFY(RunPreview(*w));
        // The pages are read after the preview has closed, from a freshly produced document of the
        // same report.
        const QStringList bands = Bands(*w->ppReport1->Produce());
        const QStringList expected{
            "ppHeaderBand1",
            "ppGroup1Header A",
            "ppDetailBand1 10|FORNECEDOR 10|500,00|50,00|50,00",
            "ppGroup1Footer 500,00",
            "ppGroup1Header B",
            "ppDetailBand1 20|FORNECEDOR 20|300,00|30,00|80,00",
            "ppGroup1Footer 300,00",
            "ppGroup1Header C",
            "ppDetailBand1 30|FORNECEDOR 30|150,00|15,00|95,00",
            "ppDetailBand1 40|FORNECEDOR 40|50,00|5,00|100,00",
            "ppGroup1Footer 200,00",
            "ppSummaryBand1 1.000,00",
            "ppFooterBand1 TESTE",
            "ppHeaderBand1",
            "ppClosingPage1",
            "ppFooterBand1 TESTE",
        };
        QCOMPARE(bands, expected);
        // The group subtotals 500 + 300 + 200 must add up to the summary's 1000 once both are
        // parsed from their printed text.
        double subtotals = 0;
        for (const QString &line : bands.filter(QStringLiteral("ppGroup1Footer")))
            subtotals += ParseAmount(line.section(QLatin1Char(' '), 1));
        QCOMPARE(subtotals, ParseAmount(bands.filter(QStringLiteral("ppSummaryBand1")).first().section(QLatin1Char(' '), 1)));
    }

    // The footer's texts side by side at their widest: the user's name in its field, the
    // emission date and time, and the page text of a report of hundreds of pages, which grows
    // to the left from the footer's right end.
    void footerTextsDoNotRunIntoEachOther()
    {
        // The report is built over an empty memory pipeline, so its layout can be checked without
        // any database.
        report::TMemoryPipeline rows;
        const std::unique_ptr<report::TReport> r = CriarRelatorioCurvaABC(&rows);
        auto text = [&r](const char *name) {
            return static_cast<const report::TTextElement *>(r->FindElement(QString::fromLatin1(name)));
        };
        const auto *user = text("ppDBText7");
        const auto *issuedLabel = text("ppLabel16");
        const auto *issued = text("ppSystemVariable2");
        const auto *page = text("ppSystemVariable1");
        QVERIFY(user && issuedLabel && issued && page);
        // The date's end is measured with a sample of the widest date and time text the field can
        // hold.
        const double issuedEnd = issued->Left + report::TextWidthMm(issued->Font, QStringLiteral("28/12/2026 23:58"));
        // The page text ends at the element's right edge and grows to the left, so its start is
        // that edge minus the width of a text with three-digit page numbers.
        const double pageStart = page->Left + page->Width
                                 - report::TextWidthMm(page->Font, report::PageDescription(888, 888));
        QVERIFY2(issuedEnd < pageStart, qPrintable(QStringLiteral("date ends at %1 mm, page text starts at %2 mm")
                                                        .arg(issuedEnd).arg(pageStart)));
        // The user's field must end before the "Emissão:" label begins; the label's text must end
        // before the date field begins.
        QVERIFY(user->Left + user->Width <= issuedLabel->Left);
        QVERIFY(issuedLabel->Left + report::TextWidthMm(issuedLabel->Font, QStringLiteral("Emissão:")) < issued->Left);
    }

    void checkBoxFollowsTheNetworkOption_data()
    {
        QTest::addColumn<bool>("network");
        QTest::newRow("network chosen") << true;
        QTest::newRow("network not chosen") << false;
    }
    void checkBoxFollowsTheNetworkOption()
    {
        QFETCH(bool, network);
        Host host;
        WindowPtr w = OpenWindow(60, 90);
        w->ck_considerar_rede->setChecked(network);
        QVERIFY(RunPreview(*w));
        // The report's check box follows the window's network option at run time.
        auto *box = static_cast<report::TCheckBox *>(w->ppReport1->FindElement(QStringLiteral("myCheckBox1")));
        QCOMPARE(box->Checked, network);
    }

    void logoIsLookedUpOncePerWindow_data()
    {
        QTest::addColumn<bool>("logoAtFirstRun");
        QTest::newRow("a logo stays after it is removed") << true;
        QTest::newRow("no logo is not asked for again") << false;
    }
    void logoIsLookedUpOncePerWindow()
    {
        QFETCH(bool, logoAtFirstRun);
        Host host;
        // The logo is set before the window opens; the first run looks it up and the window keeps
        // what it found.
        host.SetLogo(logoAtFirstRun);
        WindowPtr w = OpenWindow(60, 90);
        // The image element is taken before the runs and stays the same object across them, so its
        // picture can be compared after each run.
        auto *image = static_cast<report::TImage *>(w->ppReport1->FindElement(QStringLiteral("ppImage1")));
        QVERIFY(RunPreview(*w));
        QCOMPARE(image->Picture.isNull(), !logoAtFirstRun);
        // The database now holds the opposite state, yet the second run of the same window must
        // show what the first run found.
        host.SetLogo(!logoAtFirstRun);
        QVERIFY(RunPreview(*w));
        QCOMPARE(image->Picture.isNull(), !logoAtFirstRun);
        // A new window looks it up again.
        WindowPtr other = OpenWindow(60, 90);
        QVERIFY(RunPreview(*other));
        auto *otherImage = static_cast<report::TImage *>(other->ppReport1->FindElement(QStringLiteral("ppImage1")));
        // A new window reads the current database, so its picture is the opposite of the first
        // window's.
        QCOMPARE(otherImage->Picture.isNull(), logoAtFirstRun);
    }

    void pdfReadsBack()
    {
        Host host;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("curva.pdf"));
        // The parameters are company 1, the January period, thresholds 60 and 90, then two flags;
        // the PDF is written without opening any window.
        WriteReportPdf(file, {1, QDate(2025, 1, 1), QDate(2025, 1, 31), 60, 90, true, false});
        QProcess pdftotext;
        // pdftotext must be on the PATH; -layout keeps the page's line layout, and "-" sends the
        // text to standard output.
        pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        // waitForFinished returns false if the process does not start or does not end within
        // thirty seconds.
        QVERIFY(pdftotext.waitForFinished(30000));
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        for (const char *expected : {"Curva ABC de Fornecedores", "ALFA", "01/01/2025 a", "31/01/2025", "A 60% , B 90%",
                                     "Considerar Rede", "Curva A", "Curva B", "Curva C", "FORNECEDOR 40", "SubTotal",
                                     "1.000,00", "Orvix - Sistemas Corporativos", "TESTE", "Página 1 de 2",
                                     "Resumo da Curva ABC", "Página 2 de 2"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        // Supplier 10 must come before 40 in the text, following the ranking's order from largest
        // to smallest.
        QVERIFY(text.indexOf(QStringLiteral("FORNECEDOR 10")) < text.indexOf(QStringLiteral("FORNECEDOR 40")));
    }

    void pdfRefusesWhatTheWindowRefuses_data()
    {
        QTest::addColumn<int>("company");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<QString>("error");
        // The PDF path gives the same texts as the window's message boxes, this time as exception
        // messages.
        QTest::newRow("A above B") << 1 << 90.0 << 80.0 << kMsgCurvaAMaiorQueB;
        QTest::newRow("above 100") << 1 << 90.0 << 120.0 << kMsgCurvaAcimaDe100;
        // Company 7 is absent from the user's list in USUARIO_EMPRESA, so the refusal names that
        // company.
        QTest::newRow("a company outside the user's list") << 7 << 60.0 << 90.0
                                                            << "Empresa 7 não está na lista de empresas do usuário.";
    }
    void pdfRefusesWhatTheWindowRefuses()
    {
        QFETCH(int, company);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(QString, error);
        Host host;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("curva.pdf"));
        try {
            WriteReportPdf(file, {double(company), QDate(2025, 1, 1), QDate(2025, 1, 31), a, b, false, false});
            // Reaching this line means no exception was thrown, which fails the row.
            QFAIL("no error");
        } catch (const std::exception &e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
        // A refused run must leave no file behind, not even an empty one.
        QVERIFY(!QFile::exists(file));
    }
};

// QTEST_MAIN creates the QApplication the windows need and runs every private slot; the moc
// include follows because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestWindow)
#include "test_window.moc"
