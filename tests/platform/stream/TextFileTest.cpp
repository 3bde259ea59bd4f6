// Whole 8-bit text files.

#include "platform/stream/TextFile.h"

#include "basis/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(TextFile, WritesWindows1252WholeAndReadsItBack)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("Sprachen/neu/KUNDE.DEU.txt")); // directories made on the way
    const QString text = QStringLiteral("Größe\u00A6\u20AC\u00FF\r\n");
    stream::WriteAnsiTextFile(name, text);
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The literal is split after \xDF because the following "e" is a hex digit and would be taken
    // into the escape. The euro sign must be the single byte 80, and the line break must reach the
    // disk as CR LF unchanged.
    EXPECT_EQ(file.readAll(), QByteArray("Gr\xF6\xDF" "e\xA6\x80\xFF\r\n"));
    EXPECT_EQ(stream::ReadAnsiTextFile(name), text);
    // Nothing but the file itself is left in the directory.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("Sprachen/neu"))).entryList(QDir::Files).size(), 1);
}

TEST(TextFile, FailuresAreErrorsAndLeaveTheOldFile)
{
    QTemporaryDir dir;
    EXPECT_THROW(stream::ReadAnsiTextFile(dir.filePath(QStringLiteral("fehlt.txt"))), Exception);

    const QString name = dir.filePath(QStringLiteral("alt.txt"));
    stream::WriteAnsiTextFile(name, QStringLiteral("alt"));
    // A directory cannot be made where a file stands.
    EXPECT_THROW(stream::WriteAnsiTextFile(name + QStringLiteral("/unter.txt"), QStringLiteral("x")), Exception);
    // The failed write needed "alt.txt" as a directory; the file must still hold its old text.
    EXPECT_EQ(stream::ReadAnsiTextFile(name), QStringLiteral("alt"));
}

TEST(TextFile, LinesSplitAtEveryKindOfBreak)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    // CR LF counts as one break, not two. A break at the end adds no empty last line, but an empty
    // line in the middle is kept, and an empty text has no lines at all.
    const std::vector<Case> cases = {
        {QString(), {}},
        {QStringLiteral("a"), {"a"}},
        {QStringLiteral("a\r\nb\r\n"), {"a", "b"}},
        {QStringLiteral("a\nb\rc"), {"a", "b", "c"}},
        {QStringLiteral("a\r\n\r\nb"), {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stream::SplitLines(c.text), c.lines) << c.text.toStdString();
    }
    // The last line gets its break too, and SplitLines would turn the result back into the same
    // two lines.
    EXPECT_EQ(stream::JoinLinesCrLf({QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("a\r\nb\r\n"));
}
