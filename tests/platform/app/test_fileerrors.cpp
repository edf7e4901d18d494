// The wording of a failed file: the reason names the file or folder at fault, in Portuguese,
// whatever the system's language, and the system's own words stay for support.

#include "platform/app/FileErrors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>

using app::TFileAccess;

// One temporary folder serves every test; initTestCase puts a file and a folder in it so rows can
// point at a file where a folder belongs and the reverse.
class TestFileErrors : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &relative) const { return m_dir.filePath(relative); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Opening the file for writing creates it empty; it closes when `file` goes out of scope.
        QFile file(path(QStringLiteral("arquivo.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("pasta")));
    }

    void reasons_data()
    {
        QTest::addColumn<bool>("writing");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        const QString folder = m_dir.path();
        // When writing fails with ENOENT, the reason names the missing folder, not the file.
        QTest::newRow("a missing folder is named") << true << path("nada/r.pdf") << ENOENT
                                                   << QStringLiteral("a pasta \"%1/nada\" não existe").arg(folder);
        // With two missing levels, the reason names the file's own parent, "nada/mais", not the
        // first missing level.
        QTest::newRow("a missing folder two levels down") << true << path("nada/mais/r.pdf") << ENOENT
                                                          << QStringLiteral("a pasta \"%1/nada/mais\" não existe").arg(folder);
        QTest::newRow("a folder where the file should be") << true << path("pasta") << EISDIR << "é uma pasta";
        // Even with error 0 a folder at the path gives "é uma pasta", so the reason comes from
        // looking at the path on disk as well as from errno.
        QTest::newRow("a folder, though the system gave no error") << true << path("pasta") << 0 << "é uma pasta";
        QTest::newRow("a folder read as a file") << false << path("pasta") << 0 << "é uma pasta";
        // For ENOTDIR the reason names the existing file that blocks the path, even when more
        // levels follow it.
        QTest::newRow("a file where the folder should be") << true << path("arquivo.txt/r.pdf") << ENOTDIR
                                                           << QStringLiteral("\"%1/arquivo.txt\" não é uma pasta").arg(folder);
        QTest::newRow("a file further up the path") << true << path("arquivo.txt/a/r.pdf") << ENOTDIR
                                                    << QStringLiteral("\"%1/arquivo.txt\" não é uma pasta").arg(folder);
        // For reading, a missing path is described as the file itself not existing.
        QTest::newRow("a missing file read") << false << path("nada.raf") << ENOENT << "o arquivo não existe";
        QTest::newRow("full disk") << true << "/dev/full" << ENOSPC << "disco cheio";
        // EDQUOT gets the same wording as ENOSPC.
        QTest::newRow("quota exceeded is a full disk too") << true << path("r.pdf") << EDQUOT << "disco cheio";
        QTest::newRow("no permission to write") << true << path("r.pdf") << EACCES << "sem permissão para gravar";
        // The EACCES wording depends on the direction: gravar for writing, ler for reading.
        QTest::newRow("no permission to read") << false << path("arquivo.txt") << EACCES << "sem permissão para ler";
        QTest::newRow("read-only disk") << true << path("r.pdf") << EROFS << "o disco só permite leitura";
        QTest::newRow("input/output error") << true << path("r.pdf") << EIO << "erro de leitura ou gravação no disco";
        QTest::newRow("the reader went away") << true << path("r.pdf") << EPIPE << "quem lia a saída fechou-a antes do fim";
        // An errno without its own wording is reported by its symbolic name.
        QTest::newRow("a rarer error keeps its name") << true << path("r.pdf") << EAGAIN << "erro EAGAIN do sistema";
    }
    void reasons()
    {
        QFETCH(bool, writing);
        QFETCH(QString, file);
        QFETCH(int, error);
        QFETCH(QString, reason);
        QCOMPARE(app::FileErrorReason(writing ? TFileAccess::Write : TFileAccess::Read, file, error), reason);
    }

    void messageAndTechnicalInformation()
    {
        const app::TFileFailure failure(TFileAccess::Write, QStringLiteral("/dev/full"), ENOSPC);
        // Message joins the verb for the direction, the quoted path and the reason, ending with a
        // full stop.
        QCOMPARE(failure.Message(), QStringLiteral("Não foi possível gravar o arquivo \"/dev/full\": disco cheio."));
        // the system's words, in its own language-neutral form, for whoever supports the user
        QVERIFY2(failure.Technical().contains(QStringLiteral("No space left on device")), qPrintable(failure.Technical()));
        // Technical is only checked by substring, since it carries the system text and the errno
        // name together.
        QVERIFY2(failure.Technical().contains(QStringLiteral("ENOSPC")), qPrintable(failure.Technical()));
        const app::TFileFailure read(TFileAccess::Read, path(QStringLiteral("nada.raf")), ENOENT);
        QCOMPARE(read.Message(),
                 QStringLiteral("Não foi possível ler o arquivo \"%1\": o arquivo não existe.").arg(path("nada.raf")));
    }

    // A staged copy fails for the file it stands for: the user hears of that file only.
    void shownAsTheFileItStandsFor()
    {
        const QString staging = path(QStringLiteral(".curva.pdf.AbC123"));
        const app::TFileFailure shown =
            app::TFileFailure(TFileAccess::Write, staging, ENOSPC).ShownAs(path(QStringLiteral("curva.pdf")));
        QCOMPARE(shown.Message(),
                 QStringLiteral("Não foi possível gravar o arquivo \"%1\": disco cheio.").arg(path("curva.pdf")));
        QVERIFY(shown.Technical().contains(staging));
        const app::EFileError error(shown);
        // EFileError carries the failure, and its what() is the message in UTF-8.
        QCOMPARE(QString::fromUtf8(error.what()), shown.Message());
        QVERIFY(app::FileFailureOf(error));
        // FileFailureOf finds the failure on an EFileError and nothing on any other exception.
        QVERIFY(!app::FileFailureOf(std::runtime_error("outro")));
    }

    // Without errno the device's own error kind stands in: Qt reports a full disk as a
    // resource error.
    void aFullDiskThroughTheDevice()
    {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        QFile full(QStringLiteral("/dev/full"));
        QVERIFY(full.open(QIODevice::WriteOnly));
        full.write(QByteArray(4096, 'x'));
        // The write only fills a buffer; the flush is where the device refuses it.
        QVERIFY(!full.flush());
        // With the system error passed as 0, the overload that takes the device draws the reason
        // from the QFile's own error state.
        QCOMPARE(app::TFileFailure(TFileAccess::Write, full.fileName(), full, 0).Reason(), QStringLiteral("disco cheio"));
    }
};

QTEST_MAIN(TestFileErrors)
#include "test_fileerrors.moc"
