#pragma once
// One table of searches on a date column, run by the search dialog on the embedded database
// and by the condition line on both backends: purchase orders whose emission dates show in
// the grid as the comment beside each says, and the orders each search must find.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace datesearch {

struct TOrdem {
    int numero;
    const char *emissao; // as stored, yyyy-mm-dd hh:mm:ss; null for none
};

inline const TOrdem kOrdens[] = {
    {1, "2025-01-05 00:00:00"}, // 05/01/2025
    {2, "2025-01-05 10:30:00"}, // 05/01/2025 10:30:00
    {3, "2025-01-06 00:00:00"}, // 06/01/2025
    {4, "2024-12-31 23:59:59"}, // 31/12/2024 23:59:59
    {5, "2025-05-01 00:00:00"}, // 01/05/2025
    {6, nullptr},
};

// The caller's statement: the order number and its emission date, by names that read the
// same on both backends.
inline const QString kSql = QStringLiteral(
    "select NUMERO_ORDEM_COMPRA \"NUMERO\", DATA_EMISSAO \"EMISSAO\" from orvix_mat.ordem_compra");

// The orders as one statement that either backend takes as it stands.
inline QString InsertSql()
{
    QStringList values;
    for (const TOrdem &o : kOrdens)
        values << QStringLiteral("(2025, %1, %2)")
                      .arg(o.numero)
                      .arg(o.emissao ? QStringLiteral("'%1'").arg(QLatin1String(o.emissao)) : QStringLiteral("NULL"));
    return QStringLiteral("INSERT INTO orvix_mat.ordem_compra (ano_ordem_compra, numero_ordem_compra, data_emissao) VALUES ")
           + values.join(QStringLiteral(", "));
}

inline void Rows()
{
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QList<int>>("numeros");
    QTest::newRow("contains a day as shown") << "Contendo" << "05/01/2025" << QList<int>{1, 2};
    QTest::newRow("contains day and month as shown, not as stored") << "Contendo" << "01/05" << QList<int>{5};
    QTest::newRow("contains a time of day") << "Contendo" << "10:30" << QList<int>{2};
    QTest::newRow("begins with day and month") << "Iniciado" << "05/01" << QList<int>{1, 2};
    QTest::newRow("ends with the year: a time shown after it") << "Finalizado" << "2025" << QList<int>{1, 3, 5};
    QTest::newRow("contains nothing: every order with a date") << "Contendo" << "" << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("equal to a day: the whole day") << "=" << " 05/01/2025 " << QList<int>{1, 2};
    QTest::newRow("other than a day") << "<>" << "05/01/2025" << QList<int>{3, 4, 5};
    QTest::newRow("before a day") << "<" << "05/01/2025" << QList<int>{4};
    QTest::newRow("up to a day, all of it") << "<=" << "05/01/2025" << QList<int>{1, 2, 4};
    QTest::newRow("after a day") << ">" << "05/01/2025" << QList<int>{3, 5};
    QTest::newRow("from a day on") << ">=" << "05/01/2025" << QList<int>{1, 2, 3, 5};
    QTest::newRow("equal to a date and time as shown") << "=" << "05/01/2025 10:30:00" << QList<int>{2};
    QTest::newRow("equal to no date at all") << "=" << "ontem" << QList<int>{};
}

} // namespace datesearch
