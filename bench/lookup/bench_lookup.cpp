// The search dialogs over a caller statement of 1,000,000 rows: time until the dialog shows
// its first rows and how many rows it fetched for them, a "Contendo" search likewise, the
// rows the single-hit test fetches beyond those shown, and what OK fetches; then the
// multi-select dialog over the first 100,000 suppliers: tick all, untick all and invert, the
// same walk with a change notice per row for comparison, and OK with every row ticked.
//
// Usage: bench_lookup [rows]   (runs offscreen unless QT_QPA_PLATFORM says otherwise)
//        bench_lookup --look [rows]   opens each dialog on the display for a person to use
//        bench_lookup --look-multi [rows]   opens only the multi-select dialog

#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/C_PesquisaGlobal5Report.h"

#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/hostdb/HostDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// Sixteen surnames, picked with next() % 16, so the modulo has to change if this list changes
// size.
const char *const kNomes[] = {"SILVA", "SOUZA", "OLIVEIRA", "SANTOS", "PEREIRA", "LIMA", "COSTA", "RIBEIRO",
                              "ALMEIDA", "CARVALHO", "GOMES", "MARTINS", "ARAÚJO", "MELO", "BARBOSA", "ROCHA"};
// Six trades, picked with next() % 6.
const char *const kRamos[] = {"COMÉRCIO", "INDÚSTRIA", "DISTRIBUIDORA", "SERVIÇOS", "TRANSPORTES", "AÇOS"};

// Inserts `rows` suppliers with codes 1 to `rows` into the supplier table. It uses one prepared
// statement that is rebound for each row. Each name has the shape "<surname> <surname> <trade>
// LTDA <i>", so the row's own code ends the name. The single-hit search further down depends on
// that.
void fill(sqlite3 *h, int rows)
{
    // One transaction around every insert. Without it SQLite commits each row on its own, which is
    // far slower at a million rows.
    sqlite3_exec(h, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h,
                       "insert into orvix_mat.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, CIDADE, UF) "
                       "values (?1, ?2, ?3, ?4, ?5)",
                       -1, &st, nullptr);
    // The seed is fixed, so every run builds the same names. Fetch counts and search hits can then
    // be compared between runs.
    unsigned seed = 12345;
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is well defined and the same on every
    // platform.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 1; i <= rows; ++i) {
        const QByteArray nome = QByteArray(kNomes[next() % 16]) + ' ' + kNomes[next() % 16] + ' ' + kRamos[next() % 6] +
                                " LTDA " + QByteArray::number(i);
        // CGC is 10000000000000 + i, a distinct 14-digit value per row; row 7 gives
        // 10000000000007.
        const QByteArray cgc = QByteArray::number(10000000000000LL + i);
        sqlite3_bind_int(st, 1, i);
        // SQLITE_TRANSIENT makes SQLite copy the text, because nome and cgc are destroyed at the
        // end of each iteration. The literals below live for the whole program, so SQLITE_STATIC
        // is enough for them.
        sqlite3_bind_text(st, 2, nome.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, cgc.constData(), -1, SQLITE_TRANSIENT);
        // Rows whose code is a multiple of 7 (7, 14, 21…) get CURITIBA/PR and the rest SÃO
        // PAULO/SP. The look mode's ATIVO column is derived from this UF.
        sqlite3_bind_text(st, 4, i % 7 ? "SÃO PAULO" : "CURITIBA", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 5, i % 7 ? "SP" : "PR", -1, SQLITE_STATIC);
        sqlite3_step(st);
        // Reset lets the same statement run again. Every parameter is bound afresh on the next
        // pass.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "commit", nullptr, nullptr, nullptr);
}

// Runs `action` once the dialog is up and its pending events (the first paint) are done.
void whenShown(forms::TForm *dialog, std::function<void()> action)
{
    // The timer fires on every idle pass of the event loop until the dialog is visible. It then
    // stops and deletes itself, so the action runs exactly once. Callers arm it before calling the
    // dialog's Open, and the action runs while the dialog is up.
    auto *timer = new QTimer();
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, dialog, action] {
        if (!dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        // Flushes what is still pending, chiefly the first paint, so the time read by the action
        // includes it.
        QApplication::processEvents();
        action();
    });
    timer->start();
}

// The rows the grid's model reports, which can be fewer than the query has fetched.
int shownRows(forms::TDBGrid *grid)
{
    return grid->Model()->rowCount();
}

} // namespace

int main(int argc, char **argv)
{
    hostdb::ConfigureOwnedSqlite();
    // Brazilian locale plus the offscreen platform by default, so the benchmark runs without a
    // display. A QT_QPA_PLATFORM already set in the environment is kept.
    qputenv("LC_ALL", "pt_BR.UTF-8");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The --look flags are accepted only as the first argument. They are dropped from argv, so
    // argv[1] becomes the row count and QApplication never sees them.
    const bool onlyMulti = argc > 1 && qstrcmp(argv[1], "--look-multi") == 0;
    const bool look = onlyMulti || (argc > 1 && qstrcmp(argv[1], "--look") == 0);
    if (look) {
        --argc;
        ++argv;
    }
    QApplication qapp(argc, argv);
    // Defaults to 1,000,000 rows. A non-numeric argument gives 0 through atoi.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    app::FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");

    hostdb::RegisterOracleDriver();
    // A fresh in-memory database is filled on every run, so the fill time printed below is part of
    // each run.
    hostdb::HandlePtr handle = hostdb::OpenMemoryHostDatabase();
    QElapsedTimer clock;
    clock.start();
    fill(handle.get(), rows);
    std::printf("filled %d suppliers in %.1f s\n", rows, clock.elapsed() / 1000.0);
    db::TDatabase database;
    database.SetDatabaseName(QStringLiteral("Data_Base"));
    database.SetHandle(handle.get());
    // Exceptions raised inside the application are printed to stdout, so an offscreen run still
    // reports them.
    app::Application()->OnException = [](QObject *, const std::exception &e) {
        std::printf("error: %s\n", e.what());
    };
    const QString sql = QStringLiteral("select CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, CIDADE, UF from orvix_mat.fornecedor");
    // Look mode: each dialog is opened for a person to use, and only its result is printed.
    // Nothing is timed.
    if (look && !onlyMulti) {
        auto *f1 = app::Application()->CreateForm<TF_PesquisaGlobal>();
        // The parameter dialog filters through the :WordSearch parameter of its own statement.
        f1->Query->SQL = QStringList{sql + QStringLiteral(" where upper(RAZAO_SOCIAL) like :WordSearch")};
        f1->WordSearch = true;
        std::printf("TF_PesquisaGlobal: %s\n", qPrintable(f1->Open().toString()));
        auto *f2 = app::Application()->CreateForm<TF_PesquisaGlobal2>();
        std::printf("TF_PesquisaGlobal2: %s\n", qPrintable(f2->Open(sql, 1, 2, 1, pgWordSearch).toString()));
        auto *f5 = app::Application()->CreateForm<TF_PesquisaGlobal5>();
        std::printf("TF_PesquisaGlobal5: %s\n",
                    qPrintable(f5->Open(QStringLiteral("select ROWID, CODIGO_FORNECEDOR, RAZAO_SOCIAL, CIDADE, UF "
                                                       "from orvix_mat.fornecedor"),
                                        2, 3, 3, pgWordSearch, QStringLiteral("RAZAO_SOCIAL"))
                                   .toString()));
        std::printf("TF_PesquisaGlobal5, rows only: %s\n",
                    qPrintable(f5->Open(sql, 1, 1, 1, pgSingle).toString()));
        forms::Free(f1);
        forms::Free(f2);
        forms::Free(f5);
    }
    if (look) {
        auto *f6 = app::Application()->CreateForm<TF_PesquisaGlobal5Report>();
        // SEL is the tick column and starts at 0 for every row. ATIVO is 0 for PR rows and 1 for
        // the others.
        f6->parametrosPesquisa.Sql = QStringLiteral(
            "select 0 as SEL, CODIGO_FORNECEDOR, RAZAO_SOCIAL, CIDADE, UF, "
            "case when UF = 'PR' then 0 else 1 end as ATIVO from orvix_mat.fornecedor");
        f6->parametrosPesquisa.utilizaMultiplasSelecao = true;
        // No list comes back when the dialog gives none; otherwise the count and the first ten
        // values are printed.
        const std::optional<QStringList> escolhidos = f6->Open();
        std::printf("TF_PesquisaGlobal5Report: %s\n",
                    escolhidos ? qPrintable(QStringLiteral("%1 values: ").arg(escolhidos->size()) +
                                            QStringList(escolhidos->mid(0, 10)).join(u','))
                               : "no list");
        forms::Free(f6);
        database.SetHandle(nullptr);
        return 0;
    }

    // The locate dialog: first rows, a "Contendo" search, a single hit, OK.
    {
        auto *f = app::Application()->CreateForm<TF_PesquisaGlobal5>();
        // A fixed size keeps the number of rows the grid asks for the same from run to run.
        f->resize(540, 438);
        double firstRows = 0, contendo = 0, unique = 0, ok = 0;
        int fetchedFirst = 0, shownFirst = 0, fetchedContendo = 0, shownContendo = 0, fetchedTest = 0,
            shownTest = 0, fetchedOk = 0;
        QVariant uniqueResult;
        clock.restart();
        // Everything is measured inside one showing: first rows, then the "Contendo" search, then
        // OK, which closes the dialog and lets Open return.
        whenShown(f, [&] {
            firstRows = clock.nsecsElapsed() / 1e6;
            fetchedFirst = f->Query->FetchedCount();
            shownFirst = shownRows(f->DBGrid1);
            // "Contendo" on a common word: two or more rows, the dialog stays open
            f->ComboBox2->setCurrentText(QStringLiteral("Contendo"));
            f->Word_Search->SetText(QStringLiteral("silva"));
            clock.restart();
            app::Guard(f, [&] { f->B_Localiza->Click(); });
            // Read right after the click, before any event is processed. It therefore counts only
            // what the search fetched on its own to test for a single hit, before the grid
            // painted.
            fetchedTest = f->Query->FetchedCount();
            // Lets the grid paint the new result, which may fetch further rows; those are counted
            // in fetchedContendo.
            QApplication::processEvents();
            contendo = clock.nsecsElapsed() / 1e6;
            fetchedContendo = f->Query->FetchedCount();
            shownContendo = shownTest = shownRows(f->DBGrid1);
            // OK: the row in hand, nothing more fetched
            clock.restart();
            // The difference around the click is what OK itself fetched.
            const int before = f->Query->FetchedCount();
            f->B_OK->Click();
            ok = clock.nsecsElapsed() / 1e6;
            fetchedOk = f->Query->FetchedCount() - before;
        });
        // Open returns only once the action has clicked OK, so every value printed below is
        // already set.
        const QVariant result = f->Open(sql, 1, 2, 1, pgWordSearch);
        std::printf("locate dialog, %d rows:\n", rows);
        std::printf("  first rows shown after %.1f ms; fetched %d, grid shows %d\n", firstRows, fetchedFirst, shownFirst);
        std::printf("  \"Contendo\" search shown after %.1f ms; fetched %d, grid shows %d\n", contendo, fetchedContendo,
                    shownContendo);
        std::printf("  single-hit test fetched %d rows before the grid asked for %d\n", fetchedTest, shownTest);
        std::printf("  OK took %.3f ms and fetched %d more rows (result %s)\n", ok, fetchedOk,
                    qPrintable(result.toString()));

        // A unique name at the end of the table: the whole table is scanned, one row confirms.
        clock.restart();
        whenShown(f, [&] {
            // Restarted inside the action, so the time excludes the showing of the dialog and its
            // first rows.
            clock.restart();
            f->ComboBox2->setCurrentText(QStringLiteral("Contendo"));
            // With "Contendo", "ltda <rows>" matches only the last row, because no code is larger
            // than rows. For example, "ltda 1000000" finds row 1,000,000 alone, so the search must
            // scan the whole table.
            f->Word_Search->SetText(QStringLiteral("ltda %1").arg(rows));
            app::Guard(f, [&] { f->B_Localiza->Click(); });
            unique = clock.nsecsElapsed() / 1e6;
            // If the single hit already closed the dialog there is nothing to do. Otherwise it is
            // cancelled so that Open returns.
            if (f->isVisible())
                f->SetModalResult(app::mrCancel);
        });
        uniqueResult = f->Open(sql, 1, 2, 1, pgWordSearch);
        std::printf("  a unique \"Contendo\" match at the table's end confirmed after %.1f ms (result %s)\n", unique,
                    qPrintable(uniqueResult.toString()));
        forms::Free(f);
    }

    // The operator dialog and the parameter dialog: first rows.
    {
        auto *f = app::Application()->CreateForm<TF_PesquisaGlobal2>();
        double firstRows = 0;
        int fetched = 0;
        clock.restart();
        whenShown(f, [&] {
            firstRows = clock.nsecsElapsed() / 1e6;
            fetched = f->Query->FetchedCount();
            // Only the first rows are measured; Cancel closes the dialog at once.
            f->B_Cancela->Click();
        });
        f->Open(sql, 1, 2, 1, pgWordSearch);
        std::printf("operator dialog: first rows after %.1f ms, fetched %d\n", firstRows, fetched);
        forms::Free(f);
    }
    {
        auto *f = app::Application()->CreateForm<TF_PesquisaGlobal>();
        f->Query->SQL = QStringList{sql + QStringLiteral(" where upper(RAZAO_SOCIAL) like :WordSearch")};
        f->WordSearch = true;
        double firstRows = 0;
        int fetched = 0;
        clock.restart();
        whenShown(f, [&] {
            firstRows = clock.nsecsElapsed() / 1e6;
            fetched = f->Query->FetchedCount();
            f->B_Cancela->Click();
        });
        f->Open();
        std::printf("parameter dialog: first rows after %.1f ms, fetched %d\n", firstRows, fetched);
        forms::Free(f);
    }
    // The multi-select dialog: tick all, untick all, invert over 100,000 rows.
    {
        // The multi-select test is capped at 100,000 rows, or covers every row when fewer were
        // filled.
        const int marcadas = std::min(rows, 100000);
        auto *f = app::Application()->CreateForm<TF_PesquisaGlobal5Report>();
        // Codes run from 1 to rows, so "<= marcadas" selects exactly marcadas rows.
        f->parametrosPesquisa.Sql = QStringLiteral("select 0 as SEL, CODIGO_FORNECEDOR, RAZAO_SOCIAL, CIDADE, UF "
                                                   "from orvix_mat.fornecedor where CODIGO_FORNECEDOR <= %1")
                                        .arg(marcadas);
        f->parametrosPesquisa.utilizaMultiplasSelecao = true;
        double todas = 0, nenhuma = 0, inverte = 0, inverteDeNovo = 0, porLinha = 0;
        int ok = 0;
        whenShown(f, [&] {
            // Each click is followed by processEvents, so the time includes the grid's repaint
            // after the change.
            auto medir = [&](forms::TSpeedButton *botao) {
                clock.restart();
                botao->Click();
                QApplication::processEvents();
                return clock.nsecsElapsed() / 1e6;
            };
            // the first walk also fetches the rows
            todas = medir(f->b_SelecionarTodos);
            nenhuma = medir(f->b_DesmarcarTodos);
            inverte = medir(f->b_InverterSelecao);
            // The four walks go through all ticked, none ticked, all ticked again (inverted from
            // none), and none again.
            inverteDeNovo = medir(f->b_InverterSelecao);
            // the same walk announcing every change, as the grid saw it before the batching
            db::TQuery &q = *f->Query;
            // The per-row walk covers at most 20,000 rows and is scaled up. For example, 20,000
            // rows in 1,500 ms with marcadas 100,000 is reported as 7,500 ms.
            const int linhas = std::min(marcadas, 20000);
            clock.restart();
            q.First();
            for (int i = 0; i < linhas && !q.Eof(); ++i, q.Next())
                q.Fields(0).SetValue(QStringLiteral("1"));
            QApplication::processEvents();
            porLinha = clock.nsecsElapsed() / 1e6 * marcadas / linhas;
            // Ticks every row again so that OK returns all of them. The clock started here is read
            // only after Open returns, so confirma includes closing the dialog and building the
            // list.
            f->b_SelecionarTodos->Click();
            clock.restart();
            f->B_OK->Click();
        });
        const std::optional<QStringList> lista = f->Open();
        const double confirma = clock.nsecsElapsed() / 1e6;
        // -1 when Open gives back no list.
        ok = lista ? static_cast<int>(lista->size()) : -1;
        std::printf("multi-select dialog, %d rows:\n", marcadas);
        std::printf("  tick all %.0f ms (fetching the rows), untick all %.0f ms, invert %.0f ms, invert again %.0f ms\n",
                    todas, nenhuma, inverte, inverteDeNovo);
        std::printf("  the same walk with a notice per row: about %.0f ms (from %d rows)\n", porLinha,
                    std::min(marcadas, 20000));
        std::printf("  OK with every row ticked returned %d values after %.0f ms\n", ok, confirma);
        forms::Free(f);
    }
    // Detaches the database from the handle before the handle is released at the end of main.
    database.SetHandle(nullptr);
    return 0;
}
