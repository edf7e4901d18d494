/*
 * Tests TDataModule_Library. It checks the design-time settings of Database1 and how the
 * environment and a settings file fill them, the order of the set-up statements when a query makes
 * the database connect itself, the refusal of a role password with quoting characters, SetEmpresa,
 * and loading the localiser file together with Portuguese Qt dialogs. initTestCase registers,
 * once, a driver "ORACLE_TESTE" that wraps the Oracle driver's connect. It prepares the role row
 * for the test password and then records the statements that follow into g_statements. Before each
 * test function and data row, init clears that list and exports the CURVAABC_ variables.
 * Afterwards, cleanup unsets them and deletes the localiser file, so no test sees another's state.
 */
#include "data/U_Datamodule_Library.h"
#include "data/U_ORVIX.h"
#include "platform/db/Query.h"

#include "HostDbFixture.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

// The tracing driver hashes this value into the role row, and init exports it as
// CURVAABC_ROLE_PASSWORD, so both sides always use the same password.
const QString kRolePassword = QStringLiteral("s3nh@ de teste");

// What the self-connects of a test saw: the statements, in order, as SQLite ran them.
QStringList g_statements;

// Has no context and records every statement, including those starting with "--", which
// StatementTrace would skip.
int Record(unsigned, void *, void *, void *text)
{
    g_statements << QString::fromUtf8(static_cast<const char *>(text));
    return 0;
}

// The Oracle driver on an in-memory database whose role accepts the test's password, with
// every statement recorded from the first one on.
void RegisterTracingDriver()
{
    hostdb::RegisterOracleDriver();
    // The dereference relies on RegisterOracleDriver having just added "ORACLE". The copy keeps
    // its other members, and only connect is wrapped.
    db::Driver traced = *db::FindDriver(QStringLiteral("ORACLE"));
    const auto connect = traced.connect;
    traced.connect = [connect](const QStringList &params) {
        sqlite3 *h = connect(params);
        // The hex SHA-256 of "sal" followed by the password bytes. It is stored with SAL 'sal' in
        // every PAPEL row, because the UPDATE has no WHERE.
        const QByteArray hash =
            QCryptographicHash::hash("sal" + kRolePassword.toUtf8(), QCryptographicHash::Sha256).toHex();
        const QByteArray sql = "UPDATE orvix.PAPEL SET SAL = 'sal', SENHA_HASH = '" + hash + "'";
        sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr);
        // Tracing is installed after the UPDATE, so the preparation does not show up among the
        // recorded statements.
        sqlite3_trace_v2(h, SQLITE_TRACE_STMT, &Record, nullptr);
        return h;
    };
    // Stored under its own name: only tests that call SetDriverName("ORACLE_TESTE") are traced,
    // and "ORACLE" stays untouched.
    db::RegisterDriver(QStringLiteral("ORACLE_TESTE"), traced);
}

// Case-insensitive substring search that returns the first match or -1. A -1 for the role makes
// the ordering check fail, because role must be >= 0.
int IndexOf(const QStringList &statements, const QString &part)
{
    for (int i = 0; i < statements.size(); ++i)
        if (statements[i].contains(part, Qt::CaseInsensitive))
            return i;
    return -1;
}

} // namespace

class TestDatamodule : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RegisterTracingDriver();
        // Needed because the data row "3,0" is expected to read as 3 with the Brazilian decimal
        // comma.
        testsupport::UseBrazilianLocale();
    }

    void init()
    {
        g_statements.clear();
        qputenv("CURVAABC_ROLE_PASSWORD", kRolePassword.toUtf8());
        qputenv("CURVAABC_SERVER_NAME", ":memory:");
        qputenv("CURVAABC_USER_NAME", "ORVIX");
        qputenv("CURVAABC_PASSWORD", "segredo");
    }

    void cleanup()
    {
        for (const char *name : {"CURVAABC_ROLE_PASSWORD", "CURVAABC_SERVER_NAME", "CURVAABC_USER_NAME",
                                 "CURVAABC_PASSWORD", "CURVAABC_SETTINGS"})
            qunsetenv(name);
        // A file left by one row of the localiser test would otherwise change the translations of
        // every later test.
        QFile::remove(TDataModule_Library::LocalizerFileName());
    }

    void designTimeSettings()
    {
        TDataModule_Library dm;
        db::TDatabase &database = *dm.Database1;
        QCOMPARE(db::TDatabase::FindDatabase(QStringLiteral("DATA_BASE")), &database);
        QCOMPARE(database.DriverName(), QStringLiteral("ORACLE"));
        QVERIFY(!database.LoginPrompt);
        QVERIFY(!database.Connected());
        QCOMPARE(database.Params().size(), 21);
        // The 21 parameters are built from the environment set in init. The first is SERVER NAME
        // from CURVAABC_SERVER_NAME, and a lowercase "user name" still finds USER NAME.
        QCOMPARE(database.Params().first(), QStringLiteral("SERVER NAME=:memory:"));
        QCOMPARE(database.ParamByName(QStringLiteral("user name")), QStringLiteral("ORVIX"));
        QCOMPARE(database.ParamByName(QStringLiteral("PASSWORD")), QStringLiteral("segredo"));
        QCOMPARE(database.ParamByName(QStringLiteral("SQLPASSTHRU MODE")), QStringLiteral("SHARED AUTOCOMMIT"));
        QCOMPARE(database.Params().last(), QStringLiteral("DEFAULT COMPANY=1"));
        QCOMPARE(dm.siLangDispatcher_Main.ActiveLanguage, 1);
    }

    // With the server name and password unset in the environment, both come from section [Conexao]
    // of the file named by CURVAABC_SETTINGS. The user name set in init still comes from the
    // environment.
    void settingsFileWhenTheEnvironmentIsSilent()
    {
        qunsetenv("CURVAABC_SERVER_NAME");
        qunsetenv("CURVAABC_PASSWORD");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("conexao.ini"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Conexao]\nSERVER_NAME=/srv/orvix\nPASSWORD=do arquivo\n");
        f.close();
        qputenv("CURVAABC_SETTINGS", file.toUtf8());
        QCOMPARE(configuracao::Ler(configuracao::kServerName), QStringLiteral("/srv/orvix"));
        QCOMPARE(configuracao::Ler(configuracao::kPassword), QStringLiteral("do arquivo"));
        // the environment wins over the file
        QCOMPARE(configuracao::Ler(configuracao::kUserName), QStringLiteral("ORVIX"));
    }

    // Company rows: a number gives that company, and "3,0" gives 3. A missing, empty or
    // non-numeric DEFAULT COMPANY falls back to 1.
    void afterConnectOnASelfConnect_data()
    {
        QTest::addColumn<QString>("defaultCompany");
        QTest::addColumn<int>("empresa");
        QTest::newRow("the default company") << "DEFAULT COMPANY=7" << 7;
        QTest::newRow("a decimal comma, as the locale writes it") << "DEFAULT COMPANY=3,0" << 3;
        QTest::newRow("missing: company 1") << "" << 1;
        QTest::newRow("not a number: company 1") << "DEFAULT COMPANY=sete" << 1;
        QTest::newRow("empty: company 1") << "DEFAULT COMPANY=" << 1;
    }

    void afterConnectOnASelfConnect()
    {
        QFETCH(QString, defaultCompany);
        QFETCH(int, empresa);
        TDataModule_Library dm;
        dm.Database1->SetDriverName(QStringLiteral("ORACLE_TESTE"));
        QStringList params{QStringLiteral("SERVER NAME=:memory:"), QStringLiteral("USER NAME=ORVIX")};
        if (!defaultCompany.isEmpty())
            params << defaultCompany;
        // Replaces the whole list, leaving two or three parameters, so only these reach the
        // tracing driver's connect.
        dm.Database1->SetParams(params);

        // a query opened while Database1 is neither connected nor attached
        QCOMPARE(EmpresaAtual(), empresa);
        // True only after the query made Database1 open a handle of its own. The three indices
        // then have to appear in the order role, NLS, company, and on failure every recorded
        // statement is printed.
        QVERIFY(dm.Database1->OwnsHandle());
        const int role = IndexOf(g_statements, QStringLiteral("ORA__SET_ROLE"));
        const int nls = IndexOf(g_statements, QStringLiteral("SET_NLS_PARAMETERS"));
        const int company = IndexOf(g_statements, QStringLiteral("SET_EMPRESA"));
        QVERIFY2(role >= 0 && role < nls && nls < company, qPrintable(g_statements.join(u'\n')));
    }

    void aRolePasswordThatCouldChangeTheStatementIsRefused()
    {
        // A double quote and a semicolon that could break out of the role statement. The expected
        // error must not repeat the text.
        qputenv("CURVAABC_ROLE_PASSWORD", "x\" ; drop");
        TDataModule_Library dm;
        dm.Database1->SetDriverName(QStringLiteral("ORACLE_TESTE"));
        try {
            EmpresaAtual();
            // Reached only if EmpresaAtual does not throw; QFAIL then ends the test.
            QFAIL("the role statement ran");
        } catch (const db::EDatabaseError &e) {
            QVERIFY(!e.Message().contains(QStringLiteral("drop")));
        }
        QCOMPARE(IndexOf(g_statements, QStringLiteral("ORA__SET_ROLE")), -1);
        // the connection stays open without the rest of the set-up
        QVERIFY(dm.Database1->Connected());
        QCOMPARE(IndexOf(g_statements, QStringLiteral("SET_NLS_PARAMETERS")), -1);
    }

    void setEmpresa()
    {
        fixture::HostDb hostDb;
        TDataModule_Library dm;
        // hostDb is declared before dm, so it is destroyed after dm and its handle outlives the
        // module that uses it.
        dm.Database1->SetHandle(hostDb.get());
        dm.SetEmpresa(12);
        QCOMPARE(EmpresaAtual(), 12);
    }

    void localiserFileBesideTheExecutable_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<bool>("reported");
        // Without a file, "Cancelar" comes from Qt's own Portuguese translation. With a file, the
        // second section's text wins. A file with no section yields one message box and the
        // default text.
        QTest::newRow("no file: Qt's own Portuguese, no message") << QByteArray() << "Cancelar" << false;
        QTest::newRow("the file's second language wins over Qt's")
            << QByteArray("[English]\nQPlatformTheme::Cancel=Cancel\n[Português]\nQPlatformTheme::Cancel=Desistir\n")
            << "Desistir" << false;
        QTest::newRow("a file that cannot be loaded is reported, creation goes on")
            << QByteArray("sem seção\n") << "Cancelar" << true;
    }

    void localiserFileBesideTheExecutable()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, cancel);
        QFETCH(bool, reported);
        // An empty content means no file is written; cleanup has already removed the previous
        // row's file.
        if (!content.isEmpty()) {
            QFile f(TDataModule_Library::LocalizerFileName());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        testsupport::MessageRecorder boxes;
        auto dm = std::make_unique<TDataModule_Library>();
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
        QCOMPARE(boxes.messages.size(), reported ? size_t(1) : size_t(0));
        QVERIFY(dm->Database1 != nullptr);
        dm.reset();
        // After dm is destroyed, the text is back to the untranslated "Cancel", so the module's
        // translations last only as long as it does.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }

    // The standard buttons of every dialog and the print dialog come out in Portuguese.
    void qtDialogsSpeakPortuguese()
    {
        // Kept alive for the whole test so its translations stay installed. The '&' mnemonic
        // markers are removed before comparing.
        auto dm = std::make_unique<TDataModule_Library>();
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes
                                 | QDialogButtonBox::No);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
        QCOMPARE(buttons.button(QDialogButtonBox::Yes)->text().remove(u'&'), QStringLiteral("Sim"));
        QCOMPARE(buttons.button(QDialogButtonBox::No)->text().remove(u'&'), QStringLiteral("Não"));

        QPrinter printer;
        QPrintDialog dialog(&printer);
        // Turns on the print-to-file and page-range options, so the dialog's texts for them are
        // among those checked.
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange);
        QStringList texts;
        for (QLabel *label : dialog.findChildren<QLabel *>())
            texts << label->text().remove(u'&');
        for (QGroupBox *box : dialog.findChildren<QGroupBox *>())
            texts << box->title().remove(u'&');
        for (QAbstractButton *button : dialog.findChildren<QAbstractButton *>())
            texts << button->text().remove(u'&');
        for (QTabWidget *tabs : dialog.findChildren<QTabWidget *>())
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i).remove(u'&');
        const QString all = texts.join(u'|');
        // texts.contains matches whole entries, so an English word fails only as a complete label.
        // The Portuguese words only need to appear somewhere in the joined text.
        for (const char *english : {"Printer", "Print range", "Cancel", "Options", "Copies"})
            QVERIFY2(!texts.contains(QString::fromLatin1(english)), qPrintable(all));
        for (const char *portuguese : {"Impressora", "Cancelar", "Imprimir"})
            QVERIFY2(all.contains(QString::fromUtf8(portuguese)), qPrintable(all));
    }
};

QTEST_MAIN(TestDatamodule)
#include "tst_datamodule.moc"
