// The table grid's data-bound view: columns bound by name, check columns writing the local
// row, batched change notices, widths, cell colours, double click; and the text form of a
// field's value.

#include "platform/forms/DBTableView.h"
#include "platform/forms/DBText.h"
#include "platform/forms/Grids.h"

#include "platform/app/Application.h"
#include "platform/app/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include "TestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QtTest>

#include <sqlite3.h>

#include <memory>

namespace {

// Runs one or more SQL statements on the raw handle and fails the current test with SQLite's own
// message when any of them errors; the text is copied into a QString before sqlite3_free releases
// the buffer it came from.
void exec(sqlite3 *h, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(h, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err);
        sqlite3_free(err);
        QFAIL(qPrintable(msg));
    }
}

// Returns the integer in the first column of the statement's first row, or -1 when stepping gives
// no row; the tests use it to read the stored table directly, past the query and its cached edits.
int Count(sqlite3 *h, const char *sql)
{
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &s, nullptr);
    const int n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
    sqlite3_finalize(s);
    return n;
}

// Calls fetchMore until the model reports nothing left, so rowCount and the indexes read
// afterwards cover the whole result and not only the first batch the model loads by itself.
void FetchAll(QAbstractItemModel *model)
{
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
}

} // namespace

class TestDBTableView : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Runs before every test. The Brazilian locale and reset format settings make dates
        // display day first, which is why '2025-03-01 00:00:00' is expected to show as 01/03/2025.
        testsupport::UseBrazilianLocale();
        app::ResetFormatSettings();
        // Each test gets a new in-memory database with three rows; the query below orders them by
        // nome, so row 0 is Alfa, row 1 is Beta (sel 1, the only stored check) and row 2 is the
        // long Gama name used for best fit.
        sqlite3_open(":memory:", &m_handle);
        exec(m_handle, "create table t(nome text, sel integer, quando date, ativo integer)");
        exec(m_handle, "insert into t values ('Alfa', 0, '2025-03-01 00:00:00', 1), "
                       "('Beta', 1, '2025-03-02 14:30:05', 0), ('Gama Gama Gama Gama Gama Gama', 0, null, 1)");
        m_db = std::make_unique<db::TDatabase>();
        m_db->SetDriverName(QStringLiteral("PLAIN"));
        m_db->SetDatabaseName(QStringLiteral("Tabela_Base"));
        // The query is built with this same database name; init never opens it, so each test opens
        // it after binding its columns.
        m_db->SetHandle(m_handle);
        m_query = std::make_unique<db::TQuery>(QStringLiteral("Tabela_Base"));
        // Cached updates keep edits in the query's rows; checkColumnChangesOnlyTheLocalRow relies
        // on this when it finds the stored table unchanged.
        m_query->CachedUpdates = true;
        // The select lists sel before nome, unlike the table, so columns bound by name cannot pass
        // by matching positions.
        m_query->SQL << QStringLiteral("select sel, nome, quando, ativo from t order by nome");
        m_source = std::make_unique<forms::TDataSource>();
        m_source->SetDataSet(m_query.get());
        m_view = std::make_unique<forms::TDBTableView>();
        m_view->resize(500, 200);
        // The view gets four columns, none bound to a field yet: the check column at index 0 and
        // Column1 to Column3 at 1 to 3, which the tests bind through Columns(i).
        m_check = m_view->CreateColumn(QStringLiteral("Check"));
        // A checked cell stands for the value "1" and an unchecked one for "0"; these are the
        // strings the check test reads back from the query.
        m_check->SetCheckBox(QStringLiteral("1"), QStringLiteral("0"));
        m_check->Editable = true;
        // The width test expects this 41 to hold under both auto width and best fit.
        m_check->SetWidth(41);
        for (int i = 1; i <= 3; ++i)
            m_view->CreateColumn(QStringLiteral("Column%1").arg(i));
        m_view->SetDataSource(m_source.get());
    }

    // Tears down in reverse order of creation, so the view goes before the source it shows, the
    // query before its database, and the SQLite handle is closed last.
    void cleanup()
    {
        m_view.reset();
        m_source.reset();
        m_query.reset();
        m_db.reset();
        sqlite3_close(m_handle);
        m_handle = nullptr;
    }

    void columnsShowTheFieldTheyNameWhereverItStands()
    {
        // Field names differ in case from the result's sel, quando and nome and still bind.
        m_check->SetFieldName(QStringLiteral("SEL"));
        m_view->Columns(1)->SetFieldName(QStringLiteral("quando"));
        m_view->Columns(2)->SetFieldName(QStringLiteral("NOME"));
        m_view->Columns(3)->SetVisible(false);
        m_query->Open();
        auto *model = m_view->Model();
        FetchAll(model);
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->data(model->index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("Alfa"));
        QCOMPARE(model->data(model->index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("01/03/2025"));
        // Beta's stored sel of 1 matches the checked value, so its cell is Checked.
        QCOMPARE(model->data(model->index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(m_view->isColumnHidden(3));
        // A bound column's title is its field's name, centred; a given caption replaces it.
        QCOMPARE(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("NOME"));
        QCOMPARE(model->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::Alignment(Qt::AlignCenter));
        m_check->SetCaption(QString());
        QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
        // A field the result lacks shows nothing; the binding survives a reopen with other fields.
        m_view->Columns(1)->SetFieldName(QStringLiteral("NADA"));
        QCOMPARE(model->data(model->index(0, 1), Qt::DisplayRole).toString(), QString());
        // The new result has nome at position 0 and no quando, yet column 2 still finds nome by
        // name and shows the single Beta row.
        m_query->SQL = QStringList{QStringLiteral("select nome, 1 as sel from t where nome = 'Beta'")};
        m_query->Open();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->data(model->index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("Beta"));
    }

    void checkColumnChangesOnlyTheLocalRow()
    {
        m_check->SetFieldName(QStringLiteral("SEL"));
        m_view->Columns(1)->SetFieldName(QStringLiteral("NOME"));
        m_query->Open();
        auto *model = m_view->Model();
        FetchAll(model);
        // Only the check column offers a user checkbox; the text column bound to NOME does not.
        QVERIFY(model->flags(model->index(0, 0)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsUserCheckable));
        // Checking Alfa and unchecking Beta flips both rows from their stored values, writing the
        // check strings into field 0, sel, of each cached row.
        QVERIFY(model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(model->setData(model->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(m_query->ValueAt(0, 0).toString(), QStringLiteral("1"));
        QCOMPARE(m_query->ValueAt(1, 0).toString(), QStringLiteral("0"));
        // The stored table still has only Beta selected, and reopening reads it again, so Alfa
        // comes back unchecked.
        QCOMPARE(Count(m_handle, "select count(*) from t where sel = 1"), 1);
        m_query->Open();
        QCOMPARE(model->data(model->index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    }

    void editsInBulkAreAnnouncedOnce()
    {
        m_check->SetFieldName(QStringLiteral("SEL"));
        m_query->Open();
        int notices = 0;
        connect(m_source.get(), &forms::TDataSource::dataChanged, this, [&] { ++notices; });
        {
            // While this guard lives, setting sel on all three rows sends no notice; leaving the
            // block sends exactly one, after which the view still has three rows and shows the
            // last row checked.
            db::TControlsDisabled quiet(*m_query);
            for (m_query->First(); !m_query->Eof(); m_query->Next())
                m_query->Fields(0).SetValue(QStringLiteral("1"));
            QCOMPARE(notices, 0);
        }
        QCOMPARE(notices, 1);
        QCOMPARE(m_view->Model()->rowCount(), 3);
        QCOMPARE(m_view->Model()->data(m_view->Model()->index(2, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }

    void widthsAreSharedOrFittedToTheContent()
    {
        m_check->SetFieldName(QStringLiteral("SEL"));
        m_view->Columns(1)->SetFieldName(QStringLiteral("NOME"));
        // Column 2 shows the short ativo digits and column 3 is hidden, so best fit should make
        // column 2 narrower than the names in column 1.
        m_view->Columns(2)->SetFieldName(QStringLiteral("ATIVO"));
        m_view->Columns(3)->SetVisible(false);
        m_view->show();
        m_query->Open();
        QHeaderView *header = m_view->horizontalHeader();
        // With auto width the three visible sections together fill the viewport exactly, while the
        // check column keeps its set 41.
        m_view->SetColumnAutoWidth(true);
        QCOMPARE(header->sectionSize(0), 41);
        QCOMPARE(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2),
                 m_view->viewport()->width());
        m_view->SetColumnAutoWidth(false);
        // Best fit sizes column 1 to at least the advance of its longest text, the Gama name, and
        // leaves the check column at 41.
        m_view->ApplyBestFit();
        QCOMPARE(header->sectionSize(0), 41);
        QVERIFY(header->sectionSize(1) >= m_view->fontMetrics().horizontalAdvance(QStringLiteral("Gama Gama Gama Gama Gama Gama")));
        QVERIFY(header->sectionSize(2) < header->sectionSize(1));
    }

    void cellColoursComeFromTheDrawingEvent()
    {
        m_view->Columns(1)->SetFieldName(QStringLiteral("NOME"));
        // The drawing event picks colours from the selection state only; CellColors must report
        // the same colours, and the painted viewport must show the brush.
        m_view->OnCustomDrawCell = [](forms::TDBTableView *, forms::TCellCanvas &canvas,
                                      const forms::TCellViewInfo &info, bool &) {
            canvas.FontColor = info.Selected ? Qt::white : Qt::red;
            canvas.BrushColor = info.Selected ? QColor(10, 36, 106) : QColor(Qt::yellow);
        };
        m_view->show();
        m_query->Open();
        // Selecting row 1 gives that row the dark brush and leaves row 0 with red text on yellow.
        m_view->selectRow(1);
        QCOMPARE(m_view->CellColors(1, m_view->Columns(1)).BrushColor, QColor(10, 36, 106));
        QCOMPARE(m_view->CellColors(0, m_view->Columns(1)).FontColor, QColor(Qt::red));
        const QImage shot = m_view->viewport()->grab().toImage();
        const QRect selected = m_view->visualRect(m_view->Model()->index(1, 1));
        const QRect other = m_view->visualRect(m_view->Model()->index(0, 1));
        QCOMPARE(QColor(shot.pixel(selected.right() - 2, selected.center().y())), QColor(10, 36, 106));
        QCOMPARE(QColor(shot.pixel(other.right() - 2, other.center().y())), QColor(Qt::yellow));
    }

    void doubleClickRunsItsEvent()
    {
        m_view->Columns(1)->SetFieldName(QStringLiteral("NOME"));
        m_view->show();
        m_query->Open();
        int clicks = 0;
        m_view->OnDblClick = [&](QObject *sender) {
            QCOMPARE(sender, m_view.get());
            ++clicks;
        };
        const QPoint at = m_view->visualRect(m_view->Model()->index(2, 1)).center();
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(clicks, 1);
        // Double clicking row 2 also makes the query's current record 2, so RecNo counts from zero
        // like the model rows.
        QCOMPARE(m_query->RecNo(), 2);
    }

    void fieldText_data()
    {
        // Each row gives a stored value, the field type it is read as and the expected text: a
        // date at midnight drops its time, whole reals lose the decimal part without exponent
        // form, fractions use the comma, null gives an empty string, and text that is no date or
        // sits in a string field comes back unchanged.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        const int date = int(db::FieldType::DateTime);
        const int real = int(db::FieldType::Float);
        QTest::newRow("stored date at midnight") << QVariant(QStringLiteral("2025-03-01 00:00:00")) << date << "01/03/2025";
        QTest::newRow("stored date with a time") << QVariant(QStringLiteral("2025-03-02 14:30:05")) << date << "02/03/2025 14:30:05";
        QTest::newRow("stored date without time") << QVariant(QStringLiteral("2025-12-31")) << date << "31/12/2025";
        QTest::newRow("whole real") << QVariant(5.0) << real << "5";
        QTest::newRow("negative whole real") << QVariant(-120.0) << real << "-120";
        QTest::newRow("large whole real keeps every digit") << QVariant(123456789012345.0) << real << "123456789012345";
        QTest::newRow("decimal with the module's separator") << QVariant(12.5) << real << "12,5";
        QTest::newRow("integer") << QVariant(qint64(42)) << int(db::FieldType::Integer) << "42";
        QTest::newRow("null") << QVariant() << real << "";
        QTest::newRow("text in a date field that is no date") << QVariant(QStringLiteral("amanhã")) << date << "amanhã";
        QTest::newRow("text") << QVariant(QStringLiteral("5.0")) << int(db::FieldType::String) << "5.0";
    }
    void fieldText()
    {
        QFETCH(QVariant, value);
        QFETCH(int, type);
        QFETCH(QString, text);
        QCOMPARE(forms::FieldText(value, static_cast<db::FieldType>(type)), text);
    }

private:
    sqlite3 *m_handle = nullptr;
    std::unique_ptr<db::TDatabase> m_db;
    std::unique_ptr<db::TQuery> m_query;
    std::unique_ptr<forms::TDataSource> m_source;
    std::unique_ptr<forms::TDBTableView> m_view;
    // The first column created by init, kept so tests can configure the check column directly.
    forms::TDBTableColumn *m_check = nullptr;
};

QTEST_MAIN(TestDBTableView)
#include "test_dbtableview.moc"
