#pragma once
// Free text helpers shared by every layer. None raises for bad input: conversions
// fall back to 0, the empty text or the given default.

#include "basis/Color.h"
#include "basis/DateTime.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

QString GetParamValue(const QString& text, const QString& name);
// Calls `visit` with the name and value of each line of a name=value text that holds
// a "=" (lines end in CR LF, CR or LF), in order, until it returns false.
void VisitParamLines(const QString& text, const std::function<bool(QStringView name, QStringView value)>& visit);
QString TextBefore(const QString& text, QChar ch);
QString TextAfter(const QString& text, QChar ch);

int TextToInt(const QString& text);
double TextToFloat(const QString& text);
TDateTime TextToDateTime(const QString& text);
TColor TextToColor(const QString& text, TColor defaultColor);

// The whole text as an integer literal (leading blanks, sign, decimal digits or hex
// after "$", "x", "0x"); false, and value untouched, when any character is left over.
bool TryTextToInt(const QString& text, int& value);
// The whole text as a decimal number with "." as the decimal point.
bool TryTextToFloat(const QString& text, double& value);

void SplitFields(const QString& text, QStringList& list, QChar delim, bool trimmed);
QString FieldAt(const QString& text, int index, QChar delim, bool trimmed);
void SetFieldAt(QString& text, int index, const QVariant& value, bool trimmed, QChar delim);
QString JoinFields(const QStringList& list, QChar delim, bool trimmed);
void SplitQuoted(const QString& text, QChar delim, QStringList& list, bool keepQuotes);

// CR LF <-> FF FF, apostrophe <-> FE, quote <-> FB; the length never changes.
QString EncodeSpecialChars(const QString& text, bool encode);
QString PathJoin(const QString& dir, const QString& name);
QString FormatByCode(const QString& code, const QVariant& value, bool forDisplay);

QVariant VarItem(const QVariant& v, int index);
QVariant VarItemByName(const QVariant& v, const QString& name, const QString& names);
QString RepeatChar(QChar ch, int count);

// Format with the platform's specifiers "%s", "%d", "%.02d" and friends; a negative
// argsHigh means no formatting at all.
// TextById of the id, formatted with FormatText.
QString TextByIdFmt(const QString& defaultText, const QString& id, const QVariantList& args, int argsHigh);
QString FormatText(const QString& text, const QVariantList& args, int argsHigh);

// The locale's decimal separator (QLocale().decimalPoint() of the default locale).
QChar DecimalSeparator();
// The locale's thousands separator.
QChar ThousandSeparator();

// The platform's text of a value: null gives the empty text, numbers use the
// locale's decimal separator, dates the library formats, booleans "True"/"False".
QString VarToStr(const QVariant& value);
// The shortest general form with up to 15 significant digits ("1,5", "1E20").
QString FloatToStr(double value);
// A number picture of the platform: "0" and "#" digits, "." and ",", "E+00",
// quoted literals and up to three sections (positive;negative;zero).
QString FormatFloat(const QString& picture, double value);
