#pragma once
// The approved orders left out of the values (what the summary page says under its chart), run
// on a connection of its own and a thread of its own while the ranking is read and laid out.
// The thread touches nothing but that connection; what the statement throws is kept and thrown
// again on the thread that asks for the result.

#include "ConnectionThread.h"

#include "reports/CurvaABCRanking.h"

#include <QDate>

namespace curvaabc {

class LeftOutOrders {
public:
    // Takes over `handle`, a host database connection that nothing else uses, and starts the
    // statement for the company (0: every one) and period at once.
    LeftOutOrders(hostdb::HandlePtr handle, double company, const QDate &from, const QDate &to);
    // A statement still running is interrupted; the thread is waited for.
    ~LeftOutOrders() = default;
    LeftOutOrders(const LeftOutOrders &) = delete;
    LeftOutOrders &operator=(const LeftOutOrders &) = delete;

    // Waits for the statement: its answer, or the exception it failed with. Asked again, the
    // same answer or the same failure.
    TForaDoValor Result();

private:
    TForaDoValor m_result;
    ConnectionThread m_thread; // last: gone, and its thread joined, before the result it fills
};

} // namespace curvaabc
