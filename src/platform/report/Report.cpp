#include "Report.h"

#include "Archive.h"
#include "Layout.h"
#include "PdfDevice.h"
#include "PrintDialog.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPageRanges>
#include <QPrinter>
#include <QStandardPaths>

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

QString FileTypeExtension(TFileType type)
{
    switch (type) {
    case TFileType::Xlsx: return QStringLiteral("xlsx");
    case TFileType::Rtf: return QStringLiteral("rtf");
    case TFileType::Pdf: break;
    }
    return QStringLiteral("pdf");
}

QString ExpandFileName(const QString &fileName)
{
    static const QString documents = QStringLiteral("($MyDocuments)");
    if (!fileName.startsWith(documents))
        return fileName;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    QString rest = fileName.mid(documents.size());
    while (rest.startsWith(u'/') || rest.startsWith(u'\\'))
        rest.remove(0, 1);
    return QDir(folder).filePath(rest);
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

bool TReport::Print(QString *writtenTo)
{
    std::shared_ptr<const TDocument> document = Produce();
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, DocumentName, pageLayoutOf(*this));
    TPrintSetup setup{printer, document->PageCount()};
    setup.FileType = TextFileType;
    setup.FileName = TextFileName;
    setup.ArchiveFileName = ArchiveFileName;
    if (!choose(setup))
        return false;
    switch (setup.Output) {
    case TPrintOutput::Printer:
        printPages(*document, printer, pageLayoutOf(*this));
        break;
    case TPrintOutput::File:
        WriteFile(*document, setup.FileType, setup.FileName);
        break;
    case TPrintOutput::Archive:
        WriteArchive(*document, setup.ArchiveFileName);
        break;
    }
    if (writtenTo)
        *writtenTo = writtenFile(setup);
    return true;
}

void PrintDocument(const TDocument &document, QPrinter &printer, int fromPage, int toPage)
{
    const QPageRanges ranges = printer.pageRanges();
    paintPages(document, printer, [&](int page) {
        return page >= fromPage && page <= toPage && (ranges.isEmpty() || ranges.contains(page));
    });
}

void WritePdf(const TPageSource &pages, const QString &fileName, const QString &title, const QString &author)
{
    TPdfDevice device(pages.PageSizeMm());
    device.Open(fileName, title);
    device.SetAuthor(author);
    device.SetOutline(pages.Outline());
    QPainter painter(&device);
    for (int page = 1; page <= pages.PageCount(); ++page) {
        if (page > 1)
            device.NewPage();
        pages.paintPage(page, painter);
    }
    painter.end();
    device.Close();
}

void TReport::PrintToPdf(const QString &fileName)
{
    std::shared_ptr<const TDocument> document = Produce();
    WritePdf(*document, fileName, Title.isEmpty() ? DocumentName : Title, Author);
}

void TReport::WriteFile(const TDocument &document, TFileType type, const QString &fileName) const
{
    switch (type) {
    case TFileType::Pdf:
        WritePdf(document, fileName, Title.isEmpty() ? DocumentName : Title, Author);
        break;
    case TFileType::Xlsx:
        WriteXlsx(document, fileName, XLSXSettings);
        break;
    case TFileType::Rtf:
        WriteRtf(document, fileName, RTFSettings);
        break;
    }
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
