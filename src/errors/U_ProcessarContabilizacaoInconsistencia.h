#pragma once
// TF_ProcessarContabilizacaoInconsistencia: the accounting inconsistencies that the online
// accounting integration left pending, in a read-only grid and as a printed list. It lives
// for one call of the error dialog's accounting path.

#include "forms/C_Form5.h"
#include "platform/forms/Grids.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"

#include <QAbstractTableModel>
#include <QLabel>
#include <QString>
#include <QTableView>

#include <memory>
#include <vector>

namespace db {
class TQuery;
}

// The grid's columns over the query's rows; read-only, dates in the module's format.
class TInconsistenciaGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Coluna {
        QString name;
        QString caption;
        QString field;
        int width; // 0: the remaining width
    };
    TInconsistenciaGridModel(db::TQuery *query, std::vector<Coluna> colunas, QObject *parent = nullptr);
    const std::vector<Coluna> &Colunas() const { return m_colunas; }
    // Reads the query again (after it was reopened).
    void Refresh();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    db::TQuery *m_query;
    std::vector<Coluna> m_colunas;
    int m_rows = 0;
};

// Feeds the report from the query, with date columns as dates.
class TInconsistenciaPipeline : public report::TDBPipeline {
public:
    using report::TDBPipeline::TDBPipeline;
    QVariant Value(int fieldIndex) const override;
};

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget *owner = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    std::unique_ptr<db::TQuery> Q_Inconsistencia;
    forms::TDataSource *DS_Inconsistencia;
    QWidget *cxGrid1;
    QTableView *cxGrid1DBTableView1;
    TInconsistenciaGridModel *cxGrid1DBTableView1Model;
    QLabel *cxGrid1DBTableView1Footer;
    QWidget *ToolButton1;
    forms::TSpeedButton *B_Imprime;
    report::TReport *Relatorio;
    TInconsistenciaPipeline Q_Relatorio;
    report::TLabel *pplbEmpresa;
    report::TLabel *pplbPeriodo;

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    void FormCreate(QObject *Sender) override;
    void FormShow(QObject *Sender) override;
    virtual void B_ImprimeClick(QObject *Sender);
    virtual void RelatorioBeforePrint(QObject *Sender);

    // The footer's count: "Total:" and the number of rows with thousands grouping.
    QString TotalRodape() const;

private:
    void MontarRelatorio();
};
