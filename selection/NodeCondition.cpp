/*
 * Takes one condition's label and value apart into a NodeCondition, and lists which parts of the
 * value still have to convert to the field's type. ReadNodeCondition fills the label and field
 * parts first, because the splitting of the value depends on the condition word and the field's
 * kind. An unusable value leaves a text and its id in the result instead of throwing, so callers
 * have to look at `problem`.
 */
#include "selection/NodeCondition.h"

#include "platform/fbclient/SqlText.h"

#include "basis/TextHelpers.h"
#include "basis/TextIds.h"
#include "basis/ValueList.h"

namespace {

void refuse(NodeCondition& condition, const char* id, const char16_t* defaultText, const QStringList& args = {})
{
    condition.problemId = QString::fromLatin1(id);
    condition.problem = TextByIdArgs(QString::fromUtf16(defaultText), condition.problemId, args);
}

// The day count is stored only when it lies in 0 to kMaxAnniversaryDays, both included; otherwise
// `days` keeps its -1 and the problem is set.
void readDayCount(NodeCondition& condition)
{
    int days = -1;
    if (TryTextToInt(condition.value.trimmed(), days) && days >= 0 && days <= kMaxAnniversaryDays) {
        condition.days = days;
        return;
    }
    refuse(condition, "selektion_2620", u"Die Zahl der Tage \"%1\" muss zwischen 0 und %2 liegen",
           {condition.value, QString::number(kMaxAnniversaryDays)});
}

void readMembers(NodeCondition& condition)
{
    condition.members = SplitValueList(condition.value);
    if (condition.kind != ValueKind::Date)
        return;
    // From here memberDates runs parallel to members, one entry each, with nullopt for a member
    // that is no relative date. For other kinds it stays empty, and ValuesToConvert tests for that
    // before indexing.
    condition.memberDates.reserve(size_t(condition.members.size()));
    for (const QString& member : std::as_const(condition.members))
        condition.memberDates.push_back(ParseRelativeDate(member));
}

// The value taken apart as the condition word wants it.
void readValue(NodeCondition& condition)
{
    switch (condition.listKind()) {
    case ListWord::None:
        if (condition.kind == ValueKind::Date && !condition.emptyTest())
            condition.relativeDate = ParseRelativeDate(condition.comparedValue);
        break;
    case ListWord::Between:
    case ListWord::NotBetween:
        readMembers(condition);
        // One value or three are refused alike, but the members stay in the condition and
        // ValuesToConvert still returns them.
        if (condition.members.size() != 2)
            refuse(condition, "selektion_2621", u"Ein Bereich braucht zwei Werte, getrennt durch \";\" (\"%1\")",
                   {condition.value});
        break;
    case ListWord::OneOf:
    case ListWord::NoneOf:
        readMembers(condition);
        if (condition.members.isEmpty())
            refuse(condition, "selektion_2622", u"Die Liste der Werte ist leer");
        break;
    case ListWord::AnniversaryIn: readDayCount(condition); break;
    }
}

} // namespace

NodeCondition ReadNodeCondition(const QString& label, const QString& value, const TFieldList& fields)
{
    NodeCondition condition;
    // Only the base part is assigned; the alias, word and flags it brings are needed by the lines
    // below.
    static_cast<ParsedCondition&>(condition) = ParseCondition(label);
    condition.reference = fields.FieldReference(condition.alias);
    condition.plainReference = SqlText::IsFieldReference(condition.reference);
    condition.typeLetter = fields.TypeLetter(condition.alias);
    condition.kind = SqlValueKind(condition.typeLetter);
    condition.value = value;
    condition.comparedValue = condition.upperCase() ? AsciiUpper(value) : value;
    // Has to come last: it reads the word, the kind, the value and the compared value set above.
    readValue(condition);
    return condition;
}

QStringList ValuesToConvert(const NodeCondition& condition)
{
    if (condition.emptyTest() || condition.listKind() == ListWord::AnniversaryIn)
        return {};
    if (!condition.list) {
        // The value converts as the user wrote it, not in its upper-case form.
        const bool relative = condition.kind == ValueKind::Date
                              && (condition.upperCase() ? ParseRelativeDate(condition.value).has_value()
                                                        : condition.relativeDate.has_value());
        return relative ? QStringList{} : QStringList{condition.value};
    }
    QStringList values;
    // On a date field, a range of "heute-3" and a plain date yields only the plain date; on other
    // fields both members are returned.
    for (qsizetype i = 0; i < condition.members.size(); ++i)
        if (condition.memberDates.empty() || !condition.memberDates[size_t(i)])
            values << condition.members[i];
    return values;
}
