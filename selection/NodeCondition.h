#pragma once
// One condition node read once: its label taken apart, the field it names looked up
// in the field list and its value split as the condition word wants it. The SQL
// text, the readable text and the checks before OK all read this one value, so a
// walk over the tree takes no label or value apart twice.

#include "selection/ConditionLabels.h"
#include "selection/ConditionWords.h"
#include "selection/FieldList.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct NodeCondition : ParsedCondition {
    // The field, as the field list names it.
    QString reference;          // TABLE.COLUMN; an alias without a line stands for itself
    bool plainReference = false; // the reference is a column name SQL may carry
    QString typeLetter;          // the first letter of the field's type word
    ValueKind kind = ValueKind::Text;

    // The value as it stands, and as it is compared: upper case for the upper-case
    // operators.
    QString value;
    QString comparedValue;
    // A single compared value on a date field that names a relative date ("heute-3").
    std::optional<RelativeDate> relativeDate;
    // The two bounds of a range or the members of a list, each with its relative date
    // when the field is a date field.
    QStringList members;
    std::vector<std::optional<RelativeDate>> memberDates;
    // The day count of an anniversary condition; -1 when the value is no count.
    int days = -1;

    // Why the value cannot be used with the word (a range without two values, an empty
    // list, a day count out of range); empty when it can. `problemId` is its text id.
    QString problem;
    QString problemId;
};

// Reads a node's label ("UND NICHT Ort ="), its value and the field the label names.
// Never fails: a refused value is kept in `problem`, a reference that is no plain
// column name in `plainReference`, and the SQL text refuses them when it is written.
NodeCondition ReadNodeCondition(const QString& label, const QString& value, const TFieldList& fields);

// The parts of the value that must convert to the field's type: the value itself, the
// two bounds of a range or the members of a list; none for an empty test, a day count
// and a relative date on a date field (the server always reads those).
QStringList ValuesToConvert(const NodeCondition& condition);
