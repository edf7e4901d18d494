#pragma once
// The report archive: the produced pages in a file of our own, as they were drawn, so that a
// preview shows them later exactly as printed without the data they came from.
//
// Format (version 1), all numbers little-endian:
//   magic    8 bytes  "RptArch" followed by 0x1A
//   version  u16      1; a reader refuses a version above its own
//   length   u32      bytes of the body that follows
//   body:
//     str   document name            (str = u32 byte count + UTF-8 bytes)
//     str   produced at, ISO 8601
//     str   title, str author (for the document information of files written from the archive)
//     f64   page width, f64 page height (mm)
//     u32   font count;  per font:  str family, f64 point size, u8 style (1 bold, 2 italic, 4 underline)
//     u32   image count; per image: u32 byte count + PNG bytes
//     u32   page count;  per page:  u32 item count; per item:
//             u8 kind (0 text, 1 line, 2 image, 3 check box, 4 Pareto chart), f64 left, top, width, height (mm
//             from the paper's top-left corner), u32 colour (ARGB), then by kind:
//             text:      u32 font index, u8 alignment (0 left, 1 centre, 2 right), str text
//                        (lines separated by '\n'), u8 flags (1 sized to its text, 2 keeps its
//                        right edge), and when sized to its text: f64 left, f64 width of the
//                        printable area it stays within (mm)
//             line:      u8 position (0 top, 1 bottom, 2 left, 3 right), f64 weight (points)
//             image:     u32 image index, u8 flags (1 stretch, 2 keep aspect ratio, 4 centre)
//             check box: u8 flags (1 checked, 2 transparent)
//             chart:     u32 font index, f64 threshold A, f64 threshold B, u32 point count;
//                        per point: f64 share, f64 cumulative share (percent), str class
//     outline: u32 node count; per node: str title, u32 page (from 1), then its own nodes the
//              same way (at most 8 levels deep)
//   checksum u32      CRC-32 (IEEE 802.3) of the body
// Files are only ever read through ReadArchive/ParseArchive, which check every count, index
// and measure against what the file holds before using it.

#include "Drawing.h"
#include "PageSource.h"

#include <QByteArray>
#include <QDateTime>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace report {

class TDocument;

inline constexpr quint16 kArchiveVersion = 1;
// The largest archive the writer makes and the reader opens (1 GiB, tens of thousands of pages),
// and the longest string in one (64 KiB of UTF-8: more than a page covered in 6-point type holds).
// A report beyond them is refused when written, a file beyond them when read.
inline constexpr qint64 kMaxArchiveBytes = qint64(1) << 30;
inline constexpr qsizetype kMaxArchiveText = 64 * 1024;

// An archive opened for viewing: pages that paint as they were printed.
class TArchivedReport : public TPageSource {
public:
    QString DocumentName;
    QString Title;
    QString Author;
    QDateTime ProducedAt;
    QSizeF PageSize{210.0, 297.0};
    std::vector<TPageDrawing> Pages;
    std::vector<TOutlineNode> OutlineNodes;

    int PageCount() const override { return int(Pages.size()); }
    QSizeF PageSizeMm() const override { return PageSize; }
    void paintPage(int pageNo, QPainter &painter) const override;
    std::vector<TPageText> PageTexts(int pageNo) const override;
    std::vector<TOutlineNode> Outline() const override { return OutlineNodes; }
};

QByteArray ArchiveOf(const TDocument &document);
QByteArray ArchiveOf(const TArchivedReport &archive);
// Throws EReportError when the file cannot be written, or the report is beyond what an archive holds.
void WriteArchive(const TDocument &document, const QString &fileName);
void WriteArchive(const TArchivedReport &archive, const QString &fileName);

// Throws EReportError with a message for the user: a file that cannot be read, that is not a
// regular file (a FIFO is refused, not waited for), that is larger than any archive, that is not
// an archive, that a newer version wrote, or that is damaged or incomplete. Declared sizes are
// checked against the bytes the file has before anything is read.
std::shared_ptr<TArchivedReport> ReadArchive(const QString &fileName);
// The same for bytes already read; fileName only names the file in the messages.
std::shared_ptr<TArchivedReport> ParseArchive(const QByteArray &bytes, const QString &fileName);

quint32 Crc32(const char *data, qsizetype size);

} // namespace report
