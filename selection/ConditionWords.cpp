/*
 * Keeps the words for ranges, lists, anniversaries and relative dates, and converts relative dates
 * between text and their parts. Recognition is by exact spelling against fixed tables, whose
 * entries are handed out as pointers that stay valid for the whole run. ParseRelativeDate reads
 * what ValueText writes, while On works out the calendar day for a given today and ReadableText
 * gives the phrase to display.
 */
#include "selection/ConditionWords.h"

#include "basis/TextIds.h"
#include "basis/MsgBox.h"

#include <QRegularExpression>

#include <array>

namespace {

// The flag marks the negated partner of a word: both share one SQL form, and the flag adds the
// NOT. A word must not contain a blank, because a label takes its operator word as a single token.
constexpr std::array<ListWordInfo, 5> kListWords = {{
    {"zwischen", ListWord::Between, false},
    {"nicht_zwischen", ListWord::NotBetween, true},
    {"eine_von", ListWord::OneOf, false},
    {"keine_von", ListWord::NoneOf, true},
    {"jahrestag_in", ListWord::AnniversaryIn, false},
}};

struct AnchorName {
    RelativeDate::Anchor anchor;
    const char* word;
};
// The first entry is also the fallback of AnchorWord. The expression in ParseRelativeDate lists
// the same words, so a new anchor must be added in both places to be readable.
constexpr std::array<AnchorName, 5> kAnchors = {{
    {RelativeDate::Anchor::Today, "heute"},
    {RelativeDate::Anchor::WeekStart, "Wochenanfang"},
    {RelativeDate::Anchor::MonthStart, "Monatsanfang"},
    {RelativeDate::Anchor::QuarterStart, "Quartalsanfang"},
    {RelativeDate::Anchor::YearStart, "Jahresanfang"},
}};

QDate anchorDay(RelativeDate::Anchor anchor, const QDate& today)
{
    switch (anchor) {
    case RelativeDate::Anchor::Today: return today;
    // Qt counts from Monday (1) to Sunday (7), so a Wednesday goes back 1 - 3 = -2 days and a
    // Monday stays.
    case RelativeDate::Anchor::WeekStart: return today.addDays(1 - today.dayOfWeek());
    case RelativeDate::Anchor::MonthStart: return QDate(today.year(), today.month(), 1);
    // The integer division rounds down to the quarter: for August (8 - 1) / 3 * 3 + 1 = 7, so 1
    // July.
    case RelativeDate::Anchor::QuarterStart: return QDate(today.year(), (today.month() - 1) / 3 * 3 + 1, 1);
    case RelativeDate::Anchor::YearStart: return QDate(today.year(), 1, 1);
    }
    return today;
}

// The unit's readable word, one or several.
QString unitWord(RelativeDate::Unit unit, bool plural)
{
    switch (unit) {
    case RelativeDate::Unit::Days:
        return plural ? TextById(QStringLiteral("Tage"), QStringLiteral("selektion_2602"))
                      : TextById(QStringLiteral("Tag"), QStringLiteral("selektion_2601"));
    case RelativeDate::Unit::Weeks:
        return plural ? TextById(QStringLiteral("Wochen"), QStringLiteral("selektion_2604"))
                      : TextById(QStringLiteral("Woche"), QStringLiteral("selektion_2603"));
    case RelativeDate::Unit::Months:
        return plural ? TextById(QStringLiteral("Monate"), QStringLiteral("selektion_2606"))
                      : TextById(QStringLiteral("Monat"), QStringLiteral("selektion_2605"));
    case RelativeDate::Unit::Years:
        return plural ? TextById(QStringLiteral("Jahre"), QStringLiteral("selektion_2608"))
                      : TextById(QStringLiteral("Jahr"), QStringLiteral("selektion_2607"));
    }
    return QString();
}

} // namespace

const ListWordInfo* ListWords(int& count)
{
    // The pointer leads into the static table, so the caller reads count entries from it and must
    // not free it.
    count = int(kListWords.size());
    return kListWords.data();
}

const ListWordInfo* RecognizedListWord(const QString& word)
{
    for (const ListWordInfo& info : kListWords)
        if (word == QLatin1String(info.word))
            return &info;
    return nullptr;
}

bool IsReservedConditionWord(const QString& alias)
{
    // The case counts, so an alias "nicht" is allowed while "NICHT" is reserved.
    return alias == QLatin1String(NodeNegationWord) || RecognizedListWord(alias) != nullptr;
}

// An empty result means that the alias may be used.
QString ReservedAliasProblem(const QString& alias)
{
    // A label reads its words by position, so such an alias would be taken for the word.
    if (!IsReservedConditionWord(alias))
        return QString();
    return TextByIdArgs(QStringLiteral("Der Feldname \"%1\" ist ein Wort der Bedingungen (zwischen, nicht_zwischen, "
                                       "eine_von, keine_von, jahrestag_in, NICHT) und kann nicht verwendet werden."),
                        QStringLiteral("selektion_2623"), {alias});
}

// ------------------------------------------------------------------ relative dates

const char* RelativeDate::AnchorWord(Anchor anchor)
{
    for (const AnchorName& name : kAnchors)
        if (name.anchor == anchor)
            return name.word;
    return kAnchors[0].word;
}

QChar RelativeDate::UnitLetter(Unit unit)
{
    switch (unit) {
    case Unit::Days: return QLatin1Char('T');
    case Unit::Weeks: return QLatin1Char('W');
    case Unit::Months: return QLatin1Char('M');
    case Unit::Years: return QLatin1Char('J');
    }
    return QLatin1Char('T');
}

QDate RelativeDate::On(const QDate& today) const
{
    // The anchor is fixed first and then moved, so "Monatsanfang-1M" is the first day of the
    // previous month.
    const QDate day = anchorDay(anchor, today);
    switch (unit) {
    case Unit::Days: return day.addDays(amount);
    // Widened before the multiplication, so that a large number of weeks cannot overflow an int.
    case Unit::Weeks: return day.addDays(qint64(amount) * 7);
    // Qt shortens a day the target month lacks: one month before 31 March is the last day of
    // February.
    case Unit::Months: return day.addMonths(amount);
    case Unit::Years: return day.addYears(amount);
    }
    return day;
}

QString RelativeDate::ValueText() const
{
    QString text = QLatin1String(AnchorWord(anchor));
    if (amount == 0)
        return text;
    // The sign is written separately, hence the absolute amount. Days go without their letter, so
    // -30 days from today is "heute-30"; the parser takes a missing letter as days.
    text += (amount < 0 ? QLatin1Char('-') : QLatin1Char('+')) + QString::number(qAbs(amount));
    if (unit != Unit::Days)
        text += UnitLetter(unit);
    return text;
}

QString RelativeDate::ReadableText() const
{
    QString text = QLatin1String(AnchorWord(anchor));
    if (amount == 0)
        return text;
    const int count = qAbs(amount);
    // Only a count of exactly 1 takes the singular: "heute – 1 Tag", but "heute – 30 Tage".
    return text + (amount < 0 ? QStringLiteral(" \u2013 ") : QStringLiteral(" + ")) + QString::number(count)
           + QLatin1Char(' ') + unitWord(unit, count != 1);
}

QStringList OfferedRelativeDates()
{
    // Each entry must be in a form that ParseRelativeDate accepts. "Monatsanfang-1T" stands for
    // the last day of the previous month.
    return {QStringLiteral("heute"),          QStringLiteral("heute-30"),        QStringLiteral("Wochenanfang"),
            QStringLiteral("Monatsanfang"),   QStringLiteral("Monatsanfang-1M"), QStringLiteral("Monatsanfang-1T"),
            QStringLiteral("Quartalsanfang"), QStringLiteral("Jahresanfang"),    QStringLiteral("Jahresanfang-1J")};
}

std::optional<RelativeDate> ParseRelativeDate(const QString& text)
{
    // Sign and number come together or not at all, so "heute 5" is refused while "heute - 5 T" is
    // accepted. Five digits at most keep the conversion to int from overflowing. The static object
    // compiles the pattern once.
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*(heute|Wochenanfang|Monatsanfang|Quartalsanfang|Jahresanfang)\s*(?:([+-])\s*(\d{1,5})\s*([TWMJ])?)?\s*$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    RelativeDate date;
    for (const AnchorName& name : kAnchors)
        if (match.captured(1) == QLatin1String(name.word))
            date.anchor = name.anchor;
    // Without a sign there is no number either, and the amount keeps its initial value.
    if (match.capturedLength(2) > 0) {
        date.amount = match.captured(3).toInt();
        if (match.captured(2) == QLatin1String("-"))
            date.amount = -date.amount;
    }
    // T or no letter matches none of the branches and leaves the unit as it was initialised.
    const QString letter = match.captured(4);
    if (letter == QLatin1String("W"))
        date.unit = RelativeDate::Unit::Weeks;
    else if (letter == QLatin1String("M"))
        date.unit = RelativeDate::Unit::Months;
    else if (letter == QLatin1String("J"))
        date.unit = RelativeDate::Unit::Years;
    return date;
}
