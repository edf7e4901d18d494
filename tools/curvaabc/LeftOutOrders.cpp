#include "LeftOutOrders.h"

#include <sqlite3.h>

#include <csignal>
#include <pthread.h>

namespace curvaabc {

LeftOutOrders::LeftOutOrders(hostdb::HandlePtr handle, double company, const QDate &from, const QDate &to)
    : m_handle(std::move(handle))
{
    // a name no other connection of the process has
    const QString name = QStringLiteral("curvaabc.fora-do-valor.%1").arg(quintptr(this), 0, 16);
    m_database.SetDatabaseName(name);
    m_database.SetHandle(m_handle.get());
    // The signals that remove the staging files are the main thread's to handle: the thread
    // starts with them held.
    sigset_t held, previous;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &previous);
    try {
        m_thread = std::thread([this, name, company, from, to] {
            try {
                m_result = ConsultarForaDoValor(company, from, to, name);
            } catch (...) {
                m_error = std::current_exception();
            }
        });
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

LeftOutOrders::~LeftOutOrders()
{
    if (m_thread.joinable()) {
        sqlite3_interrupt(m_handle.get());
        m_thread.join();
    }
}

TForaDoValor LeftOutOrders::Result()
{
    if (m_thread.joinable())
        m_thread.join();
    if (m_error)
        std::rethrow_exception(m_error);
    return m_result;
}

} // namespace curvaabc
