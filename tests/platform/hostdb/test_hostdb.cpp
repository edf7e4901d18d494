// The embedded host database: its folder layout, the routines' per-connection session state,
// cached lookups that follow data changes, the role password, and the demo data.

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/hostdb/DemoData.h"
#include "platform/hostdb/HostDatabase.h"

#include <sqlite3.h>

#include <QFile>

#include <clocale>
#include <string>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A connection component on a handle, under its own name.
class Session {
public:
    // Registers a database component under the given name and attaches the already open handle to
    // it, so every db::TQuery later built with the same name runs its statements on that handle.
    Session(const QString &name, sqlite3 *handle) : m_name(name)
    {
        m_db.SetDatabaseName(name);
        m_db.SetHandle(handle);
    }

    // Runs one statement and returns the first column of the first row as text. A parameter is
    // bound only when its name is non-empty, and always as a string via toString. A null result
    // reads back as an empty QString, which is why the tests compare against QString().
    QString value(const QString &statement, const QString &param = QString(), const QVariant &arg = {})
    {
        db::TQuery q(m_name);
        q.SQL = QStringList{statement};
        if (!param.isEmpty())
            q.ParamByName(param).SetAsString(arg.toString());
        q.Open();
        return q.Fields(0).AsString();
    }

    // Executes the statement without reading any result. It is used for the BEGIN ... END; routine
    // calls and for plain DML.
    void run(const QString &statement)
    {
        db::TQuery q(m_name);
        q.SQL = QStringList{statement};
        q.ExecSQL();
    }

private:
    // The one name shared by m_db and by every query that value() and run() build.
    QString m_name;
    db::TDatabase m_db;
};

// Runs SQL straight on the raw handle, bypassing the db layer. sqlite3_exec runs each statement in
// the string in turn, so setup scripts can chain several. QFAIL returns from this helper only: the
// test records the failure, and the caller goes on.
void exec(sqlite3 *h, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(h, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // The message is copied before sqlite3_free releases err, because err may not be read
        // after that.
        const QString msg = QString::fromUtf8(err);
        sqlite3_free(err);
        QFAIL(qPrintable(msg));
    }
}

// Reads the company that SET_EMPRESA stored in the calling connection's session. It is empty until
// that connection sets one.
const QString kGetEmpresa = QStringLiteral("select ORVIX.PKG_ORVIX.Get_Empresa EMPRESA from dual");
// As the tests show, this yields "1" when orvix.USUARIO_EMPRESA holds a row linking the
// connection's user to company 2, and "0" otherwise.
const QString kPermissao = QStringLiteral("select orvix.permissao_empresa(2) from dual");

} // namespace

// Each private slot is one test, and a slot with a matching _data slot runs once per row.
class TestHostDb : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The static counter gives each call a new subfolder (db1, db2, ...) under the one temporary
    // directory. CreateHostDatabase throws on a folder that already holds a database, so a reused
    // name would fail.
    QString freshFolder()
    {
        static int n = 0;
        const QString folder = m_dir.filePath(QStringLiteral("db%1").arg(++n));
        hostdb::CreateHostDatabase(folder);
        return folder;
    }

private slots:
    // Each expected value uses "." as the decimal point. "2.68" rules out the 2.67 that rounding
    // the nearest double to 2.675 would give. "  7" is the two-digit '99' mask plus the leading
    // sign position.
    void decimalsIgnoreTheProcessLocale_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("expected");
        QTest::newRow("round to cents") << "select round(2.675, 2) from dual" << "2.68";
        QTest::newRow("round of a share") << "select round(486317.23 * 100 / 264182437.01, 3) from dual" << "0.184";
        QTest::newRow("sum of amounts") << "select sum(v) from (select 0.1 v union all select 0.2)" << "0.3";
        QTest::newRow("number format") << "select to_char(7, '99') from dual" << "  7";
    }

    void decimalsIgnoreTheProcessLocale()
    {
        // A host may run with a Brazilian C locale, where printf writes "," as the decimal point.
        QFETCH(QString, statement);
        QFETCH(QString, expected);
        // The old setting is copied into a std::string because the pointer setlocale returns can
        // be overwritten by the next setlocale call.
        const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
        if (!std::setlocale(LC_NUMERIC, "pt_BR.UTF-8"))
            QSKIP("the pt_BR.UTF-8 locale is not installed");
        auto handle = hostdb::OpenMemoryHostDatabase();
        Session a(QStringLiteral("L"), handle.get());
        const QString got = a.value(statement);
        // The locale is restored before QCOMPARE, because a failed comparison returns at once and
        // would leave "," as the decimal point for every later test.
        std::setlocale(LC_NUMERIC, saved.c_str());
        QCOMPARE(got, expected);
    }

    // Qt runs this before every other slot, whatever its place in the class. So the temporary
    // directory is checked, the variable cleared and the driver registered before even the locale
    // test declared above it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qunsetenv("CURVAABC_ROLE_PASSWORD");
        hostdb::RegisterOracleDriver();
    }

    // UPPER and LOWER fold every letter, on the module's own connections and on the host's.
    void caseFoldingCoversEveryLetter_data()
    {
        // The null row wraps upper(null) in coalesce because value() reads null as an empty
        // string, which would look the same as ''.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("result");
        QTest::newRow("upper folds accented letters") << "select upper('ação é ü ñ')" << "AÇÃO É Ü Ñ";
        QTest::newRow("lower folds accented letters") << "select lower('AÇÃO É')" << "ação é";
        QTest::newRow("plain ASCII as before") << "select upper('abc xyz 123')" << "ABC XYZ 123";
        QTest::newRow("a match across cases") << "select count(*) from (select 'ação' x) where upper(x) = 'AÇÃO'" << "1";
        QTest::newRow("null stays null") << "select coalesce(upper(null), 'nulo')" << "nulo";
        QTest::newRow("a number folds to its text") << "select upper(12)" << "12";
    }

    // Each row gets its own in-memory database, so no row sees another's state.
    void caseFoldingCoversEveryLetter()
    {
        QFETCH(QString, statement);
        QFETCH(QString, result);
        hostdb::HandlePtr handle = hostdb::OpenMemoryHostDatabase();
        Session session(QStringLiteral("Fold_Base"), handle.get());
        QCOMPARE(session.value(statement), result);
    }

    // A double-quoted name that names no column is an error, as on the host's database.
    void doubleQuotesAlwaysName()
    {
        // The quoted "X" must find the column aliased x, so quoted names match case-insensitively.
        // The unknown quoted name must then throw with that name in the message instead of being
        // read as the literal text.
        hostdb::HandlePtr handle = hostdb::OpenMemoryHostDatabase();
        Session session(QStringLiteral("Quote_Base"), handle.get());
        QCOMPARE(session.value(QStringLiteral("select \"X\" from (select 'ok' as x)")), QStringLiteral("ok"));
        try {
            session.value(QStringLiteral("select \"NO_SUCH_COLUMN\" from dual"));
            QFAIL("a double-quoted unknown name was taken as a string");
        } catch (const db::EDatabaseError &e) {
            QVERIFY2(e.Message().contains(QLatin1String("NO_SUCH_COLUMN")), qPrintable(e.Message()));
        }
    }

    void sessionStateBelongsToEachConnection()
    {
        // Two connections share one folder, so ANA's link to company 2, inserted through ana, is
        // data both can see. SET_EMPRESA(3) on a leaves b's company empty. user comes back
        // upper-cased ("ana" gives "ANA"). Permission is "1" for ANA and "0" for BIA, which has no
        // row.
        const QString folder = freshFolder();
        auto ana = hostdb::OpenHostDatabase(folder, QStringLiteral("ana"));
        auto bia = hostdb::OpenHostDatabase(folder, QStringLiteral("bia"));
        exec(ana.get(), "INSERT INTO orvix.USUARIO_EMPRESA VALUES ('ANA', 2)");
        Session a(QStringLiteral("A"), ana.get());
        Session b(QStringLiteral("B"), bia.get());
        a.run(QStringLiteral("BEGIN ORVIX.PKG_ORVIX.SET_EMPRESA(3); END;"));
        QCOMPARE(a.value(kGetEmpresa), QStringLiteral("3"));
        QCOMPARE(b.value(kGetEmpresa), QString());
        QCOMPARE(a.value(QStringLiteral("select user from dual")), QStringLiteral("ANA"));
        QCOMPARE(b.value(QStringLiteral("select user from dual")), QStringLiteral("BIA"));
        QCOMPARE(a.value(kPermissao), QStringLiteral("1"));
        QCOMPARE(b.value(kPermissao), QStringLiteral("0"));

        // the host registers the routines and sets the session up before handing the
        // handle over; the module registering them again keeps that session
        hostdb::PrepareHandle(ana.get());
        // The session values set before PrepareHandle must still read back unchanged after it.
        QCOMPARE(a.value(kGetEmpresa), QStringLiteral("3"));
        QCOMPARE(a.value(QStringLiteral("select user from dual")), QStringLiteral("ANA"));
    }

    void cachedLookupsFollowDataChanges()
    {
        // Permission is read as "0", then another connection inserts ANA's row and a must see "1".
        // A delete through ana's own raw handle must bring back "0", so no cached answer outlives
        // a change. The error translation follows an UPDATE of MENSAGEM_ERRO the same way. An
        // unknown ORA text keeps only its first line after the fixed prefix: "linha 2" is dropped.
        const QString folder = freshFolder();
        auto ana = hostdb::OpenHostDatabase(folder, QStringLiteral("ana"));
        auto other = hostdb::OpenHostDatabase(folder, QStringLiteral("orvix"));
        Session a(QStringLiteral("A"), ana.get());
        QCOMPARE(a.value(kPermissao), QStringLiteral("0"));
        exec(other.get(), "INSERT INTO orvix.USUARIO_EMPRESA VALUES ('ANA', 2)");
        QCOMPARE(a.value(kPermissao), QStringLiteral("1"));
        exec(ana.get(), "DELETE FROM orvix.USUARIO_EMPRESA");
        QCOMPARE(a.value(kPermissao), QStringLiteral("0"));

        const QString translate = QStringLiteral("select orvix.pkg_erro.mensagem_erro(:texto) mensagem from dual");
        QCOMPARE(a.value(translate, QStringLiteral("texto"), QStringLiteral("ORA-01476: divisor is equal to zero")),
                 QStringLiteral("Divisão por zero."));
        exec(other.get(), "UPDATE orvix.MENSAGEM_ERRO SET MENSAGEM = 'Divisão por zero no cálculo.' WHERE ORDEM = 70");
        QCOMPARE(a.value(translate, QStringLiteral("texto"), QStringLiteral("ORA-01476: divisor is equal to zero")),
                 QStringLiteral("Divisão por zero no cálculo."));
        // an unknown message still says what failed
        QCOMPARE(a.value(translate, QStringLiteral("texto"), QStringLiteral("ORA-99999: algo novo\nlinha 2")),
                 QStringLiteral("Não foi possível concluir a operação. O banco de dados informou: ORA-99999: algo novo"));
    }

    // Columns: the password configured for ORVIX_USER, the SET ROLE statement, and whether the
    // role ends up enabled. The quoted row writes the configured value s3 "Gredo as "s3 ""Gredo",
    // wrapped in double quotes with the inner quote doubled.
    void setRole_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("the right password enables the role")
            << "s3Gredo" << "SET ROLE ORVIX_USER IDENTIFIED BY s3Gredo" << true;
        QTest::newRow("a quoted password") << "s3 \"Gredo" << "SET ROLE ORVIX_USER IDENTIFIED BY \"s3 \"\"Gredo\"" << true;
        QTest::newRow("a wrong password is refused") << "s3Gredo" << "SET ROLE ORVIX_USER IDENTIFIED BY outra" << false;
        QTest::newRow("the password is case-sensitive")
            << "s3Gredo" << "SET ROLE ORVIX_USER IDENTIFIED BY S3GREDO" << false;
        QTest::newRow("a role without a configured password cannot be enabled")
            << "" << "SET ROLE ORVIX_USER IDENTIFIED BY qualquer" << false;
    }
    // A success must be an expected one. A refusal must start with ORA-01979 and must not echo the
    // tried password: section(' ', -1) takes the last space-separated word, for example "outra".
    // Either way, the session value PAPEL must then name the role only when it was enabled.
    void setRole()
    {
        QFETCH(QString, configured);
        QFETCH(QString, statement);
        QFETCH(bool, enabled);
        auto handle = hostdb::OpenMemoryHostDatabase();
        hostdb::SetRolePassword(handle.get(), QStringLiteral("ORVIX_USER"), configured);
        Session s(QStringLiteral("S"), handle.get());
        try {
            s.run(statement);
            QVERIFY(enabled);
        } catch (const db::EDatabaseError &e) {
            QVERIFY2(!enabled, qPrintable(e.Message()));
            QVERIFY2(e.Message().startsWith(QLatin1String("ORA-01979")), qPrintable(e.Message()));
            QVERIFY(!e.Message().contains(statement.section(QLatin1Char(' '), -1)));
        }
        QCOMPARE(hostdb::SessionValue(handle.get(), QStringLiteral("PAPEL")).toString(),
                 enabled ? QStringLiteral("ORVIX_USER") : QString());
    }

    // Two detected rows belong to company 1 and one to company 2. With company 1 set,
    // grava_inconsistencia lists only "um,dois". After zera_inconsistencia and the delete,
    // grava_inconsistencia lists nothing, and one detected row is left, the company-2 row, so zera
    // removed only the current company's rows.
    void inconsistenciesOfTheCurrentCompany()
    {
        auto handle = hostdb::OpenMemoryHostDatabase();
        exec(handle.get(), "INSERT INTO orvix_fis.INCONSISTENCIA_DETECTADA (CODIGO_EMPRESA, CHAVE) "
                           "VALUES (1, 'um'), (2, 'outra empresa'), (1, 'dois')");
        Session s(QStringLiteral("S"), handle.get());
        s.run(QStringLiteral("BEGIN ORVIX.PKG_ORVIX.SET_EMPRESA(1); END;"));
        const QString listed = QStringLiteral(
            "select group_concat(chave, ',') from orvix_fis.inconsistencia_contabilizacao");
        s.run(QStringLiteral("BEGIN  ORVIX_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"));
        QCOMPARE(s.value(listed), QStringLiteral("um,dois"));
        s.run(QStringLiteral("BEGIN  ORVIX_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"
                             "  DELETE ORVIX_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"));
        QCOMPARE(s.value(listed), QString());
        s.run(QStringLiteral("BEGIN  ORVIX_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"));
        QCOMPARE(s.value(listed), QString());
        QCOMPARE(s.value(QStringLiteral("select count(*) from orvix_fis.inconsistencia_detectada")), QStringLiteral("1"));
    }

    // No handle is attached here. Open connects on its own from the SERVER NAME and USER NAME
    // parameters, so OwnsHandle is true, and user reports "compras" upper-cased.
    void selfConnectFromTheParameterList()
    {
        const QString folder = freshFolder();
        db::TDatabase database;
        database.SetDatabaseName(QStringLiteral("Proprio"));
        database.SetParams({QStringLiteral("SERVER NAME=") + folder, QStringLiteral("USER NAME=compras")});
        database.Open();
        QVERIFY(database.OwnsHandle());
        db::TQuery q(QStringLiteral("Proprio"));
        q.SQL = QStringList{QStringLiteral("select user from dual")};
        q.Open();
        QCOMPARE(q.Fields(0).AsString(), QStringLiteral("COMPRAS"));
    }

    // Columns: which damage to apply, and a fragment the open error must contain. The third
    // fragment includes the end of the schema file's name, so the message names the damaged file.
    void openFailures_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing folder") << "folder" << "Banco de dados do host não encontrado";
        QTest::newRow("missing schema file") << "file" << "Arquivo do esquema ORVIX_FIS não encontrado";
        QTest::newRow("a file that is no database is said to be damaged")
            << "garbage" << "orvix_fis.db): O arquivo do banco de dados está danificado.";
    }
    // The damage is one of three: point at a folder name that was never created, delete the
    // orvix_fis schema file, or truncate that file and fill it with 4096 'x' bytes so it has no
    // database header. Opening as "orvix" must then throw.
    void openFailures()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        QString folder = freshFolder();
        const QString file = hostdb::SchemaFile(folder, QStringLiteral("orvix_fis"));
        if (damage == QLatin1String("folder")) {
            folder += QStringLiteral("-nao-existe");
        } else if (damage == QLatin1String("file")) {
            QVERIFY(QFile::remove(file));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(4096, 'x'));
        }
        try {
            hostdb::OpenHostDatabase(folder, QStringLiteral("orvix"));
            QFAIL("opened");
        } catch (const db::EDatabaseError &e) {
            QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
        }
    }

    // A failure of the engine reaches the caller as the layer's one error, with the engine's
    // result code (extended) and message, whichever of the host database's parts ran the
    // statement.
    void engineFailuresKeepTheirCode_data()
    {
        QTest::addColumn<QString>("through");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("a key taken twice, through a query")
            << "query" << SQLITE_CONSTRAINT_PRIMARYKEY << "UNIQUE constraint failed";
        QTest::newRow("a row a trigger refuses, through the demo data")
            << "demo data" << SQLITE_CONSTRAINT_TRIGGER << "empresa recusada";
        QTest::newRow("a row a trigger refuses, through a session value")
            << "session value" << SQLITE_CONSTRAINT_TRIGGER << "sessão recusada";
        QTest::newRow("a row a trigger refuses, through preparing a handle for the routines")
            << "prepare" << SQLITE_CONSTRAINT_TRIGGER << "dual recusada";
        QTest::newRow("a file that is no database, through opening the host database")
            << "open" << SQLITE_NOTADB << "O arquivo do banco de dados está danificado";
    }
    // Both temp triggers abort with their own text. The EMPRESA one fires on every insert, and the
    // ORVIX_SESSAO one only for the name RECUSADA. The query path expects a primary-key failure,
    // so a fresh database already holds ('ORVIX', 0). The prepare path empties temp.DUAL and
    // refuses inserts into it, so PrepareHandle's refill of DUAL aborts. e.Code() must equal the
    // extended code, for example SQLITE_CONSTRAINT_TRIGGER rather than plain SQLITE_CONSTRAINT.
    void engineFailuresKeepTheirCode()
    {
        QFETCH(QString, through);
        QFETCH(int, code);
        QFETCH(QString, message);
        auto handle = hostdb::OpenMemoryHostDatabase();
        exec(handle.get(), "CREATE TEMP TRIGGER RECUSA_EMPRESA BEFORE INSERT ON orvix_fis.EMPRESA "
                           "BEGIN SELECT RAISE(ABORT, 'empresa recusada'); END;"
                           "CREATE TEMP TRIGGER RECUSA_SESSAO BEFORE INSERT ON temp.ORVIX_SESSAO WHEN NEW.NOME = 'RECUSADA' "
                           "BEGIN SELECT RAISE(ABORT, 'sessão recusada'); END;");
        Session session(QStringLiteral("Falha_Base"), handle.get());
        try {
            if (through == QLatin1String("query")) {
                session.run(QStringLiteral("INSERT INTO orvix.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('ORVIX', 0)"));
            } else if (through == QLatin1String("demo data")) {
                hostdb::DemoOptions options;
                options.items = 10;
                hostdb::FillDemoData(handle.get(), options);
            } else if (through == QLatin1String("session value")) {
                hostdb::SetSessionValue(handle.get(), QStringLiteral("RECUSADA"), 1);
            } else if (through == QLatin1String("prepare")) {
                exec(handle.get(), "DELETE FROM temp.DUAL; CREATE TEMP TRIGGER RECUSA_DUAL BEFORE INSERT ON DUAL "
                                   "BEGIN SELECT RAISE(ABORT, 'dual recusada'); END;");
                hostdb::PrepareHandle(handle.get());
            } else {
                const QString folder = freshFolder();
                QFile file(hostdb::SchemaFile(folder, QStringLiteral("orvix_mat")));
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(QByteArray(4096, 'x'));
                file.close();
                hostdb::OpenHostDatabase(folder, QStringLiteral("orvix"));
            }
            QFAIL("the failure went unnoticed");
        } catch (const db::EDatabaseError &e) {
            QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
            QCOMPARE(e.Code(), code);
        }
    }

    // freshFolder has already created a database in this folder, so creating it again must throw.
    void createRefusesAnExistingDatabase()
    {
        const QString folder = freshFolder();
        QVERIFY_THROWS_EXCEPTION(db::EDatabaseError, hostdb::CreateHostDatabase(folder));
    }

    // The digest joins the item count and total, every supplier's name, cgc and parent cgc, and
    // every order's approval date, freight and discount into one string. '-' marks nulls so that a
    // null differs from a value. The lambda returns the handle alongside the digest, so the seed-7
    // database stays open for the feature checks. Undersized data only warns. Equal seeds must
    // give equal digests, and seeds 7 and 8 different ones.
    void demoDataIsDeterministicAndRealistic()
    {
        const QString digest = QStringLiteral(
            "select (select count(*) || '/' || sum(valor_total) from orvix_mat.item_compra) || '/' || "
            "(select group_concat(razao_social || cgc || ifnull(cgc_matriz, '-'), ',') from orvix_mat.fornecedor) || '/' || "
            "(select group_concat(ifnull(data_aprovado, '-') || ifnull(frete, '-') || desconto, ',') "
            "from orvix_mat.ordem_compra)");
        auto fill = [&](std::uint64_t seed) {
            auto handle = hostdb::OpenMemoryHostDatabase();
            hostdb::DemoOptions options;
            options.seed = seed;
            options.items = 3000;
            const hostdb::DemoSummary summary = hostdb::FillDemoData(handle.get(), options);
            if (summary.items < 3000 || summary.orders < 200)
                qWarning("too small: %lld items, %lld orders", static_cast<long long>(summary.items),
                         static_cast<long long>(summary.orders));
            Session s(QStringLiteral("S%1").arg(seed), handle.get());
            return std::make_pair(s.value(digest), std::move(handle));
        };
        auto [first, handle] = fill(7);
        QCOMPARE(fill(7).first, first);
        QVERIFY(fill(8).first != first);

        // each feature the ranking must handle is present
        Session s(QStringLiteral("S"), handle.get());
        // Ten counts, in order: branches whose parent supplier exists, branches whose parent is
        // absent, branches whose parent cgc matches two suppliers, approved orders without an
        // approval date, orders without freight, percent and value discounts, percent and value
        // surcharges, and distinct companies.
        const QString features = s.value(QStringLiteral(
            "select (select count(*) from orvix_mat.fornecedor f where exists (select 1 from orvix_mat.fornecedor m "
            "   where m.cgc = f.cgc_matriz)) || ',' ||"
            " (select count(*) from orvix_mat.fornecedor f where f.cgc_matriz is not null and not exists "
            "   (select 1 from orvix_mat.fornecedor m where m.cgc = f.cgc_matriz)) || ',' ||"
            " (select count(*) from orvix_mat.fornecedor f where (select count(*) from orvix_mat.fornecedor m "
            "   where m.cgc = f.cgc_matriz) = 2) || ',' ||"
            " (select count(*) from orvix_mat.ordem_compra where aprovado = 'S' and data_aprovado is null) || ',' ||"
            " (select count(*) from orvix_mat.ordem_compra where frete is null) || ',' ||"
            " (select count(*) from orvix_mat.ordem_compra where tipo_desconto = 'P' and desconto > 0) || ',' ||"
            " (select count(*) from orvix_mat.ordem_compra where tipo_desconto = 'V' and desconto > 0) || ',' ||"
            " (select count(*) from orvix_mat.ordem_compra where tipo_acrescimo = 'P' and acrescimos > 0) || ',' ||"
            " (select count(*) from orvix_mat.ordem_compra where tipo_acrescimo = 'V' and acrescimos > 0) || ',' ||"
            " (select count(distinct codigo_empresa) from orvix_mat.ordem_compra) from dual"));
        const QStringList counts = features.split(QLatin1Char(','));
        QCOMPARE(counts.size(), 10);
        QVERIFY2(std::all_of(counts.begin(), counts.end(), [](const QString &c) { return c.toInt() > 0; }),
                 qPrintable(features));
        // counts[9] is the distinct-company count, which must reach at least 3.
        QVERIFY2(counts[9].toInt() >= 3, qPrintable(features));
    }
};

// Runs the test class without creating a GUI application object.
QTEST_GUILESS_MAIN(TestHostDb)
#include "test_hostdb.moc"
