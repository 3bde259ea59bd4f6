#include "platform/fbclient/SqlText.h"

#include "platform/fbclient/FbTexts.h"

#include "basis/Exceptions.h"

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool isPlainName(QStringView name)
{
    if (name.isEmpty() || !isAsciiLetter(name[0]))
        return false;
    for (const QChar c : name)
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != QLatin1Char('_') && c != QLatin1Char('$'))
            return false;
    return true;
}

} // namespace

SqlText SqlText::Literal(QStringView value)
{
    QString text;
    text.reserve(value.size() + 2);
    text += QLatin1Char('"');
    for (const QChar c : value) {
        if (c == QLatin1Char('"'))
            text += QLatin1Char('"');
        text += c;
    }
    text += QLatin1Char('"');
    return SqlText(std::move(text));
}

bool SqlText::IsNumber(QStringView value)
{
    qsizetype i = 0;
    if (i < value.size() && (value[i] == QLatin1Char('+') || value[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < value.size() && isAsciiDigit(value[i])) {
        ++i;
        ++digits;
    }
    if (i < value.size() && value[i] == QLatin1Char('.')) {
        ++i;
        while (i < value.size() && isAsciiDigit(value[i])) {
            ++i;
            ++digits;
        }
    }
    return digits > 0 && i == value.size();
}

SqlText SqlText::NumberOrLiteral(QStringView value)
{
    return IsNumber(value) ? SqlText(value.toString()) : Literal(value);
}

bool SqlText::IsFieldReference(QStringView reference)
{
    const qsizetype dot = reference.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return isPlainName(reference);
    return isPlainName(reference.left(dot)) && isPlainName(reference.mid(dot + 1));
}

SqlText SqlText::FieldReference(QStringView reference)
{
    if (!IsFieldReference(reference))
        throw Exception(fb::TextOf(fb::texts::InvalidFieldReference, {reference.toString()}),
                        QString::fromLatin1(fb::texts::InvalidFieldReference.id));
    return SqlText(reference.toString());
}

bool SqlText::IsComparisonOperator(QStringView word)
{
    if (word.isEmpty())
        return true;
    static const QString symbols = QStringLiteral("=<>!^~");
    bool allSymbols = word.size() <= 2;
    for (const QChar c : word)
        allSymbols = allSymbols && symbols.contains(c);
    if (allSymbols)
        return true;
    if (!word[0].isLetter())
        return false;
    for (const QChar c : word)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            return false;
    return true;
}

SqlText SqlText::ComparisonOperator(QStringView word)
{
    if (!IsComparisonOperator(word))
        throw Exception(fb::TextOf(fb::texts::InvalidOperator, {word.toString()}),
                        QString::fromLatin1(fb::texts::InvalidOperator.id));
    return SqlText(word.toString());
}
