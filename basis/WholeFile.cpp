#include "basis/WholeFile.h"

#include "basis/Exceptions.h"
#include "basis/TextIds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <system_error>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <filesystem>
#endif

namespace {

constexpr QLatin1StringView kCopyMark(".~");
constexpr int kCopyLetters = 6;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::generic_category().message(error));
}

[[noreturn]] void throwReadError(const QString& path, const QString& reason)
{
    throw ErrorById(QStringLiteral("Datei \"%1\" kann nicht gelesen werden: %2"), QStringLiteral("file_1"),
                    {QDir::toNativeSeparators(path), reason});
}

[[noreturn]] void throwWriteError(const QString& path, const QString& reason)
{
    throw ErrorById(QStringLiteral("Datei \"%1\" kann nicht geschrieben werden: %2"), QStringLiteral("file_2"),
                    {QDir::toNativeSeparators(path), reason});
}

// A symbolic link is written through, as editors do, so that the link stays.
QString writtenPath(const QString& path)
{
    const QFileInfo info(path);
    return info.isSymLink() ? info.symLinkTarget() : path;
}

QString newCopyName(const QString& path)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = path + kCopyMark;
    for (int i = 0; i < kCopyLetters; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return name;
}

bool isCopyName(const QString& entry, const QString& fileName)
{
    if (entry.size() != fileName.size() + kCopyMark.size() + kCopyLetters || !entry.startsWith(fileName)
        || QStringView(entry).mid(fileName.size(), kCopyMark.size()) != kCopyMark)
        return false;
    for (const QChar c : QStringView(entry).right(kCopyLetters))
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    return true;
}

#ifdef Q_OS_UNIX

// A descriptor closed on every path out.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The copy is removed only when no write holds its lock (its writer is gone) and the
// name still leads to the file that was locked.
void removeIfAbandoned(const QString& copy)
{
    const QByteArray name = QFile::encodeName(copy);
    const Descriptor fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd.get(), &opened) == 0 && ::lstat(name.constData(), &named) == 0 && sameFile(opened, named))
        ::unlink(name.constData());
}

// A new copy beside the file, created and locked by this write. A cleaner of another
// process may take a copy in the instant between its creation and the lock; then
// another name is tried.
Descriptor createLockedCopy(const QString& path, mode_t mode, QString& copy)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        copy = newCopyName(path);
        const QByteArray name = QFile::encodeName(copy);
        Descriptor fd(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            throwWriteError(path, systemReason(errno));
        }
        // A file system without advisory locks refuses the lock otherwise; there the
        // copy is written unlocked and cleaners, which cannot lock it either, leave it.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            continue;
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd.get(), &opened) == 0 && ::lstat(name.constData(), &named) == 0 && sameFile(opened, named))
            return fd;
    }
    throwWriteError(path, systemReason(EEXIST));
}

void writeAll(int fd, const QByteArray& bytes, const QString& path)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throwWriteError(path, systemReason(errno));
        }
        data += written;
        left -= written;
    }
    // The bytes must be on disk before the rename makes them the file; the copy's
    // own times need not be.
    if (::fdatasync(fd) != 0)
        throwWriteError(path, systemReason(errno));
}

void writeThroughCopy(const QString& path, const QByteArray& bytes)
{
    struct stat existing {};
    const QByteArray target = QFile::encodeName(path);
    const bool exists = ::stat(target.constData(), &existing) == 0;
    QString copy;
    Descriptor fd = createLockedCopy(path, exists ? (existing.st_mode & 07777) : 0666, copy);
    const QByteArray copyName = QFile::encodeName(copy);
    try {
        // The mode given to open passed through the umask; an existing file's own
        // permissions are kept as they were.
        if (exists && ::fchmod(fd.get(), existing.st_mode & 07777) != 0)
            throwWriteError(path, systemReason(errno));
        writeAll(fd.get(), bytes, path);
        if (::rename(copyName.constData(), target.constData()) != 0)
            throwWriteError(path, systemReason(errno));
    } catch (...) {
        ::unlink(copyName.constData());
        throw;
    }
    // The lock goes only now, so that no cleaner ever sees a finished copy unlocked.
    fd.reset(-1);
}

void probeCopy(const QString& path)
{
    QString copy;
    const Descriptor fd = createLockedCopy(path, 0666, copy);
    ::unlink(QFile::encodeName(copy).constData());
}

#else

// Without advisory locks: a copy still open by its writer cannot be removed there.
void removeIfAbandoned(const QString& copy)
{
    QFile::remove(copy);
}

void writeThroughCopy(const QString& path, const QByteArray& bytes)
{
    QString copy;
    QFile file;
    do {
        copy = newCopyName(path);
        file.setFileName(copy);
    } while (file.exists());
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        throwWriteError(path, file.errorString());
    if (QFile::exists(path))
        file.setPermissions(QFile::permissions(path));
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    const QString reason = file.errorString();
    file.close();
    std::error_code renameError;
    if (written)
        std::filesystem::rename(copy.toStdWString(), path.toStdWString(), renameError);
    if (!written || renameError) {
        QFile::remove(copy);
        throwWriteError(path, written ? QString::fromStdString(renameError.message()) : reason);
    }
}

void probeCopy(const QString& path)
{
    QFile file(newCopyName(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throwWriteError(path, file.errorString());
    file.remove();
}

#endif

} // namespace

void CheckWholeFileWritable(const QString& path)
{
    probeCopy(writtenPath(path));
}

void RemoveInterruptedCopies(const QString& path)
{
    const QFileInfo info(writtenPath(path));
    const QString fileName = info.fileName();
    if (fileName.isEmpty())
        return;
    const QDir dir = info.absoluteDir();
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort))
        if (isCopyName(entry, fileName))
            removeIfAbandoned(dir.filePath(entry));
}

QByteArray ReadWholeFile(const QString& path)
{
    RemoveInterruptedCopies(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throwReadError(path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throwReadError(path, file.errorString());
    return bytes;
}

void WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    const QString target = writtenPath(path);
    RemoveInterruptedCopies(target);
    writeThroughCopy(target, bytes);
}
