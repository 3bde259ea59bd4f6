/*
 * Exercises reading and writing whole files on a real file system, with a fresh temporary
 * directory for every test. The tests write through WriteWholeFile, read back through
 * ReadWholeFile and then compare the directory listing, because a copy left behind shows only
 * there. Error cases compare the complete message text, exception id included. The last two tests
 * place files named like interrupted copies beside the real one and check which of them a later
 * read, write or explicit cleanup removes.
 */
#include "basis/Exceptions.h"
#include "basis/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <system_error>

#include "tests/basis/BasisTestUtil.h"

namespace {

QStringList DirEntries(const QTemporaryDir& dir)
{
    // Hidden files count, directories do not, so a directory made by a test never appears in the
    // expected lists.
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// "id: message" of what the action throws.
QString ThrownMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.id() + u8(": ") + e.message();
    }
    // Without an exception the result is a null string, which cannot match an expected message, so
    // a missing failure is noticed.
    return {};
}

TEST(WholeFile, WritesReplaceTheFileAndKeepItsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u8("Auswahl.sel"));
    WriteWholeFile(path, "erste");
    EXPECT_EQ(ReadWholeFile(path), QByteArray("erste"));
    // Mode 0640 differs from the 0644 that a new file gets under a umask of 022, so a replacement
    // that lost the old permissions would show.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QByteArray big(300000, 'x');
    WriteWholeFile(path, big);
    EXPECT_EQ(ReadWholeFile(path), big);
    // Owner, group and others; the user bits depend on who runs the test.
    EXPECT_EQ(QFile::permissions(path) & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // The content goes from 5 bytes to 300000 and then to none. Empty content is a valid write and
    // must leave an empty file, not the old bytes or no file.
    WriteWholeFile(path, {});
    EXPECT_EQ(ReadWholeFile(path), QByteArray());
    EXPECT_EQ(DirEntries(dir), QStringList{u8("Auswahl.sel")});
}

TEST(WholeFile, ALinkIsWrittenThrough)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u8("ziel.sel"));
    const QString link = dir.filePath(u8("verweis.sel"));
    ASSERT_NO_FATAL_FAILURE(WriteBytes(target, "alt"));
    ASSERT_TRUE(QFile::link(target, link));
    WriteWholeFile(link, "neu");
    // A write that put a new file in the link's place would fail here and leave "alt" in the
    // target.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadWholeFile(target), QByteArray("neu"));
}

TEST(WholeFile, FailuresNameTheFileAndTheSystemsReason)
{
    QTemporaryDir dir;
    const QString missingDir = dir.filePath(u8("fehlt/Auswahl.sel"));
    const QString noSuchFile = QString::fromLocal8Bit(std::generic_category().message(ENOENT));
    EXPECT_EQ(ThrownMessage([&] { WriteWholeFile(missingDir, "x"); }),
              u8("file_2: Datei \"%1\" kann nicht geschrieben werden: %2").arg(QDir::toNativeSeparators(missingDir), noSuchFile));
    const QString absent = dir.filePath(u8("nichts.sel"));
    EXPECT_EQ(ThrownMessage([&] { ReadWholeFile(absent); }),
              u8("file_1: Datei \"%1\" kann nicht gelesen werden: %2")
                  .arg(QDir::toNativeSeparators(absent), QString::fromLocal8Bit(std::generic_category().message(ENOENT))));
    EXPECT_EQ(ThrownMessage([&] { CheckWholeFileWritable(missingDir); }),
              u8("file_2: Datei \"%1\" kann nicht geschrieben werden: %2").arg(QDir::toNativeSeparators(missingDir), noSuchFile));
    // A check that succeeds must not leave the file it asked about behind.
    CheckWholeFileWritable(dir.filePath(u8("neu.sel")));
    EXPECT_EQ(DirEntries(dir), QStringList());
    // A directory in the file's place: the old entry stays and no copy is left.
    const QString taken = dir.filePath(u8("belegt"));
    ASSERT_TRUE(QDir().mkpath(taken));
    EXPECT_THROW(WriteWholeFile(taken, "x"), Exception);
    EXPECT_TRUE(QFileInfo(taken).isDir());
    EXPECT_EQ(DirEntries(dir), QStringList());
}

TEST(WholeFile, CopiesOfInterruptedWritesGoWithTheNextWriteOrRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u8("Auswahl.sel"));
    ASSERT_NO_FATAL_FAILURE(WriteBytes(path, "gespeichert"));
    // A copy is recognised by the full file name, ".~" and exactly six letters or digits.
    const QStringList strays{u8("Auswahl.sel.~a1B2c3"), u8("Auswahl.sel.~ZZZZZZ")};
    // Names that only look alike are someone else's files.
    const QStringList others{u8("Auswahl.sel.~abc"), u8("Auswahl.sel.~abcdefg"), u8("Auswahl.sel.backup"),
                             u8("Auswahl.sel.~ab-cde"), u8("andere.sel.~a1B2c3"), u8("xAuswahl.sel.~a1B2c3")};
    for (const QString& name : strays + others)
        ASSERT_NO_FATAL_FAILURE(WriteBytes(dir.filePath(name), "kopie"));

    EXPECT_EQ(ReadWholeFile(path), QByteArray("gespeichert"));
    QStringList expected = others;
    expected << u8("Auswahl.sel");
    expected.sort();
    EXPECT_EQ(DirEntries(dir), expected);

    // The read above has removed both strays, so they are laid out again to test the write by
    // itself.
    for (const QString& name : strays)
        ASSERT_NO_FATAL_FAILURE(WriteBytes(dir.filePath(name), "kopie"));
    WriteWholeFile(path, "neu");
    EXPECT_EQ(DirEntries(dir), expected);
}

TEST(WholeFile, ACopyThatARunningWriteHoldsStays)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u8("Auswahl.sel"));
    const QString held = dir.filePath(u8("Auswahl.sel.~Held00"));
    ASSERT_NO_FATAL_FAILURE(WriteBytes(held, "halb"));
    const int fd = ::open(QFile::encodeName(held).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // A flock lock belongs to the open file description, so it also blocks a second open within
    // this process. That lets the test play the part of another running writer.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    WriteWholeFile(path, "neu");
    EXPECT_TRUE(QFileInfo::exists(held));
    ::close(fd);
    // Closing the descriptor released the lock, so the same file now counts as interrupted and
    // goes.
    RemoveInterruptedCopies(path);
    EXPECT_FALSE(QFileInfo::exists(held));
    EXPECT_EQ(ReadWholeFile(path), QByteArray("neu"));
}

} // namespace
