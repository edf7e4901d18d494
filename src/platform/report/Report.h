#pragma once
// A banded report over a data pipeline: page header and footer on every page, groups that
// break on a field, a detail band per row and a summary after the last row. Producing it
// lays the rows out into pages (Layout.h) and hands the pages to a device: the screen (an
// attached viewer), the printer through the print dialog, or a PDF file.

#include "Elements.h"
#include "PageSource.h"
#include "Pipeline.h"
#include "ReportError.h"
#include "RtfWriter.h"
#include "XlsxWriter.h"

#include <QDateTime>
#include <QMarginsF>
#include <QObject>
#include <QPageLayout>
#include <QSizeF>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class QPrinter;

namespace report {

class TDocument;
class TReport;

enum class TBandKind { PageHeader, GroupHeader, Detail, GroupFooter, Summary, ClosingPage, PageFooter };

class TBand {
public:
    TBand(TBandKind kind, QString name) : Kind(kind), Name(std::move(name)) {}
    TBand(const TBand &) = delete;
    TBand &operator=(const TBand &) = delete;

    const TBandKind Kind;
    QString Name;
    double Height = 0; // mm
    bool Visible = true;
    const TGroup *Group = nullptr; // for group headers and footers
    // Runs each time the band is about to be laid out, after the rows read so far.
    std::function<void()> BeforePrint;
    // The band's figures as a worksheet of their own for the spreadsheet output, asked for
    // right after BeforePrint each time the band is laid out; unset for none.
    std::function<TDataSheet()> DataSheet;

    template <class T>
    T &Add(const QString &name)
    {
        auto element = std::make_unique<T>(name);
        T &ref = *element;
        m_elements.push_back(std::move(element));
        return ref;
    }
    const std::vector<std::unique_ptr<TElement>> &Elements() const { return m_elements; }
    TElement *FindElement(const QString &name) const;

private:
    std::vector<std::unique_ptr<TElement>> m_elements;
};

// A new group starts when the value of BreakName changes from one row to the next.
class TGroup {
public:
    TGroup(QString name, QString breakName);
    QString Name;
    QString BreakName;
    TBand Header;
    TBand Footer;
};

// What the screen device (a viewer) is told while a report is produced for it.
class TScreenDevice {
public:
    virtual ~TScreenDevice() = default;
    virtual void ProductionStarted() = 0;
    virtual void ProductionProgress(int pagesLaidOut) = 0;
    virtual void ProductionFinished(std::shared_ptr<const TDocument> document) = 0;
    // The report goes away; its pages cannot be painted any more.
    virtual void ReportDestroyed() = 0;
};

// Where printing sends a produced report.
enum class TPrintOutput { Printer, File, Archive };
// The types of file the print dialog offers; the file name's extension follows the type.
enum class TFileType { Pdf, Xlsx, Rtf };
QString FileTypeExtension(TFileType type); // "pdf", "xlsx", "rtf"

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

// Lets tests (and tools) decide instead of the print dialog: return false to cancel. A seam
// may take the whole setup, or (for the printer alone) the printer and the page count. The
// default shows the print dialog: the choice of output first, then, for the printer, the
// printer dialog with a page range.
class PrintSetupSeam {
public:
    PrintSetupSeam() = default;
    PrintSetupSeam(std::nullptr_t) {}
    template <class F>
        requires std::is_invocable_r_v<bool, F &, TPrintSetup &>
    PrintSetupSeam(F f) : m_seam(std::move(f)) {}
    template <class F>
        requires(!std::is_invocable_r_v<bool, F &, TPrintSetup &> && std::is_invocable_r_v<bool, F &, QPrinter &, int>)
    PrintSetupSeam(F f)
        : m_seam([f = std::move(f)](TPrintSetup &setup) mutable { return f(setup.Printer, setup.PageCount); })
    {
    }
    explicit operator bool() const { return bool(m_seam); }
    bool operator()(TPrintSetup &setup) const { return m_seam(setup); }

private:
    std::function<bool(TPrintSetup &)> m_seam;
};
PrintSetupSeam SetPrintSetupSeam(PrintSetupSeam seam);

// "($MyDocuments)" at the start of a file name stands for the user's documents folder (the
// home folder when there is none).
QString ExpandFileName(const QString &fileName);

class TReport : public QObject {
    Q_OBJECT
public:
    explicit TReport(QString name = QStringLiteral("ppReport1"), QObject *owner = nullptr);
    ~TReport() override;

    QString Name;
    // "Screen" or "Printer".
    QString DeviceType = QStringLiteral("Screen");
    QString DocumentName = QStringLiteral("Report");
    // The title and author of the document information of the PDF files it writes (the
    // document name when there is no title).
    QString Title;
    QString Author;
    QSizeF PaperSize{210.0, 297.0}; // mm, portrait
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    QMarginsF Margins{6.35, 6.35, 6.35, 6.35}; // mm: left, top, right, bottom
    TDataPipeline *DataPipeline = nullptr;
    // The outputs the print dialog offers besides the printer.
    TFileType TextFileType = TFileType::Pdf;
    QString TextFileName = QStringLiteral("($MyDocuments)/Report.pdf");
    QString ArchiveFileName = QStringLiteral("($MyDocuments)/ReportArchive.raf");
    TSpreadsheetSettings XLSXSettings;
    TRtfSettings RTFSettings;
    // Runs each time the report is produced, before the first row is read.
    std::function<void(TReport &sender)> BeforePrint;

    TBand &PageHeader() { return m_pageHeader; }
    TBand &Detail() { return m_detail; }
    TBand &Summary() { return m_summary; }
    // Printed after the summary on a page of its own (with the page header and footer), when
    // it is visible and has a height; hidden by default.
    TBand &ClosingPage() { return m_closingPage; }
    TBand &PageFooter() { return m_pageFooter; }
    const TBand &PageHeader() const { return m_pageHeader; }
    const TBand &Detail() const { return m_detail; }
    const TBand &Summary() const { return m_summary; }
    const TBand &ClosingPage() const { return m_closingPage; }
    const TBand &PageFooter() const { return m_pageFooter; }
    // Groups nest in the order they are added: the first is the outermost.
    TGroup &AddGroup(const QString &name, const QString &breakName);
    const std::vector<std::unique_ptr<TGroup>> &Groups() const { return m_groups; }
    TElement *FindElement(const QString &name) const;

    // Page size as oriented, and the printable width between the side margins (mm).
    QSizeF PageSizeMm() const;
    double PrintableWidth() const;

    // Runs the before-print event and lays the rows out into pages.
    std::shared_ptr<const TDocument> Produce(const std::function<void(int pages)> &progress = {});

    // Produces to the device of DeviceType: "Screen" into the attached viewer, "Printer"
    // as Print does.
    void PrintToDevices();
    // The print dialog (or its seam) and then the printer or the file chosen there. Returns
    // false when the dialog was cancelled; writtenTo, when given, gets the file written (the
    // file, the archive, or the printer's output file), empty for paper.
    bool Print(QString *writtenTo = nullptr);
    // Writes a PDF file directly, without any dialog.
    void PrintToPdf(const QString &fileName);
    // Writes a produced report (of this report) to a file of the type, without any dialog.
    void WriteFile(const TDocument &document, TFileType type, const QString &fileName) const;

    void SetScreenDevice(TScreenDevice *device) { m_screen = device; }
    TScreenDevice *ScreenDevice() const { return m_screen; }

private:
    TBand m_pageHeader;
    TBand m_detail;
    TBand m_summary;
    TBand m_closingPage;
    TBand m_pageFooter;
    std::vector<std::unique_ptr<TGroup>> m_groups;
    TScreenDevice *m_screen = nullptr;
};

// Paints the chosen pages (1-based, inclusive) of a produced report on a printer or any paint
// device that QPrinter stands for; the printer's page layout is set from the report.
void PrintDocument(const TDocument &document, QPrinter &printer, int fromPage, int toPage);

// Writes pages to a PDF file through our own PDF writer, with the title and author in its
// document information and the pages' outline as its bookmarks.
void WritePdf(const TPageSource &pages, const QString &fileName, const QString &title, const QString &author);

class TArchivedReport;
// The print dialog (or its seam) for pages read back from an archive: the printer, a PDF file
// or another archive. Returns false when the dialog was cancelled; writtenTo as for Print.
bool PrintArchive(const TArchivedReport &archive, QString *writtenTo = nullptr);

} // namespace report
