#include "PrintDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace report {

namespace {

struct FileTypeEntry {
    TFileType type;
    const char *caption;
};

const FileTypeEntry kFileTypes[] = {
    {TFileType::Pdf, "Documento PDF (*.pdf)"},
    {TFileType::Xlsx, "Planilha XLSX (*.xlsx)"},
    {TFileType::Rtf, "Texto formatado RTF (*.rtf)"},
};

// The last choice accepted in the dialog.
struct TLastChoice {
    bool Made = false;
    TPrintOutput Output = TPrintOutput::Printer;
    TFileType FileType = TFileType::Pdf;
    QString FileName;
    QString ArchiveFileName;
    QString PrinterName;
};

TLastChoice &lastChoice()
{
    static TLastChoice choice;
    return choice;
}

void offerLastChoice(TPrintSetup &setup)
{
    const TLastChoice &last = lastChoice();
    if (!last.Made)
        return;
    setup.Output = last.Output;
    // pages read back from an archive offer no spreadsheet or rich text: the dialog falls back to PDF
    setup.FileType = last.FileType;
    if (!last.FileName.isEmpty())
        setup.FileName = last.FileName;
    if (!last.ArchiveFileName.isEmpty())
        setup.ArchiveFileName = last.ArchiveFileName;
    if (!last.PrinterName.isEmpty() && QPrinterInfo::availablePrinterNames().contains(last.PrinterName))
        setup.Printer.setPrinterName(last.PrinterName);
}

QString withExtension(const QString &fileName, const QString &extension)
{
    if (fileName.isEmpty())
        return fileName;
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
    return base + u'.' + extension;
}

} // namespace

TPrintOutputDialog::TPrintOutputDialog(TPrintSetup &setup, QWidget *parent) : QDialog(parent), m_setup(setup)
{
    setObjectName(QStringLiteral("F_ImprimirPara"));
    setWindowTitle(QStringLiteral("Imprimir"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enviar o relatório para:"), this));

    auto *grid = new QGridLayout;
    rbImpressora = new QRadioButton(QStringLiteral("&Impressora"), this);
    rbImpressora->setObjectName(QStringLiteral("rbImpressora"));
    grid->addWidget(rbImpressora, 0, 0, 1, 3);

    rbArquivo = new QRadioButton(QStringLiteral("&Arquivo"), this);
    rbArquivo->setObjectName(QStringLiteral("rbArquivo"));
    grid->addWidget(rbArquivo, 1, 0);
    cbTipoArquivo = new QComboBox(this);
    cbTipoArquivo->setObjectName(QStringLiteral("cbTipoArquivo"));
    for (const FileTypeEntry &entry : kFileTypes)
        if (setup.OffersTables || entry.type == TFileType::Pdf)
            cbTipoArquivo->addItem(QString::fromUtf8(entry.caption), int(entry.type));
    grid->addWidget(new QLabel(QStringLiteral("Tipo:"), this), 1, 1);
    grid->addWidget(cbTipoArquivo, 1, 2);
    edArquivo = new QLineEdit(QDir::toNativeSeparators(setup.FileName), this);
    edArquivo->setObjectName(QStringLiteral("edArquivo"));
    edArquivo->setMinimumWidth(360);
    auto *browseFile = new QToolButton(this);
    browseFile->setText(QStringLiteral("..."));
    browseFile->setToolTip(QStringLiteral("Escolher o arquivo"));
    grid->addWidget(new QLabel(QStringLiteral("Nome:"), this), 2, 1);
    grid->addWidget(edArquivo, 2, 2);
    grid->addWidget(browseFile, 2, 3);

    rbArquivoRelatorio = new QRadioButton(QStringLiteral("Arquivo de &relatório (para abrir depois na visualização)"), this);
    rbArquivoRelatorio->setObjectName(QStringLiteral("rbArquivoRelatorio"));
    grid->addWidget(rbArquivoRelatorio, 3, 0, 1, 3);
    edArquivoRelatorio = new QLineEdit(QDir::toNativeSeparators(setup.ArchiveFileName), this);
    edArquivoRelatorio->setObjectName(QStringLiteral("edArquivoRelatorio"));
    auto *browseArchive = new QToolButton(this);
    browseArchive->setText(QStringLiteral("..."));
    browseArchive->setToolTip(QStringLiteral("Escolher o arquivo de relatório"));
    grid->addWidget(new QLabel(QStringLiteral("Nome:"), this), 4, 1);
    grid->addWidget(edArquivoRelatorio, 4, 2);
    grid->addWidget(browseArchive, 4, 3);
    layout->addLayout(grid);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("B_OK"));
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("B_Cancelar"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const int type = cbTipoArquivo->findData(int(setup.FileType));
    cbTipoArquivo->setCurrentIndex(type < 0 ? 0 : type);
    edArquivo->setText(QDir::toNativeSeparators(
        withExtension(setup.FileName, FileTypeExtension(TFileType(cbTipoArquivo->currentData().toInt())))));
    switch (setup.Output) {
    case TPrintOutput::Printer: rbImpressora->setChecked(true); break;
    case TPrintOutput::File: rbArquivo->setChecked(true); break;
    case TPrintOutput::Archive: rbArquivoRelatorio->setChecked(true); break;
    }
    connect(cbTipoArquivo, &QComboBox::currentIndexChanged, this, [this] { typeChanged(); });
    // editing a name chooses its output
    connect(edArquivo, &QLineEdit::textEdited, rbArquivo, [this] { rbArquivo->setChecked(true); });
    connect(edArquivoRelatorio, &QLineEdit::textEdited, rbArquivoRelatorio, [this] { rbArquivoRelatorio->setChecked(true); });
    connect(browseFile, &QToolButton::clicked, this, [this] { browse(edArquivo, cbTipoArquivo->currentText()); });
    connect(browseArchive, &QToolButton::clicked, this, [this] {
        browse(edArquivoRelatorio, QStringLiteral("Arquivo de relatório (*.raf)"));
    });
}

void TPrintOutputDialog::typeChanged()
{
    rbArquivo->setChecked(true);
    const auto type = TFileType(cbTipoArquivo->currentData().toInt());
    edArquivo->setText(QDir::toNativeSeparators(withExtension(QDir::fromNativeSeparators(edArquivo->text()),
                                                              FileTypeExtension(type))));
}

void TPrintOutputDialog::browse(QLineEdit *edit, const QString &filter)
{
    const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Salvar como"), edit->text(), filter);
    if (!chosen.isEmpty()) {
        edit->setText(QDir::toNativeSeparators(chosen));
        (edit == edArquivo ? rbArquivo : rbArquivoRelatorio)->setChecked(true);
    }
}

void TPrintOutputDialog::accept()
{
    QLineEdit *name = rbArquivo->isChecked() ? edArquivo : rbArquivoRelatorio->isChecked() ? edArquivoRelatorio : nullptr;
    if (name && name->text().trimmed().isEmpty()) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Informe o nome do arquivo."));
        name->setFocus();
        return;
    }
    m_setup.Output = rbArquivo->isChecked()            ? TPrintOutput::File
                     : rbArquivoRelatorio->isChecked() ? TPrintOutput::Archive
                                                       : TPrintOutput::Printer;
    m_setup.FileType = TFileType(cbTipoArquivo->currentData().toInt());
    m_setup.FileName = QDir::fromNativeSeparators(edArquivo->text().trimmed());
    m_setup.ArchiveFileName = QDir::fromNativeSeparators(edArquivoRelatorio->text().trimmed());
    QDialog::accept();
}

bool ShowPrintDialog(TPrintSetup &setup, QWidget *parent)
{
    offerLastChoice(setup);
    {
        TPrintOutputDialog choice(setup, parent);
        if (choice.exec() != QDialog::Accepted)
            return false;
    }
    TLastChoice &last = lastChoice();
    last.Made = true;
    last.Output = setup.Output;
    last.FileType = setup.FileType;
    last.FileName = setup.FileName;
    last.ArchiveFileName = setup.ArchiveFileName;
    if (setup.Output != TPrintOutput::Printer)
        return true;
    QPrintDialog dialog(&setup.Printer, parent);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    dialog.setMinMax(1, setup.PageCount);
    dialog.setFromTo(1, setup.PageCount);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
                      | QAbstractPrintDialog::PrintShowPageSize);
    // Printing to a file here offers the report's PDF file. The printer's own output file
    // stays unset, which would otherwise make the file the default output.
    if (setup.Printer.outputFileName().isEmpty()) {
        if (auto *fileName = dialog.findChild<QLineEdit *>(QStringLiteral("filename")))
            fileName->setText(withExtension(setup.FileName, FileTypeExtension(TFileType::Pdf)));
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    last.PrinterName = setup.Printer.printerName();
    return true;
}

} // namespace report
