/*
 * Tests the SQL function that hostdb::RegisterErrorRoutines adds to a fixture host database, which
 * turns raw database error text into a Portuguese message for the user. The data-driven case
 * stores each raw text in a temp table and compares the function's output with the expected
 * message. The last case checks that NULL in gives NULL out. Each case opens its own database and
 * registers the routines before its first query, since the function exists only after
 * registration.
 */
#include "platform/hostdb/ErrorRoutines.h"

#include "../data/HostDbFixture.h"

#include <QtTest>

class TestMensagemErro : public QObject {
    Q_OBJECT
private slots:
    void wording_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("message");
        QTest::newRow("a known error in Portuguese")
            << "UNIQUE constraint failed: EMPRESA.CODIGO_EMPRESA"
            << "Registro duplicado: já existe um registro com esta chave.";
        // The unique-constraint line comes second in this text, yet its message is the one chosen.
        // A match is therefore picked by the mapping's own order, not by where it stands in the
        // text.
        QTest::newRow("between two known errors the table's order decides")
            << "ORA-01400: cannot insert NULL\nORA-00001: unique constraint"
            << "Registro duplicado: já existe um registro com esta chave.";
        QTest::newRow("a damaged database in Portuguese")
            << "database disk image is malformed"
            << "O arquivo do banco de dados está danificado. Restaure uma cópia de segurança ou procure o suporte.";
        QTest::newRow("a read-only database in Portuguese")
            << "attempt to write a readonly database\nORA-06512: at line 1"
            << "O banco de dados está aberto somente para leitura; nada foi gravado.";
        QTest::newRow("a full disk in Portuguese") << "database or disk is full" << "O disco do banco de dados está cheio.";
        QTest::newRow("a database that will not open in Portuguese")
            << "unable to open database file" << "Não foi possível abrir o arquivo do banco de dados.";
        QTest::newRow("the host's own wording comes before the engine's")
            << "database is locked" << "O banco de dados está ocupado por outra operação. Tente novamente.";
        // Unmatched text is quoted only up to its first line: the trailing ORA-06512 line does not
        // appear in the expected message.
        QTest::newRow("an unknown error still says what failed")
            << "ORA-12899: value too large for column\nORA-06512: at line 1"
            << "Não foi possível concluir a operação. O banco de dados informou: ORA-12899: value too large for column";
    }

    void wording()
    {
        QFETCH(QString, raw);
        QFETCH(QString, message);
        fixture::HostDb db;
        hostdb::RegisterErrorRoutines(db.get());
        db.exec(QStringLiteral("CREATE TEMP TABLE ENTRADA (RAW TEXT)"));
        // The raw text goes in as a bound parameter, so its newlines and quotes reach the function
        // unchanged.
        db.exec(QStringLiteral("INSERT INTO temp.ENTRADA VALUES (?1)"), {raw});
        QCOMPARE(db.scalar(QStringLiteral("SELECT ORVIX__PKG_ERRO__MENSAGEM_ERRO(RAW) FROM temp.ENTRADA")).toString(),
                 message);
    }

    void aNullTextGivesNull()
    {
        fixture::HostDb db;
        hostdb::RegisterErrorRoutines(db.get());
        QVERIFY(db.scalar(QStringLiteral("SELECT ORVIX__PKG_ERRO__MENSAGEM_ERRO(NULL)")).isNull());
    }
};

QTEST_MAIN(TestMensagemErro)
#include "tst_mensagemerro.moc"
