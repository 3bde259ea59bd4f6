#pragma once
// Whole 8-bit text files (Windows-1252) as used by mask, layout and language files.

#include <QString>
#include <QStringList>

namespace stream {

// The file's text; throws Exception with the file name and the reason when it
// cannot be read.
QString ReadAnsiTextFile(const QString& fileName);
// Writes the text whole or not at all (a temporary file renamed over the old
// one); the directory is created when missing. Throws Exception on failure.
void WriteAnsiTextFile(const QString& fileName, const QString& text);

// Lines split at CR LF, LF or CR; a final line break adds no empty line.
QStringList SplitLines(const QString& text);
// Every line followed by CR LF.
QString JoinLinesCrLf(const QStringList& lines);

} // namespace stream
