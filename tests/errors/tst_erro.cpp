/*
 * Tests the error display. An exception thrown inside app::Guard either opens F_Erro with a
 * translated message, or, when the raw text contains CTB_ONLINE, takes the accounting path. That
 * path records the pending inconsistencies, lists them in TF_ProcessarContabilizacaoInconsistencia
 * and clears them. RaiseAndClose registers a callback for the next modal window that reads the
 * dialog's state and closes it with Enter, then raises the error and collects what the default
 * message display showed. Most tests call replaceRoutines first, so translation and recording go
 * through the recording functions of the fixture. The file and engine errors must be worded
 * without asking the database.
 */
#include "errors/U_Erro.h"
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"

#include "ErrorFixture.h"

#include "platform/app/FileErrors.h"
#include "platform/db/Database.h"
#include "platform/report/ReportError.h"
#include "TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QtTest>

#include <cerrno>
#include <functional>
#include <memory>

namespace {

// Shows the error from inside a handler, and reads and closes the dialog while it is up.
struct Shown {
    // Set only when the modal that opened was F_Erro.
    bool dialog = false;
    QString memo;
    QString title;
    // Whether the memo held focus, which lets Enter typed into it reach "Fechar".
    bool memoHasFocus = false;
    // Texts the message recorder caught, that is, what went to the default display.
    QStringList defaultDisplay;
};

Shown RaiseAndClose(const std::function<void()> &raise, bool copy = false)
{
    Shown shown;
    // Registered before the raise because the dialog is modal: the raise returns only after it
    // closes. Other modal windows are ignored.
    testsupport::OnNextModal([&](QWidget *modal) {
        if (modal != F_Erro)
            return;
        shown.dialog = true;
        shown.memo = F_Erro->Memo1->toPlainText();
        shown.title = F_Erro->windowTitle();
        shown.memoHasFocus = F_Erro->focusWidget() == F_Erro->Memo1;
        // Copying happens while the dialog is up, so the clipboard gets this error's texts.
        if (copy)
            F_Erro->Copiarinformaestcnicas1->trigger();
        // Enter closes it through "Fechar"
        QTest::keyClick(F_Erro->Memo1, Qt::Key_Return);
    }, 3000);
    // Records message boxes shown by the default display while the raise runs.
    testsupport::MessageRecorder boxes;
    app::Guard(nullptr, raise);
    shown.defaultDisplay = boxes.texts();
    return shown;
}

Shown RaiseAndClose(const QString &message, bool copy = false)
{
    // The text of the std::runtime_error becomes the raw message.
    return RaiseAndClose([&] { throw std::runtime_error(message.toStdString()); }, copy);
}

QString Copied(const QString &shown, const QString &technical)
{
    // Builds the clipboard text with CRLF line ends and a final CRLF. For shown "A" and technical
    // "B" it is the shown header, A, a blank line, the technical header, then B.
    return QStringLiteral("****** Mensagem Exibida ******\r\n") + shown
           + QStringLiteral("\r\n\r\n****** Mensagem Técnica ******\r\n") + technical + QStringLiteral("\r\n");
}

} // namespace

class TestErro : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::ModuleWithHostDb> m_module;

private slots:
    void init()
    {
        m_module = std::make_unique<fixture::ModuleWithHostDb>();
        // Each test starts from an empty clipboard, so a copy left by an earlier test cannot pass
        // a check.
        QGuiApplication::clipboard()->clear();
    }

    void cleanup()
    {
        m_module.reset();
        // Runs pending deferred deletions, so forms the module released are gone before the next
        // test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Once the module has started, the dialog already exists and is hidden, with these captions.
    void layout()
    {
        QVERIFY(F_Erro);
        QCOMPARE(F_Erro->windowTitle(), QStringLiteral("Mensagem"));
        QVERIFY(F_Erro->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(F_Erro->Memo1->isReadOnly());
        QCOMPARE(F_Erro->SpeedButton1->text(), QStringLiteral("&OK"));
        QCOMPARE(F_Erro->Copiarinformaestcnicas1->text(), QStringLiteral("Copiar informações técnicas"));
        QCOMPARE(F_Erro->Fechar1->text(), QStringLiteral("Fechar"));
        QVERIFY(!F_Erro->isVisible());
    }

    // Either Enter closes the dialog through "Fechar", whose menu names the key as the
    // keyboard does.
    void eitherEnterCloses_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
    void eitherEnterCloses()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        bool closedByKey = false;
        // Sends the key under test to the memo, then checks whether the dialog has gone.
        testsupport::OnNextModal([&](QWidget *modal) {
            if (modal != F_Erro)
                return;
            QTest::keyClick(F_Erro->Memo1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            closedByKey = !F_Erro->isVisible();
            // If the key did not close it, the test closes it, so the modal loop ends and the
            // check below fails instead of blocking.
            if (!closedByKey)
                F_Erro->SpeedButton1Click(nullptr);
        }, 3000);
        fixture::ModuleWithHostDb::RaiseInHandler(QStringLiteral("ORA-00001: unique constraint violated"));
        QVERIFY(closedByKey);
        // The shortcut's native text is "Enter", the name the menu shows for the key.
        QCOMPARE(F_Erro->Fechar1->shortcut().toString(QKeySequence::NativeText), QStringLiteral("Enter"));
    }

    void contextMenuOpensAtThePointer()
    {
        QPoint expected, opened;
        testsupport::OnNextModal([&](QWidget *modal) {
            if (modal != F_Erro)
                return;
            QWidget *viewport = F_Erro->Memo1->viewport();
            const QPoint local(40, 25);
            expected = viewport->mapToGlobal(local);
            // A mouse context request at a local point, with the matching global point; the menu
            // must open exactly there.
            QContextMenuEvent request(QContextMenuEvent::Mouse, local, expected);
            QApplication::sendEvent(viewport, &request);
            if (F_Erro->PopupMenu1->isVisible())
                opened = F_Erro->PopupMenu1->pos();
            // Hides the popup and closes the dialog here, so the modal loop returns.
            F_Erro->PopupMenu1->hide();
            F_Erro->SpeedButton1Click(nullptr);
        }, 3000);
        fixture::ModuleWithHostDb::RaiseInHandler(QStringLiteral("ORA-00001: unique constraint violated"));
        QCOMPARE(opened, expected);
    }

    void theRawMessageChoosesThePath_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("accounting");
        QTest::newRow("CTB_ONLINE anywhere takes the accounting path")
            << "ORA-20001: erro na integração CTB_ONLINE ao contabilizar" << true;
        // The match is case-sensitive, so the lower-case token takes the normal path.
        QTest::newRow("ctb_online in lower case takes the normal path")
            << "ORA-20001: ctb_online indisponível" << false;
        // The CRLF reaches the translation routine untouched; the check below expects the memo to
        // show it as LF.
        QTest::newRow("a message of several lines reaches the function unchanged")
            << "ORA-01400: cannot insert NULL\nORA-06512: at line 1\r\n" << false;
    }

    void theRawMessageChoosesThePath()
    {
        QFETCH(QString, raw);
        QFETCH(bool, accounting);
        m_module->replaceRoutines();
        const Shown shown = RaiseAndClose(raw);
        // Neither path sends anything to the default display.
        QCOMPARE(shown.defaultDisplay, QStringList());
        const fixture::Routines &r = m_module->routines;
        // The accounting path shows no dialog and runs the recording and the reset once each.
        QCOMPARE(shown.dialog, !accounting);
        QCOMPARE(r.gravaCount, accounting ? 1 : 0);
        QCOMPARE(r.zeraCount, accounting ? 1 : 0);
        if (!accounting) {
            QCOMPARE(r.mensagemArgs, QStringList{raw});
            // The memo shows the translation with CRLF turned into LF, while sMensagemTecnica
            // keeps the raw text unchanged.
            QCOMPARE(shown.memo, QStringLiteral("Traduzido: ") + QString(raw).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            QVERIFY(shown.memoHasFocus);
            QCOMPARE(F_Erro->sMensagemTecnica, raw);
        } else {
            // The accounting path never asks for a translation.
            QVERIFY(r.mensagemArgs.isEmpty());
        }
        QVERIFY(!F_Erro->isVisible());
    }

    void theDatabaseSpeaksPortuguese()
    {
        // Without replaceRoutines, the engine's unique-constraint text gets the module's own
        // Portuguese wording, and nothing goes to the default display.
        const Shown shown = RaiseAndClose(QStringLiteral("UNIQUE constraint failed: EMPRESA.CODIGO_EMPRESA"));
        QVERIFY2(shown.defaultDisplay.isEmpty(), qPrintable(shown.defaultDisplay.join(u'|')));
        QVERIFY(shown.dialog);
        QCOMPARE(shown.memo, QStringLiteral("Registro duplicado: já existe um registro com esta chave."));
    }

    // A file that cannot be written, or the engine's common failures, say themselves what is
    // wrong in Portuguese: the database is not asked (it may be the very thing that fails), and
    // the raw words stay in the technical information.
    void errorsThatSayThemselves_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("technical");
        QTest::newRow("a report saved into a missing folder")
            << "file" << "Não foi possível gravar o arquivo \"/tmp/nada-de-pasta/Report.pdf\": a pasta \"/tmp/nada-de-pasta\" não existe."
            << "No such file or directory";
        QTest::newRow("a damaged database")
            << "malformed" << "O arquivo do banco de dados está danificado. Restaure uma cópia de segurança ou procure o suporte."
            << "database disk image is malformed";
        QTest::newRow("a database locked elsewhere")
            << "locked" << "O banco de dados está ocupado por outra operação. Tente novamente em instantes."
            << "database is locked";
        QTest::newRow("a server that dropped the connection")
            << "lost" << "A conexão com o banco de dados foi perdida ou recusada." << "SQLSTATE 08S01";
    }
    void errorsThatSayThemselves()
    {
        QFETCH(QString, kind);
        QFETCH(QString, memo);
        QFETCH(QString, technical);
        m_module->replaceRoutines();
        const Shown shown = RaiseAndClose(
            [&] {
                // Each kind throws its own type: a report file error for a failed write with
                // ENOENT, otherwise db::EDatabaseError carrying an SQLite code, plus an SQLSTATE
                // for the dropped connection.
                if (kind == QLatin1String("file"))
                    throw report::EReportFileError(app::TFileFailure(
                        app::TFileAccess::Write, QStringLiteral("/tmp/nada-de-pasta/Report.pdf"), ENOENT));
                if (kind == QLatin1String("malformed"))
                    throw db::EDatabaseError(QStringLiteral("database disk image is malformed"), SQLITE_CORRUPT);
                if (kind == QLatin1String("locked"))
                    throw db::EDatabaseError(QStringLiteral("database is locked"), SQLITE_BUSY);
                throw db::EDatabaseError(QStringLiteral("server closed the connection unexpectedly"), 26,
                                         QStringLiteral("08S01"));
            },
            true);
        QVERIFY(shown.dialog);
        QCOMPARE(shown.memo, memo);
        // The translation routine is never called for these errors.
        QVERIFY(m_module->routines.mensagemArgs.isEmpty());
        const QString copied = QGuiApplication::clipboard()->text();
        // The copy begins with the Portuguese memo, and its technical section keeps the raw
        // wording, such as "SQLSTATE 08S01" for the dropped connection.
        QVERIFY2(copied.startsWith(QStringLiteral("****** Mensagem Exibida ******\r\n") + memo), qPrintable(copied));
        QVERIFY2(copied.section(QStringLiteral("****** Mensagem Técnica ******"), 1).contains(technical), qPrintable(copied));
    }

    void clipboardKeepsTheLastNormalError()
    {
        m_module->replaceRoutines();
        // Each copy replaces the clipboard with the texts of the latest normal error.
        RaiseAndClose(QStringLiteral("primeiro erro"), true);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 Copied(QStringLiteral("Traduzido: primeiro erro"), QStringLiteral("primeiro erro")));

        RaiseAndClose(QStringLiteral("segundo erro\nlinha 2"), true);
        const QString secondCopy = Copied(QStringLiteral("Traduzido: segundo erro\nlinha 2"),
                                          QStringLiteral("segundo erro\nlinha 2"));
        QCOMPARE(QGuiApplication::clipboard()->text(), secondCopy);

        // an accounting error leaves both texts as they were
        fixture::ModuleWithHostDb::RaiseInHandler(QStringLiteral("CTB_ONLINE"));
        // Clearing the clipboard and copying again shows the dialog's texts still belong to the
        // second error.
        QGuiApplication::clipboard()->clear();
        F_Erro->Copiarinformaestcnicas1->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), secondCopy);
    }

    void aNullTranslationShowsAnEmptyMessage()
    {
        m_module->replaceRoutines();
        // A NULL translation leaves the memo empty, but the dialog still opens and the raw text
        // stays as the technical message.
        m_module->routines.traducao = fixture::Routines::Traducao::Nula;
        const Shown shown = RaiseAndClose(QStringLiteral("ORA-00942"), true);
        QVERIFY(shown.dialog);
        QCOMPARE(shown.memo, QString());
        QCOMPARE(QGuiApplication::clipboard()->text(), Copied(QString(), QStringLiteral("ORA-00942")));
    }

    void aFailingTranslationGoesToTheDefaultDisplayOnce()
    {
        m_module->replaceRoutines();
        // A first error fills the dialog, so the test can see that the failing second one leaves
        // the memo as it was.
        RaiseAndClose(QStringLiteral("anterior"));
        m_module->routines.traducao = fixture::Routines::Traducao::Falha;
        const Shown shown = RaiseAndClose(QStringLiteral("o erro original"));
        // When the translation raises an SQL error, no dialog shows. The technical text becomes
        // the new raw message, the memo keeps the earlier translation, and the failure text
        // reaches the default display once.
        QVERIFY(!shown.dialog);
        QCOMPARE(F_Erro->sMensagemTecnica, QStringLiteral("o erro original"));
        QCOMPARE(F_Erro->Memo1->toPlainText(), QStringLiteral("Traduzido: anterior"));
        // One translation request for each raised error.
        QCOMPARE(m_module->routines.mensagemArgs.size(), 2);
        QCOMPARE(shown.defaultDisplay.size(), 1);
        QVERIFY(shown.defaultDisplay.front().contains(QStringLiteral("mensagem_erro inválida")));
    }

    void theAccountingPathListsAndClears_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<bool>("listed");
        QTest::newRow("pending inconsistencies are listed") << 2 << true;
        // With nothing pending the listing never opens, so the modal callback is not expected to
        // run and rows stays -1.
        QTest::newRow("nothing recorded: no window, the reset still runs") << 0 << false;
    }

    void theAccountingPathListsAndClears()
    {
        QFETCH(int, pending);
        QFETCH(bool, listed);
        m_module->replaceRoutines();
        for (int i = 0; i < pending; ++i)
            m_module->addPending(QStringLiteral("Conta contábil %1 não informada").arg(i));
        int rows = -1;
        testsupport::OnNextModal([&](QWidget *modal) {
            if (auto *listing = qobject_cast<TF_ProcessarContabilizacaoInconsistencia *>(modal)) {
                // Counts the rows while the listing is modal, then Close ends its loop.
                rows = listing->cxGrid1DBTableView1Model->rowCount();
                listing->Close();
            }
        }, listed ? 3000 : 300);
        testsupport::MessageRecorder boxes;
        fixture::ModuleWithHostDb::RaiseInHandler(QStringLiteral("ORA-20001: CTB_ONLINE"));
        QCOMPARE(rows, listed ? pending : -1);
        QVERIFY(boxes.messages.empty());
        // The reset runs whether or not anything was listed.
        QCOMPARE(m_module->routines.zeraCount, 1);
        QVERIFY(!F_ProcessarContabilizacaoInconsistencia);
        // The recording routine copies rows into this table, yet it ends up empty; scalar returns
        // text, so the count compares as the string "0".
        QCOMPARE(m_module->db->scalar(QStringLiteral("SELECT count(*) FROM orvix_fis.INCONSISTENCIA_CONTABILIZACAO")),
                 QVariant(QStringLiteral("0")));
        // released: gone once the deferred deletions have run
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // After the deferred deletions, no listing is left among the children of F_Erro's parent.
        QVERIFY(F_Erro->parentWidget()->findChildren<TF_ProcessarContabilizacaoInconsistencia *>().isEmpty());
    }

    void aListingThatCannotBeCreatedStillResets()
    {
        m_module->replaceRoutines();
        m_module->addPending(QStringLiteral("pendente"));
        // the listing's creation reads the server clock
        m_module->db->exec(QStringLiteral("INSERT OR REPLACE INTO temp.ORVIX_SESSAO (NOME, VALOR) VALUES ('SYSDATE', 'ontem')"));
        testsupport::MessageRecorder boxes;
        fixture::ModuleWithHostDb::RaiseInHandler(QStringLiteral("CTB_ONLINE"));
        // The reset and the clearing still happen although the listing was never created.
        QCOMPARE(m_module->routines.zeraCount, 1);
        QCOMPARE(m_module->db->scalar(QStringLiteral("SELECT count(*) FROM orvix_fis.INCONSISTENCIA_CONTABILIZACAO")),
                 QVariant(QStringLiteral("0")));
        // the listing's error goes on after the clean-up, to the default display
        QCOMPARE(boxes.messages.size(), size_t(1));
        // The failure text names the value that could not be read.
        QVERIFY(boxes.messages.front().text.contains(QStringLiteral("ontem")));
        QVERIFY(!F_ProcessarContabilizacaoInconsistencia);
    }

    void aFailingRecordingRunsNothingElse()
    {
        m_module->replaceRoutines();
        // With the recording failing, neither the listing nor the reset runs, and the detected row
        // stays.
        m_module->routines.gravaFalha = true;
        m_module->addPending(QStringLiteral("pendente"));
        testsupport::MessageRecorder boxes;
        fixture::ModuleWithHostDb::RaiseInHandler(QStringLiteral("CTB_ONLINE"));
        QCOMPARE(m_module->routines.gravaCount, 1);
        QCOMPARE(m_module->routines.zeraCount, 0);
        QCOMPARE(m_module->db->scalar(QStringLiteral("SELECT count(*) FROM orvix_fis.INCONSISTENCIA_DETECTADA")),
                 QVariant(QStringLiteral("1")));
        // The recording's error reaches the default display once.
        QCOMPARE(boxes.messages.size(), size_t(1));
        QVERIFY(boxes.messages.front().text.contains(QStringLiteral("falha ao gravar")));
        QVERIFY(!F_ProcessarContabilizacaoInconsistencia);
    }
};

QTEST_MAIN(TestErro)
#include "tst_erro.moc"
