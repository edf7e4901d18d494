#pragma once
// The approved orders left out of the values (what the summary page says under its chart), run
// on a connection of its own and a thread of its own while the ranking is read and laid out.
// The thread touches nothing but that connection; what the statement throws is kept and thrown
// again on the thread that asks for the result.

#include "reports/CurvaABCRanking.h"

#include "platform/db/Database.h"
#include "platform/hostdb/HostDatabase.h"

#include <QDate>
#include <QString>

#include <exception>
#include <thread>

namespace curvaabc {

class LeftOutOrders {
public:
    // Takes over `handle`, a host database connection that nothing else uses, and starts the
    // statement for the company (0: every one) and period at once.
    LeftOutOrders(hostdb::HandlePtr handle, double company, const QDate &from, const QDate &to);
    // A statement still running is interrupted; the thread is waited for.
    ~LeftOutOrders();
    LeftOutOrders(const LeftOutOrders &) = delete;
    LeftOutOrders &operator=(const LeftOutOrders &) = delete;

    // Waits for the statement: its answer, or the exception it failed with. Asked again, the
    // same answer or the same failure.
    TForaDoValor Result();

private:
    hostdb::HandlePtr m_handle;
    db::TDatabase m_database; // registered here, on the caller's thread, before the thread starts
    std::thread m_thread;
    TForaDoValor m_result;
    std::exception_ptr m_error;
};

} // namespace curvaabc
