// The multi-select search dialog: the calling contract (lists, no list, the record's
// defaults), the status filter, ticks that stay local, column binding, cell colours and the
// hostile-input table with the status line.

#include "lookup/C_PesquisaGlobal5Report.h"

#include "PesquisaFixture.h"
#include "TestSupport.h"

#include "platform/app/Application.h"
#include "platform/app/FormatSettings.h"
#include "platform/forms/DBText.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <optional>

// Registering the optional list lets it serve as a QTest data column and be QFETCHed. QCOMPARE
// then uses its ==, which tells an empty list apart from no list.
Q_DECLARE_METATYPE(std::optional<QStringList>)

namespace {

using TResultado = std::optional<QStringList>;

// Dialogs are released through forms::Free, so the unique_ptr carries this deleter instead of
// plain delete.
struct FormDeleter {
    void operator()(forms::TForm *f) const { forms::Free(f); }
};
using Dialogo = std::unique_ptr<TF_PesquisaGlobal5Report, FormDeleter>;

// Each test builds a fresh dialog through the application's CreateForm.
Dialogo Cria()
{
    return Dialogo(app::Application()->CreateForm<TF_PesquisaGlobal5Report>());
}

// Four suppliers beside the sentinel rows: 101 and 103 active, 102 and 104 inactive.
const QString kCampos = QStringLiteral("CODIGO_FORNECEDOR, RAZAO_SOCIAL");
// ATIVO is 0 where UF is 'IN' and 1 otherwise. AdicionaQuatro marks the odd-indexed suppliers, so
// 102 and 104 come out 0.
const QString kAtivo = QStringLiteral("case when UF = 'IN' then 0 else 1 end as ATIVO");
// The range and ordering mean grid row r holds supplier 101 + r, which the row numbers in the data
// tables rely on.
const QString kDe = QStringLiteral(" from orvix_mat.fornecedor where CODIGO_FORNECEDOR between 101 and 104"
                                   " order by CODIGO_FORNECEDOR");

// For example, Sql(kCampos) gives "select CODIGO_FORNECEDOR, RAZAO_SOCIAL" followed by kDe.
QString Sql(const QString &colunas)
{
    return QStringLiteral("select ") + colunas + kDe;
}

void AdicionaQuatro(fixture::PesquisaDb &db)
{
    const char *nomes[] = {"Alfa Ltda", "Beta SA", "Gama ME", "Delta"};
    for (int i = 0; i < 4; ++i) {
        db.addSupplier(101 + i, QString::fromLatin1(nomes[i]), QString());
        // For i = 1 and i = 3 the update gives suppliers 102 and 104 the UF 'IN', which turns
        // their ATIVO to 0. The update's result is not checked.
        if (i % 2 == 1)
            sqlite3_exec(db.handle.get(),
                         qPrintable(QStringLiteral("update orvix_mat.fornecedor set UF = 'IN' where CODIGO_FORNECEDOR = %1").arg(101 + i)),
                         nullptr, nullptr, nullptr);
    }
}

// Each field the dialog may change is compared with a default-constructed record. Every Open,
// whether accepted, cancelled or refused, must leave parametrosPesquisa equal to it.
bool NosPadroes(const TParametrosPesquisa &p)
{
    const TParametrosPesquisa d;
    return p.Sql == d.Sql && p.ResultField == d.ResultField && p.DefaultField == d.DefaultField
           && p.DefaultOperator == d.DefaultOperator && p.nomeCampoAtivo == d.nomeCampoAtivo && p.Style == d.Style
           && p.utilizaMultiplasSelecao == d.utilizaMultiplasSelecao;
}

// Runs `action` inside the next modal loop; the loop is cancelled afterwards if the action
// left it open, so a failing check never hangs the test.
void DentroDoDialogo(TF_PesquisaGlobal5Report *f, std::function<void()> action)
{
    // The callback runs once the dialog's modal loop is running, so the action sees the dialog as
    // the user would.
    testsupport::OnNextModal([f, action](QWidget *) {
        action();
        // Cancelling here lets Open return even when the action, or a failed QCOMPARE inside it,
        // did not close the dialog.
        if (f->isVisible())
            f->SetModalResult(app::mrCancel);
    });
}

// The given field of every row of the dialog's result, in order, as texts.
QStringList Coluna(db::TQuery &q, const QString &campo)
{
    QStringList out;
    // A closed query yields an empty list rather than failing.
    if (!q.Active())
        return out;
    // The current record is saved and restored, so tests that check RecNo after reading a column
    // are not disturbed by the read.
    const int atual = q.RecNo();
    q.RecordCount();
    // Values are read by row index through ValueAt, not by moving the cursor, and only rows
    // already fetched are listed. FieldText formats each value with the field's own type.
    for (int r = 0; r < q.FetchedCount(); ++r)
        out << forms::FieldText(q.ValueAt(r, q.FieldIndex(campo)), q.Fields(q.FieldIndex(campo)).DataType());
    // A negative RecNo means there was no current record, so there is nothing to move back to.
    if (atual >= 0)
        q.MoveTo(atual);
    return out;
}

// Fetching until the model reports no more makes every row index used later valid, even for
// 100,000 rows.
void BuscaTudo(forms::TDBTableView *view)
{
    while (view->Model()->canFetchMore(QModelIndex()))
        view->Model()->fetchMore(QModelIndex());
}

QStringList Codigos(db::TQuery &q)
{
    return Coluna(q, QStringLiteral("CODIGO_FORNECEDOR"));
}

QStringList Ordenados(QStringList l)
{
    // Both sides of a comparison are sorted by numeric value, so the order the query returns rows
    // in does not matter.
    std::sort(l.begin(), l.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    return l;
}

// The sentinel suppliers' codes that an operator search over the names must find.
QList<int> Referencia(const QString &operador, const QString &texto, TCaixaPesquisa caixa)
{
    // Maiusculas folds to upper case, Minusculas to lower case, and any other option leaves the
    // text as it is.
    auto dobra = [caixa](const QString &s) {
        return caixa == TCaixaPesquisa::Maiusculas ? s.toUpper()
               : caixa == TCaixaPesquisa::Minusculas ? s.toLower()
                                                      : s;
    };
    // The search text is folded and then trimmed, while each sentinel text is folded only.
    const QString v = fixture::Trimmed(dobra(texto));
    const QStringList textos = fixture::SentinelTexts();
    QList<int> codigos;
    for (int i = 0; i < textos.size(); ++i) {
        const QByteArray c = dobra(textos[i]).toUtf8();
        const QByteArray u = v.toUtf8();
        // The comparison operators compare UTF-8 bytes. Under the option that leaves case alone,
        // "B" sorts before "a" because 0x42 < 0x61.
        const int cmp = c < u ? -1 : (c == u ? 0 : 1);
        const QString t = dobra(textos[i]);
        bool ok = false;
        // The pattern operators wrap the value in %: with "ab", Contendo uses "%ab%", Iniciado
        // "ab%" and Finalizado "%ab". An operator name not listed matches nothing.
        if (operador == QLatin1String("Contendo"))
            ok = fixture::Like(t, u'%' + v + u'%');
        else if (operador == QLatin1String("Iniciado"))
            ok = fixture::Like(t, v + u'%');
        else if (operador == QLatin1String("Finalizado"))
            ok = fixture::Like(t, u'%' + v);
        else if (operador == QLatin1String("="))
            ok = cmp == 0;
        else if (operador == QLatin1String("<"))
            ok = cmp < 0;
        else if (operador == QLatin1String("<="))
            ok = cmp <= 0;
        else if (operador == QLatin1String(">"))
            ok = cmp > 0;
        else if (operador == QLatin1String(">="))
            ok = cmp >= 0;
        else if (operador == QLatin1String("<>"))
            ok = cmp != 0;
        if (ok)
            codigos << i + 1;
    }
    return codigos;
}

} // namespace

class TestPesquisaGlobal5Report : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Locale and format settings are reset before every test, so one test's changes cannot
        // leak into the next.
        testsupport::UseBrazilianLocale();
        app::ResetFormatSettings();
        app::FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    }

    void cleanup()
    {
        // Pending events are processed first so that closing windows finish. After that, any
        // visible top-level window or leftover override cursor means a test left the dialog or the
        // busy cursor behind.
        app::Application()->ProcessMessages();
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        QVERIFY(!QApplication::overrideCursor());
    }

    // What Open returns for what the user does, and the record back at its defaults.
    void callsEndWithAListOrNoList_data()
    {
        QTest::addColumn<bool>("multipla");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("acao");
        QTest::addColumn<TResultado>("esperado");
        // acao lists steps separated by ", ". The last word of a step is its row number, as in
        // "tick 2" for the third row.
        const QString multipla = Sql(QStringLiteral("0 as SEL, ") + kCampos);
        // Without any move, the grid stands on its first row, so OK returns supplier 101.
        QTest::newRow("only Sql filled: the first column of the row the grid stands on")
            << false << Sql(kCampos) << "ok" << TResultado(QStringList{"101"});
        QTest::newRow("single selection on the third row") << false << Sql(kCampos) << "row 2, ok" << TResultado(QStringList{"103"});
        QTest::newRow("single selection on an empty result gives an empty list")
            << false << QStringLiteral("select ") + kCampos + QStringLiteral(" from orvix_mat.fornecedor where 1 = 0")
            << "ok" << TResultado(QStringList{});
        // Ticking row 2 before row 0 still gives 101 before 103: the result follows the rows'
        // order, not the order of the clicks.
        QTest::newRow("two of four ticked come in the result's order")
            << true << multipla << "tick 2, tick 0, ok" << TResultado(QStringList{"101", "103"});
        QTest::newRow("none ticked gives an empty list, not no list")
            << true << multipla << "ok" << TResultado(QStringList{});
        // Row 0 is ticked first. The double click on row 3 then ticks 104 and confirms, giving 101
        // and 104.
        QTest::newRow("a double click ticks its row and confirms")
            << true << multipla << "tick 0, double click 3" << TResultado(QStringList{"101", "104"});
        // An empty optional is expected here, not an empty list.
        QTest::newRow("cancelled gives no list") << true << multipla << "tick 0, cancel" << TResultado();
        QTest::newRow("closing the window gives no list") << false << Sql(kCampos) << "close" << TResultado();
    }
    void callsEndWithAListOrNoList()
    {
        QFETCH(bool, multipla);
        QFETCH(QString, sql);
        QFETCH(QString, acao);
        QFETCH(TResultado, esperado);
        fixture::PesquisaDb db;
        AdicionaQuatro(db);
        // The log is cleared after setup, so the UPDATE count at the end sees only the dialog's
        // statements.
        db.statements.clear();
        auto f = Cria();
        f->parametrosPesquisa.Sql = sql;
        f->parametrosPesquisa.utilizaMultiplasSelecao = multipla;
        DentroDoDialogo(f.get(), [&] {
            // only Sql given: the second field preselected, "Contendo", every row listed
            QCOMPARE(f->ComboBox1->currentIndex(), 1);
            QCOMPARE(f->ComboBox2->currentText(), QStringLiteral("Contendo"));
            auto *view = f->cxGrid1DBTableView1;
            auto *model = view->Model();
            BuscaTudo(view);
            for (const QString &passo : acao.split(QStringLiteral(", "))) {
                // For steps such as "ok" the last word does not parse, so the unused number is 0.
                const int linha = passo.section(u' ', -1).toInt();
                if (passo.startsWith(QLatin1String("tick")))
                    QVERIFY(model->setData(model->index(linha, 0), Qt::Checked, Qt::CheckStateRole));
                else if (passo.startsWith(QLatin1String("row")))
                    view->selectRow(linha);
                else if (passo.startsWith(QLatin1String("double click")))
                    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                                       view->visualRect(model->index(linha, 1)).center());
                else if (passo == QLatin1String("ok"))
                    f->B_OK->Click();
                else if (passo == QLatin1String("cancel"))
                    f->B_Cancela->Click();
                else if (passo == QLatin1String("close"))
                    f->Close();
            }
        });
        // Open runs the modal loop, and the queued action performs the steps inside it.
        const TResultado resultado = f->Open();
        QCOMPARE(resultado, esperado);
        QVERIFY(NosPadroes(f->parametrosPesquisa));
        QCOMPARE(db.errors, QStringList());
        // After Open the query must be closed and no UPDATE issued: ticks live only in the
        // dialog's rows.
        QVERIFY(!f->Query->Active());
        QCOMPARE(db.statementsWith(QStringLiteral("UPDATE")), 0);
    }

    // A call that breaks the contract, or that the database refuses, never shows the dialog:
    // no list, the error reported once, the record back at its defaults.
    void refusedCallsGiveNoList_data()
    {
        QTest::addColumn<bool>("multipla");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("nomeCampoAtivo");
        QTest::addColumn<QVariant>("resultField");
        QTest::addColumn<QString>("erro");
        // SEL plus ten data columns C1 to C10 is one more data column than the limit the error
        // text names.
        QString dez = QStringLiteral("0 as SEL");
        for (int i = 1; i <= 10; ++i)
            dez += QStringLiteral(", CODIGO_FORNECEDOR as C%1").arg(i);
        // NADA is no column of the table, so the database itself rejects the statement.
        QTest::newRow("a statement the database rejects")
            << false << Sql(QStringLiteral("NADA")) << QString() << QVariant(1) << "no such column";
        QTest::newRow("no SEL in multiple selection") << true << Sql(kCampos) << QString() << QVariant(1) << "SEL";
        QTest::newRow("ten data columns") << true << Sql(dez) << QString() << QVariant(1) << "no máximo 9";
        // A status name holding operator text must be refused as not being a plain name.
        QTest::newRow("a status name that is not a plain name")
            << false << Sql(kCampos + u',' + kAtivo) << "ATIVO = 1 OR 1" << QVariant(1) << "não é válido";
        QTest::newRow("a status name that names no result column")
            << false << Sql(kCampos) << "SITUACAO" << QVariant(1) << "não existe";
        // With SEL present, only two data columns remain, so ResultField 3 lies beyond them.
        QTest::newRow("a result field beyond the data columns, SEL not counted")
            << true << Sql(QStringLiteral("0 as SEL, ") + kCampos) << QString() << QVariant(3) << "campo de resultado";
        QTest::newRow("a result field of zero") << false << Sql(kCampos) << QString() << QVariant(0) << "campo de resultado";
        QTest::newRow("a result field that is no number")
            << false << Sql(kCampos) << QString() << QVariant(QStringLiteral("x")) << "campo de resultado";
    }
    void refusedCallsGiveNoList()
    {
        QFETCH(bool, multipla);
        QFETCH(QString, sql);
        QFETCH(QString, nomeCampoAtivo);
        QFETCH(QVariant, resultField);
        QFETCH(QString, erro);
        fixture::PesquisaDb db;
        AdicionaQuatro(db);
        auto f = Cria();
        int mostrado = 0;
        // If the dialog were ever shown, this handler counts it and cancels at once, so the test
        // fails on mostrado instead of hanging.
        f->OnShow = [&](QObject *) {
            ++mostrado;
            f->SetModalResult(app::mrCancel);
        };
        f->parametrosPesquisa.Sql = sql;
        f->parametrosPesquisa.utilizaMultiplasSelecao = multipla;
        f->parametrosPesquisa.nomeCampoAtivo = nomeCampoAtivo;
        f->parametrosPesquisa.ResultField = resultField;
        QCOMPARE(f->Open(), TResultado());
        QCOMPARE(mostrado, 0);
        // Exactly one error must be reported, and it must contain the expected fragment regardless
        // of case.
        QCOMPARE(db.errors.size(), 1);
        QVERIFY2(db.errors.first().contains(erro, Qt::CaseInsensitive), qPrintable(db.errors.first()));
        QVERIFY(NosPadroes(f->parametrosPesquisa));
        QVERIFY(!f->Query->Active());
    }

    // The show-time search that finds one active row confirms before the user acts; a
    // watchdog would end a modal showing left running.
    void showTimeSearchWithOneRowReturnsAtOnce_data()
    {
        QTest::addColumn<bool>("multipla");
        QTest::addColumn<QString>("colunas");
        // In multiple selection the one active row is returned even though nothing ticked it.
        QTest::newRow("multiple selection, the row unticked") << true << QStringLiteral("0 as SEL, ") + kCampos + u',' + kAtivo;
        QTest::newRow("single selection") << false << kCampos + u',' + kAtivo;
    }
    void showTimeSearchWithOneRowReturnsAtOnce()
    {
        QFETCH(bool, multipla);
        QFETCH(QString, colunas);
        fixture::PesquisaDb db;
        AdicionaQuatro(db);
        auto f = Cria();
        // 101 is active, 102 inactive: one active row
        f->parametrosPesquisa.Sql = QStringLiteral("select ") + colunas +
                                    QStringLiteral(" from orvix_mat.fornecedor where CODIGO_FORNECEDOR in (101, 102)");
        f->parametrosPesquisa.utilizaMultiplasSelecao = multipla;
        bool watchdog = false;
        // The timer is parented to the dialog, so it goes away with it. If it fires, the dialog
        // waited for the user and the watchdog check fails.
        QTimer::singleShot(5000, f.get(), [&] {
            watchdog = true;
            f->SetModalResult(app::mrCancel);
        });
        // The default Ativos filter leaves only 101, and that single row is returned without any
        // user action.
        QCOMPARE(f->Open(), TResultado(QStringList{"101"}));
        QVERIFY(!watchdog);
        QVERIFY(NosPadroes(f->parametrosPesquisa));
    }

    // The status filter turns itself on only for a result column named ATIVO (or the
    // column the caller names) and filters 1 and 0.
    void statusFilter_data()
    {
        QTest::addColumn<QString>("colunas");
        QTest::addColumn<QString>("nomeCampoAtivo");
        QTest::addColumn<bool>("ativos");
        QTest::addColumn<bool>("inativos");
        QTest::addColumn<bool>("painel");
        QTest::addColumn<QStringList>("codigos");
        QTest::addColumn<QString>("ultimaLinha");
        const QStringList todos{"101", "102", "103", "104"};
        // A column whose name only contains INATIVO is not the status column, so no panel appears
        // and the last SQL line is the ORDER BY marker.
        QTest::newRow("INATIVO only inside a name: no panel")
            << QStringLiteral("CODIGO_FORNECEDOR, RAZAO_SOCIAL as NOME_INATIVO") << QString() << true << false << false
            << todos << "/* Clausula ORDER BY */";
        // A literal 'ATIVO' value in a column named SITUACAO does not count as a status column.
        QTest::newRow("a literal 'ATIVO': no panel")
            << kCampos + QStringLiteral(", 'ATIVO' as SITUACAO") << QString() << true << false << false << todos
            << "/* Clausula ORDER BY */";
        QTest::newRow("ATIVO column, active only") << kCampos + u',' + kAtivo << QString() << true << false << true
                                                   << QStringList{"101", "103"} << " AND ATIVO = 1 ";
        QTest::newRow("ATIVO column, inactive only") << kCampos + u',' + kAtivo << QString() << false << true << true
                                                     << QStringList{"102", "104"} << " AND ATIVO = 0 ";
        // With both boxes ticked, no status condition is added and the last line is empty.
        QTest::newRow("ATIVO column, both") << kCampos + u',' + kAtivo << QString() << true << true << true << todos << "";
        // The caller's name is given in lower case yet still matches the SITUACAO column.
        QTest::newRow("a status column the caller names, in lower case")
            << kCampos + QStringLiteral(", case when UF = 'IN' then 0 else 1 end as SITUACAO") << "situacao" << true
            << false << true << QStringList{"101", "103"} << " AND SITUACAO = 1 ";
    }
    void statusFilter()
    {
        QFETCH(QString, colunas);
        QFETCH(QString, nomeCampoAtivo);
        QFETCH(bool, ativos);
        QFETCH(bool, inativos);
        QFETCH(bool, painel);
        QFETCH(QStringList, codigos);
        QFETCH(QString, ultimaLinha);
        fixture::PesquisaDb db;
        AdicionaQuatro(db);
        auto f = Cria();
        f->parametrosPesquisa.Sql = Sql(colunas);
        f->parametrosPesquisa.nomeCampoAtivo = nomeCampoAtivo;
        DentroDoDialogo(f.get(), [&] {
            QCOMPARE(f->pnlAtivo->isVisible(), painel);
            // the status boxes start at "Ativos" on every show
            QVERIFY(f->chkAtivos->Checked());
            QVERIFY(!f->chkInativos->Checked());
            f->chkAtivos->SetChecked(ativos);
            f->chkInativos->SetChecked(inativos);
            app::Guard(f.get(), [&] { f->B_Localiza->Click(); });
            QCOMPARE(Codigos(*f->Query), codigos);
            // The status condition is appended as the last line of the statement actually run.
            QCOMPARE(f->Query->SQL.last(), ultimaLinha);
        });
        // The action leaves the dialog open, so DentroDoDialogo cancels it and Open returns no
        // list.
        QCOMPARE(f->Open(), TResultado());
        QCOMPARE(db.errors, QStringList());
    }

    void noStatusChoiceShowsTheMessageAndDoesNotSearch()
    {
        fixture::PesquisaDb db;
        AdicionaQuatro(db);
        testsupport::MessageRecorder mensagens;
        auto f = Cria();
        f->parametrosPesquisa.Sql = Sql(kCampos + u',' + kAtivo);
        DentroDoDialogo(f.get(), [&] {
            // Statements carrying the WHERE marker are counted before the click. An unchanged
            // count afterwards shows that no search ran.
            const int buscas = db.statementsWith(QStringLiteral("Clausula WHERE"));
            // Unticking the only ticked box leaves neither status, which brings the message and
            // keeps the earlier active-only rows.
            QTest::mouseClick(f->chkAtivos, Qt::LeftButton);
            QVERIFY(!f->chkAtivos->Checked());
            QCOMPARE(mensagens.texts(), QStringList{QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !")});
            QCOMPARE(mensagens.messages.front().type, app::TMsgDlgType::mtInformation);
            QCOMPARE(db.statementsWith(QStringLiteral("Clausula WHERE")), buscas);
            QCOMPARE(Codigos(*f->Query), (QStringList{"101", "103"}));
            // a click on a box searches at once
            QTest::mouseClick(f->chkInativos, Qt::LeftButton);
            QCOMPARE(Codigos(*f->Query), (QStringList{"102", "104"}));
        });
        QCOMPARE(f->Open(), TResultado());
        QCOMPARE(db.errors, QStringList());
    }

    // Tick all, untick all and invert change only the local rows, keep the current row, and
    // confirming returns the ticked values in the result's order.
    void ticksStayLocal_data()
    {
        QTest::addColumn<int>("linhas");
        QTest::newRow("three rows") << 3;
        QTest::newRow("100,000 rows") << 100000;
    }
    void ticksStayLocal()
    {
        QFETCH(int, linhas);
        fixture::PesquisaDb db;
        // The recursive CTE inserts linhas suppliers with codes 1000001 upward. With linhas = 3
        // these are 1000001 to 1000003.
        sqlite3_exec(db.handle.get(),
                     qPrintable(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                               "insert into orvix_mat.fornecedor (CODIGO_FORNECEDOR, RAZAO_SOCIAL) "
                                               "select 1000000 + i, 'Fornecedor ' || i from n").arg(linhas)),
                     nullptr, nullptr, nullptr);
        // The row counts snapshot is compared at the end to show the tick buttons added or removed
        // no rows.
        const QString contagens = db.rowCounts();
        db.statements.clear();
        auto f = Cria();
        f->parametrosPesquisa.Sql = QStringLiteral("select 0 as SEL, CODIGO_FORNECEDOR, RAZAO_SOCIAL from orvix_mat.fornecedor "
                                                   "where CODIGO_FORNECEDOR > 1000000 order by CODIGO_FORNECEDOR");
        f->parametrosPesquisa.utilizaMultiplasSelecao = true;
        QStringList esperado;
        DentroDoDialogo(f.get(), [&] {
            db::TQuery &q = *f->Query;
            BuscaTudo(f->cxGrid1DBTableView1);
            // The current row is set to 1 so that each tick button can be shown to keep it.
            f->cxGrid1DBTableView1->selectRow(1);
            QCOMPARE(q.RecNo(), 1);
            auto sel = [&] { return Coluna(q, QStringLiteral("SEL")); };
            f->b_SelecionarTodos->Click();
            QCOMPARE(sel(), QStringList(linhas, QStringLiteral("1")));
            QCOMPARE(q.RecNo(), 1);
            f->b_DesmarcarTodos->Click();
            QCOMPARE(sel(), QStringList(linhas, QStringLiteral("0")));
            // ticks 1, 0, ..., 0, 1 become 0, 1, ..., 1, 0
            q.SetValueAt(0, 0, QStringLiteral("1"));
            q.SetValueAt(linhas - 1, 0, 1);
            f->b_InverterSelecao->Click();
            // With three rows, ticks 1, 0, 1 invert to 0, 1, 0.
            QStringList invertido(linhas, QStringLiteral("1"));
            invertido.first() = invertido.last() = QStringLiteral("0");
            QCOMPARE(sel(), invertido);
            QCOMPARE(q.RecNo(), 1);
            QCOMPARE(f->cxGrid1DBTableView1->FocusedRecordIndex(), 1);
            // The expected codes are rows 1 to linhas - 2, the ones ticked after inverting. With
            // three rows that is only 1000002.
            esperado = Codigos(q).mid(1, linhas - 2);
            f->B_OK->Click();
        });
        const TResultado resultado = f->Open();
        QVERIFY(resultado.has_value());
        QCOMPARE(resultado->size(), linhas - 2);
        QCOMPARE(*resultado, esperado);
        // Unchanged row counts and no UPDATE show the ticks never reached the table.
        QCOMPARE(db.rowCounts(), contagens);
        QCOMPARE(db.statementsWith(QStringLiteral("UPDATE")), 0);
        QCOMPARE(db.errors, QStringList());
    }

    // The ticks from the keyboard: Space on the grid's current row, whatever column the
    // focus is in; tick all, untick all and invert as menu shortcuts, from the grid or from
    // the search field.
    void ticksFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("teclas");
        QTest::addColumn<TResultado>("esperado");
        // Row 2 is supplier 103, so Space there returns only 103.
        QTest::newRow("Space ticks the current row") << "row 2, space" << TResultado(QStringList{"103"});
        QTest::newRow("Space in the name column ticks the row") << "row 3, column 2, space" << TResultado(QStringList{"104"});
        QTest::newRow("Space again unticks it") << "row 2, space, space" << TResultado(QStringList{});
        QTest::newRow("Space on two rows") << "row 0, space, down, down, space" << TResultado(QStringList{"101", "103"});
        QTest::newRow("Ctrl+T ticks all") << "ctrl+t" << TResultado(QStringList{"101", "102", "103", "104"});
        QTest::newRow("Ctrl+D unticks all") << "ctrl+t, ctrl+d" << TResultado(QStringList{});
        // Ticking 102 and then inverting gives every supplier except 102.
        QTest::newRow("Ctrl+I inverts") << "row 1, space, ctrl+i" << TResultado(QStringList{"101", "103", "104"});
        QTest::newRow("Ctrl+T from the search field") << "search field, ctrl+t" << TResultado(QStringList{"101", "102", "103", "104"});
    }
    void ticksFromTheKeyboard()
    {
        QFETCH(QString, teclas);
        QFETCH(TResultado, esperado);
        fixture::PesquisaDb db;
        AdicionaQuatro(db);
        auto f = Cria();
        f->parametrosPesquisa.Sql = Sql(QStringLiteral("0 as SEL, ") + kCampos);
        f->parametrosPesquisa.utilizaMultiplasSelecao = true;
        QStringList menu;
        DentroDoDialogo(f.get(), [&] {
            // Each visible, enabled tick item is recorded as its text and shortcut, and the list
            // is checked against the three expected entries after Open.
            for (auto *item : {f->SelecionarTodos1, f->DesmarcarTodos1, f->InverterSelecao1})
                if (item->isVisible() && item->isEnabled())
                    menu << item->text() + QStringLiteral(" | ") + item->shortcut().toString();
            auto *view = f->cxGrid1DBTableView1;
            BuscaTudo(view);
            view->setFocus();
            for (const QString &passo : teclas.split(QStringLiteral(", "))) {
                // The last word gives the row or column number. For key steps it does not parse
                // and is unused.
                const int n = passo.section(u' ', -1).toInt();
                // Keys go to whichever widget has focus, falling back to the grid, so the
                // search-field step sends its shortcut from there.
                QWidget *foco = QApplication::focusWidget() ? QApplication::focusWidget() : view;
                if (passo.startsWith(QLatin1String("row")))
                    view->selectRow(n);
                else if (passo.startsWith(QLatin1String("column")))
                    view->setCurrentIndex(view->Model()->index(view->currentIndex().row(), n));
                else if (passo == QLatin1String("space"))
                    QTest::keyClick(foco, Qt::Key_Space);
                else if (passo == QLatin1String("down"))
                    QTest::keyClick(foco, Qt::Key_Down);
                else if (passo == QLatin1String("search field"))
                    f->Word_Search->setFocus();
                else if (passo.startsWith(QLatin1String("ctrl+")))
                    QTest::keyClick(foco, passo.at(5).toLatin1(), Qt::ControlModifier);
            }
            f->B_OK->Click();
        });
        const TResultado resultado = f->Open();
        QCOMPARE(db.errors, QStringList());
        QCOMPARE(menu, QStringList({"Selecionar Todos | Ctrl+T", "Desmarcar Todos | Ctrl+D", "Inverter Seleção | Ctrl+I"}));
        QCOMPARE(resultado, esperado);
    }

    // Without multiple selection the tick items are off: their keys tick nothing.
    void singleSelectionHasNoTickItems()
    {
        fixture::PesquisaDb db;
        AdicionaQuatro(db);
        auto f = Cria();
        f->parametrosPesquisa.Sql = Sql(kCampos);
        bool itens = true;
        DentroDoDialogo(f.get(), [&] {
            // Any tick item that is visible or enabled sets itens, and it must end false.
            itens = f->SelecionarTodos1->isVisible() || f->SelecionarTodos1->isEnabled() || f->DesmarcarTodos1->isEnabled()
                    || f->InverterSelecao1->isEnabled();
            f->cxGrid1DBTableView1->setFocus();
            // Neither Ctrl+T nor Space may tick anything, so OK still returns only the first row,
            // 101.
            QTest::keyClick(f->cxGrid1DBTableView1, Qt::Key_T, Qt::ControlModifier);
            QTest::keyClick(f->cxGrid1DBTableView1, Qt::Key_Space);
            f->B_OK->Click();
        });
        QCOMPARE(f->Open(), TResultado(QStringList{"101"}));
        QVERIFY(!itens);
        QCOMPARE(db.errors, QStringList());
    }

    // Columns are bound by name: SEL to the check column, the status column to the hidden
    // one, the data columns in order; more than three fit to their content.
    void columnsBoundByName_data()
    {
        QTest::addColumn<bool>("multipla");
        QTest::addColumn<QString>("colunas");
        QTest::addColumn<QStringList>("titulos"); // of the visible columns, in order
        QTest::addColumn<QString>("ativo");       // field of the hidden status column
        QTest::addColumn<bool>("larguraAutomatica");
        QTest::newRow("multiple, SEL first, with status")
            << true << QStringLiteral("0 as SEL, ") + kCampos + u',' + kAtivo
            << QStringList{"", "CODIGO_FORNECEDOR", "RAZAO_SOCIAL"} << "ATIVO" << true;
        QTest::newRow("multiple, SEL between the data columns")
            << true << QStringLiteral("CODIGO_FORNECEDOR, 0 as SEL, RAZAO_SOCIAL")
            << QStringList{"", "CODIGO_FORNECEDOR", "RAZAO_SOCIAL"} << "" << true;
        // Four data columns switch automatic column width off. Every other row has two data
        // columns and keeps it on.
        QTest::newRow("single, without status, four columns")
            << false << kCampos + QStringLiteral(", CIDADE, UF")
            << QStringList{"CODIGO_FORNECEDOR", "RAZAO_SOCIAL", "CIDADE", "UF"} << "" << false;
        // The status column stays hidden even when it comes first in the statement.
        QTest::newRow("single, with status") << false << kAtivo + u',' + kCampos
                                             << QStringList{"CODIGO_FORNECEDOR", "RAZAO_SOCIAL"} << "ATIVO" << true;
        // Without multiple selection, a column named SEL is ordinary data and is shown under its
        // own name.
        QTest::newRow("single, a SEL column is data") << false << QStringLiteral("0 as SEL, CODIGO_FORNECEDOR")
                                                      << QStringList{"SEL", "CODIGO_FORNECEDOR"} << "" << true;
    }
    void columnsBoundByName()
    {
        QFETCH(bool, multipla);
        QFETCH(QString, colunas);
        QFETCH(QStringList, titulos);
        QFETCH(QString, ativo);
        QFETCH(bool, larguraAutomatica);
        fixture::PesquisaDb db;
        AdicionaQuatro(db);
        auto f = Cria();
        f->parametrosPesquisa.Sql = Sql(colunas);
        f->parametrosPesquisa.utilizaMultiplasSelecao = multipla;
        f->parametrosPesquisa.DefaultField = 1;
        DentroDoDialogo(f.get(), [&] {
            auto *view = f->cxGrid1DBTableView1;
            QStringList vistos;
            for (int c = 0; c < view->ColumnCount(); ++c)
                if (!view->isColumnHidden(c))
                    vistos << view->Model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            QCOMPARE(vistos, titulos);
            QCOMPARE(f->grdAtivo->FieldName(), ativo);
            QCOMPARE(f->grdColunSelecionado->Visible(), multipla);
            QCOMPARE(f->pnlMultiplasSelecao->isVisible(), multipla);
            QStringList lista;
            for (int i = 0; i < f->ComboBox1->count(); ++i)
                lista << f->ComboBox1->itemText(i);
            // The field list holds the visible titles without the check column's empty one in
            // multiple selection.
            QCOMPARE(lista, titulos.mid(multipla ? 1 : 0));
            QCOMPARE(view->ColumnAutoWidth(), larguraAutomatica);
        });
        QCOMPARE(f->Open(), TResultado());
        QCOMPARE(db.errors, QStringList());
    }

    void cellColours()
    {
        fixture::PesquisaDb db;
        AdicionaQuatro(db);
        auto f = Cria();
        f->parametrosPesquisa.Sql = Sql(kCampos + u',' + kAtivo);
        DentroDoDialogo(f.get(), [&] {
            // Ativos starts ticked, so adding Inativos lists all four suppliers, active and
            // inactive.
            f->chkInativos->SetChecked(true);
            app::Guard(f.get(), [&] { f->B_Localiza->Click(); });
            auto *view = f->cxGrid1DBTableView1;
            BuscaTudo(view);
            view->selectRow(0);
            auto cor = [&](int linha) {
                const forms::TCellCanvas c = view->CellColors(linha, view->Columns(2));
                return std::make_pair(c.FontColor, c.BrushColor);
            };
            // The selected row 0 is drawn with the fixed white-on-colour pair checked here.
            QCOMPARE(cor(0), std::make_pair(QColor(Qt::white), QColor(10, 36, 106)));
            // Rows 1 and 3, suppliers 102 and 104, are inactive and drawn in red. Row 2, supplier
            // 103, is active and drawn in black.
            QCOMPARE(cor(1).first, QColor(Qt::red));
            QCOMPARE(cor(2).first, QColor(Qt::black));
            QCOMPARE(cor(3).first, QColor(Qt::red));
            // An unselected row keeps the view palette's Base colour as its background.
            QCOMPARE(cor(1).second, view->palette().color(QPalette::Base));
        });
        QCOMPARE(f->Open(), TResultado());
    }

    // Every sentinel text through every operator and case option, with the status line:
    // exactly the active rows a reference filter finds, nothing changed in the database.
    void hostileInput_data()
    {
        QTest::addColumn<QString>("texto");
        for (const QString &t : fixture::SentinelTexts())
            QTest::addRow("%s", qPrintable(t.left(40).replace(u'\n', QStringLiteral("\\n")) +
                                           (t.size() > 40 ? QStringLiteral("... (%1)").arg(t.size()) : QString())))
                << t;
    }
    void hostileInput()
    {
        QFETCH(QString, texto);
        fixture::PesquisaDb db;
        // each sentinel name twice active (so that a hit never confirms by itself) and once inactive
        const QStringList textos = fixture::SentinelTexts();
        for (int i = 0; i < textos.size(); ++i) {
            db.addSupplier(201 + i, textos[i], QString());
            db.addSupplier(301 + i, textos[i], QString());
        }
        sqlite3_exec(db.handle.get(), "update orvix_mat.fornecedor set UF = 'IN' where CODIGO_FORNECEDOR > 300",
                     nullptr, nullptr, nullptr);
        const QString contagens = db.rowCounts();
        auto f = Cria();
        f->parametrosPesquisa.Sql = QStringLiteral("select ") + kCampos + u',' + kAtivo +
                                    QStringLiteral(" from orvix_mat.fornecedor");
        testsupport::MessageRecorder mensagens;
        // A trimmed text longer than 1000 characters must be refused with the long-text message
        // before any statement runs.
        const bool longo = fixture::Trimmed(texto).size() > 1000;
        DentroDoDialogo(f.get(), [&] {
            // The second field is preselected, which for these columns is RAZAO_SOCIAL.
            QCOMPARE(f->ComboBox1->currentText(), QStringLiteral("RAZAO_SOCIAL"));
            for (QRadioButton *caixa : {f->RadioMaiuscula, f->RadioMinuscula, f->RadioIdentico}) {
                caixa->setChecked(true);
                for (int op = 0; op < f->ComboBox2->count(); ++op) {
                    f->ComboBox2->setCurrentIndex(op);
                    f->Word_Search->SetText(texto);
                    // Errors and messages are cleared for each case option and operator pair, so
                    // every check sees only that one search.
                    db.errors.clear();
                    mensagens.messages.clear();
                    // The statement lines and the statement count are taken before the search. A
                    // refused long text must leave both unchanged.
                    const QStringList antes = f->Query->SQL;
                    const qsizetype executados = db.statements.size();
                    app::Guard(f.get(), [&] { f->B_Localiza->Click(); });
                    const QString caso = f->ComboBox2->currentText() + u' ' + caixa->objectName();
                    QVERIFY2(db.errors.isEmpty(), qPrintable(caso + QStringLiteral(": ") + db.errors.join(u' ')));
                    if (longo) {
                        // refused before any statement, the base statement's included
                        QCOMPARE(mensagens.texts(), QStringList{kMensagemTextoLongo});
                        QCOMPARE(db.statements.size(), executados);
                        QCOMPARE(f->Query->SQL, antes);
                        QVERIFY(f->isVisible());
                        continue;
                    }
                    QVERIFY2(mensagens.messages.empty(), qPrintable(caso));
                    QVERIFY2(f->isVisible(), qPrintable(caso));
                    // The default Ativos box adds this condition to every accepted search.
                    QCOMPARE(f->Query->SQL.last(), QStringLiteral(" AND ATIVO = 1 "));
                    QStringList esperado;
                    for (int codigo : Referencia(f->ComboBox2->currentText(), texto, f->Caixa()))
                        esperado << QString::number(codigo) << QString::number(200 + codigo);
                    QCOMPARE(Ordenados(Codigos(*f->Query)), Ordenados(esperado));
                }
            }
        });
        QCOMPARE(f->Open(), TResultado());
        // Unchanged row counts show that no sentinel text altered the database through any
        // operator or case option.
        QCOMPARE(db.rowCounts(), contagens);
    }
};

// Widgets are created, so a full application main is used.
QTEST_MAIN(TestPesquisaGlobal5Report)
#include "test_pesquisaglobal5report.moc"
