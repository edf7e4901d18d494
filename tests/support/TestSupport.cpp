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

void TypeKeys(QWidget *widget, const QString &keys)
{
    struct Named {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        char16_t text; // 0: none
    };
    static const Named named[] = {
        {"Del", Qt::Key_Delete, Qt::NoModifier, 0x7f},
        {"KpDel", Qt::Key_Delete, Qt::KeypadModifier, 0},
        {"Shift+Del", Qt::Key_Delete, Qt::ShiftModifier, 0x7f},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, 0x01},
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, 0x1a},
        {"Ctrl+L", Qt::Key_L, Qt::ControlModifier, 0x0c},
        {"Ctrl+P", Qt::Key_P, Qt::ControlModifier, 0x10},
        {"Esc", Qt::Key_Escape, Qt::NoModifier, 0x1b},
        {"Enter", Qt::Key_Return, Qt::NoModifier, u'\r'},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, 0x08},
        {"Home", Qt::Key_Home, Qt::NoModifier, 0},
        {"End", Qt::Key_End, Qt::NoModifier, 0},
    };
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // the focus may move while keys are typed: each key goes where the focus is then
        QWidget *target = QApplication::focusWidget() && widget->isAncestorOf(QApplication::focusWidget())
                              ? QApplication::focusWidget()
                              : widget;
        if (keys.at(i) != u'{') {
            QTest::keyClick(target, keys.at(i).toLatin1());
            continue;
        }
        const qsizetype end = keys.indexOf(u'}', i);
        const QString name = keys.mid(i + 1, end - i - 1);
        i = end;
        bool found = false;
        for (const Named &n : named) {
            if (name != QLatin1String(n.name))
                continue;
            found = true;
            QTest::sendKeyEvent(QTest::Click, target, n.key, n.text ? QString(QChar(n.text)) : QString(),
                                n.modifiers);
        }
        QVERIFY2(found, qPrintable(QStringLiteral("no such key: ") + name));
    }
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
