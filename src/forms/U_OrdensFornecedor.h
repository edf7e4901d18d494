#pragma once
// TF_OrdensFornecedor: "Ordens de compra – <fornecedor>", the orders behind one supplier's row
// of the ranking, read-only, fetched as the grid shows them, with a total line that is the
// row's "Valor Total". Esc closes it.

#include "platform/forms/Forms.h"
#include "platform/forms/Grids.h"
#include "reports/CurvaABCRanking.h"

#include <QString>

#include <memory>
#include <vector>

class QLabel;

namespace db {
class TQuery;
}

// The grid's columns over the orders statement's rows: amounts to cents with the module's
// thousands and decimal separators, dates as dd/mm/yyyy.
class TModeloOrdens : public forms::TQueryRowsModel {
    Q_OBJECT
public:
    enum Coluna { Ordem, Emissao, Aprovacao, Empresa, FornecedorOrdem, Itens, Ipi, Frete, Desconto, Acrescimo, Valor,
                  NumColunas };
    explicit TModeloOrdens(QObject *parent = nullptr);
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    void BindResult() override;

private:
    QVariant valor(int row, const char *campo) const;
    std::vector<int> m_campos; // field index per statement column name, in kCamposOrdem's order
};

class TGradeOrdens : public forms::TQueryView {
    Q_OBJECT
public:
    explicit TGradeOrdens(QWidget *parent = nullptr);

protected:
    int ColumnToFollow() const override { return TModeloOrdens::Ordem; }
};

class TF_OrdensFornecedor : public forms::TForm {
    Q_OBJECT
public:
    explicit TF_OrdensFornecedor(QWidget *owner = nullptr);
    ~TF_OrdensFornecedor() override;

    // Opens the orders of the supplier for the run's parameters, and their total.
    void Abrir(const TParametrosCurva &parametros, const QString &codigoFornecedor, const QString &razaoSocial);

    TGradeOrdens *GridOrdens;
    QLabel *lbTotal;

private:
    std::unique_ptr<db::TQuery> q_Ordens;
    forms::TDataSource *DS_Ordens;
};

// Shows the orders of a supplier's row modally; returns when the window is closed. The
// database's errors come back from the call, the window freed.
void AbrirOrdensFornecedor(QWidget *owner, const TParametrosCurva &parametros, const QString &codigoFornecedor,
                           const QString &razaoSocial);

// An amount in cents as the window shows it: thousands grouped, two decimals, the module's
// separators.
QString TextoCentavos(qint64 centavos);
