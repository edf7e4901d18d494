/*
 * Sets up the shared connection component "Data_Base" from settings kept outside the code,
 * installs Qt's Portuguese translation and the localiser of built-in texts, and prepares the
 * session after each connection. The constructor fixes Database1's parameters from
 * configuracao::Ler once and hooks Database1AfterConnect. That hook enables the ORVIX_USER role,
 * runs the NLS routine and then selects the company named by DEFAULT COMPANY. SetEmpresa repeats
 * only that last call, with the caller's code.
 */
#include "U_Datamodule_Library.h"

#include "platform/app/Application.h"
#include "platform/app/FormatSettings.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

TDataModule_Library *DataModule_Library = nullptr;

namespace configuracao {

QString Ler(const char *name)
{
    // A variable that is set wins over the file: with CURVAABC_PASSWORD set, the file's
    // Conexao/PASSWORD is never read.
    const QByteArray env = qgetenv(QByteArray("CURVAABC_").append(name).constData());
    if (!env.isNull())
        return QString::fromUtf8(env);
    QString file = qEnvironmentVariable("CURVAABC_SETTINGS");
    // An unset or empty CURVAABC_SETTINGS falls back to the file in the user's configuration
    // folder.
    if (file.isEmpty())
        file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
               + QStringLiteral("/curvaabc/conexao.ini");
    // Without the file every setting reads as an empty string, so the connection parameters end in
    // "=" with nothing after it.
    if (!QFileInfo::exists(file))
        return QString();
    QSettings settings(file, QSettings::IniFormat);
    // The "Conexao/" prefix is how QSettings addresses the [Conexao] section of an INI file.
    return settings.value(QStringLiteral("Conexao/") + QLatin1String(name)).toString();
}

} // namespace configuracao

namespace {

// Oracle takes the role password as an identifier; quoting keeps a setting from adding
// anything to the statement. The message never repeats the password.
QString RolePasswordToken()
{
    const QString password = configuracao::Ler(configuracao::kRolePassword);
    if (password.isEmpty())
        throw db::EDatabaseError(QStringLiteral("A senha do papel ORVIX_USER não está configurada (CURVAABC_ROLE_PASSWORD)."));
    if (password.contains(u'"'))
        throw db::EDatabaseError(QStringLiteral("A senha do papel ORVIX_USER configurada contém aspas duplas, que não são aceitas."));
    // For example, the password abc becomes the token "abc", quotes included.
    return u'"' + password + u'"';
}

} // namespace

TDataModule_Library::TDataModule_Library(QObject *owner)
    : QObject(owner), Database1(std::make_unique<db::TDatabase>()), cxLocalizer(new app::TLocalizer(this))
{
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1->SetDatabaseName(QStringLiteral("Data_Base"));
    Database1->SetDriverName(QStringLiteral("ORACLE"));
    Database1->LoginPrompt = false;
    // The parameters are read once, here, so settings changed later only take effect in a new data
    // module.
    Database1->SetParams(DesignTimeParams());
    // The handler captures this; Database1 is owned by the module and is reset in the destructor,
    // so the callback does not outlive it.
    Database1->AfterConnect = [this](db::TDatabase &sender) { Database1AfterConnect(sender); };
    cxLocalizer->setObjectName(QStringLiteral("cxLocalizer"));
    // Qt's own dialogs speak Portuguese; the localisation file, activated later, still wins
    // wherever it has a text.
    QtTranslation = app::InstallQtTranslation(this);
    // The localiser is created above, so the create handler can load its file.
    app::Guard(this, [this] { DataModuleCreate(this); });
}

TDataModule_Library::~TDataModule_Library()
{
    // lets go of a host connection without closing it
    Database1.reset();
}

QStringList TDataModule_Library::DesignTimeParams()
{
    using namespace configuracao;
    return {
        QStringLiteral("SERVER NAME=") + Ler(kServerName),
        QStringLiteral("NET PROTOCOL=TNS"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"),
        QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),
        QStringLiteral("USER NAME=") + Ler(kUserName),
        QStringLiteral("PASSWORD=") + Ler(kPassword),
        QStringLiteral("DEFAULT COMPANY=1"),
    };
}

QString TDataModule_Library::LocalizerFileName()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("traducaodevexpress.ini"));
}

// Without the file the localiser is never loaded or activated, and the toolkit keeps its built-in
// texts.
void TDataModule_Library::DataModuleCreate(QObject *)
{
    const QString fileName = LocalizerFileName();
    if (!QFileInfo::exists(fileName))
        return;
    cxLocalizer->LoadFromFile(fileName);
    cxLocalizer->SetLanguageIndex(1);
    cxLocalizer->SetActive(true);
}

void TDataModule_Library::Database1AfterConnect(db::TDatabase &sender)
{
    // A fresh query on "Data_Base" runs the three statements one after another; if the role
    // password is missing or contains quotes, RolePasswordToken throws before any statement runs.
    auto q = std::make_unique<db::TQuery>(QStringLiteral("Data_Base"));
    q->SQL << QStringLiteral("SET ROLE ORVIX_USER IDENTIFIED BY ") + RolePasswordToken();
    q->ExecSQL();
    q->SQL.clear();
    q->SQL << QStringLiteral("BEGIN ORVIX.SET_NLS_PARAMETERS; END;");
    q->ExecSQL();
    q->SQL.clear();
    q->SQL << QStringLiteral("BEGIN ORVIX.PKG_ORVIX.SET_EMPRESA(:empresa); END;");
    // DEFAULT COMPANY is read back from the parameters built by DesignTimeParams, where it is 1; a
    // value that is not a number, such as empty text, also gives 1, while "3" gives 3.
    double empresa = 1;
    if (!app::TryStrToFloat(sender.ParamByName(QStringLiteral("DEFAULT COMPANY")), empresa))
        empresa = 1;
    q->ParamByName(QStringLiteral("empresa")).SetAsFloat(empresa);
    q->ExecSQL();
}

// Switches the session's company on the same connection name, with no check of the code passed.
void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    auto q = std::make_unique<db::TQuery>(QStringLiteral("Data_Base"));
    q->SQL << QStringLiteral("BEGIN ORVIX.PKG_ORVIX.SET_EMPRESA(:empresa); END;");
    q->ParamByName(QStringLiteral("empresa")).SetAsFloat(codigo_empresa);
    q->ExecSQL();
}
