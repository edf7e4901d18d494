#pragma once
// Why a file could not be written or read, told in Portuguese: the one wording that the report
// writers, the error dialog and the command-line tool give for a failed file. The reason names
// the file or folder at fault ("a pasta \"/x\" não existe", "é uma pasta", "sem permissão",
// "disco cheio"); the system's own words stay apart as technical information.

#include <QString>

#include <stdexcept>

class QFileDevice;

namespace app {

enum class TFileAccess { Write, Read };

// The Portuguese reason why the file could not be written or read, after the system answered
// error (an errno value). What the file system shows now comes first (a missing folder, a
// folder where a file should be, a file where the folder should be), the error after it.
QString FileErrorReason(TFileAccess access, const QString &file, int error);

// One failed file: the file as the user knows it, the reason and the system's words.
class TFileFailure {
public:
    TFileFailure(TFileAccess access, const QString &file, int error);
    // After a QFile or QSaveFile failed: error is errno right after the failing call; when it
    // is 0 the device's error kind stands in for it.
    TFileFailure(TFileAccess access, const QString &file, const QFileDevice &device, int error);

    TFileAccess Access() const { return m_access; }
    QString File() const { return m_file; }
    int Error() const { return m_error; }
    QString Reason() const { return m_reason; }
    // "Não foi possível gravar o arquivo "F": reason."
    QString Message() const;
    // The file actually touched and the system's words, for support ("…: No space left on device (ENOSPC)").
    QString Technical() const { return m_technical; }
    // The same failure told of another name: a staged copy's failure is the failure of the
    // file it stands for.
    TFileFailure ShownAs(const QString &file) const;

private:
    TFileAccess m_access;
    QString m_file;
    int m_error;
    QString m_reason;
    QString m_technical;
};

// Carried by the exceptions of every layer that fails on a file, so that whoever shows the
// error finds the failure whatever the layer's own exception type.
class TFileErrorInfo {
public:
    explicit TFileErrorInfo(TFileFailure failure) : m_failure(std::move(failure)) {}
    virtual ~TFileErrorInfo() = default;
    const TFileFailure &FileFailure() const { return m_failure; }

private:
    TFileFailure m_failure;
};

// A failed file outside the layers that have an exception type of their own; what() is the
// Portuguese message.
class EFileError : public std::runtime_error, public TFileErrorInfo {
public:
    explicit EFileError(const TFileFailure &failure);
};

// The file failure an exception carries, or null.
const TFileFailure *FileFailureOf(const std::exception &e);

} // namespace app
