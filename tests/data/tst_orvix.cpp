/*
 * Tests the library data module's lookups against an in-memory host database: the company name,
 * the session's current company, the company logo, the server clock and window permissions. Before
 * each test, init creates a new HostDb and a TDataModule_Library, connects the module's Database1
 * to that database and inserts company 1. After each test, cleanup destroys the module before the
 * database. Each data-driven slot reads the columns of its same-named _data method by name and
 * type. Tests choose the current company by writing the 'EMPRESA' row of temp.ORVIX_SESSAO before
 * calling the function under test.
 */
#include "data/U_Datamodule_Library.h"
#include "data/U_ORVIX.h"

#include "HostDbFixture.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

#include <memory>

class TestOrvix : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::HostDb> m_db;
    // Created after m_db and reset before it, because its Database1 is handed m_db's raw
    // connection handle.
    std::unique_ptr<TDataModule_Library> m_dm;

private slots:
    void init()
    {
        m_db = std::make_unique<fixture::HostDb>();
        m_dm = std::make_unique<TDataModule_Library>();
        // Connects Database1 to the fixture's connection, so statements the module runs reach this
        // in-memory database.
        m_dm->Database1->SetHandle(m_db->get());
        // A mixed-case name with accented letters, used by the upper-casing case below and as the
        // only row the logo tests update.
        m_db->exec(QStringLiteral("INSERT INTO orvix_fis.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, ?1)"),
                   {QStringLiteral("Comércio de peças São João ltda")});
    }

    void cleanup()
    {
        // The module goes first because it still refers to the database's handle.
        m_dm.reset();
        m_db.reset();
    }

    // The code is a double. Any code of zero or below answers "<Todas>" without a statement
    // reaching the database, which the queries column checks.
    void nomeEmpresa_data()
    {
        QTest::addColumn<double>("empresa");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("queries");
        QTest::newRow("zero means every company") << 0.0 << "<Todas>" << false;
        QTest::newRow("a negative code means every company") << -3.0 << "<Todas>" << false;
        // Only unaccented letters change case: é, ç and ã stay lower case while the rest of the
        // name is upper-cased.
        QTest::newRow("accented letters keep their case") << 1.0 << "COMéRCIO DE PEçAS SãO JOãO LTDA" << true;
        // An unknown code gives an empty name, not an error, although a query does run.
        QTest::newRow("a company that does not exist") << 99.0 << "" << true;
    }

    void nomeEmpresa()
    {
        QFETCH(double, empresa);
        QFETCH(QString, nome);
        QFETCH(bool, queries);
        // Collects the statements run on the connection while it is in scope, so an empty list
        // shows the answer came without a query.
        fixture::StatementTrace trace(m_db->get());
        QCOMPARE(NomeEmpresa(empresa), nome);
        QCOMPARE(!trace.statements.isEmpty(), queries);
    }

    void empresaAtual_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("empresa");
        QTest::newRow("the session's company")
            << "INSERT OR REPLACE INTO temp.ORVIX_SESSAO (NOME, VALOR) VALUES ('EMPRESA', 7)" << 7;
        // With the row gone the value is null, and EmpresaAtual reports it as 0, the code
        // NomeEmpresa treats as every company.
        QTest::newRow("null reads as the entry for all companies")
            << "DELETE FROM temp.ORVIX_SESSAO WHERE NOME = 'EMPRESA'" << 0;
    }

    void empresaAtual()
    {
        QFETCH(QString, setup);
        QFETCH(int, empresa);
        m_db->exec(setup);
        QCOMPARE(EmpresaAtual(), empresa);
    }

    void logotipoEmpresa_data()
    {
        // The same 3x2 red picture is encoded as BMP and as PNG, so equal pixels can be stored in
        // one format that loads and one that does not.
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "BMP");
        QByteArray png;
        QBuffer pngBuffer(&png);
        pngBuffer.open(QIODevice::WriteOnly);
        picture.save(&pngBuffer, "PNG");

        QTest::addColumn<int>("company");
        QTest::addColumn<QVariant>("logo");
        QTest::addColumn<bool>("found");
        // what the module's log says of a logo that did not load; empty when nothing failed
        QTest::addColumn<QString>("logged");
        QTest::newRow("a Windows bitmap") << 1 << QVariant(bmp) << true << "";
        QTest::newRow("no logo") << 1 << QVariant() << false << "";
        QTest::newRow("content that is no bitmap")
            << 1 << QVariant(QByteArray("não é imagem")) << false << "logotipo da empresa não foi carregado";
        QTest::newRow("another picture format is no bitmap")
            << 1 << QVariant(png) << false << "logotipo da empresa não foi carregado";
        // The logo sits on company 1 while the session names company 5, so no row matches and
        // nothing is logged.
        QTest::newRow("no row for the current company") << 5 << QVariant(bmp) << false << "";
    }

    void logotipoEmpresa()
    {
        QFETCH(int, company);
        QFETCH(QVariant, logo);
        QFETCH(bool, found);
        QFETCH(QString, logged);
        // The expected warning is registered before the call, and QtTest fails the test if a
        // registered message never comes.
        if (!logged.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(logged));
        // Updates every EMPRESA row, here only company 1; an invalid QVariant stores NULL.
        m_db->exec(QStringLiteral("UPDATE orvix_fis.EMPRESA SET LOGOTIPO = ?1"), {logo});
        m_db->exec(QStringLiteral("INSERT OR REPLACE INTO temp.ORVIX_SESSAO (NOME, VALOR) VALUES ('EMPRESA', ?1)"),
                   {company});
        const std::optional<QImage> image = LogotipoEmpresa();
        QCOMPARE(image.has_value(), found);
        if (found) {
            // Size and first pixel show the bitmap was decoded, not only recognised.
            QCOMPARE(image->size(), QSize(3, 2));
            QCOMPARE(image->pixelColor(0, 0), QColor(Qt::red));
        }
    }

    void logotipoEmpresaSwallowsAFailingStatement()
    {
        // With the table gone, every statement on it fails: LogotipoEmpresa logs and returns
        // nothing, while NomeEmpresa lets db::EDatabaseError through.
        m_db->exec(QStringLiteral("DROP TABLE orvix_fis.EMPRESA"));
        // passed over, but not in silence: the log names the engine's failure
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("logotipo da empresa não foi carregado.*no such table")));
        QVERIFY(!LogotipoEmpresa().has_value());
        QVERIFY_THROWS_EXCEPTION(db::EDatabaseError, NomeEmpresa(1));
    }

    void dataHoraServidor()
    {
        // Pins the time the module reads as the server's clock.
        m_db->pinServerClock(QDateTime(QDate(2025, 3, 10), QTime(15, 0, 1)));
        // 10/03/2025 is day 45726 counted from 30/12/1899
        QCOMPARE(DataHoraServidor(), 45726 + (15 * 3600 + 1) / 86400.0);
        // DaysToDateTime turns the day count back into the same second.
        QCOMPARE(DaysToDateTime(DataHoraServidor()), QDateTime(QDate(2025, 3, 10), QTime(15, 0, 1)));
    }

    void permissaoFormulario_data()
    {
        QTest::addColumn<QString>("grantedWindow");
        QTest::addColumn<QString>("grantedAction");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("allowed");
        // '*' grants every window or every action.
        QTest::newRow("everything granted") << "*" << "*" << "print" << "F_RCurvaABC_Fornecedor" << true;
        // The grant is stored in upper case and the call uses mixed case, so the match ignores
        // case.
        QTest::newRow("printing this window, names in any case")
            << "F_RCURVAABC_FORNECEDOR" << "PRINT" << "print" << "F_RCurvaABC_Fornecedor" << true;
        QTest::newRow("another window only") << "F_OUTRA" << "*" << "print" << "F_RCurvaABC_Fornecedor" << false;
        QTest::newRow("another action only")
            << "F_RCURVAABC_FORNECEDOR" << "EXCLUIR" << "print" << "F_RCurvaABC_Fornecedor" << false;
        // An empty window means the insert below is skipped, leaving no grant at all.
        QTest::newRow("no right at all") << "" << "" << "print" << "F_RCurvaABC_Fornecedor" << false;
    }

    void permissaoFormulario()
    {
        QFETCH(QString, grantedWindow);
        QFETCH(QString, grantedAction);
        QFETCH(QString, action);
        QFETCH(QString, window);
        QFETCH(bool, allowed);
        // Starts from an empty rights table, so the row inserted below is the only grant.
        m_db->exec(QStringLiteral("DELETE FROM orvix.USUARIO_FORMULARIO"));
        if (!grantedWindow.isEmpty())
            m_db->exec(QStringLiteral("INSERT INTO orvix.USUARIO_FORMULARIO VALUES ('ORVIX', ?1, ?2)"),
                       {grantedWindow, grantedAction});
        QCOMPARE(PermissaoFormulario(action, window), allowed);
    }
};

// QTEST_MAIN builds the application object and runs each private slot, calling init before it and
// cleanup after it.
QTEST_MAIN(TestOrvix)
#include "tst_orvix.moc"
