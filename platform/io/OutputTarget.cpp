#include "platform/io/OutputTarget.h"

#include "platform/io/Termination.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace yvo::io {

namespace {

// The files SQLite keeps beside a database while it is used.
constexpr const char* kSideFileSuffixes[] = {"-wal", "-shm", "-journal"};
// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

struct Registry {
    std::mutex mutex;
    std::vector<QString> files; // absolute paths, links followed
};

Registry& registry() {
    static Registry instance;
    return instance;
}

[[noreturn]] void refuse(const QString& fileName, const QString& reason) {
    throw std::runtime_error(
        QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(fileName), reason).toStdString());
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The target of a symbolic link as stored, or empty when path is no link.
QString linkTarget(const QString& path) {
    QByteArray buffer(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer.data(), buffer.size());
    return length < 0 ? QString() : QFile::decodeName(buffer.first(length));
}

// The folder of path made canonical (links and "." or ".." gone), then its last name; a last name
// that is a symbolic link is followed in the same way, so a link that points nowhere yet gives the
// name a file would be created under. Lexical only when the folder does not exist.
QString resolvedPath(const QString& fileName) {
    QString path = QFileInfo(fileName).absoluteFilePath();
    for (int links = 0; links <= kMaxLinks; ++links) {
        const QFileInfo info(path);
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (folder.isEmpty())
            return QDir::cleanPath(path);
        const QString name = info.fileName();
        path = name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
                   ? QFileInfo(path).canonicalFilePath()
                   : QDir(folder).filePath(name);
        const QString target = linkTarget(path);
        if (target.isEmpty())
            return path;
        path = QDir::isAbsolutePath(target) ? target : folder + QLatin1Char('/') + target;
    }
    refuse(fileName, QStringLiteral("too many symbolic links"));
}

std::optional<struct stat> statOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Refuses a target that is a protected file or one of its side files: by the resolved name (which also
// covers side files that do not exist yet) and, for a file that exists, by device and inode (which
// covers hard links).
void checkNotProtected(const QString& fileName, const QString& resolved, const struct stat* target) {
    std::lock_guard lock(registry().mutex);
    for (const QString& billing : registry().files) {
        const QString shown = QDir::toNativeSeparators(billing);
        const auto isIt = [&](const QString& protectedPath) {
            if (resolved == protectedPath)
                return true;
            const auto status = statOf(protectedPath);
            return target && status && sameFile(*target, *status);
        };
        if (isIt(billing))
            refuse(fileName, QStringLiteral("it is the billing database %1").arg(shown));
        for (const char* suffix : kSideFileSuffixes)
            if (isIt(billing + QLatin1String(suffix)))
                refuse(fileName,
                       QStringLiteral("it is a working file of the billing database %1").arg(shown));
    }
}

} // namespace

void protectBillingFile(const QString& fileName) {
    const QString resolved = resolvedPath(fileName);
    std::lock_guard lock(registry().mutex);
    for (const QString& path : {QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()), resolved})
        if (std::find(registry().files.begin(), registry().files.end(), path) == registry().files.end())
            registry().files.push_back(path);
}

bool sameFile(const QString& first, const QString& second) {
    if (resolvedPath(first) == resolvedPath(second))
        return true;
    const auto a = statOf(first);
    const auto b = statOf(second);
    return a && b && sameFile(*a, *b);
}

OutputTarget::OutputTarget(const QString& fileName) : m_fileName(fileName), m_path(resolvedPath(fileName)) {
    const QByteArray encoded = QFile::encodeName(fileName);
    struct stat status {};
    const bool exists = ::stat(encoded.constData(), &status) == 0;
    checkNotProtected(m_fileName, m_path, exists ? &status : nullptr);
    if (exists && S_ISDIR(status.st_mode))
        refuse(m_fileName, QStringLiteral("it is a folder"));

    if (exists && !S_ISREG(status.st_mode)) {
        // A FIFO or a device is written into as it is. What was opened is checked again, in case the
        // name was changed in between; no O_CREAT and no O_TRUNC, so opening changes nothing.
        const int fd = ::open(encoded.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            refuse(m_fileName, systemError(errno));
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode) ||
            !sameFile(opened, status)) {
            ::close(fd);
            refuse(m_fileName, QStringLiteral("it changed while it was opened"));
        }
        auto file = std::make_unique<QFile>();
        if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            refuse(m_fileName, file->errorString());
        }
        m_device = std::move(file);
        return;
    }

    auto file = std::make_unique<QSaveFile>(m_path);
    if (!file->open(QIODevice::WriteOnly))
        refuse(m_fileName, file->errorString());
    // QSaveFile writes an unnamed file where the file system allows (it gets its name on commit, and
    // nothing is left if the program dies), else a named one beside the target, which the open
    // descriptor names: that one is removed on a termination signal.
    const QString temporary = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(file->handle()));
    if (!temporary.isEmpty() && QFileInfo::exists(temporary))
        m_temporary = std::make_unique<TemporaryPath>(temporary);
    m_device = std::move(file);
}

OutputTarget::~OutputTarget() {
    // The temporary file is gone (committed or removed) before its registration ends.
    m_device.reset();
}

QIODevice& OutputTarget::device() {
    return *m_device;
}

void OutputTarget::commit() {
    if (auto* file = qobject_cast<QSaveFile*>(m_device.get())) {
        const auto status = statOf(m_path);
        checkNotProtected(m_fileName, resolvedPath(m_fileName), status ? &*status : nullptr);
        // QSaveFile forgets a failed write's reason by the time it commits ("Unknown error"), and
        // commits a file whose last buffered bytes could not be written or synced (a full disk
        // leaves it short or empty): both are checked here, with the system's reason.
        if (file->error() != QFileDevice::NoError || !file->flush())
            refuse(m_fileName, file->errorString());
        if (::fsync(file->handle()) != 0)
            refuse(m_fileName, systemError(errno));
        if (!file->commit())
            refuse(m_fileName, file->errorString());
        return;
    }
    auto* file = static_cast<QFile*>(m_device.get());
    if (file->error() != QFileDevice::NoError || !file->flush())
        refuse(m_fileName, file->errorString());
    file->close();
}

void writeInto(OutputTarget& target, const QString& fileName, const std::function<void(QIODevice&)>& write) {
    try {
        write(target.device());
    } catch (const std::exception& error) {
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2")
                                     .arg(fileName, QString::fromStdString(error.what()))
                                     .toStdString());
    }
    target.commit();
}

void checkSeparateFiles(const std::vector<std::pair<QString, QString>>& outputs) {
    for (std::size_t second = 1; second < outputs.size(); ++second)
        for (std::size_t first = 0; first < second; ++first)
            if (sameFile(outputs[first].second, outputs[second].second))
                throw std::invalid_argument(
                    QStringLiteral("%1 and %2 name the same file %3: each output needs a file of its own")
                        .arg(outputs[first].first, outputs[second].first, outputs[second].second)
                        .toStdString());
}

QString userName() {
    const passwd* user = getpwuid(getuid());
    return user ? QString::fromLocal8Bit(user->pw_name) : qEnvironmentVariable("USER");
}

} // namespace yvo::io
