// The curvaabc command on a PostgreSQL server: the session user is the connection's login, and
// a user who may see no company gets a message, never an empty report, for one company or for
// every company alike.

#include "CurvaAbcTool.h"

#include "PgServer.h"

#include "platform/db/OdbcConnection.h"
#include "platform/db/Query.h"
#include "platform/hostdb/HostDatabase.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const std::vector<std::unique_ptr<db::TParam>> kNoParams;
}

class TestCurvaAbcServer : public QObject {
    Q_OBJECT

    QString m_server;
    QTemporaryDir m_dir;

    struct Result {
        int status;
        QString out;
        QString err;
    };

    Result run(const QString &login, int company, const QString &csv)
    {
        QString connection = m_server;
        connection.replace(QStringLiteral("UID=curvaabc"), QStringLiteral("UID=") + login);
        QBuffer outDevice;
        outDevice.open(QIODevice::WriteOnly);
        QString err;
        QTextStream o(&outDevice), e(&err);
        const int status = curvaabc::Run({"--odbc", connection, "--company", QString::number(company), "--from",
                                          "2025-01-01", "--to", "2025-01-31", "--a", "80", "--b", "95", "--csv", csv},
                                         o, e);
        o.flush();
        e.flush();
        return {status, QString::fromUtf8(outDevice.data()), err};
    }

private slots:
    void initTestCase()
    {
        QString why;
        const QString admin = testsupport::PgConnectionString(&why);
        QVERIFY2(!admin.isEmpty(), qPrintable(why));
        {
            auto c = db::odbc::Connection::Connect(admin);
            c->Exec("DROP DATABASE IF EXISTS ferramenta_teste", kNoParams);
            c->Exec("CREATE DATABASE ferramenta_teste", kNoParams);
            for (const char *role : {"orvix", "nobody"})
                c->Exec(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN "
                                       "CREATE ROLE %1 LOGIN; END IF; END $$")
                            .arg(QLatin1String(role))
                            .toStdString(),
                        kNoParams);
        }
        m_server = admin;
        m_server.replace(QStringLiteral("Database=curvaabc"), QStringLiteral("Database=ferramenta_teste"));
        auto owner = db::odbc::Connection::Connect(m_server);
        hostdb::CreateServerHostDatabase(*owner);
        owner->Exec("INSERT INTO orvix_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'Matriz');"
                    "INSERT INTO orvix.usuario_empresa (usuario, codigo_empresa) VALUES ('ORVIX', 1);"
                    "GRANT USAGE ON SCHEMA orvix, orvix_fis, orvix_mat TO orvix, nobody;"
                    "GRANT SELECT ON ALL TABLES IN SCHEMA orvix, orvix_fis, orvix_mat TO orvix, nobody",
                    kNoParams);
    }

    void companiesTheUserMaySee_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("company");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("every company for a user who may see none")
            << "nobody" << 0 << 2 << "O usuário NOBODY não tem permissão para nenhuma empresa.";
        QTest::newRow("one company for a user who may see none")
            << "nobody" << 1 << 2 << "Empresa 1 inexistente ou sem permissão para o usuário NOBODY.";
        QTest::newRow("every company for a user who may see one") << "orvix" << 0 << 0 << "";
    }
    void companiesTheUserMaySee()
    {
        QFETCH(QString, login);
        QFETCH(int, company);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString csv = m_dir.filePath(QStringLiteral("curva-%1-%2.csv").arg(login).arg(company));
        const Result r = run(login, company, csv);
        QVERIFY2(r.status == status, qPrintable(r.err));
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(QFile::exists(csv), status == 0);
    }
};

QTEST_MAIN(TestCurvaAbcServer)
#include "test_curvaabc_server.moc"
