// The search dialogs as their callers and users meet them: texts and layout, the keyboard
// map, the statement after searches and title clicks, hostile search values, the parameter
// dialog's reordering, the locate dialog's single hit, and what a call leaves for the next.

#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"

#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/FormatSettings.h"

#include "DateSearchCases.h"
#include "HostileSearchCases.h"
#include "PesquisaFixture.h"
#include "TestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QtTest>

#include <functional>
#include <memory>
#include <set>

namespace {

// The caller's statement for the operator and locate dialogs; statementShape expects it to appear
// unchanged inside a SELECT * FROM ( ... ) wrapper, and outOfRangePositionsAndEmptyResults
// replaces it at that position.
const QString kFornecedores = QStringLiteral(
    "select CODIGO_FORNECEDOR, RAZAO_SOCIAL, CIDADE from orvix_mat.fornecedor");
using hostilecases::kComParametro;

using hostilecases::Codigos;
using hostilecases::Cria;
using hostilecases::DentroDoDialogo;
using hostilecases::FormDeleter;
using hostilecases::Ordenados;

// Joins the menu item's text and shortcut with " | ", so an item "&Pesquisar" bound to F3 gives
// "&Pesquisar | F3". A form without a child of that object name gives "(none)", so a missing item
// fails the layout comparison instead of dereferencing null.
QString Atalho(forms::TForm *f, const QString &item)
{
    auto *acao = f->findChild<forms::TMenuItem *>(item);
    return acao ? acao->text() + QStringLiteral(" | ") + acao->shortcut().toString() : QStringLiteral("(none)");
}

} // namespace

class TestPesquisa : public QObject {
    Q_OBJECT

private slots:
    // Each test function starts from the Brazilian locale and fresh format settings, with the
    // short date format fixed to dd/mm/yyyy, so that date values typed in
    // dateColumnSearchedAsShown are read the same way on every run.
    void init()
    {
        testsupport::UseBrazilianLocale();
        app::ResetFormatSettings();
        app::FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    }

    // Once pending messages are processed, no top-level window may still be visible and no
    // override cursor may remain. A dialog left open fails the test that opened it and names the
    // widget.
    void cleanup()
    {
        app::Application()->ProcessMessages();
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        QVERIFY(!QApplication::overrideCursor());
    }

    // One row per dialog. Each expected list follows the order in which textsAndLayout builds its
    // list: caption, size, toolbar name, the three buttons, four menu shortcuts, three radios and
    // the panel height. The operator list and the Localizar button follow only for dialogs that
    // have them.
    void textsAndLayout_data()
    {
        QTest::addColumn<QString>("dialogo");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("parameter search")
            << "F_PesquisaGlobal"
            << QStringList{"Pesquisa ", "426x336", "ToolBar1", "&OK 76", "&Cancela 76", "&Tabela hidden",
                           "&Pesquisar | F3", "OK | Return", "Cancela | Esc", "Pesquisar2: &Localizar | Return",
                           "Conteúdo checked", "Iniciado por", "Finalizado por", "panel 62"};
        QTest::newRow("operator search")
            << "F_PesquisaGlobal2"
            << QStringList{"Pesquisa ", "705x440", "ToolBar1", "&OK 76", "&Cancela 76", "&Tabela hidden",
                           "&Pesquisar | F3", "OK | Return", "Cancela | Esc", "Localizar1: &Localizar | Return",
                           "&Maiúsculas checked", "Mi&núsculas", "&Idêntico", "panel 51",
                           "Contendo,Iniciado,Finalizado,=,<,<=,>,>=,<>"};
        QTest::newRow("locate search")
            << "F_PesquisaGlobal5"
            << QStringList{"Pesquisa ", "540x438", "ToolBar2", "&OK 65", "&Cancela 65", "&Tabela hidden",
                           "&Localizar | F3", "OK | Return", "Cancela | Esc", "Localizar1: Localizar | Return",
                           "&Maiúsculas checked", "Mi&núsculas", "&Idêntico", "panel 54",
                           "Iniciado,Finalizado,Contendo,=,<,<=,>,>=,<>", "&Localizar 65 disabled"};
    }

    void textsAndLayout()
    {
        QFETCH(QString, dialogo);
        QFETCH(QStringList, esperado);
        // The dialog name picks the concrete type. Any name other than the first two creates the
        // locate dialog, and FormDeleter disposes of the form when the test ends.
        std::unique_ptr<TF_PesquisaBase, FormDeleter> f;
        if (dialogo == QLatin1String("F_PesquisaGlobal"))
            f.reset(app::Application()->CreateForm<TF_PesquisaGlobal>());
        else if (dialogo == QLatin1String("F_PesquisaGlobal2"))
            f.reset(app::Application()->CreateForm<TF_PesquisaGlobal2>());
        else
            f.reset(app::Application()->CreateForm<TF_PesquisaGlobal5>());
        // The object name must equal the row's name, so a wrong branch fails here before the
        // longer layout comparison.
        QCOMPARE(f->objectName(), dialogo);
        QStringList visto{f->Caption(), QStringLiteral("%1x%2").arg(f->width()).arg(f->height()),
                          f->ToolBar->objectName()};
        // A hidden button reports " hidden" instead of its width, so the Tabela button's width
        // never takes part in the comparison.
        for (forms::TSpeedButton *b : {f->B_OK, f->B_Cancela, f->B_Tabela})
            visto << b->Caption() + (b->isHidden() ? QStringLiteral(" hidden") : QStringLiteral(" %1").arg(b->width()));
        visto << Atalho(f.get(), QStringLiteral("Pesquisar1")) << Atalho(f.get(), QStringLiteral("OK1"))
              << Atalho(f.get(), QStringLiteral("Cancela1"))
              << f->ItemMenu2->objectName() + QStringLiteral(": ") + Atalho(f.get(), f->ItemMenu2->objectName());
        // The parameter dialog names its radios differently, and they carry match positions
        // (Conteúdo, Iniciado por, Finalizado por) rather than the case options of the other two
        // dialogs.
        const QStringList radios = dialogo == QLatin1String("F_PesquisaGlobal")
                                       ? QStringList{"RadioButton1", "RadioButton2", "RadioButton3"}
                                       : QStringList{"RadioMaiuscula", "RadioMinuscula", "RadioIdentico"};
        for (const QString &r : radios) {
            auto *radio = f->findChild<QRadioButton *>(r);
            visto << radio->text() + (radio->isChecked() ? QStringLiteral(" checked") : QString());
        }
        visto << QStringLiteral("panel %1").arg(f->Panel1->height());
        // Only a dialog with a ComboBox2 child adds its operator list. The parameter dialog has
        // none, so its row ends at the panel height. The operator and locate dialogs list the same
        // operators in a different order.
        if (auto *op = f->findChild<QComboBox *>(QStringLiteral("ComboBox2"))) {
            QStringList itens;
            for (int i = 0; i < op->count(); ++i)
                itens << op->itemText(i);
            visto << itens.join(u',');
        }
        // B_Localiza is null except in the locate dialog, where the expected layout includes its
        // being disabled when the dialog opens.
        if (f->B_Localiza)
            visto << f->B_Localiza->Caption() + QStringLiteral(" %1").arg(f->B_Localiza->width())
                         + (f->B_Localiza->isEnabled() ? QString() : QStringLiteral(" disabled"));
        QCOMPARE(visto, esperado);
    }

    // Dialog x focus place x key -> effect, and how many times the search statement ran.
    void keyboardMap_data()
    {
        QTest::addColumn<QString>("dialogo");
        QTest::addColumn<QString>("foco");
        QTest::addColumn<int>("tecla");
        QTest::addColumn<QString>("efeito");
        // Keys are kept as plain ints because the data column is declared int; they are cast back
        // to Qt::Key when clicked.
        const int enter = Qt::Key_Return, f3 = Qt::Key_F3, esc = Qt::Key_Escape;
        // The two search effects differ only in whether the key moved the focus from the field or
        // panel to the grid.
        const QString busca = QStringLiteral("search"), buscaGrade = QStringLiteral("search, focus to grid");
        struct Linha {
            const char *dialogo, *foco;
            int tecla;
            QString efeito;
        };
        // Dialogs "1", "2" and "5" are opened with pgWordSearch. Their "rows only" variants are
        // opened with pgSingle, and those rows cover only the grid. In dialog 1, F3 and Esc from
        // the field or the panel do nothing. In dialog 5, Enter on the panel confirms.
        const std::vector<Linha> linhas{
            {"1", "field", enter, buscaGrade}, {"1", "field", f3, "nothing"}, {"1", "field", esc, "nothing"},
            {"1", "panel", enter, buscaGrade}, {"1", "panel", f3, "nothing"}, {"1", "panel", esc, "nothing"},
            {"1", "grid", enter, "OK"}, {"1", "grid", f3, busca}, {"1", "grid", esc, "Cancela"},
            {"2", "field", enter, buscaGrade}, {"2", "field", f3, busca}, {"2", "field", esc, "Cancela"},
            {"2", "panel", enter, buscaGrade}, {"2", "panel", f3, busca}, {"2", "panel", esc, "Cancela"},
            {"2", "grid", enter, "OK"}, {"2", "grid", f3, busca}, {"2", "grid", esc, "Cancela"},
            {"2 rows only", "grid", f3, "nothing"}, {"2 rows only", "grid", enter, "OK"},
            // two or more rows found: the silent stop keeps the focus in the search field
            {"5", "field", enter, busca}, {"5", "field", f3, busca}, {"5", "field", esc, "Cancela"},
            {"5", "panel", enter, "OK"}, {"5", "panel", f3, busca}, {"5", "panel", esc, "Cancela"},
            {"5", "grid", enter, "OK"}, {"5", "grid", f3, busca}, {"5", "grid", esc, "Cancela"},
            {"5 rows only", "grid", f3, "nothing"}, {"5 rows only", "grid", esc, "Cancela"},
        };
        // Each row name is built from the key's text, for example "dialog 2, focus in grid, key
        // F3".
        for (const Linha &l : linhas)
            QTest::addRow("dialog %s, focus in %s, key %s", l.dialogo, l.foco,
                          qPrintable(QKeySequence(l.tecla).toString()))
                << QString::fromLatin1(l.dialogo) << QString::fromLatin1(l.foco) << l.tecla << l.efeito;
    }

    void keyboardMap()
    {
        QFETCH(QString, dialogo);
        QFETCH(QString, foco);
        QFETCH(int, tecla);
        QFETCH(QString, efeito);
        // A new fixture database per row, so statement counts and errors from one row never reach
        // the next.
        fixture::PesquisaDb db;
        const bool soLinhas = dialogo.endsWith(QLatin1String("rows only"));
        // Only dialogs 2 and 5 take this style; dialog 1 is opened without one.
        const pgStyle estilo = soLinhas ? pgSingle : pgWordSearch;
        QString visto;
        // Stays -1 if the dialog callback never ran, which fails the later comparison with 0 or 1.
        int execucoes = -1;
        // Maps the focus place to a widget (field to the search text, panel to a radio, grid to
        // the grid), counts the statements containing marca before and after one key click, and
        // sorts the outcome. If the dialog is hidden, the outcome is OK or Cancela by its modal
        // result. With no new statement it is "nothing". Otherwise it is a search, marked "focus
        // to grid" only when the focus moved there from elsewhere.
        auto pressiona = [&](TF_PesquisaBase *f, QWidget *campo, QWidget *outro, QWidget *grade, const QString &marca) {
            // The widgets are captured by value because the callback runs later, inside Open,
            // after pressiona and its parameters are gone.
            DentroDoDialogo(f, [&, f, campo, outro, grade, marca] {
                QWidget *alvo = foco == QLatin1String("field") ? campo : foco == QLatin1String("panel") ? outro : grade;
                f->SetActiveControl(alvo);
                // Confirms the key will reach the intended widget, so a focus mismatch is not
                // misread as a key effect.
                QCOMPARE(QApplication::focusWidget(), alvo);
                // The marker limits the count to search statements. The parameter dialog's
                // statement is recognised by "like" and the others by the condition marker, so
                // other queries the dialog runs are not counted.
                const int antes = db.statementsWith(marca);
                QTest::keyClick(alvo, static_cast<Qt::Key>(tecla));
                execucoes = db.statementsWith(marca) - antes;
                // A dialog hidden after the key has closed, and its modal result tells confirm
                // from cancel.
                if (!f->isVisible())
                    visto = f->ModalResult() == app::mrOk ? QStringLiteral("OK") : QStringLiteral("Cancela");
                else if (execucoes == 0)
                    visto = QStringLiteral("nothing");
                else
                    visto = alvo != grade && QApplication::focusWidget() == grade
                                ? QStringLiteral("search, focus to grid")
                                : QStringLiteral("search");
            });
        };
        if (dialogo == QLatin1String("1")) {
            auto f = Cria<TF_PesquisaGlobal>();
            f->Query->SQL = QStringList{kComParametro};
            f->WordSearch = true;
            pressiona(f.get(), f->Word_Search, f->RadioButton2, f->DBGrid1, QStringLiteral("like"));
            // Open shows the dialog; the callback registered through pressiona runs while it is
            // open.
            f->Open();
        } else if (dialogo.startsWith(u'2')) {
            auto f = Cria<TF_PesquisaGlobal2>();
            pressiona(f.get(), f->Word_Search, f->RadioMinuscula, f->DBGrid1, kClausulaWhere);
            f->Open(kFornecedores, 1, 2, 1, estilo);
        } else {
            auto f = Cria<TF_PesquisaGlobal5>();
            pressiona(f.get(), f->Word_Search, f->RadioMinuscula, f->DBGrid1, kClausulaWhere);
            f->Open(kFornecedores, 1, 2, 3, estilo);
        }
        QCOMPARE(visto, efeito);
        // A search effect must run exactly one statement and every other effect none, so a key
        // that searches twice also fails.
        QCOMPARE(execucoes, efeito.startsWith(QLatin1String("search")) ? 1 : 0);
        QCOMPARE(db.errors, QStringList());
    }

    // The statement after searches and title clicks: one condition line right after the one
    // condition marker, the ordering line after the ordering marker, the base unchanged.
    void statementShape_data()
    {
        QTest::addColumn<QString>("ordem");
        QTest::addColumn<QString>("passos");
        QTest::addColumn<QStringList>("final");
        // w and o are the marker lines after which the condition and the ordering are written.
        const QString w = kClausulaWhere, o = kClausulaOrderBy;
        // The searched text "cidade" becomes the upper-cased prefix pattern 'CIDADE%', compared
        // against Upper of the chosen column, with a backslash escape character.
        const QString cond = QStringLiteral("WHERE Upper(\"CIDADE\") LIKE 'CIDADE%' ESCAPE '\\'");
        // The caller's statement is wrapped unchanged, with the condition marker after the closing
        // parenthesis.
        const QStringList base{"SELECT * FROM (", kFornecedores, ")", w};
        QTest::newRow("one search") << "" << "s" << base + QStringList{cond, o};
        // A second search replaces the condition line rather than appending another one.
        QTest::newRow("two searches") << "" << "ss" << base + QStringList{cond, o};
        // The ordering line lands after the ordering marker whichever comes first; title click 1
        // orders by RAZAO_SOCIAL.
        QTest::newRow("search, title click") << "" << "st" << base + QStringList{cond, o, "ORDER BY \"RAZAO_SOCIAL\""};
        QTest::newRow("title click, search") << "" << "ts" << base + QStringList{cond, o, "ORDER BY \"RAZAO_SOCIAL\""};
        // An ordering field passed to Open gives its ORDER BY line even after a search.
        QTest::newRow("order field kept by a search")
            << "CIDADE" << "s" << base + QStringList{cond, o, "ORDER BY \"CIDADE\""};
        // The padded " CIDADE " is replaced by the title click's column. With no search there is
        // no condition line, only the markers.
        QTest::newRow("order field replaced by a title click")
            << " CIDADE " << "t" << base + QStringList{o, "ORDER BY \"RAZAO_SOCIAL\""};
    }

    void statementShape()
    {
        QFETCH(QString, ordem);
        QFETCH(QString, passos);
        QFETCH(QStringList, final);
        fixture::PesquisaDb db;
        auto f = Cria<TF_PesquisaGlobal5>();
        QStringList sql;
        DentroDoDialogo(f.get(), [&] {
            f->ComboBox1->setCurrentText(QStringLiteral("CIDADE"));
            f->Word_Search->SetText(QStringLiteral("cidade"));
            for (QChar passo : passos) {
                if (passo == u's')
                    f->Pesquisar1->trigger(); // several rows: the silent stop, no message
                else
                    f->DBGrid1->OnTitleClick(1);
            }
            // The statement is copied while the dialog is still open, so it shows what the steps
            // left behind.
            sql = f->Query->SQL;
        });
        f->Open(kFornecedores, 1, 1, 1, pgWordSearch, ordem);
        QCOMPARE(sql, final);
        QCOMPARE(db.errors, QStringList());
    }

    // Every sentinel text through every operator and case option finds exactly the rows a
    // reference filter finds and runs one statement; a text longer than a search takes gets
    // its message and runs none; nothing changes in the database.
    void hostileInput_data() { hostilecases::Rows(); }

    void hostileInput()
    {
        QFETCH(QString, texto);
        fixture::PesquisaDb db;
        // Row counts are taken before the dialog opens and compared after it closes, proving that
        // no search text changed the data.
        const QString contagens = db.rowCounts();
        auto f = Cria<TF_PesquisaGlobal2>();
        DentroDoDialogo(f.get(), [&] {
            // The statement counter is passed as a function so the shared helper can check one
            // statement per search; the server test omits it.
            hostilecases::SearchEveryWay(*f, texto, db.errors, [&] { return int(db.statements.size()); });
        });
        f->Open(kFornecedores, 1, 2, 1, pgWordSearch);
        QCOMPARE(db.rowCounts(), contagens);
    }

    void hostileInputThroughTheParameter_data() { hostilecases::Rows(); }

    void hostileInputThroughTheParameter()
    {
        QFETCH(QString, texto);
        fixture::PesquisaDb db;
        const QString contagens = db.rowCounts();
        auto f = Cria<TF_PesquisaGlobal>();
        // kComParametro is the statement with the :WordSearch parameter, so the hostile text
        // reaches the database as a bound value.
        f->Query->SQL = QStringList{hostilecases::kComParametro};
        f->WordSearch = true;
        DentroDoDialogo(f.get(), [&] {
            hostilecases::SearchThroughTheParameter(*f, texto, db.errors, [&] { return int(db.statements.size()); });
        });
        f->Open();
        QCOMPARE(db.rowCounts(), contagens);
    }

    // Title clicks of the parameter dialog: ascending, descending, ascending; another column
    // starts ascending; the caller's condition and parameter survive, also when an analytic
    // ordering or the keywords in literals come first.
    void reorderByTitle_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QList<int>>("cliques");
        QTest::addColumn<QList<int>>("primeiros");
        const QString base = QStringLiteral(
            "select CODIGO_FORNECEDOR, RAZAO_SOCIAL from orvix_mat.fornecedor where CODIGO_FORNECEDOR in (1, 7, 8, 20)");
        // Ascending by RAZAO_SOCIAL puts the four codes in the order 8, 7, 1, 20 in the fixture
        // data; the third click returns to that order.
        QTest::newRow("first click ascending") << base << QList<int>{1} << QList<int>{8, 7, 1, 20};
        QTest::newRow("second click descending") << base << QList<int>{1, 1} << QList<int>{20, 1, 7, 8};
        QTest::newRow("third click ascending again") << base << QList<int>{1, 1, 1} << QList<int>{8, 7, 1, 20};
        // After two clicks on column 1, a click on column 0 orders by code ascending, not
        // descending.
        QTest::newRow("another column starts ascending") << base << QList<int>{1, 1, 0} << QList<int>{1, 7, 8, 20};
        QTest::newRow("the caller's ordering is replaced")
            << base + QStringLiteral("\norder by CODIGO_FORNECEDOR desc") << QList<int>{1} << QList<int>{8, 7, 1, 20};
        // The "order by" inside over(...) precedes the WHERE and must not be taken for the
        // caller's ordering. Here column 2 is RAZAO_SOCIAL because N sits at index 1.
        QTest::newRow("an analytic ordering before the condition")
            << QStringLiteral("select CODIGO_FORNECEDOR, row_number() over (order by RAZAO_SOCIAL) as N, RAZAO_SOCIAL "
                              "from orvix_mat.fornecedor where CODIGO_FORNECEDOR in (1, 7, 8, 20)")
            << QList<int>{2} << QList<int>{8, 7, 1, 20};
        // Both "where" and "order by" appear inside string literals, in the select list and in the
        // condition, and the reordering must leave them untouched.
        QTest::newRow("keywords inside literals")
            << QStringLiteral("select CODIGO_FORNECEDOR, RAZAO_SOCIAL, 'where x order by y' as T from orvix_mat.fornecedor "
                              "where CODIGO_FORNECEDOR in (1, 7, 8, 20) and RAZAO_SOCIAL <> 'order by'")
            << QList<int>{1} << QList<int>{8, 7, 1, 20};
        QTest::newRow("the parameter keeps its value")
            << QStringLiteral("select CODIGO_FORNECEDOR, RAZAO_SOCIAL from orvix_mat.fornecedor "
                              "where upper(RAZAO_SOCIAL) like :WordSearch and CODIGO_FORNECEDOR in (1, 7, 8, 20)")
            << QList<int>{1} << QList<int>{8, 7, 1, 20};
    }

    void reorderByTitle()
    {
        QFETCH(QString, sql);
        QFETCH(QList<int>, cliques);
        QFETCH(QList<int>, primeiros);
        fixture::PesquisaDb db;
        auto f = Cria<TF_PesquisaGlobal>();
        // Splitting on newlines puts a caller's ordering on its own SQL line, as in the "replaced"
        // row.
        f->Query->SQL = sql.split(u'\n');
        // The parameter is switched on only for the statement that has :WordSearch.
        f->WordSearch = sql.contains(QLatin1String(":WordSearch"));
        QList<int> antes, depois;
        DentroDoDialogo(f.get(), [&] {
            // The rows before any click are compared after sorting, because the caller's statement
            // has no fixed order.
            antes = Codigos(*f->Query);
            for (int coluna : cliques)
                f->DBGrid1->OnTitleClick(coluna);
            depois = Codigos(*f->Query);
        });
        f->Open();
        QCOMPARE(db.errors, QStringList());
        QCOMPARE(Ordenados(antes), QList<int>({1, 7, 8, 20}));
        QCOMPARE(depois, primeiros);
    }

    void rejectedReorderKeepsThePreviousStatement()
    {
        fixture::PesquisaDb db;
        testsupport::MessageRecorder mensagens;
        auto f = Cria<TF_PesquisaGlobal>();
        // an ordering after LIMIT is no statement
        const QStringList sql{QStringLiteral("select CODIGO_FORNECEDOR, RAZAO_SOCIAL from orvix_mat.fornecedor"),
                              QStringLiteral("limit 3")};
        f->Query->SQL = sql;
        QList<int> antes, depois;
        QStringList texto;
        DentroDoDialogo(f.get(), [&] {
            antes = Codigos(*f->Query);
            // The click runs under app::Guard; the test expects exactly the one "Erro no filtro!"
            // message of type mtError.
            app::Guard(f.get(), [&] { f->DBGrid1->OnTitleClick(0); });
            texto = f->Query->SQL;
            depois = Codigos(*f->Query);
        });
        f->Open();
        QCOMPARE(mensagens.texts(), QStringList{QStringLiteral("Erro no filtro!")});
        QCOMPARE(mensagens.messages.front().type, app::TMsgDlgType::mtError);
        QCOMPARE(db.errors, QStringList()); // the silent stop shows nothing more
        QCOMPARE(texto, sql);
        QCOMPARE(depois, antes);
        // Three rows, as LIMIT 3 gives, show that the query stayed open on the original statement.
        QCOMPARE(antes.size(), 3);
    }

    // A date column is searched as the grid shows it, and a day under a comparison covers
    // that whole day, whatever time of day the date keeps.
    void dateColumnSearchedAsShown_data() { datesearch::Rows(); }
    void dateColumnSearchedAsShown()
    {
        QFETCH(QString, operador);
        QFETCH(QString, valor);
        QFETCH(QList<int>, numeros);
        fixture::PesquisaDb db;
        char *erro = nullptr;
        // The date rows are inserted directly through SQLite on the fixture's handle; the error
        // text from sqlite3_exec becomes the failure message.
        QVERIFY2(sqlite3_exec(db.handle.get(), datesearch::InsertSql().toUtf8().constData(), nullptr, nullptr, &erro) == SQLITE_OK,
                 erro);
        auto f = Cria<TF_PesquisaGlobal2>();
        QList<int> achados;
        QString tipo;
        DentroDoDialogo(f.get(), [&] {
            f->ComboBox1->setCurrentText(QStringLiteral("EMISSAO"));
            // The column's type is recorded while the dialog is open and must be DateTime, so the
            // case covers a date-time column and not a text one.
            tipo = QString::number(int(f->Query->FieldByName(QStringLiteral("EMISSAO")).DataType()));
            f->ComboBox2->setCurrentText(operador);
            f->Word_Search->SetText(valor);
            app::Guard(f.get(), [&] { f->B_Pesquisa->Click(); });
            // Codes are sorted before comparison because the search result has no guaranteed
            // order.
            achados = Ordenados(Codigos(*f->Query));
        });
        f->Open(datesearch::kSql, 1, 2, 1, pgWordSearch);
        QCOMPARE(db.errors, QStringList());
        QCOMPARE(tipo, QString::number(int(db::FieldType::DateTime)));
        QCOMPARE(achados, numeros);
    }

    // The locate dialog's search: one row confirms with that row's field, two or more stay
    // open on the first row, none stays open; the hidden ROWID column stays hidden.
    void singleHit_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("operador");
        QTest::addColumn<bool>("confirma");
        QTest::addColumn<int>("linhas");
        // "o'brien" with "=" finds exactly one row, code 1, despite the quote and the lower case.
        QTest::newRow("one row confirms") << "o'brien" << "=" << true << 1;
        // "a_c" with Iniciado finds two rows in the fixture, so the dialog stays open on the
        // first.
        QTest::newRow("two rows stay open on the first") << "a_c" << "Iniciado" << false << 2;
        QTest::newRow("no row stays open") << "nada disso" << "=" << false << 0;
    }

    void singleHit()
    {
        QFETCH(QString, texto);
        QFETCH(QString, operador);
        QFETCH(bool, confirma);
        QFETCH(int, linhas);
        fixture::PesquisaDb db;
        auto f = Cria<TF_PesquisaGlobal5>();
        // ROWID comes first in the statement; the field list must leave it out and the grid must
        // keep it hidden.
        const QString sql = QStringLiteral("select ROWID, CODIGO_FORNECEDOR, RAZAO_SOCIAL from orvix_mat.fornecedor");
        int linhasVistas = -1;
        int linhaAtual = -1;
        bool aberto = false;
        QWidget *foco = nullptr;
        QStringList campos;
        DentroDoDialogo(f.get(), [&] {
            for (int i = 0; i < f->ComboBox1->count(); ++i)
                campos << f->ComboBox1->itemText(i);
            // Column 0, ROWID, is already hidden when the dialog opens.
            QVERIFY(!f->DBGrid1->ColumnVisible(0));
            f->ComboBox2->setCurrentText(operador);
            f->Word_Search->SetText(texto);
            // Return in the search field starts the search; with one row the dialog closes at
            // once.
            QTest::keyClick(f->Word_Search, Qt::Key_Return);
            aberto = f->isVisible();
            if (aberto) {
                linhasVistas = Codigos(*f->Query).size();
                // RecNo is 0 on the first row and -1 when the result is empty.
                linhaAtual = f->Query->RecNo();
                foco = QApplication::focusWidget();
                f->DBGrid1->OnTitleClick(2);
                // A title click reopens the query, and ROWID must stay hidden afterwards.
                QVERIFY(!f->DBGrid1->ColumnVisible(0));
            }
        });
        // The first position picks CODIGO_FORNECEDOR in this statement, so a confirmed hit returns
        // code 1.
        const QVariant valor = f->Open(sql, 2, 3, 1, pgWordSearch);
        QCOMPARE(campos, QStringList({"CODIGO_FORNECEDOR", "RAZAO_SOCIAL"}));
        QCOMPARE(db.errors, QStringList());
        QCOMPARE(aberto, !confirma);
        if (confirma) {
            QCOMPARE(valor, QVariant(qint64(1)));
            return;
        }
        // Without a confirmation the value is a null variant, whether rows were found or not.
        QVERIFY(valor.isNull());
        QCOMPARE(linhasVistas, linhas);
        QCOMPARE(linhaAtual, linhas ? 0 : -1);
        // the focus reaches the grid only when the search found no row
        QCOMPARE(foco == f->DBGrid1, linhas == 0);
    }

    // Positions out of range never crash: a default selects the first entry, a result gives a
    // null variant; OK on an empty result or after a failed search gives a null variant.
    void outOfRangePositionsAndEmptyResults()
    {
        fixture::PesquisaDb db;
        auto f2 = Cria<TF_PesquisaGlobal2>();
        QString campo, operador;
        DentroDoDialogo(f2.get(), [&] {
            campo = f2->ComboBox1->currentText();
            operador = f2->ComboBox2->currentText();
            // OK without any search; the positions given to Open below are past every entry.
            f2->B_OK->Click();
        });
        // With positions 42, 99 and 0, ComboBox1 showed its first field and ComboBox2 "Contendo",
        // and the result is a null variant.
        QVERIFY(f2->Open(kFornecedores, 42, 99, 0, pgWordSearch).isNull());
        QCOMPARE(campo, QStringLiteral("CODIGO_FORNECEDOR"));
        QCOMPARE(operador, QStringLiteral("Contendo"));

        // The same instance is reused: "=" with "nenhum" finds no row, so OK yields null and the
        // query is left closed.
        DentroDoDialogo(f2.get(), [&] {
            f2->ComboBox2->setCurrentText(QStringLiteral("="));
            f2->Word_Search->SetText(QStringLiteral("nenhum"));
            f2->B_Pesquisa->Click();
            f2->B_OK->Click();
        });
        QVERIFY(f2->Open(kFornecedores, 1, 2, 1, pgWordSearch).isNull());
        QVERIFY(!f2->Query->Active());

        auto f5 = Cria<TF_PesquisaGlobal5>();
        DentroDoDialogo(f5.get(), [&] {
            f5->ComboBox1->setCurrentText(QStringLiteral("CODIGO_FORNECEDOR"));
            f5->ComboBox2->setCurrentText(QStringLiteral("<"));
            f5->Word_Search->SetText(QStringLiteral("x"));
            // a search that fails: the table is gone
            f5->Query->SQL.replace(1, QStringLiteral("select 1 as CODIGO_FORNECEDOR from orvix_mat.no_such_table"));
            app::Guard(f5.get(), [&] { f5->B_Localiza->Click(); });
            // After the failed search the query is closed, so the following OK has no row to
            // return.
            QVERIFY(!f5->Query->Active());
            f5->B_OK->Click();
        });
        QVERIFY(f5->Open(kFornecedores, 1, 1, 1, pgWordSearch).isNull());
        // Exactly one database error, the failed search; OK on the closed query adds none.
        QCOMPARE(db.errors.size(), 1);

        auto f1 = Cria<TF_PesquisaGlobal>();
        f1->Query->SQL = QStringList{kFornecedores + QStringLiteral(" where CODIGO_FORNECEDOR = 1")};
        // Result positions count from 1 over the three columns: 2 is RAZAO_SOCIAL, giving
        // "O'Brien", and 1 is the code. Positions 0 and 4 fall outside the columns and give null.
        f1->ResultField = 2;
        DentroDoDialogo(f1.get(), [&] { f1->B_OK->Click(); });
        QCOMPARE(f1->Open(), QVariant(QStringLiteral("O'Brien")));
        QCOMPARE(f1->GetResults(1), QVariant(qint64(1)));
        QVERIFY(f1->GetResults(0).isNull());
        QVERIFY(f1->GetResults(4).isNull());
        // A result field past the last column gives null, and the query is closed.
        f1->ResultField = 9;
        DentroDoDialogo(f1.get(), [&] { f1->B_OK->Click(); });
        QVERIFY(f1->Open().isNull());
        QVERIFY(!f1->Query->Active());
    }

    // What the shared instance keeps from one call to the next.
    void stateCarriesOverToTheNextCall()
    {
        fixture::PesquisaDb db;
        auto f2 = Cria<TF_PesquisaGlobal2>();
        DentroDoDialogo(f2.get(), [&] {
            // The leading and trailing spaces and the accented letters must come back unchanged on
            // the next call.
            f2->Word_Search->SetText(QStringLiteral("  ação "));
            f2->RadioIdentico->setChecked(true);
        });
        f2->Open(kFornecedores, 1, 2, 1, pgWordSearch);
        QString texto;
        QStringList campos;
        DentroDoDialogo(f2.get(), [&] {
            texto = f2->Word_Search->Text();
            for (int i = 0; i < f2->ComboBox1->count(); ++i)
                campos << f2->ComboBox1->itemText(i);
            // The second call searches with the carried-over text and the Idêntico option, now
            // against the new statement's fields.
            f2->B_Pesquisa->Click();
            f2->B_OK->Click();
        });
        // the previous text, case option and a new statement's fields
        QCOMPARE(f2->Open(QStringLiteral("select RAZAO_SOCIAL, CODIGO_FORNECEDOR from orvix_mat.fornecedor"), 2, 1, 1,
                          pgWordSearch),
                 QVariant(qint64(20)));
        QCOMPARE(texto, QStringLiteral("  ação "));
        QCOMPARE(campos, QStringList({"RAZAO_SOCIAL", "CODIGO_FORNECEDOR"}));

        auto f5 = Cria<TF_PesquisaGlobal5>();
        DentroDoDialogo(f5.get(), [&] { f5->Word_Search->SetText(QStringLiteral("anterior")); });
        f5->Open(kFornecedores, 1, 2, 1, pgWordSearch);
        QString selecionado;
        DentroDoDialogo(f5.get(), [&] {
            // On reopening, the previous text is selected and the search field has the focus, so
            // typing replaces it.
            selecionado = f5->Word_Search->selectedText();
            QCOMPARE(QApplication::focusWidget(), f5->Word_Search);
        });
        f5->Open(kFornecedores, 1, 2, 1, pgWordSearch);
        QCOMPARE(selecionado, QStringLiteral("anterior"));

        auto f1 = Cria<TF_PesquisaGlobal>();
        // A first call confirmed on code 7; the second call is cancelled.
        f1->Query->SQL = QStringList{kFornecedores + QStringLiteral(" where CODIGO_FORNECEDOR = 7")};
        f1->ResultField = 2;
        DentroDoDialogo(f1.get(), [&] { f1->B_OK->Click(); });
        f1->Open();
        DentroDoDialogo(f1.get(), [&] { f1->B_Cancela->Click(); });
        // Cancel yields null but keeps ResultField, and GetResults still returns the row confirmed
        // by the previous call.
        QVERIFY(f1->Open().isNull());
        QCOMPARE(f1->ResultField, 2);
        QCOMPARE(f1->GetResults(2), QVariant(QStringLiteral("A_C")));
    }
};

QTEST_MAIN(TestPesquisa)
#include "test_pesquisa.moc"
