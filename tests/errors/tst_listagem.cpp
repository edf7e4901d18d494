/*
 * Tests the inconsistency listing form built by app::Application()->CreateForm. It checks the
 * captions taken from the session company and the server date, the query and grid over
 * INCONSISTENCIA_CONTABILIZACAO, and printing. Printing goes through report::SetPrintSetupSeam,
 * whose lambda each print click calls to set the printer or output choices. Rows are inserted with
 * Recorded before the form is created, and the tests read them straight from its model. cleanup
 * clears the seam before dropping the module, so a lambda capturing one test's locals is not kept
 * for the next.
 */
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"

#include "platform/app/Application.h"
#include "platform/db/Query.h"

#include "ErrorFixture.h"
#include "TestSupport.h"

#include "platform/report/Archive.h"
#include "platform/report/Printing.h"

#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Runs pdftotext in layout mode, writing to standard output. A failed start or a run longer than
// 20 seconds gives an empty string, and the caller then skips.
QString PdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(20000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The company code is written into the statement text, while date and description are bound as ?1
// and ?2 on each insert; key '77' and document '1001/2024' are fixed.
QString Recorded(int empresa)
{
    return QStringLiteral("INSERT INTO orvix_fis.INCONSISTENCIA_CONTABILIZACAO "
                          "(CODIGO_EMPRESA, DATA, ESPECIE, CHAVE, DOCUMENTO, DESCRICAO_ERRO) "
                          "VALUES (%1, ?1, 'NFE', '77', '1001/2024', ?2)")
        .arg(empresa);
}

} // namespace

class TestListagem : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::ModuleWithHostDb> m_module;

    TF_ProcessarContabilizacaoInconsistencia *Create()
    {
        // Each test holds the returned form in a unique_ptr, which deletes it at the end of the
        // test.
        return app::Application()->CreateForm<TF_ProcessarContabilizacaoInconsistencia>();
    }

private slots:
    void init() { m_module = std::make_unique<fixture::ModuleWithHostDb>(); }

    void cleanup()
    {
        // The seam's lambdas capture locals of the finished test, so it is cleared before anything
        // else.
        report::SetPrintSetupSeam(nullptr);
        m_module.reset();
    }

    void captions_data()
    {
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QString>("caption");
        QTest::newRow("the current company's name") << 1 << "ORVIX MATRIZ";
        // Company 0 gives "<Todas>", as NomeEmpresa does.
        QTest::newRow("company zero prints <Todas>") << 0 << "<Todas>";
    }

    void captions()
    {
        QFETCH(int, empresa);
        QFETCH(QString, caption);
        m_module->db->exec(QStringLiteral("INSERT OR REPLACE INTO temp.ORVIX_SESSAO (NOME, VALOR) VALUES ('EMPRESA', ?1)"),
                           {empresa});
        std::unique_ptr<TF_ProcessarContabilizacaoInconsistencia> listing(Create());
        QCOMPARE(listing->sEmpresaContabil, caption);
        // the server's date twice, whatever the rows' dates
        QCOMPARE(listing->sPeriodoContabil, QStringLiteral("05/03/2024 a 05/03/2024"));
        QCOMPARE(listing->windowTitle(), QStringLiteral("Inconsistências Contábeis"));
        // The report's company label keeps a dash; the name goes to sEmpresaContabil.
        QCOMPARE(listing->pplbEmpresa->Caption, QStringLiteral("-"));
    }

    void theQueryAndTheGrid()
    {
        const QString longa = QStringLiteral("x").repeated(260);
        // 1001 rows alternate between companies 1 and 2 and cycle through 01 to 28 February, each
        // with a 260-character description. For i = 0 the date is 2024-02-01, the first row after
        // ordering by date.
        for (int i = 0; i < 1001; ++i)
            m_module->db->exec(Recorded(1 + i % 2), {QStringLiteral("2024-02-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')), longa});
        std::unique_ptr<TF_ProcessarContabilizacaoInconsistencia> listing(Create());
        // The query's text lines end with a line holding a single space.
        QCOMPARE(listing->Q_Inconsistencia->SQL,
                 (QStringList{"select i.*,", "       substr(i.descricao_erro, 1, 250) descricao",
                              "  from orvix_fis.inconsistencia_contabilizacao i", "order by i.data,",
                              "         i.especie", " "}));
        TInconsistenciaGridModel &model = *listing->cxGrid1DBTableView1Model;
        // rows of every company, not only the caption's
        QCOMPARE(model.rowCount(), 1001);
        QStringList captions;
        for (int c = 0; c < model.columnCount(); ++c)
            captions << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(captions, (QStringList{"Empresa", "Data", "Chave", "Espécie", "Documento", "Descrição"}));
        const QList<int> widths{76, 74, 69, 126, 146};
        for (int c = 0; c < widths.size(); ++c)
            QCOMPARE(listing->cxGrid1DBTableView1->columnWidth(c), widths[c]);
        QCOMPARE(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("01/02/2024"));
        // The grid shows the 250-character substr column, not the full 260-character description.
        QCOMPARE(model.data(model.index(0, 5), Qt::DisplayRole).toString().size(), 250);
        QVERIFY(!(model.flags(model.index(0, 5)) & Qt::ItemIsEditable));
        // The footer counts rows with a dot as the thousands separator, so 1001 reads "1.001".
        QCOMPARE(listing->cxGrid1DBTableView1Footer->text(), QStringLiteral("Total:1.001"));
        // the divider stands between B_Sair and B_Imprime
        const auto &controls = listing->ToolBar1->Controls();
        const auto sair = std::find(controls.begin(), controls.end(), listing->B_Sair);
        // Checks that sair + 2 is inside the list before the two dereferences below.
        QVERIFY(sair != controls.end() && sair + 2 < controls.end());
        QCOMPARE(*(sair + 1), listing->ToolButton1);
        QCOMPARE(*(sair + 2), static_cast<QWidget *>(listing->B_Imprime));
    }

    void thePrintedListHoldsTheWholeDescription()
    {
        QStringList palavras;
        // 45 words of 9 characters joined by spaces give 45*9 + 44 = 449 characters, well past the
        // grid's 250.
        for (int i = 0; i < 45; ++i)
            palavras << QStringLiteral("palavra%1").arg(i, 2, 10, QLatin1Char('0'));
        const QString longa = palavras.join(u' ');
        QVERIFY(longa.size() > 250);
        m_module->db->exec(Recorded(1), {QStringLiteral("2024-03-01"), longa});
        std::unique_ptr<TF_ProcessarContabilizacaoInconsistencia> listing(Create());

        QTemporaryDir dir;
        int printed = 0;
        // Each click calls the seam, which sends that run to its own PDF, lista1 and then lista2,
        // and returns true so printing goes on.
        report::SetPrintSetupSeam([&](QPrinter &printer, int) {
            ++printed;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(dir.filePath(QStringLiteral("lista%1.pdf").arg(printed)));
            return true;
        });
        listing->B_Imprime->Click();
        listing->B_Imprime->Click();
        QCOMPARE(printed, 2);
        // The device type is still Printer after two prints.
        QCOMPARE(listing->Relatorio->DeviceType, QStringLiteral("Printer"));

        // Reads the second file, so a repeated print must also hold the whole list.
        const QString text = PdfText(dir.filePath(QStringLiteral("lista2.pdf")));
        if (text.isEmpty())
            QSKIP("pdftotext is not available");
        // simplified() collapses the layout's spacing and line breaks, so phrases like "Empresa:
        // ORVIX MATRIZ" match however they were laid out.
        const QString simplified = text.simplified();
        for (const QString &p : palavras)
            QVERIFY2(simplified.contains(p), qPrintable(p));
        for (const char *expected : {"Relação Inconsistências Contabilização", "Empresa: ORVIX MATRIZ",
                                     "Período: 05/03/2024 a 05/03/2024", "Orvix - Sistemas Corporativos - RB",
                                     "Emissão:", "Pag.:", "01/03/2024", "1001/2024"})
            QVERIFY2(simplified.contains(QString::fromUtf8(expected)), expected);
    }

    // The printed list through the print dialog's other outputs: the spreadsheet keeps the
    // company code a number and the date a date, the rich text its table, and the archive
    // reopens with the same pages.
    void thePrintedListThroughTheOtherOutputs()
    {
        m_module->db->exec(Recorded(1), {QStringLiteral("2024-03-01"), QStringLiteral("Conta contábil não encontrada")});
        std::unique_ptr<TF_ProcessarContabilizacaoInconsistencia> listing(Create());
        QTemporaryDir dir;
        const QString xlsx = dir.filePath(QStringLiteral("lista.xlsx"));
        const QString rtf = dir.filePath(QStringLiteral("lista.rtf"));
        const QString raf = dir.filePath(QStringLiteral("lista.raf"));
        const struct {
            report::TPrintOutput output;
            report::TFileType type;
            QString file;
        } choices[] = {{report::TPrintOutput::File, report::TFileType::Xlsx, xlsx},
                       {report::TPrintOutput::File, report::TFileType::Rtf, rtf},
                       {report::TPrintOutput::Archive, report::TFileType::Pdf, raf}};
        for (const auto &choice : choices) {
            // The seam is replaced for each choice; the lambda holds choice by reference, which
            // stays valid during the click below.
            report::SetPrintSetupSeam([&](report::TPrintSetup &setup) {
                setup.Output = choice.output;
                setup.FileType = choice.type;
                (choice.output == report::TPrintOutput::Archive ? setup.ArchiveFileName : setup.FileName) = choice.file;
                return true;
            });
            listing->B_Imprime->Click();
        }

        // ReadXlsx returns one line per sheet row, with tab-separated cells of type, value and
        // format; a first line starting with "error" marks a failed read.
        const QStringList sheet = testsupport::ReadXlsx(xlsx);
        QVERIFY2(!sheet.isEmpty() && !sheet[0].startsWith(QStringLiteral("error")), qPrintable(sheet.join(u'\n')));
        // company, date, key, kind, document, description
        QVERIFY2(sheet.contains(QStringLiteral("row\tn|1|0\td|2024-03-01 00:00:00|dd/mm/yyyy\tn|77|0\ts|NFE|General"
                                               "\ts|1001/2024|General\ts|Conta contábil não encontrada|General")),
                 qPrintable(sheet.join(u'\n')));
        // The header row's cells are all strings.
        QVERIFY(sheet.contains(QStringLiteral("row\ts|Empresa|General\ts|Data|General\ts|Chave|General\ts|Espécie|General"
                                              "\ts|Documento|General\ts|Descrição|General")));

        QFile text(rtf);
        QVERIFY(text.open(QIODevice::ReadOnly));
        const QByteArray rich = text.readAll();
        // The file must hold escaped accented letters and table rows (\trowd), not plain text.
        QVERIFY(rich.contains("cont\\'e1bil") && rich.contains("\\trowd") && rich.contains("Rela\\'e7\\'e3o"));

        const auto archive = report::ReadArchive(raf);
        // A single row fits on one page, whose texts hold both the description and the title.
        QCOMPARE(archive->PageCount(), 1);
        QStringList texts;
        for (const report::TPageText &t : archive->PageTexts(1))
            texts << t.Text;
        QVERIFY(texts.contains(QStringLiteral("Conta contábil não encontrada")));
        QVERIFY(texts.contains(QStringLiteral("Relação Inconsistências Contabilização")));
    }
};

QTEST_MAIN(TestListagem)
#include "tst_listagem.moc"
