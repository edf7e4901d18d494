#pragma once
// A host database in memory for the search dialogs' tests: the connection component
// Data_Base on it, suppliers whose names are the sentinel texts, the errors that reach the
// application's error event, and the statements that reach the database.

#include "platform/app/Application.h"
#include "platform/db/Database.h"
#include "platform/hostdb/HostDatabase.h"

#include <QStringList>
#include <QtTest>

#include <sqlite3.h>

#include <cstring>

namespace fixture {

// The sentinel texts: quotes, statement pieces, wildcards, comment marks, the marker lines,
// parameter marks, blanks, letters beyond ASCII in every case, long texts (the longest a
// search takes, and longer), a line break.
inline QStringList SentinelTexts()
{
    return {QStringLiteral("O'Brien"),
            QStringLiteral("'"),
            QStringLiteral("''"),
            QStringLiteral("x' OR '1'='1"),
            QStringLiteral("'; DELETE FROM orvix_mat.fornecedor; --"),
            QStringLiteral("%"),
            QStringLiteral("A_C"),
            QStringLiteral("ABC"),
            QStringLiteral("-- x"),
            QStringLiteral("/*"),
            QStringLiteral("*/"),
            QStringLiteral("/* Clausula WHERE */"),
            QStringLiteral("/* Clausula ORDER BY */"),
            QStringLiteral(":WordSearch"),
            QStringLiteral(":x"),
            QStringLiteral("?1"),
            QStringLiteral("\"q\""),
            QStringLiteral("\\"),
            QStringLiteral("  palavra  "),
            QStringLiteral("ação"),
            QStringLiteral("AÇÃO"),
            QStringLiteral("Ação"),
            QString(),
            QString(4000, u'z'),
            QString(60000, u'y'),
            QStringLiteral("linha\num"),
            QString(1000, u'x')};
}

class PesquisaDb {
public:
    PesquisaDb() : handle(hostdb::OpenMemoryHostDatabase())
    {
        hostdb::RegisterOracleDriver();
        database.SetDatabaseName(QStringLiteral("Data_Base"));
        database.SetHandle(handle.get());
        sqlite3_trace_v2(handle.get(), SQLITE_TRACE_STMT, &PesquisaDb::onStatement, this);
        const QStringList texts = SentinelTexts();
        for (int i = 0; i < texts.size(); ++i)
            addSupplier(i + 1, texts[i], i % 3 == 0 ? QString() : QStringLiteral("CIDADE %1").arg(i % 4));
        app::Application()->OnException = [this](QObject *, const std::exception &e) {
            errors << QString::fromUtf8(e.what());
        };
    }
    ~PesquisaDb()
    {
        app::Application()->OnException = nullptr;
        sqlite3_trace_v2(handle.get(), 0, nullptr, nullptr);
        database.SetHandle(nullptr);
    }

    void addSupplier(int code, const QString &name, const QString &city) const
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(handle.get(),
                           "INSERT INTO orvix_mat.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CIDADE) VALUES (?1, ?2, ?3)",
                           -1, &st, nullptr);
        sqlite3_bind_int(st, 1, code);
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(st, 2, n.constData(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
        const QByteArray c = city.toUtf8();
        if (city.isNull())
            sqlite3_bind_null(st, 3);
        else
            sqlite3_bind_text(st, 3, c.constData(), static_cast<int>(c.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        QVERIFY2(rc == SQLITE_DONE, sqlite3_errmsg(handle.get()));
    }

    // Rows of every table of the three schemas, as one text to compare.
    QString rowCounts() const
    {
        QStringList counts;
        for (const char *schema : hostdb::kSchemas) {
            const QString tables = QStringLiteral("select name from %1.sqlite_master where type = 'table' order by name")
                                       .arg(QString::fromLatin1(schema));
            for (const QString &table : column(tables))
                counts << table + u'=' + column(QStringLiteral("select count(*) from %1.%2").arg(QString::fromLatin1(schema), table)).value(0);
        }
        return counts.join(u' ');
    }

    QStringList column(const QString &sql) const
    {
        QStringList out;
        sqlite3_stmt *st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(handle.get(), text.constData(), -1, &st, nullptr) != SQLITE_OK) {
            qWarning("%s: %s", text.constData(), sqlite3_errmsg(handle.get()));
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    }

    // Statements that reached the database and contain the text.
    int statementsWith(const QString &text) const
    {
        int n = 0;
        for (const QString &s : statements)
            n += s.contains(text, Qt::CaseInsensitive);
        return n;
    }

    hostdb::HandlePtr handle;
    db::TDatabase database;
    QStringList errors;
    QStringList statements;

private:
    static int onStatement(unsigned, void *self, void *, void *text)
    {
        const char *sql = static_cast<const char *>(text);
        if (sql && std::strncmp(sql, "--", 2) != 0)
            static_cast<PesquisaDb *>(self)->statements << QString::fromUtf8(sql);
        return 0;
    }
};

// SQL's LIKE with % and _ and no escape, comparing with regard to case.
inline bool Like(const QString &text, const QString &pattern)
{
    const QList<uint> t = text.toUcs4();
    const QList<uint> p = pattern.toUcs4();
    // positions after the last %, for backtracking
    qsizetype ti = 0, pi = 0, star = -1, mark = 0;
    while (ti < t.size()) {
        if (pi < p.size() && (p[pi] == u'_' || (p[pi] != u'%' && p[pi] == t[ti]))) {
            ++ti;
            ++pi;
        } else if (pi < p.size() && p[pi] == u'%') {
            star = pi++;
            mark = ti;
        } else if (star >= 0) {
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == u'%')
        ++pi;
    return pi == p.size();
}

// The text without the blanks and control characters at either end.
inline QString Trimmed(const QString &s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s.at(a).unicode() <= u' ')
        ++a;
    while (b > a && s.at(b - 1).unicode() <= u' ')
        --b;
    return s.mid(a, b - a);
}

} // namespace fixture
