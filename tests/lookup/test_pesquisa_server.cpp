// The search dialogs on the host database on PostgreSQL, reached through ODBC: the hostile
// search texts find the rows they find on the embedded database, and searching and ordering
// name the columns as the server knows them (it folds unquoted names to lower case).

#include "ServerHostDatabase.h"

#include "HostileSearchCases.h"

#include "lookup/C_PesquisaGlobal5.h"

#include "platform/app/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/db/OdbcConnection.h"
#include "platform/hostdb/HostDatabase.h"

#include <QApplication>
#include <QtTest>

using hostilecases::Codigos;
using hostilecases::Cria;
using hostilecases::DentroDoDialogo;

namespace {

// The same caller statement as in the embedded test, with unquoted names that the server folds to
// lower case.
const QString kFornecedores = QStringLiteral(
    "select CODIGO_FORNECEDOR, RAZAO_SOCIAL, CIDADE from orvix_mat.fornecedor");

// The sentinel suppliers' codes by their names, as a binary collation sorts them.
QList<int> PorNome(bool descendente)
{
    // Sentinel i is stored under code i + 1, as initTestCase inserts it.
    const QStringList textos = fixture::SentinelTexts();
    QList<int> codigos;
    for (int i = 0; i < textos.size(); ++i)
        codigos << i + 1;
    std::sort(codigos.begin(), codigos.end(), [&](int a, int b) {
        // Comparing UTF-8 bytes gives the order of a binary collation. Descending swaps the
        // operands, so equal texts keep no fixed relative order.
        const QByteArray x = textos[a - 1].toUtf8(), y = textos[b - 1].toUtf8();
        return descendente ? y < x : x < y;
    });
    return codigos;
}

} // namespace

class TestPesquisaServer : public QObject {
    Q_OBJECT

    std::unique_ptr<db::odbc::Connection> m_connection;
    std::unique_ptr<db::TDatabase> m_db;
    // Exception messages from the application, collected by the handler set in init and compared
    // as empty at the end of each test.
    QStringList m_errors;

private slots:
    void initTestCase()
    {
        QString why;
        const QString admin = testsupport::PgConnectionString(&why);
        // An empty connection string fails the whole case, with the reason returned in why.
        QVERIFY2(!admin.isEmpty(), qPrintable(why));
        hostdb::RegisterOracleDriver();
        const std::vector<std::unique_ptr<db::TParam>> nenhum;
        {
            auto c = db::odbc::Connection::Connect(admin);
            c->Exec("DROP DATABASE IF EXISTS pesquisa_teste", nenhum);
            c->Exec("CREATE DATABASE pesquisa_teste", nenhum);
        }
        QString server = admin;
        // The replacement needs the literal text "Database=curvaabc" in the administrative string;
        // otherwise the test connects to the administrative database itself.
        server.replace(QStringLiteral("Database=curvaabc"), QStringLiteral("Database=pesquisa_teste"));
        m_connection = db::odbc::Connection::Connect(server);
        hostdb::CreateServerHostDatabase(*m_connection);
        // the sentinel names go past the host's 120 characters
        m_connection->Exec("ALTER TABLE orvix_mat.fornecedor ALTER COLUMN razao_social TYPE text", nenhum);
        const QStringList textos = fixture::SentinelTexts();
        for (int i = 0; i < textos.size(); ++i) {
            std::vector<std::unique_ptr<db::TParam>> params;
            params.push_back(std::make_unique<db::TParam>(QStringLiteral("codigo")));
            params.back()->SetAsInteger(i + 1);
            params.push_back(std::make_unique<db::TParam>(QStringLiteral("nome")));
            // A null sentinel text is stored as an empty string.
            params.back()->SetAsString(textos[i].isNull() ? QStringLiteral("") : textos[i]);
            params.push_back(std::make_unique<db::TParam>(QStringLiteral("cidade")));
            // Every third row (i = 0, 3, 6, ...) gets a null city. The others get "CIDADE"
            // followed by i % 4: i = 1 gives "CIDADE 1" and i = 4 gives "CIDADE 0".
            if (i % 3 == 0)
                params.back()->Clear();
            else
                params.back()->SetAsString(QStringLiteral("CIDADE %1").arg(i % 4));
            m_connection->Exec("INSERT INTO orvix_mat.fornecedor (codigo_fornecedor, razao_social, cidade) "
                               "VALUES (:codigo, :nome, :cidade)",
                               params);
        }
    }

    void init()
    {
        testsupport::UseBrazilianLocale();
        app::ResetFormatSettings();
        app::FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        // Each test gets a new database component named Data_Base over the shared ODBC handle.
        m_db = testsupport::DatabaseComponent(QStringLiteral("Data_Base"), db::THostHandle::Odbc(m_connection->Handle()));
        m_errors.clear();
        // Exceptions are recorded instead of being shown, so a server error fails the comparison
        // with an empty list.
        app::Application()->OnException = [this](QObject *, const std::exception &e) {
            m_errors << QString::fromUtf8(e.what());
        };
    }

    void cleanup()
    {
        // The handler is removed before pending messages are processed, and the component is
        // released only after the window checks.
        app::Application()->OnException = nullptr;
        app::Application()->ProcessMessages();
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        QVERIFY(!QApplication::overrideCursor());
        m_db.reset();
    }

    void cleanupTestCase() { m_connection.reset(); }

    void hostileInput_data() { hostilecases::Rows(); }

    void hostileInput()
    {
        QFETCH(QString, texto);
        auto f = Cria<TF_PesquisaGlobal2>();
        // No statement counter is passed here, unlike in the embedded test, so the helper checks
        // rows and errors only.
        DentroDoDialogo(f.get(), [&] { hostilecases::SearchEveryWay(*f, texto, m_errors); });
        f->Open(kFornecedores, 1, 2, 1, pgWordSearch);
        QCOMPARE(m_errors, QStringList());
    }

    void hostileInputThroughTheParameter_data() { hostilecases::Rows(); }

    void hostileInputThroughTheParameter()
    {
        QFETCH(QString, texto);
        auto f = Cria<TF_PesquisaGlobal>();
        f->Query->SQL = QStringList{hostilecases::kComParametro};
        f->WordSearch = true;
        DentroDoDialogo(f.get(), [&] { hostilecases::SearchThroughTheParameter(*f, texto, m_errors); });
        f->Open();
        QCOMPARE(m_errors, QStringList());
    }

    // Ordering by a column of the caller's statement, which the field list shows in upper
    // case and the server knows in lower case: a title click in each dialog, the locate
    // dialog's first ordering. (The hostile table searches on such a column.)
    void orderingByName_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QList<int>>("esperado");
        // Every row expects the sentinel codes in the binary name order; only the second click on
        // the parameter dialog expects it descending.
        QTest::newRow("operator dialog, title click") << "2 click" << PorNome(false);
        QTest::newRow("locate dialog, title click") << "5 click" << PorNome(false);
        QTest::newRow("locate dialog, first ordering field") << "5 order" << PorNome(false);
        QTest::newRow("parameter dialog, title click") << "1 click" << PorNome(false);
        QTest::newRow("parameter dialog, second click descending") << "1 click click" << PorNome(true);
    }

    void orderingByName()
    {
        QFETCH(QString, caso);
        QFETCH(QList<int>, esperado);
        QList<int> visto;
        // The number of title clicks is the number of times "click" appears in the case name. "5
        // order" has none and relies on the ordering field passed to Open. Column 1 is
        // RAZAO_SOCIAL in every dialog.
        auto clica = [&](TF_PesquisaBase *f, forms::TDBGrid *grade) {
            DentroDoDialogo(f, [&, f, grade] {
                for (int i = 0; i < caso.count(QStringLiteral("click")); ++i)
                    app::Guard(f, [&] { grade->OnTitleClick(1); });
                visto = Codigos(*f->Query);
            });
        };
        if (caso.startsWith(u'1')) {
            auto f = Cria<TF_PesquisaGlobal>();
            f->Query->SQL = QStringList{kFornecedores};
            // The plain statement has no :WordSearch parameter, so the parameter search stays off.
            f->WordSearch = false;
            clica(f.get(), f->DBGrid1);
            f->Open();
        } else if (caso.startsWith(u'2')) {
            auto f = Cria<TF_PesquisaGlobal2>();
            clica(f.get(), f->DBGrid1);
            f->Open(kFornecedores, 1, 2, 1, pgWordSearch);
        } else {
            auto f = Cria<TF_PesquisaGlobal5>();
            clica(f.get(), f->DBGrid1);
            f->Open(kFornecedores, 1, 2, 1, pgWordSearch,
                    caso == QLatin1String("5 order") ? QStringLiteral("RAZAO_SOCIAL") : QString());
        }
        QCOMPARE(m_errors, QStringList());
        QCOMPARE(visto, esperado);
    }
};

QTEST_MAIN(TestPesquisaServer)
#include "test_pesquisa_server.moc"
