// The search condition on a date column on both backends: the embedded host database keeps
// dates as text, the PostgreSQL server (through ODBC and the translation) as timestamps; the
// same condition line finds the same orders on each.

#include "DateSearchCases.h"
#include "ServerHostDatabase.h"

#include "lookup/PesquisaSql.h"

#include "platform/app/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/db/OdbcConnection.h"
#include "platform/db/Query.h"
#include "platform/hostdb/HostDatabase.h"

#include "TestSupport.h"

#include <sqlite3.h>

#include <QtTest>

#include <algorithm>

namespace {

// One empty parameter list shared by every Exec call below, since none of the setup statements
// takes parameters.
const std::vector<std::unique_ptr<db::TParam>> kNoParams;

} // namespace

class TestPesquisaDataServer : public QObject {
    Q_OBJECT

    hostdb::HandlePtr m_local;
    // Connection to the freshly created test database on the PostgreSQL server. The ODBC component
    // wraps its handle, so cleanupTestCase drops the components before this connection.
    std::unique_ptr<db::odbc::Connection> m_server;
    // The embedded and ODBC components are registered under the names "Embutido" and "Servidor".
    // found() reaches them by those names, not through these pointers.
    std::unique_ptr<db::TDatabase> m_embedded;
    std::unique_ptr<db::TDatabase> m_odbc;

    // The orders the search finds on one backend, and the type the column came with.
    QList<int> found(const QString &database, const QString &operador, const QString &valor, db::FieldType &tipo)
    {
        // The query is opened twice. The bare statement is opened first, so the column type is
        // read as the backend reports it. The condition line is then inserted into a copy of its
        // SQL and the query is reopened.
        db::TQuery q(database);
        q.SQL = SqlEnvolvido(datesearch::kSql);
        q.Open();
        // The type is taken before the condition is added. The condition itself is always built as
        // DateTime, so both backends receive the same line text.
        tipo = q.FieldByName(QStringLiteral("EMISSAO")).DataType();
        QStringList sql = q.SQL;
        InsereCondicao(sql, LinhaCondicao(QStringLiteral("EMISSAO"), db::FieldType::DateTime, operador, valor,
                                          TCaixaPesquisa::Maiusculas));
        // The query is closed before its SQL is replaced, and only the reopened query is read.
        q.Close();
        q.SQL = sql;
        q.Open();
        QList<int> numeros;
        // Field 0 is the order number, read as an integer from each row until Eof.
        for (; !q.Eof(); q.Next())
            numeros << static_cast<int>(q.Fields(0).AsInteger());
        // Sorting makes the comparison independent of the row order each backend returns.
        std::sort(numeros.begin(), numeros.end());
        return numeros;
    }

private slots:
    void initTestCase()
    {
        // Locale and short date format are set before any query, so the date texts in the
        // condition lines are read as dd/mm/yyyy.
        testsupport::UseBrazilianLocale();
        app::ResetFormatSettings();
        app::FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        QString why;
        // An empty string with a reason in why fails the whole case before any connection is
        // tried.
        const QString admin = testsupport::PgConnectionString(&why);
        QVERIFY2(!admin.isEmpty(), qPrintable(why));
        hostdb::RegisterOracleDriver();
        {
            // The admin connection lives only in this block and is released once the database has
            // been dropped and recreated.
            auto c = db::odbc::Connection::Connect(admin);
            // Dropping first means a database left by an earlier run cannot make CREATE fail.
            c->Exec("DROP DATABASE IF EXISTS pesquisadata_teste", kNoParams);
            c->Exec("CREATE DATABASE pesquisadata_teste", kNoParams);
        }
        QString server = admin;
        // The connection string for the test database comes from the admin one by swapping its
        // Database= entry.
        server.replace(QStringLiteral("Database=curvaabc"), QStringLiteral("Database=pesquisadata_teste"));
        m_server = db::odbc::Connection::Connect(server);
        hostdb::CreateServerHostDatabase(*m_server);
        // The same insert text goes to both backends, so every data row expects identical order
        // numbers from each.
        m_server->Exec(datesearch::InsertSql().toStdString(), kNoParams);

        m_local = hostdb::OpenMemoryHostDatabase(QString());
        char *erro = nullptr;
        // sqlite3_exec runs the whole multi-statement text. On failure, erro carries the message
        // that QVERIFY2 shows.
        QVERIFY2(sqlite3_exec(m_local.get(), datesearch::InsertSql().toUtf8().constData(), nullptr, nullptr, &erro)
                     == SQLITE_OK,
                 erro);
        m_embedded = testsupport::DatabaseComponent(QStringLiteral("Embutido"), m_local.get());
        m_odbc = testsupport::DatabaseComponent(QStringLiteral("Servidor"), db::THostHandle::Odbc(m_server->Handle()));
    }

    void cleanupTestCase()
    {
        // Components go first, then the connections and handles they were built over.
        m_odbc.reset();
        m_embedded.reset();
        m_server.reset();
        m_local.reset();
    }

    // The rows, with the operador, valor and numeros columns fetched below, come from the shared
    // date-search cases.
    void sameOrdersOnBothBackends_data() { datesearch::Rows(); }
    void sameOrdersOnBothBackends()
    {
        QFETCH(QString, operador);
        QFETCH(QString, valor);
        QFETCH(QList<int>, numeros);
        db::FieldType tipo = db::FieldType::String;
        // The embedded backend stores dates as text, yet it must still report the column as
        // DateTime.
        QCOMPARE(found(QStringLiteral("Embutido"), operador, valor, tipo), numeros);
        QCOMPARE(tipo, db::FieldType::DateTime);
        QCOMPARE(found(QStringLiteral("Servidor"), operador, valor, tipo), numeros);
        QCOMPARE(tipo, db::FieldType::DateTime);
    }
};

// Only queries run here, so no widget application is needed.
QTEST_GUILESS_MAIN(TestPesquisaDataServer)
#include "test_pesquisadata_server.moc"
