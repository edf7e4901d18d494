#include "TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace testsupport {

void OnNextModal(std::function<void(QWidget *)> action, int timeoutMs)
{
    auto *timer = new QTimer();
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, elapsed, action, timeoutMs] {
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
