#include "LeftOutOrders.h"

namespace curvaabc {

LeftOutOrders::LeftOutOrders(hostdb::HandlePtr handle, double company, const QDate &from, const QDate &to)
    : m_thread(std::move(handle), [this, company, from, to](const QString &connection) {
          m_result = ConsultarForaDoValor(company, from, to, connection);
      })
{
}

TForaDoValor LeftOutOrders::Result()
{
    m_thread.Wait();
    return m_result;
}

} // namespace curvaabc
