#pragma once
// The hostile search texts through the operator dialog: one table, run on the embedded host
// database and on the PostgreSQL server. Every sentinel text through every operator and case
// option finds exactly the rows a reference filter finds (typed % and _ are wildcards, every
// other character means itself, letters beyond ASCII fold); a text longer than a search takes
// gets its message and runs no statement; the database never changes.
// The database holds the sentinel suppliers: code i + 1 named fixture::SentinelTexts()[i].

#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"

#include "platform/app/Application.h"
#include "platform/forms/Forms.h"

#include "PesquisaFixture.h"
#include "TestSupport.h"

#include <QRadioButton>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace hostilecases {

struct FormDeleter {
    void operator()(forms::TForm *f) const { forms::Free(f); }
};

template <class T>
std::unique_ptr<T, FormDeleter> Cria()
{
    return std::unique_ptr<T, FormDeleter>(app::Application()->CreateForm<T>());
}

// Runs `action` inside the next modal loop; the loop is cancelled afterwards if the action
// left it open, so a failing check never hangs the test.
inline void DentroDoDialogo(forms::TForm *dialogo, std::function<void()> action)
{
    testsupport::OnNextModal([dialogo, action](QWidget *) {
        if (!QTest::qWaitForWindowActive(dialogo))
            qWarning("the dialog never became active");
        action();
        if (dialogo->isVisible())
            dialogo->SetModalResult(app::mrCancel);
    });
}

// The codes of the rows of the dialog's result, in order.
inline QList<int> Codigos(db::TQuery &query)
{
    QList<int> codigos;
    if (!query.Active())
        return codigos;
    const int atual = query.RecNo();
    query.First();
    while (!query.Eof()) {
        codigos << static_cast<int>(query.Fields(0).AsInteger());
        query.Next();
    }
    if (atual >= 0)
        query.MoveTo(atual);
    return codigos;
}

inline QList<int> Ordenados(QList<int> l)
{
    std::sort(l.begin(), l.end());
    return l;
}

// The codes the operator search must find, computed here from the sentinel texts: texts
// compare by their bytes, patterns know % and _ only.
inline QList<int> Referencia(const QString &operador, const QString &texto, TCaixaPesquisa caixa)
{
    auto dobra = [caixa](const QString &s) {
        return caixa == TCaixaPesquisa::Maiusculas ? s.toUpper()
               : caixa == TCaixaPesquisa::Minusculas ? s.toLower()
                                                      : s;
    };
    const QString v = fixture::Trimmed(dobra(texto));
    const QStringList textos = fixture::SentinelTexts();
    QList<int> codigos;
    for (int i = 0; i < textos.size(); ++i) {
        const QString c = dobra(textos[i]);
        const int cmp = c.toUtf8().compare(v.toUtf8()) < 0 ? -1 : (c.toUtf8() == v.toUtf8() ? 0 : 1);
        bool ok = false;
        if (operador == QLatin1String("Contendo"))
            ok = fixture::Like(c, u'%' + v + u'%');
        else if (operador == QLatin1String("Iniciado"))
            ok = fixture::Like(c, v + u'%');
        else if (operador == QLatin1String("Finalizado"))
            ok = fixture::Like(c, u'%' + v);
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

// The longest search text (blanks at either end not counted) a search sends.
constexpr int kMaxTexto = 1000;

// One row per sentinel text, named after its start.
inline void Rows()
{
    QTest::addColumn<QString>("texto");
    for (const QString &t : fixture::SentinelTexts())
        QTest::addRow("%s", qPrintable(t.left(40).replace(u'\n', QStringLiteral("\\n")) +
                                       (t.size() > 40 ? QStringLiteral("... (%1)").arg(t.size()) : QString())))
            << t;
}

// In the open operator dialog on the sentinel suppliers' names: every case option and
// operator with `texto`. errors: what reached the application's error event; statements:
// how many statements the database has run so far (none where the backend cannot tell).
inline void SearchEveryWay(TF_PesquisaGlobal2 &f, const QString &texto, QStringList &errors,
                           const std::function<int()> &statements = {})
{
    testsupport::MessageRecorder mensagens;
    const bool longo = fixture::Trimmed(texto).size() > kMaxTexto;
    f.ComboBox1->setCurrentText(QStringLiteral("RAZAO_SOCIAL"));
    QCOMPARE(f.ComboBox1->currentText(), QStringLiteral("RAZAO_SOCIAL"));
    for (QRadioButton *caixa : {f.RadioMaiuscula, f.RadioMinuscula, f.RadioIdentico}) {
        caixa->setChecked(true);
        for (int op = 0; op < f.ComboBox2->count(); ++op) {
            f.ComboBox2->setCurrentIndex(op);
            f.Word_Search->SetText(texto);
            errors.clear();
            mensagens.messages.clear();
            const QStringList antes = f.Query->SQL;
            const QList<int> linhasAntes = Codigos(*f.Query);
            const int executados = statements ? statements() : 0;
            app::Guard(&f, [&] { f.B_Pesquisa->Click(); });
            const QString caso = f.ComboBox2->currentText() + u' ' + caixa->objectName();
            QVERIFY2(errors.isEmpty(), qPrintable(caso + QStringLiteral(": ") + errors.join(u' ')));
            QVERIFY2(f.isVisible(), qPrintable(caso));
            if (longo) {
                // refused before any statement: the previous rows stay
                QCOMPARE(mensagens.texts(), QStringList{kMensagemTextoLongo});
                QCOMPARE(f.Query->SQL, antes);
                QCOMPARE(Codigos(*f.Query), linhasAntes);
                if (statements)
                    QCOMPARE(statements(), executados);
                continue;
            }
            QVERIFY2(mensagens.messages.empty(), qPrintable(caso + QStringLiteral(": ") + mensagens.texts().join(u' ')));
            QVERIFY2(f.Query->Active(), qPrintable(caso));
            const QList<int> achados = Ordenados(Codigos(*f.Query));
            const QList<int> referencia = Referencia(f.ComboBox2->currentText(), texto, f.Caixa());
            auto lista = [](const QList<int> &codigos) {
                QStringList textos;
                for (int c : codigos)
                    textos << QString::number(c);
                return textos.join(u',');
            };
            QVERIFY2(achados == referencia,
                     qPrintable(caso + QStringLiteral(": found ") + lista(achados) + QStringLiteral(", expected ")
                                + lista(referencia)));
        }
    }
    // the dialog still works after whatever happened
    f.ComboBox2->setCurrentText(QStringLiteral("="));
    f.Word_Search->SetText(QStringLiteral("o'brien"));
    f.RadioMaiuscula->setChecked(true);
    errors.clear();
    app::Guard(&f, [&] { f.B_Pesquisa->Click(); });
    QCOMPARE(Codigos(*f.Query), QList<int>{1});
}

// The parameter dialog's caller compares the upper-cased names with the parameter.
inline const QString kComParametro = QStringLiteral(
    "select CODIGO_FORNECEDOR, RAZAO_SOCIAL from orvix_mat.fornecedor where upper(RAZAO_SOCIAL) like :WordSearch");

// In the open parameter dialog on kComParametro: every search mode with `texto`.
inline void SearchThroughTheParameter(TF_PesquisaGlobal &f, const QString &texto, QStringList &errors,
                                      const std::function<int()> &statements = {})
{
    testsupport::MessageRecorder mensagens;
    const bool longo = fixture::Trimmed(texto).size() > kMaxTexto;
    for (QRadioButton *modo : {f.RadioButton1, f.RadioButton2, f.RadioButton3}) {
        modo->setChecked(true);
        f.Word_Search->SetText(texto);
        errors.clear();
        mensagens.messages.clear();
        const QList<int> linhasAntes = Codigos(*f.Query);
        const int executados = statements ? statements() : 0;
        app::Guard(&f, [&] { f.B_Pesquisa->Click(); });
        QVERIFY2(errors.isEmpty(), qPrintable(modo->text() + QStringLiteral(": ") + errors.join(u' ')));
        if (longo) {
            QCOMPARE(mensagens.texts(), QStringList{kMensagemTextoLongo});
            QCOMPARE(Codigos(*f.Query), linhasAntes);
            if (statements)
                QCOMPARE(statements(), executados);
            continue;
        }
        QVERIFY(mensagens.messages.empty());
        const QString v = fixture::Trimmed(texto.toUpper());
        const QString padrao = modo == f.RadioButton1 ? u'%' + v + u'%' : modo == f.RadioButton2 ? v + u'%' : u'%' + v;
        QList<int> esperado;
        const QStringList textos = fixture::SentinelTexts();
        for (int i = 0; i < textos.size(); ++i)
            if (fixture::Like(textos[i].toUpper(), padrao))
                esperado << i + 1;
        QCOMPARE(Ordenados(Codigos(*f.Query)), esperado);
    }
}

} // namespace hostilecases
