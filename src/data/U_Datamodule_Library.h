#pragma once
// The module's one shared data module: the connection component "Data_Base" that every
// query names, the set-up statements after a connection of its own, the company switch,
// the language dispatcher and the localiser of the toolkit's built-in texts.

#include "platform/app/Localizer.h"
#include "platform/db/Database.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// Stand-in for the language dispatcher: the languages, by number, of the windows that
// register per-language texts (none of this module's do).
class TsiLangDispatcher {
public:
    QStringList LangNames{QStringLiteral("Portuguese"), QStringLiteral("Spanish"),
                          QStringLiteral("English")};
    // Any number is accepted; the design-time language is 1.
    int ActiveLanguage = 1;
};

// Connection settings that are never built into the module. Each comes from the environment
// variable CURVAABC_<NAME> or, when that is unset, from the key <NAME> of the section
// [Conexao] of the settings file named by CURVAABC_SETTINGS (default: curvaabc/conexao.ini
// in the user's configuration folder). Missing settings read as empty.
// Start-up reads them while the host loads the library, possibly before the library's own
// dynamic initialisers have run, so the names are constant-initialised (constinit): they
// hold their text from the first instruction on.
namespace configuracao {
inline constinit const char kServerName[] = "SERVER_NAME";
inline constinit const char kUserName[] = "USER_NAME";
inline constinit const char kPassword[] = "PASSWORD";
inline constinit const char kRolePassword[] = "ROLE_PASSWORD";
QString Ler(const char *name);
} // namespace configuracao

class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    // Runs the create handler; a failure there goes to the application's error handling and
    // creation goes on.
    explicit TDataModule_Library(QObject *owner = nullptr);
    ~TDataModule_Library() override;

    TsiLangDispatcher siLangDispatcher_Main;
    std::unique_ptr<db::TDatabase> Database1;
    app::TLocalizer *cxLocalizer;
    // Qt's Portuguese translation; none when Qt's translations are not installed.
    QTranslator *QtTranslation = nullptr;

    void DataModuleCreate(QObject *sender);
    void Database1AfterConnect(db::TDatabase &sender);
    void SetEmpresa(double codigo_empresa);

    // The design-time parameter list of Database1, settings filled in.
    static QStringList DesignTimeParams();
    // The name of the localisation file, beside the executable of the process.
    static QString LocalizerFileName();
};

// The shared data module created at start-up; empty before it and after release.
extern TDataModule_Library *DataModule_Library;
