#include "XlsxWriter.h"

#include "Layout.h"
#include "ReportError.h"
#include "ReportTable.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringEncoder>

#include <xlsxwriter.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <locale.h>
#include <memory>

namespace report {

QString SpreadsheetNumberFormat(const QString &picture)
{
    if (picture.isEmpty())
        return QString();
    QStringList sections;
    for (const QString &section : picture.split(u';').mid(0, 3)) {
        qsizetype first = -1, last = -1;
        for (qsizetype i = 0; i < section.size(); ++i) {
            if (QStringView(u"0#.,").contains(section[i])) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        auto literal = [](const QString &text) {
            if (text.isEmpty() || text == QLatin1String("-") || text == QLatin1String(" "))
                return text;
            QString quoted = text;
            quoted.remove(u'"');
            return QStringLiteral("\"%1\"").arg(quoted);
        };
        if (first < 0) {
            sections << literal(section);
            continue;
        }
        const QString body = section.mid(first, last - first + 1);
        const qsizetype point = body.indexOf(u'.');
        const QString integer = point < 0 ? body : body.left(point);
        const QString decimals = point < 0 ? QString() : body.mid(point + 1).remove(u',');
        const int zeros = int(integer.count(u'0'));
        QString number;
        if (integer.contains(u',')) {
            const int shown = std::min(zeros, 3);
            number = zeros <= 1 ? QStringLiteral("#,##0")
                                : QStringLiteral("#,") + QString(3 - shown, u'#') + QString(shown, u'0')
                                      + QString(std::max(0, zeros - 3), u'0');
        } else {
            number = zeros == 0 ? QStringLiteral("#") : QString(zeros, u'0');
        }
        if (point >= 0)
            number += u'.' + decimals;
        sections << literal(section.left(first)) + number + literal(section.mid(last + 1));
    }
    return sections.join(u';');
}

namespace {

// The library prints numbers with the C library under the thread's numeric locale: a Brazilian
// locale would write 33,333 into the file, which no reader takes for a number. The writing runs
// under the "C" numeric locale, for this thread only, and the thread's own comes back after.
class CNumericLocale {
public:
    CNumericLocale()
    {
        m_c = newlocale(LC_NUMERIC_MASK, "C", duplocale(uselocale(nullptr)));
        if (m_c)
            m_previous = uselocale(m_c);
    }
    ~CNumericLocale()
    {
        if (m_c) {
            uselocale(m_previous);
            freelocale(m_c);
        }
    }
    CNumericLocale(const CNumericLocale &) = delete;
    CNumericLocale &operator=(const CNumericLocale &) = delete;

private:
    locale_t m_c = nullptr;
    locale_t m_previous = nullptr;
};

struct WorkbookCloser {
    void operator()(lxw_workbook *workbook) const { workbook_close(workbook); }
};
using WorkbookPtr = std::unique_ptr<lxw_workbook, WorkbookCloser>;

// The library's errors that are a file the system would not write.
bool writingFailed(lxw_error error)
{
    switch (error) {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return true;
    default:
        return false;
    }
}

// Only a regular file is ours to remove: a device or a FIFO named as the output stays.
void removeHalfWritten(const QString &fileName)
{
    if (QFileInfo(fileName).isFile())
        QFile::remove(fileName);
}

void check(lxw_error error, const QString &fileName)
{
    if (error != LXW_NO_ERROR)
        throw EReportError(QStringLiteral("Não foi possível gravar a planilha \"%1\": %2")
                               .arg(fileName, QString::fromUtf8(lxw_strerror(error))));
}

// Excel's limits and forbidden characters for a worksheet name.
QString worksheetName(const QString &wanted)
{
    QString name = wanted;
    static const QRegularExpression forbidden(QStringLiteral("[\\[\\]:*?/\\\\]"));
    name.replace(forbidden, QStringLiteral("_"));
    name = name.left(31).trimmed();
    if (name.startsWith(u'\''))
        name[0] = u'_';
    if (name.endsWith(u'\''))
        name[name.size() - 1] = u'_';
    return name.isEmpty() ? QStringLiteral("Report") : name;
}

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return std::isfinite(v.toDouble());
    default:
        return false;
    }
}

// A data text that is a number written plainly ("77", "-3.5", not "0077" or "1e3") goes in as
// the number, so that no spreadsheet flags a number kept as text.
bool plainNumber(const QString &text, double &value)
{
    static const QRegularExpression plain(QStringLiteral("^-?(0|[1-9][0-9]{0,14})(\\.[0-9]{1,15})?$"));
    // a text that starts otherwise (a name, most texts) is none without asking the pattern
    const char16_t first = text.isEmpty() ? u' ' : text.front().unicode();
    if (first != u'-' && (first < u'0' || first > u'9'))
        return false;
    if (!plain.match(text).hasMatch())
        return false;
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}

class Formats {
public:
    explicit Formats(lxw_workbook *workbook) : m_workbook(workbook) {}

    lxw_format *get(const TTableCell &cell, const QString &numberFormat)
    {
        // a style met before is found without making its key again
        const double size = cell.PointSize > 10.5 ? cell.PointSize : 10;
        for (const Seen &s : m_seen)
            if (s.alignment == cell.Alignment && s.bold == cell.Bold && s.italic == cell.Italic && s.size == size
                && s.numberFormat == numberFormat)
                return s.format;
        lxw_format *f = byKey(cell, numberFormat);
        m_seen.push_back({cell.Alignment, cell.Bold, cell.Italic, size, numberFormat, f});
        return f;
    }

    // The spreadsheet's number format for a report's picture, worked out once per picture.
    const QString &numberFormat(const QString &picture)
    {
        auto it = m_pictures.constFind(picture);
        if (it == m_pictures.constEnd())
            it = m_pictures.insert(picture, SpreadsheetNumberFormat(picture));
        return *it;
    }

private:
    struct Seen {
        TAlignment alignment;
        bool bold;
        bool italic;
        double size;
        QString numberFormat;
        lxw_format *format;
    };
    std::vector<Seen> m_seen;
    QHash<QString, QString> m_pictures;

    lxw_format *byKey(const TTableCell &cell, const QString &numberFormat)
    {
        const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                                .arg(int(cell.Alignment))
                                .arg(cell.Bold)
                                .arg(cell.Italic)
                                .arg(cell.PointSize > 10.5 ? cell.PointSize : 10)
                                .arg(numberFormat);
        if (lxw_format *f = m_cache.value(key))
            return f;
        lxw_format *f = workbook_add_format(m_workbook);
        format_set_font_name(f, "Arial");
        format_set_font_size(f, cell.PointSize > 10.5 ? cell.PointSize : 10);
        if (cell.Bold)
            format_set_bold(f);
        if (cell.Italic)
            format_set_italic(f);
        if (cell.Alignment == TAlignment::Right)
            format_set_align(f, LXW_ALIGN_RIGHT);
        else if (cell.Alignment == TAlignment::Center)
            format_set_align(f, LXW_ALIGN_CENTER);
        if (!numberFormat.isEmpty())
            format_set_num_format(f, numberFormat.toUtf8().constData());
        m_cache.insert(key, f);
        return f;
    }

    lxw_workbook *m_workbook;
    QHash<QString, lxw_format *> m_cache;
};

// A cell's text as the NUL-terminated UTF-8 the library takes, made in one buffer kept for every
// cell of the sheet instead of an array of its own per cell. Each text is converted on its own,
// as QString::toUtf8 does: a lone surrogate at the end of one does not reach the next.
class Utf8Texts {
public:
    const char *operator()(QStringView text)
    {
        const qsizetype room = m_encoder.requiredSpace(text.size()) + 1;
        if (m_bytes.size() < room)
            m_bytes.resize(std::max(room, 2 * m_bytes.size()));
        char *const end = m_encoder.appendToBuffer(m_bytes.data(), text);
        *end = '\0';
        return m_bytes.constData();
    }

private:
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    QByteArray m_bytes;
};

// Column widths are in the spreadsheet's unit, the width of a digit: a text takes about one
// unit a character (a bold one a little more), plus a margin, within what a reader shows well.
class ColumnWidths {
public:
    explicit ColumnWidths(size_t columns) : m_chars(columns, 0.0) {}
    void fit(size_t column, const QString &text, bool bold)
    {
        if (column < m_chars.size())
            m_chars[column] = std::max(m_chars[column], double(text.size()) * (bold ? 1.1 : 1.0));
    }
    void apply(lxw_worksheet *sheet, const QString &fileName) const
    {
        for (size_t c = 0; c < m_chars.size(); ++c)
            check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::clamp(m_chars[c] + 2.0, 4.0, 80.0), nullptr),
                  fileName);
    }

private:
    std::vector<double> m_chars;
};

// A sheet name the workbook does not have yet ("Resumo", else "Resumo (2)", ...).
QString unusedSheetName(lxw_workbook *workbook, const QString &wanted)
{
    const QString base = worksheetName(wanted);
    QString name = base;
    for (int n = 2; workbook_get_worksheet_by_name(workbook, name.toUtf8().constData()); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        name = base.left(31 - suffix.size()) + suffix;
    }
    return name;
}

lxw_datetime toExcel(const QDateTime &dt)
{
    lxw_datetime out{};
    out.year = dt.date().year();
    out.month = dt.date().month();
    out.day = dt.date().day();
    out.hour = dt.time().hour();
    out.min = dt.time().minute();
    out.sec = dt.time().second();
    return out;
}

} // namespace

namespace {

void writeDataSheet(lxw_workbook *workbook, Formats &formats, const TDataSheet &data, const QString &fileName)
{
    const QByteArray name = unusedSheetName(workbook, data.Name).toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, name.constData());
    if (!sheet)
        throw EReportError(QStringLiteral("Não foi possível criar a planilha \"%1\".").arg(fileName));
    size_t columns = size_t(data.Header.size());
    for (const auto &row : data.Rows)
        columns = std::max(columns, row.size());
    ColumnWidths widths(columns);
    TTableCell heading;
    heading.Bold = true;
    heading.PointSize = 10;
    for (qsizetype c = 0; c < data.Header.size(); ++c)
        widths.fit(size_t(c), data.Header[c], true);
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    for (const auto &row : data.Rows)
        for (size_t c = 0; c < row.size(); ++c)
            widths.fit(c, isNumber(row[c].Value) ? brazil.toString(row[c].Value.toDouble(), 'f', 2) : row[c].Value.toString(),
                       false);
    widths.apply(sheet, fileName);

    // a heading stands over its figures: to the right over a column of numbers
    TTableCell numberHeading = heading;
    numberHeading.Alignment = TAlignment::Right;
    for (qsizetype c = 0; c < data.Header.size(); ++c) {
        bool numbers = false;
        for (const auto &row : data.Rows)
            if (size_t(c) < row.size() && !row[size_t(c)].Value.isNull()) {
                numbers = isNumber(row[size_t(c)].Value);
                break;
            }
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), data.Header[c].toUtf8().constData(),
                                     formats.get(numbers ? numberHeading : heading, {})),
              fileName);
    }
    TTableCell plain;
    plain.PointSize = 10;
    for (size_t r = 0; r < data.Rows.size(); ++r) {
        const lxw_row_t y = lxw_row_t(r + 1);
        for (size_t c = 0; c < data.Rows[r].size(); ++c) {
            const TDataCell &cell = data.Rows[r][c];
            if (cell.Value.isNull())
                continue;
            if (isNumber(cell.Value))
                check(worksheet_write_number(sheet, y, lxw_col_t(c), cell.Value.toDouble(), formats.get(plain, cell.NumberFormat)),
                      fileName);
            else
                check(worksheet_write_string(sheet, y, lxw_col_t(c), cell.Value.toString().left(32767).toUtf8().constData(),
                                             formats.get(plain, {})),
                      fileName);
        }
    }
}

void writeXlsx(const TDocument &document, const QString &fileName, const TSpreadsheetSettings &settings)
{
    const std::vector<TTableColumn> columns = ColumnsOf(document);
    const QByteArray path = QFile::encodeName(fileName);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go out in order: memory stays flat
    options.use_zip64 = LXW_TRUE;
    WorkbookPtr workbook(workbook_new_opt(path.constData(), &options));
    if (!workbook)
        throw EReportError(QStringLiteral("Não foi possível criar a planilha \"%1\".").arg(fileName));

    const QByteArray title = settings.Title.toUtf8();
    const QByteArray subject = settings.Subject.toUtf8();
    const QByteArray author = settings.Author.toUtf8();
    lxw_doc_properties properties{};
    properties.title = const_cast<char *>(title.constData());
    properties.subject = const_cast<char *>(subject.constData());
    properties.author = const_cast<char *>(author.constData());
    // (the library writes a fixed application name of its own and offers no way to change it)
    check(workbook_set_properties(workbook.get(), &properties), fileName);

    const QByteArray sheetName = worksheetName(settings.WorksheetName).toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(workbook.get(), sheetName.constData());
    if (!sheet)
        throw EReportError(QStringLiteral("Não foi possível criar a planilha \"%1\".").arg(fileName));
    // The rows are written as they are built beside the writing, a few pages at a time; the
    // columns' widths, known once every row is, go in after them.
    ColumnWidths widths(columns.size());
    Formats formats(workbook.get());
    Utf8Texts utf8;
    const lxw_row_t maxRows = 1048576;
    size_t r = 0;
    TakeRowsOf(document, columns, [&](std::vector<TTableRow> &rows) {
        for (const TTableRow &row : rows) {
            // a table too long for a sheet is counted to its end, to say how long
            if (r++ >= maxRows)
                continue;
            // the lines of the page header that are one text run on over the empty cells beside them
            if (!row.Spans) {
                for (size_t c = 0; c < row.Cells.size(); ++c) {
                    const TTableCell &cell = row.Cells[c];
                    const bool date = cell.Value.typeId() == QMetaType::QDate || cell.Value.typeId() == QMetaType::QDateTime;
                    widths.fit(c, date ? QStringLiteral("00/00/0000") : cell.Text, cell.Bold);
                }
            }
            const lxw_row_t y = lxw_row_t(r - 1);
            for (size_t c = 0; c < row.Cells.size(); ++c) {
                const TTableCell &cell = row.Cells[c];
                if (cell.IsEmpty())
                    continue;
                const lxw_col_t x = lxw_col_t(c);
                const QVariant &v = cell.Value;
                double number = 0;
                if (isNumber(v)) {
                    number = v.toDouble();
                    QString format = formats.numberFormat(cell.DisplayFormat);
                    if (format.isEmpty() && number == std::floor(number) && std::abs(number) < 1e15)
                        format = QStringLiteral("0");
                    check(worksheet_write_number(sheet, y, x, number, formats.get(cell, format)), fileName);
                } else if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
                    const QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
                    if (!dt.isValid() || dt.date().year() < 1900) {
                        check(worksheet_write_string(sheet, y, x, utf8(cell.Text), formats.get(cell, {})),
                              fileName);
                        continue;
                    }
                    lxw_datetime when = toExcel(dt);
                    const QString format = dt.time() == QTime(0, 0) ? QStringLiteral("dd/mm/yyyy")
                                                                    : QStringLiteral("dd/mm/yyyy hh:mm:ss");
                    check(worksheet_write_datetime(sheet, y, x, &when, formats.get(cell, format)), fileName);
                } else if (row.Kind != TTableRowKind::PageHeader && plainNumber(cell.Text, number)) {
                    check(worksheet_write_number(sheet, y, x, number,
                                                 formats.get(cell, number == std::floor(number) ? QStringLiteral("0") : QString())),
                          fileName);
                } else {
                    // a cell holds at most 32767 characters
                    check(worksheet_write_string(sheet, y, x, utf8(QStringView(cell.Text).left(32767)), formats.get(cell, {})),
                          fileName);
                }
            }
        }
    });
    if (r > maxRows)
        throw EReportError(QStringLiteral("O relatório tem linhas demais para uma planilha (%1).").arg(r));
    widths.apply(sheet, fileName);
    for (const TDataSheet &data : document.DataSheets())
        writeDataSheet(workbook.get(), formats, data, fileName);
    lxw_workbook *done = workbook.release();
    errno = 0;
    const lxw_error closed = workbook_close(done);
    const int closing = errno;
    if (closed != LXW_NO_ERROR) {
        if (writingFailed(closed)) {
            const app::TFileFailure failure(app::TFileAccess::Write, fileName, closing);
            removeHalfWritten(fileName);
            throw EReportFileError(failure);
        }
        removeHalfWritten(fileName);
        check(closed, fileName);
    }
}

} // namespace

void WriteXlsx(const TDocument &document, const QString &fileName, const TSpreadsheetSettings &settings)
{
    const CNumericLocale numbers;
    try {
        writeXlsx(document, fileName, settings);
    } catch (...) {
        // the workbook was closed on the way out, which writes what it had: no half file stays
        removeHalfWritten(fileName);
        throw;
    }
}

} // namespace report
