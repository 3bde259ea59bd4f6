#pragma once
// A list of values in one text, separated by ";": the Wert of a range or a list
// condition, and what a pick list with ticks hands back.
//
//   Berlin;"Bad; Tölz";Celle     three values; a ";" inside double quotes belongs
//                                to the value, inner quotes are doubled

#include <QString>
#include <QStringList>

// Each value trimmed; a value enclosed in double quotes is taken without them, inner
// doubled quotes made single. An empty or blank text gives no value.
QStringList SplitValueList(const QString& text);
// The text SplitValueList reads back: a value is quoted (inner quotes doubled) when
// it holds a ";" or a double quote, has blanks at either end, or is the only value
// and empty.
QString JoinValueList(const QStringList& values);
