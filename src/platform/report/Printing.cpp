#include "Printing.h"

#include "Archive.h"
#include "Layout.h"

#include <QApplication>
#include <QPageLayout>
#include <QPageRanges>
#include <QPainter>
#include <QPrinter>

namespace report {

namespace {

PrintSetupSeam &printSeam()
{
    static PrintSetupSeam seam;
    return seam;
}

QPageLayout pageLayoutOf(const TReport &report)
{
    return QPageLayout(QPageSize(report.PaperSize, QPageSize::Millimeter), report.Orientation,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void paintPages(const TPageSource &document, QPagedPaintDevice &device, const std::function<bool(int)> &wanted)
{
    QPainter painter;
    bool started = false;
    for (int page = 1; page <= document.PageCount(); ++page) {
        if (!wanted(page))
            continue;
        if (!started) {
            if (!painter.begin(&device))
                throw EReportError(QStringLiteral("Não foi possível iniciar a impressão do relatório."));
            started = true;
        } else if (!device.newPage()) {
            throw EReportError(QStringLiteral("Não foi possível iniciar uma nova página."));
        }
        document.paintPage(page, painter);
    }
    if (started && !painter.end())
        throw EReportError(QStringLiteral("Não foi possível concluir a impressão do relatório."));
}

void setUpPrinter(QPrinter &printer, const QString &documentName, const QPageLayout &layout)
{
    printer.setDocName(documentName);
    printer.setCreator(QStringLiteral("Curva ABC"));
    printer.setFullPage(true);
    printer.setPageLayout(layout);
}

// The dialog (or the seam) decides; false when cancelled.
bool choose(TPrintSetup &setup)
{
    setup.FileName = ExpandFileName(setup.FileName);
    setup.ArchiveFileName = ExpandFileName(setup.ArchiveFileName);
    const PrintSetupSeam &seam = printSeam();
    return seam ? seam(setup) : ShowPrintDialog(setup, QApplication::activeWindow());
}

// The file the chosen output went to; empty for paper.
QString writtenFile(const TPrintSetup &setup)
{
    switch (setup.Output) {
    case TPrintOutput::File: return setup.FileName;
    case TPrintOutput::Archive: return setup.ArchiveFileName;
    case TPrintOutput::Printer: break;
    }
    return setup.Printer.outputFileName();
}

void printPages(const TPageSource &pages, QPrinter &printer, const QPageLayout &layout)
{
    // The dialog may have chosen other paper; the report keeps its own page setup.
    printer.setFullPage(true);
    printer.setPageLayout(layout);
    const QPageRanges ranges = printer.pageRanges();
    paintPages(pages, printer, [&](int page) { return ranges.isEmpty() || ranges.contains(page); });
}

} // namespace

PrintSetupSeam SetPrintSetupSeam(PrintSetupSeam seam)
{
    PrintSetupSeam previous = std::move(printSeam());
    printSeam() = std::move(seam);
    return previous;
}

void PrintToDevices(TReport &report)
{
    if (report.DeviceType.compare(QStringLiteral("Screen"), Qt::CaseInsensitive) == 0)
        report.ProduceToScreen();
    else if (report.DeviceType.compare(QStringLiteral("Printer"), Qt::CaseInsensitive) == 0)
        Print(report);
    else
        throw EReportError(QStringLiteral("Dispositivo de saída desconhecido: \"%1\".").arg(report.DeviceType));
}

bool Print(TReport &report, QString *writtenTo)
{
    std::shared_ptr<const TDocument> document = report.Produce();
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, report.DocumentName, pageLayoutOf(report));
    TPrintSetup setup{printer, document->PageCount()};
    setup.FileType = report.TextFileType;
    setup.FileName = report.TextFileName;
    setup.ArchiveFileName = report.ArchiveFileName;
    if (!choose(setup))
        return false;
    switch (setup.Output) {
    case TPrintOutput::Printer:
        printPages(*document, printer, pageLayoutOf(report));
        break;
    case TPrintOutput::File:
        report.WriteFile(*document, setup.FileType, setup.FileName);
        break;
    case TPrintOutput::Archive:
        WriteArchive(*document, setup.ArchiveFileName);
        break;
    }
    if (writtenTo)
        *writtenTo = writtenFile(setup);
    return true;
}

bool PrintArchive(const TArchivedReport &archive, QString *writtenTo)
{
    // a landscape page is the portrait paper turned
    const bool landscape = archive.PageSize.width() > archive.PageSize.height();
    const QPageLayout layout(QPageSize(landscape ? archive.PageSize.transposed() : archive.PageSize, QPageSize::Millimeter),
                             landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                             QPageLayout::Millimeter);
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, archive.DocumentName, layout);
    TPrintSetup setup{printer, archive.PageCount()};
    setup.FileName = QStringLiteral("($MyDocuments)/Report.pdf");
    setup.ArchiveFileName = QStringLiteral("($MyDocuments)/ReportArchive.raf");
    setup.OffersTables = false;
    if (!choose(setup))
        return false;
    switch (setup.Output) {
    case TPrintOutput::Printer:
        printPages(archive, printer, layout);
        break;
    case TPrintOutput::File:
        if (setup.FileType != TFileType::Pdf)
            throw EReportError(QStringLiteral("Um relatório aberto de arquivo só pode ser gravado em PDF."));
        WritePdf(archive, setup.FileName, archive.Title.isEmpty() ? archive.DocumentName : archive.Title, archive.Author);
        break;
    case TPrintOutput::Archive:
        WriteArchive(archive, setup.ArchiveFileName);
        break;
    }
    if (writtenTo)
        *writtenTo = writtenFile(setup);
    return true;
}

} // namespace report
