#include "OutputSet.h"
#include "FileNames.h"

#include "platform/app/FileErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <pthread.h>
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

namespace {

// The staging files of every output set, for the signal handler. Changed only with the three
// signals blocked on the thread that handles them; the handler passes a signal that another
// thread got on to that thread, so it never reads the list halfway through a change.
std::vector<QByteArray> g_staging;
pthread_t g_signalThread;
bool g_handling = false;

void onSignal(int signal)
{
    if (!pthread_equal(pthread_self(), g_signalThread)) {
        pthread_kill(g_signalThread, signal);
        return;
    }
    for (const QByteArray &file : g_staging)
        ::unlink(file.constData());
    _exit(128 + signal);
}

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Holds SIGINT, SIGTERM and SIGHUP back on this thread while it lives.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : kCleanupSignals)
            sigaddset(&set, signal);
        pthread_sigmask(SIG_BLOCK, &set, &m_previous);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t m_previous;
};

void registerStaging(const QByteArray &file)
{
    SignalsHeld held;
    g_staging.push_back(file);
}

void unregisterStaging(const QByteArray &file)
{
    SignalsHeld held;
    for (auto it = g_staging.begin(); it != g_staging.end(); ++it) {
        if (*it == file) {
            g_staging.erase(it);
            return;
        }
    }
}

int systemRename(const char *from, const char *to, unsigned flags)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
}

OutputSet::RenameFunction &renameSeam()
{
    static OutputSet::RenameFunction seam = systemRename;
    return seam;
}

} // namespace

struct OutputSet::Output {
    enum Kind { Replace, Stream, StandardOutput };
    QString option;
    QString path;
    QByteArray pathBytes;
    Kind kind = Replace;
    QByteArray target; // the file a replacement renames onto: a link's target, like a save-file
    std::optional<Identity> identity;
    mode_t mode = 0666;
    bool modeOfExisting = false;
    std::unique_ptr<QTemporaryFile> staging;
    QByteArray stagingBytes;

    ~Output()
    {
        staging.reset(); // removes the file, unless it was delivered
        if (!stagingBytes.isEmpty())
            unregisterStaging(stagingBytes);
    }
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

// The folder and the name of a path, as bytes ("." for a bare name).
std::pair<QByteArray, QByteArray> folderAndName(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {QByteArray("."), path};
    return {slash == 0 ? QByteArray("/") : path.left(slash), path.mid(slash + 1)};
}

std::optional<OutputSet::Identity> identityOf(const QByteArray &path)
{
    struct stat st;
    if (::stat(path.constData(), &st) == 0)
        return OutputSet::Identity{st.st_dev, st.st_ino, {}};
    const auto [folder, name] = folderAndName(path);
    if (name.isEmpty() || name == "." || name == ".." || ::stat(folder.constData(), &st) != 0)
        return std::nullopt;
    return OutputSet::Identity{st.st_dev, st.st_ino, name};
}

QByteArray realPath(const QByteArray &path)
{
    std::unique_ptr<char, void (*)(void *)> resolved(::realpath(path.constData(), nullptr), std::free);
    return resolved ? QByteArray(resolved.get()) : path;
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
            const std::optional<Identity> id = identityOf(FileNameBytes(file) + suffix);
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
    out->pathBytes = FileNameBytes(path);
    out->target = out->pathBytes;
    struct stat st;
    if (path == QLatin1String("-")) {
        if (!m_standardOutput)
            throw OutputRefused(QStringLiteral("A saída padrão (-) não pode ser usada em %1.").arg(option).toStdString());
        out->kind = Output::StandardOutput;
        if (::fstat(STDOUT_FILENO, &st) == 0)
            out->identity = Identity{st.st_dev, st.st_ino, {}};
    } else if (::stat(out->pathBytes.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw OutputRefused(QStringLiteral("%1 é uma pasta; informe um arquivo em %2.").arg(path, option).toStdString());
        if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
            out->kind = Output::Stream;
        } else if (S_ISREG(st.st_mode)) {
            out->target = realPath(out->pathBytes);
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
        out->identity = identityOf(out->pathBytes);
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

    // A replacement is staged beside its target so that the rename stays on one file system;
    // the writers get the staging file by a name Qt can spell, so its name shows a byte that is
    // not UTF-8 as '_'.
    QString pattern = QDir::temp().filePath(QStringLiteral("curvaabc.XXXXXX"));
    if (out->kind == Output::Replace) {
        const auto [folder, name] = folderAndName(out->target);
        pattern = QDir(FileNameText(folder)).filePath(QLatin1Char('.') + FileNameShown(FileNameText(name))
                                                      + QLatin1String(".XXXXXX"));
    }
    {
        // a signal between making the file and listing it would leave it behind
        SignalsHeld held;
        out->staging = std::make_unique<QTemporaryFile>(pattern);
        errno = 0;
        if (!out->staging->open())
            failWriting(path, *out->staging, errno);
        out->stagingBytes = QFile::encodeName(out->staging->fileName());
        registerStaging(out->stagingBytes);
    }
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
        const int fd = ::open(out->pathBytes.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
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

    commitReplacements();
    m_committed = true;
}

// Every regular file is exchanged with its staging file, so that until the last one is through
// the staging files hold what was there before, and a failure exchanges them back. A target
// that does not exist yet is renamed onto without replacing (undone by removing it); on a file
// system that cannot exchange, the old file is kept under a name of its own (a second link, or
// a copy) until every rename is through.
void OutputSet::commitReplacements()
{
    struct Done {
        Output *out;
        enum { Exchanged, Created, Replaced } how;
        QByteArray kept; // Replaced: the old file's other name
    };
    std::vector<Done> done;
    const RenameFunction &rename = renameSeam();
    SignalsHeld held;

    auto undo = [&done, &rename] {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            const QByteArray &staged = it->out->stagingBytes;
            if (it->how == Done::Exchanged)
                rename(staged.constData(), it->out->target.constData(), RENAME_EXCHANGE);
            else if (it->how == Done::Created)
                ::unlink(it->out->target.constData());
            else if (rename(it->kept.constData(), it->out->target.constData(), 0) != 0)
                ::unlink(it->kept.constData());
        }
    };
    auto fail = [&undo](const Output &out, int error) {
        undo();
        failWriting(out.path, error);
    };

    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const auto &out : m_outputs) {
        const mode_t mode = out->modeOfExisting ? out->mode : (0666 & ~mask);
        if (out->kind == Output::Replace && ::chmod(out->stagingBytes.constData(), mode) != 0)
            failWriting(out->path, errno);
    }
    auto unsupported = [](int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; };
    for (const auto &out : m_outputs) {
        if (out->kind != Output::Replace)
            continue;
        const char *staged = out->stagingBytes.constData();
        const char *target = out->target.constData();
        if (rename(staged, target, RENAME_EXCHANGE) == 0) {
            // a folder put in the file's place meanwhile is not replaced, as a rename would not
            struct stat st;
            if (::lstat(staged, &st) == 0 && S_ISDIR(st.st_mode)) {
                rename(staged, target, RENAME_EXCHANGE);
                fail(*out, EISDIR);
            }
            done.push_back({out.get(), Done::Exchanged, {}});
            continue;
        }
        bool exists = errno != ENOENT;
        if (exists && !unsupported(errno))
            fail(*out, errno);
        if (exists) {
            // no exchange here: the old file keeps a name of its own until every rename is through
            const QByteArray kept = out->stagingBytes + ".old";
            registerStaging(kept);
            if (::link(target, kept.constData()) != 0) {
                const int error = errno;
                exists = error != ENOENT;
                if (exists && !QFile::copy(FileNameText(out->target), FileNameText(kept))) {
                    unregisterStaging(kept);
                    fail(*out, error);
                }
            }
            if (exists) {
                if (rename(staged, target, 0) != 0) {
                    const int error = errno;
                    ::unlink(kept.constData());
                    unregisterStaging(kept);
                    fail(*out, error);
                }
                done.push_back({out.get(), Done::Replaced, kept});
                continue;
            }
            unregisterStaging(kept);
        }
        // a new file: never over one that appeared meanwhile, where the file system can tell
        int renamed = rename(staged, target, RENAME_NOREPLACE);
        if (renamed != 0 && unsupported(errno))
            renamed = rename(staged, target, 0);
        if (renamed != 0)
            fail(*out, errno);
        done.push_back({out.get(), Done::Created, {}});
    }
    // Every file is through: what the staging names hold now is the past.
    for (const Done &d : done) {
        if (d.how == Done::Exchanged)
            d.out->staging->remove();
        else
            d.out->staging->setAutoRemove(false);
        if (d.how == Done::Replaced) {
            ::unlink(d.kept.constData());
            unregisterStaging(d.kept);
        }
    }
}

void OutputSet::SetRenameSeam(RenameFunction rename)
{
    renameSeam() = rename ? std::move(rename) : RenameFunction(systemRename);
}

void RemoveStagingFilesOnSignals()
{
    if (g_handling)
        return;
    g_handling = true;
    g_signalThread = pthread_self();
    for (int signal : kCleanupSignals) {
        struct sigaction previous;
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue; // started with it ignored (nohup, a background job): it stays so
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        for (int other : kCleanupSignals)
            sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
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
