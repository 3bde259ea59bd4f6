/*
 * Keeps the lines as plain text and searches them front to back on each access, so the order
 * survives and of several lines with one name the first is read and written.
 */
#include "basis/NameValueList.h"
#include "basis/Names.h"

int NameValueList::indexOfName(const QString& name) const
{
    for (int i = 0; i < count(); ++i) {
        const QString& line = lines_[i];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without "=" has no name and is passed over.
        if (eq >= 0 && SameName(QStringView(line).left(eq), name))
            return i;
    }
    return -1;
}

QString NameValueList::value(const QString& name) const
{
    const int i = indexOfName(name);
    if (i < 0)
        return {};
    const QString& line = lines_[i];
    // Cutting at the first "=" keeps later ones: "a=b=c" yields "b=c".
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

void NameValueList::setValue(const QString& name, const QString& value)
{
    const int i = indexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            lines_.removeAt(i);
        return;
    }
    const QString line = name + QLatin1Char('=') + value;
    if (i >= 0)
        lines_[i] = line;
    else
        lines_.append(line);
}

QString NameValueList::text() const
{
    QString result;
    for (const QString& line : lines_) {
        result += line;
        result += QLatin1String("\r\n");
    }
    return result;
}
