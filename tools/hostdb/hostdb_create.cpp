// Creates an empty host database (schema only) in a folder.

#include "platform/hostdb/HostDatabase.h"

#include "platform/db/Database.h"
#include "platform/db/OdbcConnection.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char *argv[])
{
    hostdb::ConfigureOwnedSqlite();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hostdb-create"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Cria um banco de dados do host vazio (somente o esquema)."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("pasta"),
                                 QStringLiteral("Pasta do banco (padrão: %1).").arg(hostdb::DefaultDemoFolder()));
    const QCommandLineOption odbc(QStringLiteral("odbc"),
                                  QStringLiteral("Cria o banco num servidor PostgreSQL, pela conexão ODBC dada "
                                                 "(cadeia de conexão ou nome de DSN), em vez de numa pasta."),
                                  QStringLiteral("conexao"));
    parser.addOption(odbc);
    parser.process(app);
    QTextStream err(stderr);
    if (parser.positionalArguments().size() > 1) {
        err << "hostdb-create: informe no máximo uma pasta.\n";
        return 2;
    }
    if (parser.isSet(odbc)) {
        try {
            auto connection = db::odbc::Connection::Connect(parser.value(odbc));
            hostdb::CreateServerHostDatabase(*connection);
        } catch (const db::EDatabaseError &e) {
            err << "hostdb-create: " << e.Message() << '\n';
            return 1;
        }
        QTextStream(stdout) << "Banco de dados do host criado no servidor.\n";
        return 0;
    }
    const QString folder = parser.positionalArguments().value(0, hostdb::DefaultDemoFolder());
    try {
        hostdb::CreateHostDatabase(folder);
    } catch (const db::EDatabaseError &e) {
        err << "hostdb-create: " << e.Message() << '\n';
        return 1;
    }
    QTextStream(stdout) << "Banco de dados do host criado em " << QDir(folder).absolutePath() << '\n';
    return 0;
}
