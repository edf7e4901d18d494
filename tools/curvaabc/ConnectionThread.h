#pragma once
// Work that runs on a host database connection of its own and a thread of its own while the
// run goes on: the thread touches nothing but that connection and what its work was given to
// fill; what the work throws is kept and thrown again on the thread that waits for it.

#include "platform/app/Parallel.h"
#include "platform/db/Database.h"
#include "platform/hostdb/HostDatabase.h"

#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <optional>

namespace curvaabc {

class ConnectionThread {
public:
    // Takes over `handle`, a connection that nothing else uses, registers it under a name of
    // its own and starts `work` at once, handing it that name (for its queries' DatabaseName).
    ConnectionThread(hostdb::HandlePtr handle, std::function<void(const QString &connection)> work);
    // A statement running or about to run is interrupted; the thread is waited for.
    ~ConnectionThread();
    ConnectionThread(const ConnectionThread &) = delete;
    ConnectionThread &operator=(const ConnectionThread &) = delete;

    // Whether the work runs on its own thread; else (no thread could be had) Wait() runs it.
    bool Beside() const { return m_work && m_work->Running(); }
    // Waits for the work; throws what it failed with, again each time it is asked.
    void Wait();

private:
    hostdb::HandlePtr m_handle;
    db::TDatabase m_database; // registered here, on the caller's thread, before the thread starts
    std::exception_ptr m_error;
    bool m_waited = false;
    std::atomic<bool> m_stop = false;
    std::optional<app::TBackground> m_work; // last: joined before what it uses goes away
};

} // namespace curvaabc
