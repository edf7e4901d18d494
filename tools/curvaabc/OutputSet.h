#pragma once
// The files one run of the tool writes, delivered all together or not at all.
//
// Every output is first produced into a staging file of its own, which its writer gets by name
// (File). Only when every output has been produced does Commit deliver them: a regular file is
// replaced atomically (its staging file sits next to it and is renamed over it); a FIFO, a
// character device or "-" (standard output) is written into directly, since replacing it would
// destroy it. An output set destroyed before Commit, or whose Commit fails, leaves none of its
// files behind, and every file that was there before as it was. Outputs are compared by file
// identity (device and inode, or the folder's identity and the name for a file that does not
// exist yet), never by their spelling. Paths are file names as FileNameText gives them, so a
// name that is not UTF-8 keeps its bytes.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QIODevice;
struct sqlite3;

namespace curvaabc {

// An output the set refuses before anything is written: a folder, a block device or socket,
// one of the protected files, or a file another option already names. An input error.
struct OutputRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class OutputSet {
public:
    // standardOutput receives the output named "-"; may be null when "-" is not offered.
    explicit OutputSet(QIODevice *standardOutput);
    ~OutputSet();
    OutputSet(const OutputSet &) = delete;
    OutputSet &operator=(const OutputSet &) = delete;

    // Files no output may be, nor their journals ("-journal", "-wal", "-shm" beside them).
    void Protect(const QStringList &files);
    // Adds the output of an option (an empty path adds nothing). Throws OutputRefused, or
    // std::runtime_error when its staging file cannot be made (a missing or read-only folder).
    void Add(const QString &option, const QString &path);
    bool Has(const QString &option) const;
    // The regular file the option's writer writes into.
    QString File(const QString &option) const;
    // Whether some output goes to the process's standard output (then nothing else should).
    bool WritesStandardOutput() const;

    // Delivers every output. Throws std::runtime_error naming the output that failed; the
    // regular files are then as they were before (replaced ones restored, new ones removed).
    // SIGINT, SIGTERM and SIGHUP wait while the files are being exchanged.
    void Commit();

    // The rename the commit uses, with renameat2's flags (0, RENAME_NOREPLACE or
    // RENAME_EXCHANGE); returns 0 or -1 with errno set. Tests make it fail; empty restores it.
    using RenameFunction = std::function<int(const char *from, const char *to, unsigned flags)>;
    static void SetRenameSeam(RenameFunction rename);

    struct Identity;

private:
    struct Output;
    std::vector<std::unique_ptr<Output>> m_outputs;
    std::vector<Identity> m_protected;
    QIODevice *m_standardOutput;
    bool m_committed = false;
    const Output &output(const QString &option) const;
    void commitReplacements();
};

// On SIGINT, SIGTERM and SIGHUP (unless the process was started with the signal ignored), the
// staging files of every output set of the process are removed and the process exits with
// 128 + the signal number. Call once, from the thread that uses the output sets.
void RemoveStagingFilesOnSignals();

// The files of every database attached to an open connection (none for in-memory ones).
QStringList DatabaseFiles(sqlite3 *handle);

} // namespace curvaabc
