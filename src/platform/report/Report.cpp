#include "Report.h"

#include "Layout.h"
#include "PdfDevice.h"
#include "RtfWriter.h"
#include "XlsxWriter.h"

#include <QDir>
#include <QPainter>
#include <QStandardPaths>

namespace report {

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

TReport::TReport(QString name, QObject *owner) : QObject(owner), Name(std::move(name))
{
    setObjectName(Name);
}

TReport::~TReport()
{
    if (m_screen)
        m_screen->ReportDestroyed();
}

std::shared_ptr<const TDocument> TReport::Produce(const std::function<void(int pages)> &progress)
{
    if (BeforePrint)
        BeforePrint(*this);
    return LayOut(*this, QDateTime::currentDateTime(), progress);
}

void TReport::ProduceToScreen()
{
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

} // namespace report
