#include "Report.h"

#include "Layout.h"
#include "PdfDevice.h"
#include "RtfWriter.h"
#include "XlsxWriter.h"

#include <QDir>
#include <QPainter>
#include <QStandardPaths>

#include <exception>
#include <functional>
#include <semaphore>
#include <stop_token>
#include <thread>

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

namespace {

// Paints the pages from `first` to `last` on the device, each but the first on a new page;
// stops early when asked to. `afterFirst` runs once the first page is painted.
void paintPages(const TPageSource &pages, TPdfDevice &device, int first, int last, const std::stop_token &stop = {},
                const std::function<void()> &afterFirst = {})
{
    QPainter painter(&device);
    for (int page = first; page <= last && !stop.stop_requested(); ++page) {
        if (page > first)
            device.NewPage();
        pages.paintPage(page, painter);
        if (page == first && afterFirst)
            afterFirst();
    }
}

// The thread that paints the later pages on a device apart. It stays until it is let go, after
// the file is written and the devices are gone: a font it loaded is read through the font
// library of the thread that loaded it, which goes with the thread. On every path it is
// stopped, its device freed once it no longer paints, then it is let go and joined.
class PagesApartThread {
public:
    PagesApartThread() = default;
    PagesApartThread(const PagesApartThread &) = delete;
    PagesApartThread &operator=(const PagesApartThread &) = delete;
    ~PagesApartThread()
    {
        if (!m_thread.joinable())
            return;
        m_thread.request_stop();
        if (!m_waited)
            m_painted.acquire();
        m_device.reset();
        m_letGo.release(); // (then m_thread, the last member, joins first)
    }

    void Start(const TPdfDevice &device, const TPageSource &pages, int first, int last)
    {
        m_device = device.PagesApart();
        m_thread = std::jthread([this, &pages, first, last](std::stop_token stop) {
            try {
                paintPages(pages, *m_device, first, last, stop);
            } catch (...) {
                m_failure = std::current_exception();
            }
            m_painted.release();
            m_letGo.acquire();
        });
    }
    // Waits until the pages are painted; a failure there is thrown here.
    TPdfDevice &Painted()
    {
        m_waited = true;
        m_painted.acquire();
        if (m_failure)
            std::rethrow_exception(m_failure);
        return *m_device;
    }

private:
    std::unique_ptr<TPdfDevice> m_device;
    std::exception_ptr m_failure;
    bool m_waited = false;
    std::binary_semaphore m_painted{0};
    std::binary_semaphore m_letGo{0};
    std::jthread m_thread;
};

} // namespace

void WritePdf(const TPageSource &pages, const QString &fileName, const QString &title, const QString &author)
{
    PagesApartThread apart; // (outlives the device)
    TPdfDevice device(pages.PageSizeMm());
    device.Open(fileName, title);
    device.SetAuthor(author);
    device.SetOutline(pages.Outline());
    // The later half of the pages is painted on a second thread while this one paints the
    // first half; the file is the same as when painted here in one go. The thread starts
    // after the first page, whose fonts are then loaded: the font database is filled here.
    const int count = pages.PageCount();
    const int mine = (count + 1) / 2;
    paintPages(pages, device, 1, mine, {}, [&] {
        if (mine < count)
            apart.Start(device, pages, mine + 1, count);
    });
    if (mine < count)
        device.TakePages(apart.Painted());
    device.Close();
}

void PreparePdfFonts(const TReportDesign &design)
{
    for (const QFont &font : DesignFonts(design))
        PreparePdfFaces(font);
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
