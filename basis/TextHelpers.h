#pragma once
// Free text helpers shared by every layer. None raises for bad input: conversions
// fall back to 0, the empty text or the given default.

#include "basis/Color.h"
#include "basis/DateTime.h"

#include <QString>
#include <QStringList>
#include <QVariant>

QString GetParamValue(const QString& text, const QString& name);
QString TextBefore(const QString& text, QChar ch);
QString TextAfter(const QString& text, QChar ch);

int TextToInt(const QString& text);
double TextToFloat(const QString& text);
TDateTime TextToDateTime(const QString& text);
TColor TextToColor(const QString& text, TColor defaultColor);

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
QString FormatText(const QString& text, const QVariantList& args, int argsHigh);

// The locale's decimal separator (QLocale().decimalPoint() of the default locale).
QChar DecimalSeparator();
