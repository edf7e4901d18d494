#pragma once
// One supplier of the ranking as the analyses of the curve take it: its code, its name and its
// purchase value in cents, exactly; none when every order of the supplier has a null value.

#include <QString>
#include <QtGlobal>

#include <cmath>
#include <optional>

struct TValorFornecedor {
    QString Codigo;
    QString RazaoSocial;
    std::optional<qint64> Centavos;
};

// A value as the ranking delivers it (rounded to cents by the statement) in exact cents.
inline qint64 CentavosDoValor(double valor)
{
    return std::llround(valor * 100.0);
}
