#pragma once
// Condition labels and their translation into SQL and readable text.
//
// A label is an optional prefix (the AND-word or the OR-word and one blank), the
// field alias as one token, one blank and the operator word: "ODER Ort =",
// "UND \"Mein Feld\" enthält". The value to compare with is the node's Wert.

#include "selection/ConditionWords.h"
#include "selection/FieldList.h"
#include "selection/SelectionWords.h"

#include "platform/fbclient/SqlText.h"

#include "basis/DateTime.h"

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

// The label without its prefix and without the node's negation word: alias, blank,
// operator word. NICHT counts only when an alias and a word follow it, so that a
// label of an older file whose alias happens to be NICHT reads as before.
QString ConditionRest(const QString& label, const QString& andWord, const QString& orWord);
// Whether the label negates its node (and the node's subtree) with NICHT.
bool LabelNegatesNode(const QString& label, const QString& andWord, const QString& orWord);
// The label with NICHT put in after the prefix, or taken out.
QString SetLabelNegation(const QString& label, bool negate, const QString& andWord, const QString& orWord);

// How a field's values are written into SQL, by its type letter: texts (no letter or
// "C") and dates ("D") always in quotes, numbers ("F", "I") bare when they read as
// numbers after the first comma became a point, any other letter bare when it reads
// as a number.
enum class ValueKind { Text, Date, Number, Other };
ValueKind SqlValueKind(const QString& typeLetter);
// Whether a fixed date bound is a whole day (it reads as a date and names no time),
// with the day it reads as: a range's upper bound then ends before the next day.
bool IsWholeDay(const QString& value, TDateTime& day);

// A label taken apart, with the default words "UND" and "ODER" as prefixes.
struct ParsedCondition {
    QString prefix;           // the AND-word or OR-word with its blank; empty when none
    bool negatesNode = false; // NICHT: the node with its UND children is negated
    QString alias;
    QString word;
    const OperatorInfo* op = nullptr;     // a comparison operator of the vocabulary
    const ListWordInfo* list = nullptr;   // zwischen, eine_von, jahrestag_in ...
    // Neither: the word is used unchanged.
    bool negated() const { return (op && op->negated) || (list && list->negated); }
    bool upperCase() const { return op && op->upperCase; }
    bool emptyTest() const { return op && op->emptyTest; }
    ListWord listKind() const { return list ? list->kind : ListWord::None; }
};
ParsedCondition ParseCondition(const QString& label);
// A condition node read once, with its field and its value taken apart (NodeCondition.h).
struct NodeCondition;

// The server's today, a timestamp at midnight in dialect 1: the text stays relative,
// so a condition run next month selects relative to that day.
SqlText ServerToday();
// A fixed day in place of the server's today, for checking the relative forms on a
// chosen day; conditions the host receives always use ServerToday().
SqlText FixedToday(const QDate& day);
// The SQL expression of a relative date, computed from `today`.
SqlText RelativeDateSql(const RelativeDate& date, const SqlText& today);

// The SQL fragment of one condition. Throws Exception when the field reference is not
// a plain column name (TABLE.COLUMN) or an unknown operator word is no comparison
// operator: a label or field list from a file can never change what the SQL does.
QString ConditionToSql(const QString& label, const QString& value, const TFieldList& fields);
SqlText ConditionToSqlText(const QString& label, const QString& value, const TFieldList& fields,
                           const SqlText& today = ServerToday());
SqlText ConditionToSqlText(const NodeCondition& condition, const SqlText& today = ServerToday());
// Why a value cannot be used with the label's word (a range without two values, an
// empty list, a day count outside 0 to 366); empty when it can. ConditionToSql
// throws Exception with this text. `id`, when given, gets the text's id.
QString ConditionValueProblem(const QString& label, const QString& value, QString* id = nullptr);
// The parts of a value that must convert to the field's type: the value itself, the
// two bounds of a range or the members of a list; none for an empty test, a day count
// and a relative date on a date field (the server always reads those).
QStringList ValuesToConvert(const QString& label, const QString& value, const TFieldList& fields);
// The readable phrase of one condition; never fails.
QString ConditionToText(const QString& label, const QString& value, const TFieldList& fields,
                        const QString& negationWord);
QString ConditionToText(const NodeCondition& condition, const QString& negationWord);
