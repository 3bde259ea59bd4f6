#pragma once
// The condition words beyond the comparison operators: ranges, value lists,
// anniversaries, the negation of a node, and dates relative to today.
//
// They are more words of the same condition labels and more forms of the same Wert
// texts, so a selection file keeps its format:
//
//   label                  Wert
//   "PLZ zwischen"         "10000;19999"          two values separated by ";"
//   "Ort eine_von"         "Berlin;\"Bad; Tölz\""  one or more values; ";" inside
//                                                  double quotes belongs to the value
//   "Tag jahrestag_in"     "14"                   0 to 366 days, today included
//   "UND NICHT Ort ="      "Berlin"               NICHT negates the node and its subtree
//   "Geändert >="          "Monatsanfang-1M"      a date relative to the server's today
//
// Every word is recognised exactly as written, letter case included.

#include "basis/ValueList.h" // the Wert of ranges and lists

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// The word that negates a condition node together with its UND children: it stands
// after the UND/ODER prefix, or at the start of a label without prefix.
inline constexpr const char* NodeNegationWord = "NICHT";

enum class ListWord {
    None,
    Between,       // "zwischen": two values
    NotBetween,    // "nicht_zwischen"
    OneOf,         // "eine_von": one or more values
    NoneOf,        // "keine_von"
    AnniversaryIn, // "jahrestag_in": a number of days
};

struct ListWordInfo {
    const char* word;
    ListWord kind;
    bool negated;
};

// The five words, in the order the operator dialog offers them.
const ListWordInfo* ListWords(int& count);
// The word's entry, compared exactly; nullptr for any other word.
const ListWordInfo* RecognizedListWord(const QString& word);
// Whether a field alias would be taken for one of these words or for NICHT; the field
// selection refuses such aliases.
bool IsReservedConditionWord(const QString& alias);
// The message that refuses such an alias; empty for any other alias.
QString ReservedAliasProblem(const QString& alias);

// The highest day count of "jahrestag_in".
inline constexpr int kMaxAnniversaryDays = 366;

// A date relative to today: an anchor day, optionally moved by a number of days,
// weeks, months or years. Written "heute", "heute-30", "Monatsanfang-1M",
// "Jahresanfang+2W" (blanks between the parts are allowed).
struct RelativeDate {
    enum class Anchor { Today, WeekStart, MonthStart, QuarterStart, YearStart };
    enum class Unit { Days, Weeks, Months, Years };
    Anchor anchor = Anchor::Today;
    int amount = 0; // signed
    Unit unit = Unit::Days;

    // The anchor word and unit letter as written in a Wert: "heute" "T".
    static const char* AnchorWord(Anchor anchor);
    static QChar UnitLetter(Unit unit);

    // The day it stands for when today is `today`: weeks begin on Monday, quarters in
    // January, April, July and October; a month or year added to a day the target
    // month lacks gives that month's last day.
    QDate On(const QDate& today) const;
    // The Wert form: "Monatsanfang-1M" (the unit letter left out for days).
    QString ValueText() const;
    // The readable form, with an en dash as minus: "heute – 30 Tage", "Monatsanfang – 1 Monat".
    QString ReadableText() const;
};

// The relative dates the editor offers beside a date value, in Wert form.
QStringList OfferedRelativeDates();

// The relative date a text stands for; nullopt when it is none (a fixed date, say).
// The amount is at most 99999.
std::optional<RelativeDate> ParseRelativeDate(const QString& text);
