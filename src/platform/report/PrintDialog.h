#pragma once
// The print dialog: first the choice of output (the printer, a file of a chosen type, or an
// archive), then, for the printer, the printer dialog with its page range and copies.

#include "OutputTypes.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QPrinter;
class QLineEdit;
class QRadioButton;

namespace report {

// Where printing sends a produced report.
enum class TPrintOutput { Printer, File, Archive };

// What the print dialog decides: the output, and for a file or an archive its name; for the
// printer, the printer set up (page range, copies, printing to a PDF file).
struct TPrintSetup {
    TPrintSetup(QPrinter &printer, int pageCount) : Printer(printer), PageCount(pageCount) {}
    QPrinter &Printer;
    int PageCount = 0;
    TPrintOutput Output = TPrintOutput::Printer;
    TFileType FileType = TFileType::Pdf;
    QString FileName;        // for a file: the default is the report's TextFileName
    QString ArchiveFileName; // for an archive: the default is the report's ArchiveFileName
    // Spreadsheet and rich text need the report's rows; pages read back from an archive offer
    // only the PDF file.
    bool OffersTables = true;
};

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
