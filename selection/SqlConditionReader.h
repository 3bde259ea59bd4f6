#pragma once
// Reads an SQL condition (the text after WHERE, dialect 1) back into the conditions
// of a selection tree, so that a host's filter or a pasted condition can be changed
// with the editor's own tools.
//
// It reads what the editor writes: the comparisons, starting with, containing, like,
// the empty tests, Upper(...) with the upper-case pattern words, the ranges (between,
// and >= with < for dates) and lists (in), NOT (...) as a negated word or as NICHT
// round a node and its UND children, brackets, and "and" / "or" with SQL's
// precedence. Dates relative to today and anniversaries are written as expressions
// of the server's date, which it does not read back. Each field
// must be a TABLE.COLUMN of the field list (or a bare column of its single table).
// An "and" hangs the rest of its term below the condition before it; an "or" makes
// alternatives, the siblings of the tree. A bracketed alternative that starts a term
// is multiplied out, so that every term begins with a condition.
//
// Anything else (a function call, a subquery, a field outside the field list, a
// comment, a value the field's type cannot hold as the editor writes it) is refused
// with a message that names the first part not read and its position.

#include "selection/FieldList.h"

#include "basis/Exceptions.h"

#include <QString>

#include <vector>

// One condition read: label parts, value, and the alternatives AND-ed below it.
struct TReadCondition {
    QString alias;
    QString word;  // the operator word of the label (a default word)
    QString value; // as Wert holds it
    std::vector<TReadCondition> children;
    bool negatesNode = false; // NICHT: negated together with its children

    // The label without prefix: NICHT and a blank when it negates its node, the alias
    // token, one blank, the word.
    QString Label() const;
    bool operator==(const TReadCondition& other) const = default;
};

// A text that could not be read. Position and Length mark the part (0-based character
// index into the text read; at the end of the text Position is its length and
// Length 0).
class ESqlConditionUnreadable : public Exception {
public:
    ESqlConditionUnreadable(QString message, QString id, int position, int length)
        : Exception(std::move(message), std::move(id)), position_(position), length_(length)
    {
    }
    int Position() const { return position_; }
    int Length() const { return length_; }

private:
    int position_;
    int length_;
};

// The conditions of the text, as the alternatives directly under the condition group;
// empty for a text of blanks only. Throws ESqlConditionUnreadable.
std::vector<TReadCondition> ReadSqlCondition(const QString& sql, const TFieldList& fields);

// How many conditions a read text may give (a bracketed alternative at the start of a
// term is multiplied out, which can grow quickly), and how deep brackets may nest.
inline constexpr int kMaxReadConditions = 30000;
inline constexpr int kMaxReadBracketDepth = 200;
