#pragma once
// Suppliers' values written the way the tables of cases read: "700" is 700,00 in cents, "-" a
// supplier without a value; the codes are 1, 2, 3 ... in the order given.

#include "reports/CurvaABCRanking.h"
#include "reports/ValorFornecedor.h"

#include <QString>
#include <QStringList>

#include <vector>

inline std::vector<TValorFornecedor> fornecedores(const QStringList &valores)
{
    std::vector<TValorFornecedor> out;
    for (const QString &v : valores) {
        TValorFornecedor f;
        f.Codigo = QString::number(out.size() + 1);
        if (v != QLatin1String("-"))
            f.Centavos = Centavos(v.toDouble());
        out.push_back(f);
    }
    return out;
}
