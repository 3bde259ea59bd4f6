// Checks the whole-file writer where a test cannot: against processes killed at any
// moment of a save, and on a disk that is full.
//
//   wholefile_killloop kills <count>   a writer process is killed <count> times in the
//       middle of its saves; the file must always be one complete version, the copies
//       of killed saves must never pile up, and the next read must remove the last one.
//   wholefile_killloop full-disk <dir>  <dir> is a small file system of its own; a save
//       larger than it must fail with the system's reason and leave the old file and
//       nothing else.
//
// Exit 0 when everything held, 1 with a message when not, 2 for a wrong call.

#include "basis/Exceptions.h"
#include "basis/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <system_error>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString FileName = QStringLiteral("Auswahl.sel");
constexpr qsizetype VersionSize = 256 * 1024;

// Version k: its number on the first line, then one letter repeated up to the size.
QByteArray Version(int k)
{
    QByteArray bytes = QByteArray::number(k) + '\n';
    bytes += QByteArray(VersionSize - bytes.size(), char('a' + k % 26));
    return bytes;
}

bool IsCompleteVersion(const QByteArray& bytes)
{
    const qsizetype newline = bytes.indexOf('\n');
    bool ok = false;
    const int k = newline > 0 ? bytes.left(newline).toInt(&ok) : -1;
    return ok && bytes == Version(k);
}

// Everything in the directory besides the file itself, whatever its name.
QStringList Copies(const QDir& dir)
{
    QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.removeAll(FileName);
    return entries;
}

int Fail(const QString& message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return 1;
}

[[noreturn]] void SaveForever(const QString& path, int first)
{
    try {
        for (int k = first;; ++k)
            WriteWholeFile(path, Version(k));
    } catch (const Exception& e) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(e.message()));
    }
    _exit(3);
}

int Kills(int count)
{
    QTemporaryDir temp;
    if (!temp.isValid())
        return Fail(QStringLiteral("no temporary directory"));
    const QDir dir(temp.path());
    const QString path = dir.filePath(FileName);
    int leftByKills = 0;
    for (int i = 0; i < count; ++i) {
        const pid_t child = fork();
        if (child < 0)
            return Fail(QStringLiteral("fork failed"));
        if (child == 0)
            SaveForever(path, i * 1000);
        // Somewhere inside a save: before, while or after its copy is written.
        usleep(useconds_t(QRandomGenerator::global()->bounded(200, 6000)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFSIGNALED(status))
            return Fail(QStringLiteral("the saving process ended by itself (status %1)").arg(status));

        if (QFile::exists(path)) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || !IsCompleteVersion(file.readAll()))
                return Fail(QStringLiteral("kill %1 left the file incomplete").arg(i + 1));
        }
        const QStringList copies = Copies(dir);
        if (copies.size() > 1)
            return Fail(QStringLiteral("after kill %1 the copies pile up: %2").arg(i + 1).arg(copies.join(u' ')));
        leftByKills += int(copies.size());
    }
    if (!QFile::exists(path))
        return Fail(QStringLiteral("no save finished in %1 runs").arg(count));
    if (!IsCompleteVersion(ReadWholeFile(path)) || !Copies(dir).isEmpty())
        return Fail(QStringLiteral("reading the file did not remove the last copy"));
    std::printf("%d kills, %d of them left a copy for the next save or read to remove\n", count, leftByKills);
    return 0;
}

int FullDisk(const QString& dirPath)
{
    const QDir dir(dirPath);
    const QString path = dir.filePath(FileName);
    const QByteArray old = Version(1).left(1024);
    try {
        WriteWholeFile(path, old);
    } catch (const Exception& e) {
        return Fail(QStringLiteral("even a small save failed: ") + e.message());
    }
    QString message;
    try {
        WriteWholeFile(path, QByteArray(1024 * 1024, 'x'));
    } catch (const Exception& e) {
        message = e.message();
    }
    const QString reason = QString::fromLocal8Bit(std::generic_category().message(ENOSPC));
    if (!message.endsWith(QStringLiteral(": ") + reason) || !message.contains(QDir::toNativeSeparators(path)))
        return Fail(QStringLiteral("a full disk was reported as \"%1\"").arg(message));
    if (ReadWholeFile(path) != old)
        return Fail(QStringLiteral("the old file changed"));
    if (dir.entryList(QDir::Files | QDir::Hidden) != QStringList{FileName})
        return Fail(QStringLiteral("the failed save left files behind"));
    std::printf("%s\n", qPrintable(message));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (argc == 3 && command == QStringLiteral("kills")) {
        const int count = QString::fromLocal8Bit(argv[2]).toInt();
        if (count > 0)
            return Kills(count);
    }
    if (argc == 3 && command == QStringLiteral("full-disk"))
        return FullDisk(QString::fromLocal8Bit(argv[2]));
    std::fprintf(stderr, "usage: %s kills <count> | full-disk <dir>\n", argv[0]);
    return 2;
}
