#include "TestSupport.h"

#include <QFile>
#include <QProcess>

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace testsupport {

namespace {

// The test function and data row running now: an action usually refers to that function's
// local variables, so it must never run once the function has returned.
QString currentTest()
{
    const char *function = QTest::currentTestFunction();
    const char *tag = QTest::currentDataTag();
    return QString::fromUtf8(function ? function : "") + QLatin1Char('/') + QString::fromUtf8(tag ? tag : "");
}

} // namespace

void OnNextModal(std::function<void(QWidget *)> action, int timeoutMs)
{
    // owned by the application, so a timer still waiting when the program ends is freed
    auto *timer = new QTimer(QCoreApplication::instance());
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    timer->setInterval(10);
    const QString owner = currentTest();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, elapsed, action, timeoutMs, owner] {
        if (currentTest() != owner) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        } else if (elapsed->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

MessageRecorder::MessageRecorder(int answer_) : answer(answer_)
{
    m_previous = app::SetMessageSeam([this](const app::MessageRequest &r) {
        messages.push_back(r);
        if (onMessage)
            onMessage(r);
        return answer;
    });
}

MessageRecorder::~MessageRecorder()
{
    app::SetMessageSeam(m_previous);
}

QStringList MessageRecorder::texts() const
{
    QStringList out;
    for (const auto &m : messages)
        out << m.text;
    return out;
}

void UseBrazilianLocale()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

} // namespace testsupport

QStringList testsupport::ReadXlsx(const QString &file, const QString &sheet)
{
    // the system's interpreter, where Debian's python3-openpyxl lives, before any other on the path
    const QString interpreter = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
    QProcess python;
    QStringList args{QStringLiteral(XLSX_DUMP_SCRIPT), file};
    if (!sheet.isEmpty())
        args << sheet;
    python.start(interpreter, args);
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        // the traceback's last line says what the reader met
        const QStringList said = QString::fromUtf8(python.readAllStandardError()).trimmed().split(u'\n');
        return {QStringLiteral("error ") + said.last()};
    }
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}
