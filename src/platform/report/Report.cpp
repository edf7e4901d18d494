#include "Report.h"

#include "Layout.h"
#include "PdfDevice.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QStandardPaths>
#include <QPainter>
#include <QPageRanges>
#include <QPrintDialog>
#include <QPrinter>

namespace report {

namespace {

// The reports are designed in Arial; Liberation Sans has the same metrics.
void ensureFonts()
{
    static const bool done = [] {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        return true;
    }();
    (void)done;
}

bool showPrintDialog(QPrinter &printer, int pageCount)
{
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    dialog.setMinMax(1, pageCount);
    dialog.setFromTo(1, pageCount);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
                      | QAbstractPrintDialog::PrintShowPageSize);
    // Printing to a file offers "Report.pdf" in the user's documents folder. The printer's own
    // output file stays unset, which would otherwise make the file the default output.
    if (printer.outputFileName().isEmpty()) {
        if (auto *fileName = dialog.findChild<QLineEdit *>(QStringLiteral("filename")))
            fileName->setText(DefaultPdfFileName(printer.docName()));
    }
    return dialog.exec() == QDialog::Accepted;
}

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

void paintPages(const TDocument &document, QPagedPaintDevice &device, const std::function<bool(int)> &wanted)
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

} // namespace

QString DefaultPdfFileName(const QString &documentName)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    const QString name = documentName.isEmpty() ? QStringLiteral("Report") : documentName;
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

PrintSetupSeam SetPrintSetupSeam(PrintSetupSeam seam)
{
    PrintSetupSeam previous = std::move(printSeam());
    printSeam() = std::move(seam);
    return previous;
}

QFont TTextElement::DefaultFont()
{
    ensureFonts();
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8);
    return font;
}

TElement *TBand::FindElement(const QString &name) const
{
    for (const auto &e : m_elements)
        if (e->Name.compare(name, Qt::CaseInsensitive) == 0)
            return e.get();
    return nullptr;
}

TGroup::TGroup(QString name, QString breakName)
    : Name(std::move(name)), BreakName(std::move(breakName)),
      Header(TBandKind::GroupHeader, Name + QStringLiteral("Header")),
      Footer(TBandKind::GroupFooter, Name + QStringLiteral("Footer"))
{
    Header.Group = this;
    Footer.Group = this;
}

TReport::TReport(QString name, QObject *owner)
    : QObject(owner), Name(std::move(name)),
      m_pageHeader(TBandKind::PageHeader, QStringLiteral("ppHeaderBand1")),
      m_detail(TBandKind::Detail, QStringLiteral("ppDetailBand1")),
      m_summary(TBandKind::Summary, QStringLiteral("ppSummaryBand1")),
      m_closingPage(TBandKind::ClosingPage, QStringLiteral("ppClosingPage1")),
      m_pageFooter(TBandKind::PageFooter, QStringLiteral("ppFooterBand1"))
{
    ensureFonts();
    setObjectName(Name);
    m_closingPage.Visible = false;
}

TReport::~TReport()
{
    if (m_screen)
        m_screen->ReportDestroyed();
}

TGroup &TReport::AddGroup(const QString &name, const QString &breakName)
{
    m_groups.push_back(std::make_unique<TGroup>(name, breakName));
    return *m_groups.back();
}

TElement *TReport::FindElement(const QString &name) const
{
    std::vector<const TBand *> bands{&m_pageHeader, &m_detail, &m_summary, &m_closingPage, &m_pageFooter};
    for (const auto &g : m_groups) {
        bands.push_back(&g->Header);
        bands.push_back(&g->Footer);
    }
    for (const TBand *band : bands)
        if (TElement *e = band->FindElement(name))
            return e;
    return nullptr;
}

QSizeF TReport::PageSizeMm() const
{
    return Orientation == QPageLayout::Landscape ? PaperSize.transposed() : PaperSize;
}

double TReport::PrintableWidth() const
{
    return PageSizeMm().width() - Margins.left() - Margins.right();
}

std::shared_ptr<const TDocument> TReport::Produce(const std::function<void(int pages)> &progress)
{
    if (BeforePrint)
        BeforePrint(*this);
    return LayOut(*this, QDateTime::currentDateTime(), progress);
}

void TReport::PrintToDevices()
{
    if (DeviceType.compare(QStringLiteral("Screen"), Qt::CaseInsensitive) == 0) {
        if (!m_screen)
            throw EReportError(QStringLiteral("O relatório não está ligado a um visualizador."));
        TScreenDevice *screen = m_screen;
        screen->ProductionStarted();
        std::shared_ptr<const TDocument> document;
        try {
            document = Produce([screen](int pages) { screen->ProductionProgress(pages); });
        } catch (...) {
            screen->ProductionFinished(nullptr);
            throw;
        }
        screen->ProductionFinished(std::move(document));
    } else if (DeviceType.compare(QStringLiteral("Printer"), Qt::CaseInsensitive) == 0) {
        Print();
    } else {
        throw EReportError(QStringLiteral("Dispositivo de saída desconhecido: \"%1\".").arg(DeviceType));
    }
}

bool TReport::Print()
{
    std::shared_ptr<const TDocument> document = Produce();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(DocumentName);
    printer.setCreator(QStringLiteral("Curva ABC"));
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutOf(*this));
    const PrintSetupSeam &seam = printSeam();
    const bool accepted = seam ? seam(printer, document->PageCount()) : showPrintDialog(printer, document->PageCount());
    if (!accepted)
        return false;
    // The dialog may have chosen other paper; the report keeps its own page setup.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutOf(*this));
    PrintDocument(*document, printer, 1, document->PageCount());
    return true;
}

void PrintDocument(const TDocument &document, QPrinter &printer, int fromPage, int toPage)
{
    const QPageRanges ranges = printer.pageRanges();
    paintPages(document, printer, [&](int page) {
        return page >= fromPage && page <= toPage && (ranges.isEmpty() || ranges.contains(page));
    });
}

void TReport::PrintToPdf(const QString &fileName)
{
    std::shared_ptr<const TDocument> document = Produce();
    TPdfDevice device(PageSizeMm());
    device.Open(fileName, Title.isEmpty() ? DocumentName : Title);
    device.SetAuthor(Author);
    device.SetOutline(Outline(*document));
    QPainter painter(&device);
    for (int page = 1; page <= document->PageCount(); ++page) {
        if (page > 1)
            device.NewPage();
        document->paintPage(page, painter);
    }
    painter.end();
    device.Close();
}

} // namespace report
