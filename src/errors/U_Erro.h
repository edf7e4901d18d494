#pragma once
// TF_Erro: the one message dialog through which every error that escapes an event handler of
// the module reaches the user. Its Translate is the application's error event: the normal
// path shows the database's Portuguese wording of the raw message and keeps the raw text for
// support (a file that could not be written or read, and the engine's common failures, are
// worded here without asking the database, which may be what failed); an error of the online
// accounting integration lists the accounting inconsistencies instead.

#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"

#include <QLabel>
#include <QString>

#include <exception>

class TF_ProcessarContabilizacaoInconsistencia;

class TF_Erro : public forms::TForm {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget *owner = nullptr);
    ~TF_Erro() override;

    QLabel *Image1;
    forms::TSpeedButton *SpeedButton1;
    QLabel *Image2;
    forms::TMemo *Memo1;
    forms::TPopupMenu *PopupMenu1;
    forms::TMenuItem *Copiarinformaestcnicas1;
    forms::TMenuItem *Fechar1;

    QString sMensagemTecnica;

    void Translate(QObject *Sender, const std::exception &E);
    void SpeedButton1Click(QObject *Sender);
    void Copiarinformaestcnicas1Click(QObject *Sender);

    // The five lines that the copy action puts on the clipboard.
    QString InformacoesTecnicas() const;

    // The pictures of the layout, drawn here.
    static QPixmap FundoMensagem();
    static QPixmap SinalAviso();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CaminhoNormal(const std::exception &E);
    // The message of an error that says itself what is wrong (a file, the engine's common
    // failures), with what it adds to the technical message; empty for the database to word.
    static QString MensagemPropria(const std::exception &E, QString &tecnica);
    void CaminhoContabil();
};

// The dialog created at start-up; empty before it and after release.
extern TF_Erro *F_Erro;
// The listing of the accounting path while it exists.
extern TF_ProcessarContabilizacaoInconsistencia *F_ProcessarContabilizacaoInconsistencia;
