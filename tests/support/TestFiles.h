#pragma once
// Texts and files in tests: UTF-8 source text as QString, whole files as bytes, and
// the checked-in inputs that once broke a reader. WriteBytes asserts; call it inside
// ASSERT_NO_FATAL_FAILURE.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

inline QString u8(const char* utf8) { return QString::fromUtf8(utf8); }

// The file's bytes; a failure is recorded and gives no bytes.
inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

// Writes the file directly, as another program would.
inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

// The files under fuzz/regressions/<kind>, by name.
inline QStringList RegressionInputs(const char* kind)
{
    const QDir dir(QStringLiteral(ZADU_FUZZ_REGRESSIONS "/") + QLatin1String(kind));
    QStringList files;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}
