#pragma once
// How concentrated the purchases of a supplier ABC curve are, from the report's own rows, in
// exact integer arithmetic on cents: how few of the top suppliers make 80 % of the value, the
// Herfindahl–Hirschman index of the suppliers' shares and the Gini coefficient of their spend.
//
// The suppliers without a value (every order of theirs has a null freight, discount or
// surcharge) are left out of every figure and only counted: their spend is unknown, not zero,
// and taking it as zero would make them the smallest suppliers and the purchases look more
// concentrated than they are. The figures need a positive total; the index and the Gini
// coefficient also need no negative value (a supplier whose discounts exceed its purchases),
// since shares below zero have no place in their ranges.

#include "ValorFornecedor.h"

#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

struct TConcentracao {
    int Fornecedores = 0; // with a value
    int FornecedoresSemValor = 0;
    qint64 TotalCentavos = 0;
    // The smallest number of the top suppliers whose values reach 80 % of the total, and that
    // number as a share of the suppliers in tenths of a percent (125 is 12,5 %).
    std::optional<int> Fornecedores80;
    std::optional<qint64> PctFornecedores80;
    // The sum of the squared shares in percent, 0 to 10 000, rounded to a whole number.
    std::optional<qint64> Hhi;
    // The Gini coefficient in thousandths, 0 to 1 000 (for n suppliers at most (n − 1) / n).
    std::optional<qint64> Gini;
};

// Throws std::overflow_error for values beyond any purchase (their sum past 10^16 reais).
TConcentracao Concentracao(const std::vector<TValorFornecedor> &fornecedores);

// "12 fornecedores (12,5 %) concentram 80 % do valor"; empty without the figure. Numbers in
// the locale's format (the user's by default).
QString FraseConcentracao80(const TConcentracao &concentracao, const QLocale &locale = QLocale());
// The index's usual reading: below 1 500 "não concentrado", from 1 500 to 2 500
// "moderadamente concentrado", above 2 500 "altamente concentrado".
QString LeituraHhi(qint64 hhi);
// "Índice Herfindahl–Hirschman: 2.345 (moderadamente concentrado)"; empty without the index.
QString FraseHhi(const TConcentracao &concentracao, const QLocale &locale = QLocale());
// "Coeficiente de Gini: 0,423"; empty without the coefficient.
QString FraseGini(const TConcentracao &concentracao, const QLocale &locale = QLocale());
