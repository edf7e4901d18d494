// Fills an empty host database with demo data, deterministic from a seed.

#include "platform/hostdb/DemoData.h"
#include "platform/hostdb/HostDatabase.h"

#include "platform/db/Database.h"
#include "platform/db/OdbcConnection.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

namespace {

bool toNumber(const QString &text, qint64 min, qint64 &out)
{
    bool ok = false;
    out = text.toLongLong(&ok);
    return ok && out >= min;
}

} // namespace

int main(int argc, char *argv[])
{
    hostdb::ConfigureOwnedSqlite();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hostdb-fill"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Preenche um banco de dados do host vazio com dados de demonstração."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("pasta"),
                                 QStringLiteral("Pasta do banco (padrão: %1).").arg(hostdb::DefaultDemoFolder()));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Semente dos dados (padrão 1)."),
                                  QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption items(QStringLiteral("items"),
                                   QStringLiteral("Quantidade aproximada de itens de ordens de compra (padrão 100000)."),
                                   QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption year(QStringLiteral("year"), QStringLiteral("Ano das ordens de compra (padrão %1).").arg(hostdb::DemoOptions{}.year),
                                  QStringLiteral("aaaa"), QString::number(hostdb::DemoOptions{}.year));
    const QCommandLineOption odbc(QStringLiteral("odbc"),
                                  QStringLiteral("Preenche o banco de um servidor PostgreSQL, pela conexão ODBC dada "
                                                 "(cadeia de conexão ou nome de DSN), em vez de uma pasta."),
                                  QStringLiteral("conexao"));
    parser.addOptions({seed, items, year, odbc});
    parser.process(app);

    QTextStream err(stderr);
    hostdb::DemoOptions options;
    qint64 value = 0;
    if (!toNumber(parser.value(seed), 0, value)) {
        err << "hostdb-fill: semente inválida: " << parser.value(seed) << '\n';
        return 2;
    }
    options.seed = static_cast<std::uint64_t>(value);
    if (!toNumber(parser.value(items), 1, value)) {
        err << "hostdb-fill: quantidade de itens inválida: " << parser.value(items) << '\n';
        return 2;
    }
    options.items = value;
    if (!toNumber(parser.value(year), 1900, value) || value > 9999) {
        err << "hostdb-fill: ano inválido: " << parser.value(year) << '\n';
        return 2;
    }
    options.year = static_cast<int>(value);
    if (parser.positionalArguments().size() > 1) {
        err << "hostdb-fill: informe no máximo uma pasta.\n";
        return 2;
    }
    if (parser.isSet(odbc)) {
        try {
            // the same generator fills an embedded database, which is then copied over
            hostdb::HandlePtr local = hostdb::OpenMemoryHostDatabase(QString());
            const hostdb::DemoSummary s = hostdb::FillDemoData(local.get(), options);
            auto connection = db::odbc::Connection::Connect(parser.value(odbc));
            hostdb::CopyToServer(local.get(), *connection);
            QTextStream(stdout) << "Banco de dados do host no servidor preenchido: " << s.companies << " empresas, "
                                << s.suppliers << " fornecedores, " << s.orders << " ordens de compra, " << s.items
                                << " itens.\n";
        } catch (const db::EDatabaseError &e) {
            err << "hostdb-fill: " << e.Message() << '\n';
            return 1;
        }
        return 0;
    }
    const QString folder = parser.positionalArguments().value(0, hostdb::DefaultDemoFolder());
    try {
        hostdb::HandlePtr handle = hostdb::OpenHostDatabase(folder, QStringLiteral("ORVIX"));
        const hostdb::DemoSummary s = hostdb::FillDemoData(handle.get(), options);
        QTextStream(stdout) << "Banco de dados do host em " << QDir(folder).absolutePath() << " preenchido: "
                            << s.companies << " empresas, " << s.suppliers << " fornecedores, " << s.orders
                            << " ordens de compra, " << s.items << " itens.\n";
    } catch (const db::EDatabaseError &e) {
        err << "hostdb-fill: " << e.Message() << '\n';
        return 1;
    }
    return 0;
}
