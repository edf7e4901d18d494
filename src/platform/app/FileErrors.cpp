#include "FileErrors.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace app {

namespace {

QString quoted(const QString &path)
{
    return u'"' + path + u'"';
}

bool statOf(const QString &path, struct stat &st, int &error)
{
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return true;
    error = errno;
    return false;
}

// What the file system shows about the path now, or an empty text when it shows nothing wrong.
QString seenOnDisk(const QString &file)
{
    if (file.isEmpty())
        return {};
    struct stat st;
    int error = 0;
    if (statOf(file, st, error))
        return S_ISDIR(st.st_mode) ? QStringLiteral("é uma pasta") : QString();
    if (error != ENOENT && error != ENOTDIR)
        return {};
    // the file is not there: is its folder?
    const QString folder = QFileInfo(file).absolutePath();
    if (statOf(folder, st, error))
        return S_ISDIR(st.st_mode) ? QString() : QStringLiteral("%1 não é uma pasta").arg(quoted(folder));
    // the nearest part of the path that exists says whether a folder is missing or a file
    // stands where a folder should be
    for (QString part = QFileInfo(folder).absolutePath(); !part.isEmpty(); part = QFileInfo(part).absolutePath()) {
        if (statOf(part, st, error)) {
            if (!S_ISDIR(st.st_mode))
                return QStringLiteral("%1 não é uma pasta").arg(quoted(part));
            break;
        }
        if (part == QFileInfo(part).absolutePath())
            break;
    }
    return QStringLiteral("a pasta %1 não existe").arg(quoted(folder));
}

QString systemName(int error)
{
    const char *name = error ? strerrorname_np(error) : nullptr;
    return name ? QString::fromLatin1(name) : QString::number(error);
}

} // namespace

QString FileErrorReason(TFileAccess access, const QString &file, int error)
{
    const QString seen = seenOnDisk(file);
    if (!seen.isEmpty())
        return seen;
    const bool writing = access == TFileAccess::Write;
    switch (error) {
    case ENOENT:
        return writing ? QStringLiteral("o caminho não existe") : QStringLiteral("o arquivo não existe");
    case ENOTDIR:
        return QStringLiteral("uma parte do caminho não é uma pasta");
    case EISDIR:
        return QStringLiteral("é uma pasta");
    case EACCES:
    case EPERM:
        return writing ? QStringLiteral("sem permissão para gravar") : QStringLiteral("sem permissão para ler");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("disco cheio");
    case EROFS:
        return QStringLiteral("o disco só permite leitura");
    case EIO:
        return QStringLiteral("erro de leitura ou gravação no disco");
    case EFBIG:
        return QStringLiteral("o arquivo passou do tamanho máximo permitido");
    case ENAMETOOLONG:
        return QStringLiteral("nome longo demais");
    case ELOOP:
        return QStringLiteral("atalhos (links) demais no caminho");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("o arquivo está em uso");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("arquivos abertos demais");
    case EPIPE:
        return QStringLiteral("quem lia a saída fechou-a antes do fim");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("o dispositivo não está disponível");
    case EXDEV:
        return QStringLiteral("o destino está em outro disco");
    case ENOMEM:
        return QStringLiteral("memória insuficiente");
    case 0:
        return QStringLiteral("erro desconhecido do sistema");
    default:
        return QStringLiteral("erro %1 do sistema").arg(systemName(error));
    }
}

TFileFailure::TFileFailure(TFileAccess access, const QString &file, int error)
    : m_access(access), m_file(file), m_error(error), m_reason(FileErrorReason(access, file, error))
{
    const char *description = error ? strerrordesc_np(error) : nullptr;
    m_technical = QStringLiteral("%1: %2 (%3)")
                      .arg(file, description ? QString::fromLatin1(description) : QStringLiteral("no system error"),
                           systemName(error));
}

namespace {

// errno when the caller kept it, else what the device's error kind stands for
int errorOf(TFileAccess access, const QFileDevice &device, int error)
{
    if (error != 0)
        return error;
    switch (device.error()) {
    case QFileDevice::ResourceError: // Qt's word for a full disk when writing
        return access == TFileAccess::Write ? ENOSPC : EMFILE;
    case QFileDevice::PermissionsError:
        return EACCES;
    default:
        return 0;
    }
}

} // namespace

TFileFailure::TFileFailure(TFileAccess access, const QString &file, const QFileDevice &device, int error)
    : TFileFailure(access, file, errorOf(access, device, error))
{
    if (!device.errorString().isEmpty())
        m_technical += QStringLiteral("; Qt: ") + device.errorString();
}

QString TFileFailure::Message() const
{
    return (m_access == TFileAccess::Write ? QStringLiteral("Não foi possível gravar o arquivo %1: %2.")
                                           : QStringLiteral("Não foi possível ler o arquivo %1: %2."))
        .arg(quoted(m_file), m_reason);
}

TFileFailure TFileFailure::ShownAs(const QString &file) const
{
    TFileFailure shown = *this;
    shown.m_file = file;
    return shown;
}

EFileError::EFileError(const TFileFailure &failure)
    : std::runtime_error(failure.Message().toStdString()), TFileErrorInfo(failure)
{
}

const TFileFailure *FileFailureOf(const std::exception &e)
{
    const auto *info = dynamic_cast<const TFileErrorInfo *>(&e);
    return info ? &info->FileFailure() : nullptr;
}

} // namespace app
