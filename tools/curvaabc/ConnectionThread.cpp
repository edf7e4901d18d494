#include "ConnectionThread.h"

#include <sqlite3.h>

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
    // The thread takes no signal: the ones that remove the staging files are the main thread's.
    m_work.emplace([name, work = std::move(work)] { work(name); });
}

ConnectionThread::~ConnectionThread()
{
    if (m_work && m_work->Running()) {
        m_stop = true;
        sqlite3_interrupt(m_handle.get());
    }
    m_work.reset();
}

void ConnectionThread::Wait()
{
    if (!m_waited) {
        m_waited = true;
        try {
            m_work->Wait();
        } catch (...) {
            m_error = std::current_exception();
        }
    }
    if (m_error)
        std::rethrow_exception(m_error);
}

} // namespace curvaabc
