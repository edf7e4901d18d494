// Every window of the module is built with each handler its layout binds registered, and a
// window that binds a name no class registered fails while it is built, naming both.

#include "errors/U_Erro.h"
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"
#include "forms/C_Form5.h"
#include "forms/C_Global_Form5.h"
#include "forms/C_Print_Form.h"
#include "forms/U_OrdensFornecedor.h"
#include "forms/U_Preview.h"
#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/C_PesquisaGlobal5Report.h"
#include "reports/U_RCurvaABC_Fornecedor.h"

#include "platform/app/Application.h"
#include "platform/db/Database.h"
#include "platform/hostdb/HostDatabase.h"

#include <QApplication>
#include <QtTest>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

using BuildForm = std::function<forms::TForm *()>;

// Each data row holds a deferred constructor rather than a built form, so the form is created only
// inside the test function, where a std::logic_error thrown while it is built can be caught and
// its message compared.
template <class T>
BuildForm Build()
{
    return [] { return app::Application()->CreateForm<T>(); };
}

// A report window whose layout binds a click to a handler that nobody registered.
class MisboundWindow : public TF_Print_Form {
public:
    explicit MisboundWindow(QWidget *owner) : TF_Print_Form(owner)
    {
        // The object name set here is the one the expected message in the last data row quotes as
        // F_Misbound.
        setObjectName(QStringLiteral("F_Misbound"));
        B_Imprime->OnClick = Handler(QStringLiteral("B_ImprimirTudoClick"));
    }
};

// A window that binds a name its derived class registers: built whole, it is complete.
class BaseBindsLater : public forms::TForm {
public:
    // The base constructor binds FormShow before the derived constructor has run and registered
    // it; the data row for DerivedRegisters expects no error, so the check must allow for a name
    // registered later in construction.
    explicit BaseBindsLater(QWidget *owner) : forms::TForm(owner) { OnShow = Handler(QStringLiteral("FormShow")); }
};
class DerivedRegisters : public BaseBindsLater {
public:
    explicit DerivedRegisters(QWidget *owner) : BaseBindsLater(owner)
    {
        RegisterHandler(QStringLiteral("FormShow"), [](QObject *) {});
    }
};

} // namespace

// Lets a QTest data column carry BuildForm values, which QFETCH then copies out.
Q_DECLARE_METATYPE(BuildForm)

class TestFormHandlers : public QObject {
    Q_OBJECT

private slots:
    // Runs before every data row: a fresh in-memory host database, the Oracle driver registered,
    // and a TDatabase named Data_Base attached to that handle for the forms built in the row.
    void init()
    {
        m_handle = hostdb::OpenMemoryHostDatabase();
        hostdb::RegisterOracleDriver();
        m_database = std::make_unique<db::TDatabase>();
        m_database->SetDatabaseName(QStringLiteral("Data_Base"));
        m_database->SetHandle(m_handle.get());
    }

    void cleanup()
    {
        // The handle is detached from the TDatabase before either is destroyed, and the TDatabase
        // goes before the handle it points to; pending events are then processed before the next
        // row starts.
        m_database->SetHandle(nullptr);
        m_database.reset();
        m_handle.reset();
        app::Application()->ProcessMessages();
    }

    void everyFormIsBuiltWithItsHandlers_data()
    {
        // An empty error string means the form must build; a non-empty one is the exact message
        // the build must throw.
        QTest::addColumn<BuildForm>("build");
        QTest::addColumn<QString>("error");
        QTest::newRow("report parameter base") << Build<TF_Print_Form>() << QString();
        QTest::newRow("single-record base") << Build<TF_Single_Form5>() << QString();
        QTest::newRow("window base") << Build<TF_Global_Form5>() << QString();
        QTest::newRow("preview") << Build<TF_Preview>() << QString();
        QTest::newRow("a supplier's orders") << Build<TF_OrdensFornecedor>() << QString();
        QTest::newRow("supplier ABC window") << Build<TF_RCurvaABC_Fornecedor>() << QString();
        QTest::newRow("parameter search") << Build<TF_PesquisaGlobal>() << QString();
        QTest::newRow("operator search") << Build<TF_PesquisaGlobal2>() << QString();
        QTest::newRow("locate search") << Build<TF_PesquisaGlobal5>() << QString();
        QTest::newRow("multi-select search") << Build<TF_PesquisaGlobal5Report>() << QString();
        QTest::newRow("error dialog") << Build<TF_Erro>() << QString();
        QTest::newRow("inconsistency listing") << Build<TF_ProcessarContabilizacaoInconsistencia>() << QString();
        QTest::newRow("a name the derived class registers") << Build<DerivedRegisters>() << QString();
        QTest::newRow("a name nobody registers")
            << Build<MisboundWindow>()
            << QStringLiteral("form F_Misbound binds the handler B_ImprimirTudoClick, which is not registered");
    }
    void everyFormIsBuiltWithItsHandlers()
    {
        QFETCH(BuildForm, build);
        QFETCH(QString, error);
        QString raised;
        // Stays nullptr when build throws, which the second comparison relies on.
        forms::TForm *form = nullptr;
        try {
            form = build();
        } catch (const std::logic_error &e) {
            raised = QString::fromUtf8(e.what());
        }
        // The message must match, and a form must exist exactly when no error was expected.
        QCOMPARE(raised, error);
        QCOMPARE(form != nullptr, error.isEmpty());
        forms::Free(form);
    }

private:
    hostdb::HandlePtr m_handle;
    std::unique_ptr<db::TDatabase> m_database;
};

QTEST_MAIN(TestFormHandlers)
#include "test_form_handlers.moc"
