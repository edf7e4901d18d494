#pragma once
// The data the orders of a supplier's row are checked on, on either backend: the demo year
// (head offices with branches, a head office registered twice, null freights, unapproved
// orders, approvals without a date, four companies), plus a supplier whose every order lacks
// a value; and the check that every supplier's orders add up to its row of the ranking.

#include "reports/CurvaABCRanking.h"
#include "reports/OrdensFornecedor.h"

#include "platform/db/SqliteStatement.h"
#include "platform/hostdb/DemoData.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace ordens {

inline constexpr const char *kSemValor = "90001";

inline void Preencher(sqlite3 *handle)
{
    hostdb::DemoOptions opcoes;
    opcoes.seed = 11;
    opcoes.items = 5000;
    hostdb::FillDemoData(handle, opcoes);
    // one order without freight, one without discount, both in the second quarter for company 1;
    // and an order of supplier 3, the demo's branch of the head office registered twice
    db::ExecSqlite(handle,
                   "INSERT INTO orvix_mat.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, CGC_MATRIZ) "
                   "VALUES (90001, 'Transportes Sem Frete Ltda', '98765432000101', NULL);"
                   "INSERT INTO orvix_mat.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, "
                   "CODIGO_FORNECEDOR, DATA_EMISSAO, DATA_CRIACAO, APROVADO, DATA_APROVADO, FRETE, DESCONTO, "
                   "TIPO_DESCONTO, ACRESCIMOS, TIPO_ACRESCIMO) VALUES "
                   "(2025, 900001, 1, 90001, '2025-05-09 00:00:00', '2025-05-09 08:00:00', 'S', '2025-05-10 10:00:00', "
                   "NULL, 0, 'V', 0, 'V'),"
                   "(2025, 900002, 1, 90001, '2025-05-12 00:00:00', '2025-05-12 08:00:00', 'S', NULL, "
                   "15, NULL, 'P', 0, 'V'),"
                   // a branch whose head office is registered twice: counted once per registration
                   "(2025, 900003, 1, 3, '2025-05-20 00:00:00', '2025-05-20 08:00:00', 'S', '2025-05-20 09:30:00', "
                   "0, 0, 'V', 0, 'V');"
                   "INSERT INTO orvix_mat.ITEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, SEQUENCIA, QUANTIDADE, "
                   "VALOR_UNITARIO, PERCENTUAL_IPI, VALOR_TOTAL) VALUES "
                   "(2025, 900001, 1, 3, 100, 10, 300), (2025, 900002, 1, 1, 50.5, 0, 50.5), "
                   "(2025, 900003, 1, 2, 40.25, 5, 80.5);");
}

inline QString Texto(const std::optional<qint64> &c)
{
    return c ? QString::number(*c) : QStringLiteral("sem valor");
}

struct TAchados {
    QStringList Divergencias;       // one line per supplier whose orders do not make its row
    int Fornecedores = 0;
    bool OrdemDeFilial = false;     // some row holds an order another supplier placed
    bool SemValor = false;          // some row has no value, and its orders none either
    bool OrdemRepetida = false;     // some order is listed twice for one row
};

// Every supplier of the ranking against its orders: the sum of their values in cents, the
// statement's own count and sum, and, for a row without value, orders that have none.
inline TAchados Conferir(const TParametrosCurva &parametros)
{
    TAchados achados;
    for (const TLinhaCurva &linha : ExecutarRanking(parametros)) {
        ++achados.Fornecedores;
        const std::vector<TOrdemFornecedor> lista = ConsultarOrdensFornecedor(parametros, linha.Codigo);
        const TTotalOrdens total = ConsultarTotalOrdens(parametros, linha.Codigo);
        const std::optional<qint64> esperado =
            linha.Total ? std::optional<qint64>(Centavos(*linha.Total)) : std::nullopt;
        int semValor = 0;
        QStringList vistas;
        for (const TOrdemFornecedor &o : lista) {
            semValor += o.Valor ? 0 : 1;
            achados.OrdemDeFilial = achados.OrdemDeFilial || o.CodigoFornecedorOrdem != linha.Codigo;
            const QString chave = TextoOrdem(o.Ano, o.Numero);
            achados.OrdemRepetida = achados.OrdemRepetida || vistas.contains(chave);
            vistas << chave;
        }
        if (!linha.Total && !lista.empty() && semValor == int(lista.size()))
            achados.SemValor = true;
        const QString obtido = QStringLiteral("%1 ordens (%2 sem valor), soma %3, total %4 (%5 ordens, %6 sem valor)")
                                   .arg(lista.size()).arg(semValor).arg(Texto(SomaCentavos(lista)), Texto(total.Centavos))
                                   .arg(total.Ordens).arg(total.OrdensSemValor);
        const QString certo = QStringLiteral("%1 ordens (%2 sem valor), soma %3, total %3 (%1 ordens, %2 sem valor)")
                                  .arg(lista.size()).arg(semValor).arg(Texto(esperado));
        if (lista.empty() || obtido != certo)
            achados.Divergencias << QStringLiteral("fornecedor %1: linha %2; ordens: %3")
                                        .arg(linha.Codigo, Texto(esperado), obtido);
    }
    return achados;
}

} // namespace ordens
