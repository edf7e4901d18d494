#pragma once
// The preview's viewer: the page viewer attached to a report, as the report's screen device
// (its pages shown as they are produced), or to pages read back from an archive; it prints
// what it shows through the print dialog.

#include "PageViewer.h"
#include "Report.h"

#include <QPointer>

#include <memory>

namespace report {

class TArchivedReport;

class TViewer : public TPageViewer, public TScreenDevice {
    Q_OBJECT
public:
    explicit TViewer(QWidget *parent = nullptr);
    ~TViewer() override;

    // Attaching makes the viewer the report's screen device.
    void SetReport(TReport *report);
    // Shows pages read back from an archive, in place of a report.
    void SetArchive(std::shared_ptr<const TArchivedReport> archive);
    TReport *Report() const { return m_report; }

    // Prints the report (or the archive) shown, through the print dialog. A file written
    // there is named in the status text: "Relatório gravado em FILE".
    void Print();

    // The screen device.
    void ProductionStarted() override;
    void ProductionProgress(int pagesLaidOut) override;
    void ProductionFinished(std::shared_ptr<const TDocument> document) override;
    void ReportDestroyed() override;

private:
    QPointer<TReport> m_report;
    std::shared_ptr<const TArchivedReport> m_archive;
};

} // namespace report
