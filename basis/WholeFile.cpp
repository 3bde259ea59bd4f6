#include "basis/WholeFile.h"

#include "basis/Exceptions.h"
#include "basis/MsgBox.h"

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
#endif

namespace {

constexpr QLatin1StringView CopyMark(".~");
constexpr int CopyLetters = 6;

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::generic_category().message(error));
}

[[noreturn]] void ThrowReadError(const QString& path, const QString& reason)
{
    throw Exception(TextById(QStringLiteral("Datei \"%1\" kann nicht gelesen werden: %2"), QStringLiteral("file_1"))
                        .arg(QDir::toNativeSeparators(path), reason));
}

[[noreturn]] void ThrowWriteError(const QString& path, const QString& reason)
{
    throw Exception(TextById(QStringLiteral("Datei \"%1\" kann nicht geschrieben werden: %2"), QStringLiteral("file_2"))
                        .arg(QDir::toNativeSeparators(path), reason));
}

// A symbolic link is written through, as editors do, so that the link stays.
QString WrittenPath(const QString& path)
{
    const QFileInfo info(path);
    return info.isSymLink() ? info.symLinkTarget() : path;
}

QString NewCopyName(const QString& path)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = path + CopyMark;
    for (int i = 0; i < CopyLetters; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return name;
}

bool IsCopyName(const QString& entry, const QString& fileName)
{
    if (entry.size() != fileName.size() + CopyMark.size() + CopyLetters || !entry.startsWith(fileName)
        || QStringView(entry).mid(fileName.size(), CopyMark.size()) != CopyMark)
        return false;
    for (const QChar c : QStringView(entry).right(CopyLetters))
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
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

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The copy is removed only when no write holds its lock (its writer is gone) and the
// name still leads to the file that was locked.
void RemoveIfAbandoned(const QString& copy)
{
    const QByteArray name = QFile::encodeName(copy);
    const Descriptor fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd.get(), &opened) == 0 && ::lstat(name.constData(), &named) == 0 && SameFile(opened, named))
        ::unlink(name.constData());
}

// A new copy beside the file, created and locked by this write. A cleaner of another
// process may take a copy in the instant between its creation and the lock; then
// another name is tried.
Descriptor CreateLockedCopy(const QString& path, mode_t mode, QString& copy)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        copy = NewCopyName(path);
        const QByteArray name = QFile::encodeName(copy);
        Descriptor fd(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            ThrowWriteError(path, SystemReason(errno));
        }
        // A file system without advisory locks refuses the lock otherwise; there the
        // copy is written unlocked and cleaners, which cannot lock it either, leave it.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            continue;
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd.get(), &opened) == 0 && ::lstat(name.constData(), &named) == 0 && SameFile(opened, named))
            return fd;
    }
    ThrowWriteError(path, SystemReason(EEXIST));
}

void WriteAll(int fd, const QByteArray& bytes, const QString& path)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            ThrowWriteError(path, SystemReason(errno));
        }
        data += written;
        left -= written;
    }
    if (::fsync(fd) != 0)
        ThrowWriteError(path, SystemReason(errno));
}

void WriteThroughCopy(const QString& path, const QByteArray& bytes)
{
    struct stat existing {};
    const QByteArray target = QFile::encodeName(path);
    const bool exists = ::stat(target.constData(), &existing) == 0;
    QString copy;
    Descriptor fd = CreateLockedCopy(path, exists ? (existing.st_mode & 07777) : 0666, copy);
    const QByteArray copyName = QFile::encodeName(copy);
    try {
        // The mode given to open passed through the umask; an existing file's own
        // permissions are kept as they were.
        if (exists && ::fchmod(fd.get(), existing.st_mode & 07777) != 0)
            ThrowWriteError(path, SystemReason(errno));
        WriteAll(fd.get(), bytes, path);
        if (::rename(copyName.constData(), target.constData()) != 0)
            ThrowWriteError(path, SystemReason(errno));
    } catch (...) {
        ::unlink(copyName.constData());
        throw;
    }
    // The lock goes only now, so that no cleaner ever sees a finished copy unlocked.
    fd.reset(-1);
}

#else

#include <filesystem>

// Without advisory locks: a copy still open by its writer cannot be removed there.
void RemoveIfAbandoned(const QString& copy)
{
    QFile::remove(copy);
}

void WriteThroughCopy(const QString& path, const QByteArray& bytes)
{
    QString copy;
    QFile file;
    do {
        copy = NewCopyName(path);
        file.setFileName(copy);
    } while (file.exists());
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        ThrowWriteError(path, file.errorString());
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
        ThrowWriteError(path, written ? QString::fromStdString(renameError.message()) : reason);
    }
}

#endif

} // namespace

void RemoveInterruptedCopies(const QString& path)
{
    const QFileInfo info(WrittenPath(path));
    const QString fileName = info.fileName();
    if (fileName.isEmpty())
        return;
    const QDir dir = info.absoluteDir();
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort))
        if (IsCopyName(entry, fileName))
            RemoveIfAbandoned(dir.filePath(entry));
}

QByteArray ReadWholeFile(const QString& path)
{
    RemoveInterruptedCopies(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        ThrowReadError(path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        ThrowReadError(path, file.errorString());
    return bytes;
}

void WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    const QString target = WrittenPath(path);
    RemoveInterruptedCopies(target);
    WriteThroughCopy(target, bytes);
}
