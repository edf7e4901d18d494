#pragma once
// TF_AnaliseCurva: the "Análise da Curva" window over a ranking's rows. The Pareto chart with
// the A and B lines, which the mouse drags and two spin boxes set; the class table; the
// concentration figures; and the suppliers with their classes. Every change of a threshold
// classes the rows again at once, without the database; "Aplicar" hands the thresholds on.

#include "platform/forms/Forms.h"
#include "reports/ReclassificacaoCurvaABC.h"

#include <QWidget>

#include <memory>
#include <vector>

class QAbstractTableModel;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;

// The Pareto chart as the summary page draws it, on the screen, with the threshold lines
// draggable: a line follows the mouse from a press near it, to two decimals, A never above
// B nor B below A.
class TGraficoPareto : public QWidget {
    Q_OBJECT
public:
    explicit TGraficoPareto(QWidget *parent = nullptr);

    void SetDados(const report::TParetoData &dados);
    const report::TParetoData &Dados() const { return m_dados; }
    // Where a threshold's line lies, in the widget's pixels (for tests that drag it).
    int YDoLimiar(double percentual) const;

signals:
    // A line was dragged to `percentual`: 0 is A, 1 is B.
    void LimiarArrastado(int linha, double percentual);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    report::TChartGeometry geometria() const;
    double percentualEm(double yPixels) const;
    int linhaPerto(double yPixels) const;

    report::TParetoData m_dados;
    int m_arrastando = -1;
};

class TF_AnaliseCurva : public forms::TForm {
    Q_OBJECT
public:
    // The suppliers in the ranking's order and the thresholds the analysis starts from.
    // Throws as Participacoes does.
    TF_AnaliseCurva(std::vector<TValorFornecedor> fornecedores, double curvaA, double curvaB,
                    QWidget *owner = nullptr);
    ~TF_AnaliseCurva() override;

    const TCurvaReclassificada &Curva() const { return m_curva; }

    TGraficoPareto *GraficoPareto;
    QDoubleSpinBox *EdtCurvaA;
    QDoubleSpinBox *EdtCurvaB;
    QTableWidget *GridClasses;
    QLabel *lbConcentracao;
    QTableView *GridFornecedores;
    QPushButton *B_Aplicar;
    QPushButton *B_Fechar;

signals:
    // "Aplicar": the thresholds the user settled on, for the parameter window.
    void LimiaresAplicados(double curvaA, double curvaB);
    // A double click, or Enter, on a supplier of the list: its code and name.
    void FornecedorEscolhido(QString codigo, QString razao);

private:
    void reclassificar();
    void mostrarTabela();
    void escolherFornecedor(int linha);

    TCurvaReclassificada m_curva;
    std::unique_ptr<QAbstractTableModel> m_modelo;
};
