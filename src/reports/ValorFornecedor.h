#pragma once
// One supplier of the ranking as the analyses of the curve take it: its code, its name and its
// purchase value in cents, exactly; none when every order of the supplier has a null value.

#include <QString>
#include <QtGlobal>

#include <optional>

struct TValorFornecedor {
    QString Codigo;
    QString RazaoSocial;
    std::optional<qint64> Centavos;
};
