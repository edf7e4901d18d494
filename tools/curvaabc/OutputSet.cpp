#include "OutputSet.h"

#include "app/FileErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace curvaabc {

// A file that exists is its device and inode; one that does not yet, its folder's and its name.
struct OutputSet::Identity {
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray name;
    bool operator==(const Identity &) const = default;
};

struct OutputSet::Output {
    enum Kind { Replace, Stream, StandardOutput };
    QString option;
    QString path;
    Kind kind = Replace;
    QString target; // the file a replacement renames onto: a link's target, like a save-file
    std::optional<Identity> identity;
    mode_t mode = 0666;
    bool modeOfExisting = false;
    std::unique_ptr<QTemporaryFile> staging;
};

namespace {

// error: errno right after the failing call
[[noreturn]] void failWriting(const QString &path, int error)
{
    throw app::EFileError(app::TFileFailure(app::TFileAccess::Write, path, error));
}

[[noreturn]] void failWriting(const QString &path, const QFileDevice &device, int error)
{
    throw app::EFileError(app::TFileFailure(app::TFileAccess::Write, path, device, error));
}

std::optional<OutputSet::Identity> identityOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return OutputSet::Identity{st.st_dev, st.st_ino, {}};
    const QFileInfo info(path);
    if (info.fileName().isEmpty() || ::stat(QFile::encodeName(info.absolutePath()).constData(), &st) != 0)
        return std::nullopt;
    return OutputSet::Identity{st.st_dev, st.st_ino, QFile::encodeName(info.fileName())};
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

OutputSet::OutputSet(QIODevice *standardOutput) : m_standardOutput(standardOutput) {}

OutputSet::~OutputSet() = default; // staging files remove themselves

void OutputSet::Protect(const QStringList &files)
{
    for (const QString &file : files) {
        for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
            const std::optional<Identity> id = identityOf(file + QLatin1String(suffix));
            if (!id)
                continue;
            for (const auto &out : m_outputs)
                if (out->identity == id)
                    throw OutputRefused(QStringLiteral("%1 é um arquivo do banco de dados aberto; informe outro arquivo em %2.")
                                            .arg(out->path, out->option)
                                            .toStdString());
            m_protected.push_back(*id);
        }
    }
}

void OutputSet::Add(const QString &option, const QString &path)
{
    if (path.isEmpty())
        return;
    if (Has(option))
        throw std::logic_error("output added twice");
    auto out = std::make_unique<Output>();
    out->option = option;
    out->path = path;
    out->target = path;
    struct stat st;
    if (path == QLatin1String("-")) {
        if (!m_standardOutput)
            throw OutputRefused(QStringLiteral("A saída padrão (-) não pode ser usada em %1.").arg(option).toStdString());
        out->kind = Output::StandardOutput;
        if (::fstat(STDOUT_FILENO, &st) == 0)
            out->identity = Identity{st.st_dev, st.st_ino, {}};
    } else if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw OutputRefused(QStringLiteral("%1 é uma pasta; informe um arquivo em %2.").arg(path, option).toStdString());
        if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
            out->kind = Output::Stream;
        } else if (S_ISREG(st.st_mode)) {
            out->target = QFileInfo(path).canonicalFilePath();
            out->mode = st.st_mode & 07777;
            out->modeOfExisting = true;
        } else {
            throw OutputRefused(QStringLiteral("%1 não é um arquivo comum, um FIFO nem um dispositivo de caracteres; "
                                               "informe outro arquivo em %2.")
                                    .arg(path, option)
                                    .toStdString());
        }
        out->identity = Identity{st.st_dev, st.st_ino, {}};
    } else if (errno == ENOENT) {
        out->identity = identityOf(path);
    } else {
        failWriting(path, errno);
    }

    if (out->identity) {
        for (const Identity &p : m_protected)
            if (p == *out->identity)
                throw OutputRefused(QStringLiteral("%1 é um arquivo do banco de dados aberto; informe outro arquivo em %2.")
                                        .arg(path, option)
                                        .toStdString());
        for (const auto &other : m_outputs)
            if (other->identity == out->identity)
                throw OutputRefused(QStringLiteral("%1 e %2 indicam o mesmo arquivo (%3).")
                                        .arg(other->option, option, path)
                                        .toStdString());
    }

    // a replacement is staged beside its target so that the rename stays on one file system
    const QString pattern = out->kind == Output::Replace
        ? QFileInfo(out->target).absoluteDir().filePath(QLatin1Char('.') + QFileInfo(out->target).fileName()
                                                        + QLatin1String(".XXXXXX"))
        : QDir::temp().filePath(QStringLiteral("curvaabc.XXXXXX"));
    out->staging = std::make_unique<QTemporaryFile>(pattern);
    errno = 0;
    if (!out->staging->open())
        failWriting(path, *out->staging, errno);
    out->staging->close();
    m_outputs.push_back(std::move(out));
}

bool OutputSet::Has(const QString &option) const
{
    for (const auto &out : m_outputs)
        if (out->option == option)
            return true;
    return false;
}

const OutputSet::Output &OutputSet::output(const QString &option) const
{
    for (const auto &out : m_outputs)
        if (out->option == option)
            return *out;
    throw std::logic_error("no such output");
}

QString OutputSet::File(const QString &option) const
{
    return output(option).staging->fileName();
}

bool OutputSet::WritesStandardOutput() const
{
    struct stat st;
    if (::fstat(STDOUT_FILENO, &st) != 0)
        return false;
    const Identity standardOutput{st.st_dev, st.st_ino, {}};
    for (const auto &out : m_outputs)
        if (out->kind == Output::StandardOutput || out->identity == standardOutput)
            return true;
    return false;
}

void OutputSet::Commit()
{
    if (m_committed)
        throw std::logic_error("output set committed twice");
    // Streams first: they are the ones that fail for reasons of their own (a reader that went
    // away, a full device); until every one is through, no regular file has been touched.
    for (const auto &out : m_outputs) {
        if (out->kind == Output::Replace)
            continue;
        QFile staged(out->staging->fileName());
        errno = 0;
        if (!staged.open(QIODevice::ReadOnly))
            failWriting(out->path, staged, errno);
        if (out->kind == Output::StandardOutput) {
            while (!staged.atEnd()) {
                const QByteArray chunk = staged.read(1 << 16);
                errno = 0;
                if (m_standardOutput->write(chunk) != chunk.size())
                    failWriting(out->path, errno);
            }
            errno = 0;
            if (auto *file = qobject_cast<QFile *>(m_standardOutput); file && !file->flush())
                failWriting(out->path, *file, errno);
            continue;
        }
        const int fd = ::open(QFile::encodeName(out->path).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            failWriting(out->path, errno);
        bool ok = true;
        while (ok && !staged.atEnd()) {
            const QByteArray chunk = staged.read(1 << 16);
            ok = writeAll(fd, chunk.constData(), chunk.size());
        }
        const int error = errno;
        if (::close(fd) != 0 && ok)
            failWriting(out->path, errno);
        if (!ok)
            failWriting(out->path, error);
    }

    const mode_t mask = ::umask(0);
    ::umask(mask);
    std::vector<QString> renamed;
    for (const auto &out : m_outputs) {
        if (out->kind != Output::Replace)
            continue;
        const QByteArray staged = QFile::encodeName(out->staging->fileName());
        const QByteArray target = QFile::encodeName(out->target);
        const mode_t mode = out->modeOfExisting ? out->mode : (0666 & ~mask);
        if (::chmod(staged.constData(), mode) != 0 || ::rename(staged.constData(), target.constData()) != 0) {
            const int error = errno;
            for (const QString &done : renamed)
                QFile::remove(done);
            failWriting(out->path, error);
        }
        out->staging->setAutoRemove(false);
        renamed.push_back(out->target);
    }
    m_committed = true;
}

QStringList DatabaseFiles(sqlite3 *handle)
{
    QStringList files;
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(handle, "PRAGMA database_list", -1, &raw, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(handle));
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(raw, sqlite3_finalize);
    while (sqlite3_step(raw) == SQLITE_ROW) {
        const char *file = reinterpret_cast<const char *>(sqlite3_column_text(raw, 2));
        if (file && *file)
            files << QString::fromUtf8(file);
    }
    return files;
}

} // namespace curvaabc
