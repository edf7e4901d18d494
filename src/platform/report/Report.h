#pragma once
// A report: its design (Design.h) over a data pipeline, produced into a document (Layout.h)
// and handed to a device: the screen (an attached viewer) or a file. Printing through the
// print dialog is the user interface's (Printing.h).

#include "Design.h"
#include "OutputTypes.h"
#include "PageSource.h"
#include "Pipeline.h"
#include "ReportError.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace report {

class TDocument;
class TReport;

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

// "($MyDocuments)" at the start of a file name stands for the user's documents folder (the
// home folder when there is none).
QString ExpandFileName(const QString &fileName);

class TReport : public QObject, public TReportDesign {
    Q_OBJECT
public:
    explicit TReport(QString name = QStringLiteral("ppReport1"), QObject *owner = nullptr);
    ~TReport() override;

    QString Name;
    // "Screen" or "Printer".
    QString DeviceType = QStringLiteral("Screen");
    // The outputs the print dialog offers besides the printer.
    TFileType TextFileType = TFileType::Pdf;
    QString TextFileName = QStringLiteral("($MyDocuments)/Report.pdf");
    QString ArchiveFileName = QStringLiteral("($MyDocuments)/ReportArchive.raf");
    TSpreadsheetSettings XLSXSettings;
    TRtfSettings RTFSettings;
    // Runs each time the report is produced, before the first row is read.
    std::function<void(TReport &sender)> BeforePrint;

    // Runs the before-print event and lays the rows out into pages.
    std::shared_ptr<const TDocument> Produce(const std::function<void(int pages)> &progress = {});

    // Produces into the attached viewer, telling it how production goes.
    void ProduceToScreen();
    // Writes a PDF file directly, without any dialog.
    void PrintToPdf(const QString &fileName);
    // Writes a produced report (of this report) to a file of the type, without any dialog.
    void WriteFile(const TDocument &document, TFileType type, const QString &fileName) const;

    void SetScreenDevice(TScreenDevice *device) { m_screen = device; }
    TScreenDevice *ScreenDevice() const { return m_screen; }

private:
    TScreenDevice *m_screen = nullptr;
};

// Writes pages to a PDF file through our own PDF writer, with the title and author in its
// document information and the pages' outline as its bookmarks. The pages are painted on two
// threads at once (paintPage is const and must stay safe so); a page's failure is thrown here.
void WritePdf(const TPageSource &pages, const QString &fileName, const QString &title, const QString &author);

// Makes the faces the PDF writer draws the design's fonts with, so that writing the report's
// PDF later finds them made (they are made once per process). Call it on the application's
// thread, the only one that makes them, e.g. while the report's statement runs elsewhere.
void PreparePdfFonts(const TReportDesign &design);

} // namespace report
