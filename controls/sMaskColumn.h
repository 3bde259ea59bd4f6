#pragma once
// TsMaskColumn: a column of a lookup list that the words typed into its mask are
// matched against, and the condition those words give over such columns.

#include <QString>

#include <vector>

// A column the mask words are matched against: its field name and type.
struct TsMaskColumn {
    QString fieldName;
    int type = 0; // ds::FieldType
};

// The condition the mask words give over the columns, joined with baseWhere; never
// throws. Words are split at blanks; "+" in front makes a prefix word; a number word
// also matches integer and float columns; a word no column qualifies for adds nothing.
QString BuildMaskCondition(const QString& mask, const std::vector<TsMaskColumn>& columns, const QString& baseWhere);
