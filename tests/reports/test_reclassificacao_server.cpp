// Classing the ranking's rows again for other thresholds, against the ranking statement on the
// PostgreSQL server, which computes the shares and running shares in decimals: the demo year's
// rows as the server delivers them (suppliers of equal value in its own order) must get, for
// every threshold pair, the shares, running shares and classes the statement gives.

#include "ServerHostDatabase.h"

#include "reports/ReclassificacaoCurvaABC.h"

#include "platform/db/Database.h"
#include "platform/db/OdbcConnection.h"
#include "platform/db/Query.h"
#include "platform/hostdb/DemoData.h"
#include "platform/hostdb/HostDatabase.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

namespace {

QString milesimos(const db::TField &f)
{
    return f.IsNull() ? QStringLiteral("-") : QString::number(std::llround(f.AsFloat() * 1000.0));
}

QString milesimos(const std::optional<qint64> &v)
{
    return v ? QString::number(*v) : QStringLiteral("-");
}

} // namespace

class TestReclassificacaoServer : public QObject {
    Q_OBJECT

    std::unique_ptr<db::odbc::Connection> m_server;
    std::unique_ptr<db::TDatabase> m_odbc;

private slots:
    void initTestCase()
    {
        QString why;
        const QString admin = testsupport::PgConnectionString(&why);
        QVERIFY2(!admin.isEmpty(), qPrintable(why));
        hostdb::RegisterOracleDriver();
        hostdb::DemoOptions options;
        options.seed = 5;
        options.items = 6000;
        hostdb::HandlePtr local = hostdb::OpenMemoryHostDatabase(QString());
        hostdb::FillDemoData(local.get(), options);
        // the demo data's user, who may see every company
        m_server = db::odbc::Connection::Connect(
            testsupport::ServerHostDatabase(admin, QStringLiteral("reclassificacao_teste"), local.get()));
        m_odbc = testsupport::DatabaseComponent(QStringLiteral("Servidor"), db::THostHandle::Odbc(m_server->Handle()));
    }

    void cleanupTestCase()
    {
        m_odbc.reset();
        m_server.reset();
    }

    void comoOStatementNoServidor()
    {
        QRandomGenerator rng(3);
        for (int rodada = 0; rodada < 12; ++rodada) {
            // two decimals as the window takes them, now and then beyond 100; A <= B
            double a = double(rng.bounded(10001)) / 100.0, b = double(rng.bounded(11001)) / 100.0;
            if (a > b)
                std::swap(a, b);
            db::TQuery q(QStringLiteral("Servidor"));
            q.SQL = SqlRelatorio();
            TParametrosCurva parametros;
            parametros.Empresa = 0;
            parametros.DataInicial = QDate(2025, 1, 1);
            parametros.DataFinal = QDate(2025, 12, 31);
            parametros.CurvaA = a;
            parametros.CurvaB = b;
            BindRanking(q, parametros);
            q.Open();
            std::vector<TValorFornecedor> valores;
            QStringList doStatement;
            for (; !q.Eof(); q.Next()) {
                TValorFornecedor f;
                f.Codigo = q.FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).AsString();
                const db::TField total = q.FieldByName(QStringLiteral("TOTAL_FORNECEDOR"));
                if (!total.IsNull())
                    f.Centavos = Centavos(total.AsFloat());
                valores.push_back(f);
                doStatement << f.Codigo + QLatin1Char(' ') + milesimos(q.FieldByName(QStringLiteral("PART")))
                                   + QLatin1Char(' ') + milesimos(q.FieldByName(QStringLiteral("CURVA")))
                                   + QLatin1Char(' ') + q.FieldByName(QStringLiteral("ABC")).AsString();
            }
            QVERIFY(valores.size() > 50);
            const std::vector<TParticipacaoFornecedor> p = Participacoes(valores);
            const std::vector<TClasseABC> classes = Reclassificar(p, a, b);
            QStringList reclassificados;
            for (size_t i = 0; i < valores.size(); ++i)
                reclassificados << valores[i].Codigo + QLatin1Char(' ') + milesimos(p[i].Part) + QLatin1Char(' ')
                                       + milesimos(p[i].Curva) + QLatin1Char(' ') + TextoClasse(classes[i]);
            QVERIFY2(reclassificados == doStatement, qPrintable(QStringLiteral("A %1, B %2").arg(a).arg(b)));
        }
    }
};

QTEST_GUILESS_MAIN(TestReclassificacaoServer)
#include "test_reclassificacao_server.moc"
