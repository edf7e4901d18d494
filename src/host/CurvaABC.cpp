/*
 * Sets up the library's shared lookup and error forms and its data module, binds the data module's
 * database to a host handle, opens the supplier ABC curve report window either modelessly or
 * modally, and frees it all again. Startup (or EnsureStarted) has to run before DBSync or
 * Ex_F_RCurvaABC_Fornecedor, since both reach DataModule_Library. Modeless windows are kept in a
 * list so that LibExit can close them before the data module goes. A modal run first compares
 * server time with the local clock, which SetLocalClock can replace.
 */
#include "CurvaABC.h"

#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/FormatSettings.h"
#include "data/U_Datamodule_Library.h"
#include "data/U_ORVIX.h"
#include "errors/U_Erro.h"
#include "platform/forms/Forms.h"
#include "platform/hostdb/HostDatabase.h"
#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/C_PesquisaGlobal5Report.h"
#include "reports/U_RCurvaABC_Fornecedor.h"

#include <QDialog>
#include <QEventLoop>

#include <utility>
#include <vector>

namespace host {

namespace {

LocalClock &localClock()
{
    static LocalClock clock;
    return clock;
}

QDateTime Now()
{
    // A set clock replaces the system time; an unset one falls back to the current date and time.
    return localClock() ? localClock()() : QDateTime::currentDateTime();
}

// A form or dialog runs its own modal loop; any other window gets a local event loop that ends
// when the window is hidden or destroyed.
void ShowModal(QWidget *window)
{
    if (auto *form = qobject_cast<forms::TForm *>(window)) {
        form->ShowModal();
        return;
    }
    if (auto *dialog = qobject_cast<QDialog *>(window)) {
        dialog->exec();
        return;
    }
    QEventLoop loop;
    QPointer<QWidget> guard(window);
    window->setWindowModality(Qt::ApplicationModal);
    // The window must outlive its closing, because the caller frees it after this returns.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    // a plain window has no modal loop of its own: wait until it is hidden or gone
    struct Watcher : QObject {
        QEventLoop *loop;
        explicit Watcher(QEventLoop *l) : loop(l) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Hide || e->type() == QEvent::Destroy)
                loop->quit();
            // Returning false lets the window still handle the event itself.
            return false;
        }
    } watcher(&loop);
    window->installEventFilter(&watcher);
    loop.exec();
    if (guard)
        guard->removeEventFilter(&watcher);
}

void Free(QWidget *window)
{
    if (auto *form = qobject_cast<forms::TForm *>(window))
        forms::Free(form);
    else
        delete window;
}

template <class T>
void FreeAndNil(T *&ref)
{
    delete std::exchange(ref, nullptr);
}

// The modeless report windows opened so far; a window the user closed stays alive (hidden)
// until release.
std::vector<QPointer<QWidget>> &ModelessWindows()
{
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

// A window must not outlive the data module whose connection it works on, so release closes
// and frees every report window that is still there (its preview goes with it).
void FreeModelessWindows()
{
    // The list is emptied first and its windows are taken over by the loop; a window already
    // destroyed shows up as a null QPointer and is skipped.
    for (QPointer<QWidget> &window : std::exchange(ModelessWindows(), {})) {
        if (window && window->isVisible())
            window->close();
        if (window)
            Free(window.data());
    }
}

} // namespace

ReportWindowFactory CreateReportWindow = CriarJanelaCurvaABC;
QPointer<QWidget> F_RCurvaABC_Fornecedor;

LocalClock SetLocalClock(LocalClock clock)
{
    // Returns the previous clock, so a caller can put it back later.
    return std::exchange(localClock(), std::move(clock));
}

void Startup()
{
    app::TApplication::EnsureQtApplication();
    hostdb::RegisterOracleDriver();
    app::TApplication *application = app::Application();
    F_PesquisaGlobal = application->CreateForm<TF_PesquisaGlobal>();
    F_PesquisaGlobal2 = application->CreateForm<TF_PesquisaGlobal2>();
    F_PesquisaGlobal5 = application->CreateForm<TF_PesquisaGlobal5>();
    F_PesquisaGlobal5Report = application->CreateForm<TF_PesquisaGlobal5Report>();
    F_Erro = application->CreateForm<TF_Erro>();
    DataModule_Library = new TDataModule_Library(application);
    app::FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
}

void EnsureStarted()
{
    if (!DataModule_Library)
        Startup();
}

void DBSync(const db::THostHandle &handle)
{
    app::TApplication *application = app::Application();
    application->CreateHandle();
    application->OnException = [](QObject *sender, const std::exception &e) {
        // after LibExit the dialog is gone and the default display shows the error
        if (F_Erro)
            F_Erro->Translate(sender, e);
        else
            app::Application()->ShowException(e);
    };
    db::TDatabase &database = *DataModule_Library->Database1;
    database.CloseDataSets();
    database.Close();
    database.SetHandle(handle);
    const QString parametros = LerParametrosSessao();
    // The parameter text read through the handle is applied while no handle is set, and then the
    // handle is attached again.
    database.SetHandle(nullptr);
    database.SetParamsText(parametros);
    database.SetHandle(handle);
    // A missing or non-numeric LANGUAGE parameter gives language 1.
    DataModule_Library->siLangDispatcher_Main.ActiveLanguage =
        app::StrToIntDef(database.ParamByName(QStringLiteral("LANGUAGE")), 1);
}

void Ex_F_RCurvaABC_Fornecedor(int modal)
{
    QWidget *window = CreateReportWindow(app::Application()->Handle());
    F_RCurvaABC_Fornecedor = window;
    // Only the low byte counts, so 0x100 also opens the window modelessly and adds it to the list.
    if ((modal & 0xFF) == 0) {
        ModelessWindows().emplace_back(window);
        window->show();
        return;
    }
    const double servidor = DataHoraServidor();
    const double local = DateTimeToDays(Now());
    // The tolerance is 0.125 days (three hours) either way: with server 10.0 and local 10.2,
    // 10.125 < 10.2, so the warning is shown and the window is never shown, though it is still
    // freed.
    if (servidor - 0.125 > local || servidor + 0.125 < local)
        app::MessageDlg(kAvisoRelogio, app::TMsgDlgType::mtWarning, app::mbOK);
    else
        ShowModal(window);
    Free(window);
}

void LibExit()
{
    // Report windows go first because they work on the data module's connection, which is freed
    // last.
    FreeModelessWindows();
    forms::Free(std::exchange(F_PesquisaGlobal, nullptr));
    forms::Free(std::exchange(F_PesquisaGlobal2, nullptr));
    forms::Free(std::exchange(F_PesquisaGlobal5, nullptr));
    forms::Free(std::exchange(F_PesquisaGlobal5Report, nullptr));
    forms::Free(std::exchange(F_Erro, nullptr));
    FreeAndNil(DataModule_Library);
}

} // namespace host
