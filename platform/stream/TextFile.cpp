/*
 * Reads and writes whole text files in the ANSI encoding, and converts between a text and its list
 * of lines.
 */
#include "platform/stream/TextFile.h"

#include "basis/Codec.h"
#include "basis/Exceptions.h"
#include "basis/WholeFile.h"
#include "basis/TextIds.h"

#include <QDir>
#include <QFileInfo>

namespace stream {

QString ReadAnsiTextFile(const QString& fileName)
{
    return AnsiToString(ReadWholeFile(fileName));
}

void WriteAnsiTextFile(const QString& fileName, const QString& text)
{
    // Missing parent directories are created first; an existing path counts as success.
    const QFileInfo info(fileName);
    if (!QDir().mkpath(info.absolutePath()))
        throw ErrorById(QStringLiteral("Verzeichnis \"%1\" kann nicht angelegt werden"), QStringLiteral("file_3"),
                        {QDir::toNativeSeparators(info.absolutePath())});
    WriteWholeFile(fileName, StringToAnsi(text));
}

// Accepts CR LF, CR and LF, even mixed: "a\r\n\nb\r" gives "a", "" and "b". A final line break
// adds no empty line, and an empty text gives an empty list.
QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// The last line gets a line break too.
QString JoinLinesCrLf(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

} // namespace stream
