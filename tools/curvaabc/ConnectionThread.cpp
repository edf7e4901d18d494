#include "ConnectionThread.h"

#include <sqlite3.h>

#include <csignal>
#include <pthread.h>

namespace curvaabc {

ConnectionThread::ConnectionThread(hostdb::HandlePtr handle, std::function<void(const QString &connection)> work)
    : m_handle(std::move(handle))
{
    // a name no other connection of the process has
    const QString name = QStringLiteral("curvaabc.conexao.%1").arg(quintptr(this), 0, 16);
    m_database.SetDatabaseName(name);
    m_database.SetHandle(m_handle.get());
    // An interrupt is lost when no statement is running at that moment (one about to start
    // would then run to its end): the engine also asks this flag as it runs.
    sqlite3_progress_handler(
        m_handle.get(), 1000, [](void *stop) { return int(static_cast<std::atomic<bool> *>(stop)->load()); }, &m_stop);
    // The signals that remove the staging files are the main thread's to handle: the thread
    // starts with them held.
    sigset_t held, previous;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &previous);
    try {
        m_thread = std::thread([this, name, work = std::move(work)] {
            try {
                work(name);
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

ConnectionThread::~ConnectionThread()
{
    if (m_thread.joinable()) {
        m_stop = true;
        sqlite3_interrupt(m_handle.get());
        m_thread.join();
    }
}

void ConnectionThread::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
    if (m_error)
        std::rethrow_exception(m_error);
}

} // namespace curvaabc
