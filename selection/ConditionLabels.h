#pragma once
// Condition labels and their translation into SQL and readable text.
//
// A label is an optional prefix (the AND-word or the OR-word and one blank), the
// field alias as one token, one blank and the operator word: "ODER Ort =",
// "UND \"Mein Feld\" enthält". The value to compare with is the node's Wert.

#include "selection/FieldList.h"
#include "selection/SelectionWords.h"

#include "platform/fbclient/SqlText.h"

#include <QString>

// Whether the label begins with one of the words (without regard to case) followed
// by one blank. An empty word never matches, and an alias that merely begins with the
// letters of a word (Undatiert, Oderbruch) is no prefix.
bool HasPrefix(const QString& label, const QString& andWord, const QString& orWord);
// The label without its prefix (the word and its blank), or unchanged.
QString StripPrefix(const QString& label, const QString& andWord, const QString& orWord);

// The alias as one label token: in double quotes, inner quotes doubled, when it holds
// a blank, a control character, a double quote or a comma; "" for an empty alias.
QString QuoteAlias(const QString& alias);
// The token at `index` of a label without prefix (blank-separated, quotes honoured and
// removed); empty when there is none.
QString LabelToken(const QString& labelWithoutPrefix, int index);

// How a field's values are written into SQL, by its type letter: texts (no letter or
// "C") and dates ("D") always in quotes, numbers ("F", "I") bare when they read as
// numbers after the first comma became a point, any other letter bare when it reads
// as a number.
enum class ValueKind { Text, Date, Number, Other };
ValueKind SqlValueKind(const QString& typeLetter);

// A label taken apart, with the default words "UND" and "ODER" as prefixes.
struct ParsedCondition {
    QString alias;
    QString word;
    const OperatorInfo* op = nullptr; // nullptr: the word is used unchanged
    bool negated() const { return op && op->negated; }
    bool upperCase() const { return op && op->upperCase; }
    bool emptyTest() const { return op && op->emptyTest; }
};
ParsedCondition ParseCondition(const QString& label);

// The SQL fragment of one condition. Throws Exception when the field reference is not
// a plain column name (TABLE.COLUMN) or an unknown operator word is no comparison
// operator: a label or field list from a file can never change what the SQL does.
QString ConditionToSql(const QString& label, const QString& value, const TFieldList& fields);
SqlText ConditionToSqlText(const QString& label, const QString& value, const TFieldList& fields);
// The readable phrase of one condition; never fails.
QString ConditionToText(const QString& label, const QString& value, const TFieldList& fields,
                        const QString& negationWord);
