#include "basis/ValueList.h"

namespace {

constexpr QChar kQuote = QLatin1Char('"');
constexpr QChar kSeparator = QLatin1Char(';');

QString unquoted(const QString& part)
{
    if (part.size() >= 2 && part.front() == kQuote && part.back() == kQuote)
        return part.mid(1, part.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return part;
}

} // namespace

QStringList SplitValueList(const QString& text)
{
    QStringList values;
    if (text.trimmed().isEmpty())
        return values;
    QString part;
    bool inQuotes = false;
    for (const QChar ch : text) {
        if (ch == kQuote)
            inQuotes = !inQuotes;
        if (ch == kSeparator && !inQuotes) {
            values << unquoted(part.trimmed());
            part.clear();
        } else {
            part += ch;
        }
    }
    values << unquoted(part.trimmed());
    return values;
}

QString JoinValueList(const QStringList& values)
{
    QStringList parts;
    for (const QString& value : values) {
        // A quote anywhere would open a quoted part when read back, and a lone empty
        // value would read as no value at all.
        const bool quote = value.contains(kSeparator) || value.contains(kQuote) || value != value.trimmed()
                           || (value.isEmpty() && values.size() == 1);
        parts << (quote ? kQuote + QString(value).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + kQuote : value);
    }
    return parts.join(kSeparator);
}
