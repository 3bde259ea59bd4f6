/*
 * Turns a mask text into a TEditMask, puts it on a line edit and extracts the value to store from
 * the edit's text. ConvertEditMask splits the text at its semicolons and decides between number
 * picture, input mask and plain edit. ApplyEditMask and MaskedValue then act on the resulting
 * kind. An input mask carries a parallel layout string, built in the same pass, by which
 * MaskedValue later tells typed characters from literals.
 */
#include "forms/sEditMask.h"

#include "basis/TextHelpers.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStringList>

namespace {

// Characters with a meaning in a Qt input mask; as literals they need a backslash.
bool IsQtMaskMeta(QChar ch)
{
    return QStringLiteral("AaNnXx90Dd#HhBb><!{}[];\\").contains(ch);
}

// The mask's fields at unescaped ";".
QStringList SplitMaskFields(const QString& text)
{
    QStringList fields;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // An escaped pair is copied with its backslash, so "\;" does not split here and
        // ConvertPositions still sees the escape.
        if (ch == QLatin1Char('\\') && i + 1 < text.size()) {
            current += ch;
            current += text.at(++i);
        } else if (ch == QLatin1Char(';')) {
            fields << current;
            current.clear();
        } else {
            current += ch;
        }
    }
    // The last field is added even when empty, so the list always has a first element to read.
    fields << current;
    return fields;
}

// Digits alone are not enough: "0000" has no "#", "." or "," and becomes an input mask of four
// required digits, while "0.000" is a number picture.
bool IsNumberPicture(const QString& mask)
{
    static const QRegularExpression picture(QStringLiteral("^[-+]?[#0,]*(\\.[#0]*)?$"));
    const bool hasDigit = mask.contains(QLatin1Char('#')) || mask.contains(QLatin1Char('0'));
    const bool numberMarks = mask.contains(QLatin1Char('#')) || mask.contains(QLatin1Char('.')) ||
                             mask.contains(QLatin1Char(','));
    return hasDigit && numberMarks && picture.match(mask).hasMatch();
}

TEditMask NumberMask(const QString& picture)
{
    TEditMask result;
    result.kind = TEditMask::Kind::Number;
    const qsizetype dot = picture.indexOf(QLatin1Char('.'));
    // For "#,#.00" the dot is at 3 and the size is 6, giving 6 - 3 - 1 = 2 decimals.
    result.decimals = dot < 0 ? 0 : static_cast<int>(picture.size() - dot - 1);
    result.groups = picture.contains(QLatin1Char(','));
    return result;
}

// The platform's mask characters as Qt's; an empty result for a character it lacks.
QString QtPositionOf(QChar ch)
{
    // The digits swap roles: the platform's required "0" is Qt's "9", and its optional "9" is Qt's
    // "0".
    switch (ch.unicode()) {
    case '0': return QStringLiteral("9");
    case '9': return QStringLiteral("0");
    case '#': return QStringLiteral("#");
    case 'L': return QStringLiteral("A");
    case 'l': return QStringLiteral("a");
    case 'A': return QStringLiteral("N");
    case 'a': return QStringLiteral("n");
    case 'C': return QStringLiteral("X");
    case 'c': return QStringLiteral("x");
    default: return QString();
    }
}

void AppendLiteral(TEditMask& result, QChar ch)
{
    if (IsQtMaskMeta(ch))
        result.inputMask += QLatin1Char('\\');
    // The escaping backslash takes no place on screen, so layout grows by one character even when
    // inputMask grows by two.
    result.inputMask += ch;
    result.layout += QLatin1Char('l');
}

// Converts the first mask field; false when it has no input position.
bool ConvertPositions(const QString& mask, TEditMask& result)
{
    // For "!09/09/0000" this builds inputMask "90.90.9999" and layout "iiliiliiii". Case switches
    // go into inputMask only, because they show nothing.
    int inputs = 0;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar ch = mask.at(i);
        if (ch == QLatin1Char('\\')) {
            if (i + 1 < mask.size())
                AppendLiteral(result, mask.at(++i));
        } else if (ch == QLatin1Char('!')) {
            // Leading blanks for optional positions: Qt keeps them where they are.
        } else if (ch == QLatin1Char('<') && i + 1 < mask.size() && mask.at(i + 1) == QLatin1Char('>')) {
            // "<>" has to be tested before the single signs, or it would be read as lower case
            // followed by upper case. Qt writes "no case conversion" as "!".
            result.inputMask += QLatin1Char('!');
            ++i;
        } else if (ch == QLatin1Char('>') || ch == QLatin1Char('<')) {
            result.inputMask += ch;
        } else if (ch == QLatin1Char('/')) {
            AppendLiteral(result, QLatin1Char('.'));
        } else if (ch == QLatin1Char('_')) {
            AppendLiteral(result, QLatin1Char(' '));
        } else if (const QString position = QtPositionOf(ch); !position.isEmpty()) {
            result.inputMask += position;
            result.layout += QLatin1Char('i');
            ++inputs;
        } else {
            AppendLiteral(result, ch);
        }
    }
    return inputs > 0;
}

} // namespace

TEditMask ConvertEditMask(const QString& text)
{
    if (text.isEmpty())
        return {};
    const QStringList fields = SplitMaskFields(text);
    const QString& mask = fields.at(0);
    // A text with a second field is never taken as a number picture, even if its first field looks
    // like one.
    if (fields.size() == 1 && IsNumberPicture(mask))
        return NumberMask(mask);

    TEditMask result;
    // Anything but a leading "0" keeps the literals; an empty or absent field leaves the default,
    // which also keeps them.
    if (fields.size() > 1 && !fields.at(1).isEmpty())
        result.saveLiterals = fields.at(1).at(0) != QLatin1Char('0');
    if (fields.size() > 2 && !fields.at(2).isEmpty())
        result.blank = fields.at(2).at(0);
    // Qt cannot show a blank that is itself a mask character.
    if (IsQtMaskMeta(result.blank) || result.blank.unicode() < 32)
        result.blank = QLatin1Char('_');
    if (!ConvertPositions(mask, result))
        return {};
    result.kind = TEditMask::Kind::InputMask;
    result.inputMask += QLatin1Char(';');
    result.inputMask += result.blank;
    return result;
}

QValidator* CreateMaskValidator(const TEditMask& mask, QObject* parent)
{
    if (mask.kind != TEditMask::Kind::Number)
        return nullptr;
    // With "," as decimal and "." as group separator, "#,#.00" gives
    // ^[-+]?[0-9\.]*(\,[0-9]{0,2})?$. Every part is optional, so an empty text is acceptable too.
    const QString decimal = QRegularExpression::escape(QString(DecimalSeparator()));
    const QString group = QRegularExpression::escape(QString(ThousandSeparator()));
    QString pattern = QStringLiteral("[-+]?");
    pattern += mask.groups ? QStringLiteral("[0-9%1]*").arg(group) : QStringLiteral("[0-9]*");
    if (mask.decimals != 0) {
        const QString digits = mask.decimals < 0 ? QStringLiteral("*") : QStringLiteral("{0,%1}").arg(mask.decimals);
        pattern += QStringLiteral("(%1[0-9]%2)?").arg(decimal, digits);
    }
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^%1$").arg(pattern)), parent);
}

void ApplyEditMask(QLineEdit& edit, const TEditMask& mask)
{
    // Validators set by an earlier call are children of the edit and would pile up until it dies.
    // One with another parent is only detached, as its owner still holds it.
    if (const QValidator* old = edit.validator(); old && old->parent() == &edit)
        delete old;
    edit.setValidator(nullptr);
    edit.setInputMask(mask.kind == TEditMask::Kind::InputMask ? mask.inputMask : QString());
    if (mask.kind == TEditMask::Kind::Number)
        edit.setValidator(CreateMaskValidator(mask, &edit));
}

QString MaskedValue(const TEditMask& mask, const QString& editText)
{
    // Character i is judged by layout position i, so editText must still contain its blanks.
    // "1_.05.2024" yields "1.05.2024" with saved literals and "1052024" without.
    if (mask.kind != TEditMask::Kind::InputMask)
        return editText;
    QString value;
    const qsizetype count = std::min(editText.size(), mask.layout.size());
    for (qsizetype i = 0; i < count; ++i) {
        const bool input = mask.layout.at(i) == QLatin1Char('i');
        const QChar ch = editText.at(i);
        if (input && ch != mask.blank)
            value += ch;
        else if (!input && mask.saveLiterals)
            value += ch;
    }
    // A value of literals alone is no value.
    bool anyInput = false;
    // Without this check an untouched date mask with saved literals would be stored as "..".
    for (qsizetype i = 0; i < count && !anyInput; ++i)
        anyInput = mask.layout.at(i) == QLatin1Char('i') && editText.at(i) != mask.blank;
    return anyInput ? value : QString();
}
