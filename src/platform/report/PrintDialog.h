#pragma once
// The print dialog: first the choice of output (the printer, a file of a chosen type, or an
// archive), then, for the printer, the printer dialog with its page range and copies.

#include "Report.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace report {

// The first step: where the report goes. Takes its defaults from the setup and writes the
// choice back into it on Accept.
class TPrintOutputDialog : public QDialog {
    Q_OBJECT
public:
    TPrintOutputDialog(TPrintSetup &setup, QWidget *parent = nullptr);

    QRadioButton *rbImpressora;
    QRadioButton *rbArquivo;
    QComboBox *cbTipoArquivo;
    QLineEdit *edArquivo;
    QRadioButton *rbArquivoRelatorio;
    QLineEdit *edArquivoRelatorio;

    void accept() override;

private:
    void typeChanged();
    void browse(QLineEdit *edit, const QString &filter);
    TPrintSetup &m_setup;
};

// Both steps; false when either was cancelled. While the module stays loaded the dialog
// offers the last choice made in it (the output, the file type, the printer) and the last
// file and archive names, in place of the setup's defaults.
bool ShowPrintDialog(TPrintSetup &setup, QWidget *parent);

} // namespace report
