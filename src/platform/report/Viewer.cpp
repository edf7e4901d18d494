#include "Viewer.h"

#include "Archive.h"
#include "Layout.h"
#include "Printing.h"

#include <QDir>

namespace report {

TViewer::TViewer(QWidget *parent) : TPageViewer(parent) {}

TViewer::~TViewer()
{
    if (m_report && m_report->ScreenDevice() == this)
        m_report->SetScreenDevice(nullptr);
}

void TViewer::SetReport(TReport *report)
{
    if (m_report && m_report->ScreenDevice() == this)
        m_report->SetScreenDevice(nullptr);
    m_report = report;
    m_archive.reset();
    ClearPages();
    if (report)
        report->SetScreenDevice(this);
    setPage(0);
}

void TViewer::SetArchive(std::shared_ptr<const TArchivedReport> archive)
{
    SetReport(nullptr);
    m_archive = archive;
    ShowPages(std::move(archive));
}

void TViewer::Print()
{
    if (!m_report && !m_archive)
        throw EReportError(QStringLiteral("Não há relatório para imprimir."));
    setStatus(QStringLiteral("Imprimindo..."));
    QString written;
    struct Restore {
        TViewer *viewer;
        const QString &written;
        ~Restore()
        {
            viewer->setStatus(written.isEmpty() ? viewer->pageStatus()
                                                : QStringLiteral("Relatório gravado em %1").arg(QDir::toNativeSeparators(written)));
        }
    } restore{this, written};
    if (m_report)
        report::Print(*m_report, &written);
    else
        PrintArchive(*m_archive, &written);
}

void TViewer::ProductionStarted()
{
    ClearPages();
    setStatus(QStringLiteral("Gerando o relatório..."));
}

void TViewer::ProductionProgress(int pagesLaidOut)
{
    if (pagesLaidOut == 1 || pagesLaidOut % 10 == 0)
        setStatus(QStringLiteral("Calculando página %1").arg(pagesLaidOut));
}

void TViewer::ProductionFinished(std::shared_ptr<const TDocument> document)
{
    ShowPages(std::move(document));
}

void TViewer::ReportDestroyed()
{
    m_report = nullptr;
    ClearPages();
}

} // namespace report
