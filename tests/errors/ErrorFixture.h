/*
 * The constructor starts the host, syncs it to a new HostDb, pins the server clock at 05/03/2024
 * 10:00 and makes company 1 current. The destructor clears g_routines, exits the host and only
 * then drops the database. replaceRoutines registers three SQL functions under the host's routine
 * names on that connection and points g_routines at the fixture's Routines. The callbacks receive
 * no user data, so they record into that object and read from it how to answer. Tests raise an
 * error and then read the counters and arguments from routines.
 */
#pragma once
// The module started and handed an in-memory host database, with the host's error routines
// replaceable by stand-ins that record how they were called.

#include "platform/app/Application.h"
#include "host/CurvaABC.h"

#include "../data/HostDbFixture.h"

#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace fixture {

// What the replaced routines saw and should answer.
struct Routines {
    // Each raw message passed to the message routine, in call order.
    QStringList mensagemArgs;
    // Chooses the message routine's answer: the raw text with a prefix, SQL NULL, or an SQL error.
    enum class Traducao { Prefixada, Nula, Falha } traducao = Traducao::Prefixada;
    // When true, the recording routine fails before copying any row.
    bool gravaFalha = false;
    int gravaCount = 0;
    int zeraCount = 0;
};

// The functions are registered with null user data, so they reach the current fixture's Routines
// only through this pointer, which is set by replaceRoutines and cleared by the destructor.
inline Routines *g_routines = nullptr;

inline void Mensagem(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString raw = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
    g_routines->mensagemArgs << raw;
    switch (g_routines->traducao) {
    case Routines::Traducao::Nula:
        sqlite3_result_null(ctx);
        return;
    case Routines::Traducao::Falha:
        sqlite3_result_error(ctx, "ORA-06550: mensagem_erro inválida", -1);
        return;
    case Routines::Traducao::Prefixada:
        break;
    }
    const QByteArray out = (QStringLiteral("Traduzido: ") + raw).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because out is destroyed when
    // the function returns.
    sqlite3_result_text(ctx, out.constData(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

inline void Grava(sqlite3_context *ctx, int, sqlite3_value **)
{
    ++g_routines->gravaCount;
    if (g_routines->gravaFalha) {
        // Fails before the copy, so the detected rows stay and nothing reaches
        // INCONSISTENCIA_CONTABILIZACAO.
        sqlite3_result_error(ctx, "ORA-20010: falha ao gravar inconsistências", -1);
        return;
    }
    // the recording copies the pending rows of the company, as the host's routine does
    sqlite3_exec(sqlite3_context_db_handle(ctx),
                 "INSERT INTO orvix_fis.INCONSISTENCIA_CONTABILIZACAO "
                 "(CODIGO_EMPRESA, DATA, ESPECIE, CHAVE, DOCUMENTO, DESCRICAO_ERRO) "
                 "SELECT CODIGO_EMPRESA, DATA, ESPECIE, CHAVE, DOCUMENTO, DESCRICAO_ERRO "
                 "FROM orvix_fis.INCONSISTENCIA_DETECTADA",
                 nullptr, nullptr, nullptr);
    sqlite3_result_null(ctx);
}

inline void Zera(sqlite3_context *ctx, int, sqlite3_value **)
{
    ++g_routines->zeraCount;
    // The statement has no WHERE, so it empties the detected rows of every company.
    sqlite3_exec(sqlite3_context_db_handle(ctx), "DELETE FROM orvix_fis.INCONSISTENCIA_DETECTADA", nullptr,
                 nullptr, nullptr);
    sqlite3_result_null(ctx);
}

class ModuleWithHostDb {
public:
    ModuleWithHostDb()
    {
        // Startup runs before the database exists, and DBSync then hands the host its connection.
        host::Startup();
        db = std::make_unique<HostDb>();
        host::DBSync(db->get());
        db->pinServerClock(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        db->exec(QStringLiteral("INSERT INTO orvix_fis.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Orvix Matriz')"));
        db->exec(QStringLiteral("INSERT OR REPLACE INTO temp.ORVIX_SESSAO (NOME, VALOR) VALUES ('EMPRESA', 1)"));
    }
    ~ModuleWithHostDb()
    {
        // Cleared first, so no callback can reach a Routines that is being destroyed.
        g_routines = nullptr;
        host::LibExit();
        // The database is dropped last, after the host has exited.
        db.reset();
    }

    // Replaces the host's error routines by the recording stand-ins.
    void replaceRoutines()
    {
        g_routines = &routines;
        // A function registered under an existing name and argument count on this connection
        // replaces it for later statements; the counts 1, 0 and 0 must match those the host's
        // statements use.
        sqlite3_create_function_v2(db->get(), "ORVIX__PKG_ERRO__MENSAGEM_ERRO", 1, SQLITE_UTF8, nullptr, &Mensagem,
                                   nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db->get(), "ORVIX_FIS__PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA", 0,
                                   SQLITE_UTF8, nullptr, &Grava, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db->get(), "ORVIX_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA", 0,
                                   SQLITE_UTF8, nullptr, &Zera, nullptr, nullptr, nullptr);
    }

    // Inserts one detected NFE row with a fixed key and document; the defaults give company 1 on
    // 2024-03-01.
    void addPending(const QString &descricao, int empresa = 1, const QString &data = QStringLiteral("2024-03-01"))
    {
        db->exec(QStringLiteral("INSERT INTO orvix_fis.INCONSISTENCIA_DETECTADA "
                                "(CODIGO_EMPRESA, DATA, ESPECIE, CHAVE, DOCUMENTO, DESCRICAO_ERRO) "
                                "VALUES (?1, ?2, 'NFE', '123', '1001/2024', ?3)"),
                 {empresa, data, descricao});
    }

    // Raises the error inside an event handler of the module, as a window would.
    static void RaiseInHandler(const QString &message)
    {
        // message is captured by reference and is read only while Guard runs the lambda and
        // handles the exception it throws.
        app::Guard(nullptr, [&] { throw std::runtime_error(message.toStdString()); });
    }

    Routines routines;
    std::unique_ptr<HostDb> db;
};

} // namespace fixture
