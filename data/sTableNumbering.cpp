// New rows numbered from the definitions table KVRDEF of the host's database: the
// next key value after the last one given out (W3), held within W1 to W2, retried
// past values that are taken, and W3 moved on, all in one transaction of its own.

#include "data/sTable.h"

#include "basis/DateTime.h"
#include "basis/Exceptions.h"
#include "basis/MsgBox.h"
#include "basis/TextHelpers.h"
#include "basis/TextIds.h"
#include "data/sTableSupport.h"
#include "platform/fbclient/SqlText.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include <QThread>

#include <cmath>

namespace {

using ds::FieldType;

// Firebird reports a broken unique or primary key with this code. For a number drawn here it means
// the value is taken and the next one is tried.
constexpr int kDuplicateSqlCode = -803;
// Another user numbering the same definition holds its row; the conflict (a
// deadlock, -913) shows at once as the write transaction does not wait, and the
// numbering starts again.
constexpr int kConflictSqlCode = -913;
// With the pause below this gives a busy definition at least about two seconds (2000 tries, 1 ms
// apart) before the conflict reaches the caller.
constexpr int kDefinitionAttempts = 2000;
constexpr unsigned long kDefinitionPauseMs = 1;
// A unique index other than the numbered key would make every retry a duplicate.
constexpr int kDuplicateRetries = 10000;

bool IsIntegerKey(FieldType type)
{
    return type == FieldType::SmallInt || type == FieldType::Integer;
}

// The keys whose range is checked as numbers.
bool IsNumericRangeKey(FieldType type)
{
    return IsIntegerKey(type) || type == FieldType::Float;
}

bool IsConflict(const EDatabaseError& error)
{
    return error.sqlCode() == kConflictSqlCode;
}

// Whether the caller gave the key; an empty or zero value asks for a number.
bool IsSupplied(const QString& value, FieldType type)
{
    // Types that fall to the default count as given whatever they hold, so they are inserted as
    // passed and leave W3 alone. Float uses a small tolerance instead of an exact comparison with
    // zero.
    switch (type) {
    case FieldType::String:
        return !value.isEmpty();
    case FieldType::Float:
        return std::fabs(TextToFloat(value)) >= 0.00001;
    case FieldType::SmallInt:
    case FieldType::Integer:
        return TextToInt(value) != 0;
    default:
        return true;
    }
}

// Moves one character on within its own group of digits, capitals or small letters. At the end of
// the group it wraps to the start and sets carries, so '8' gives '9', while '9' gives '0' with a
// carry. Callers must pass only characters that IsCountingChar accepts, as the last return takes
// whatever is left for 'z'.
QChar Carry(QChar ch, bool& carries)
{
    carries = false;
    if ((ch >= QLatin1Char('0') && ch < QLatin1Char('9')) || (ch >= QLatin1Char('A') && ch < QLatin1Char('Z'))
        || (ch >= QLatin1Char('a') && ch < QLatin1Char('z')))
        return QChar(ch.unicode() + 1);
    carries = true;
    if (ch == QLatin1Char('9'))
        return QLatin1Char('0');
    if (ch == QLatin1Char('Z'))
        return QLatin1Char('A');
    return QLatin1Char('a');
}

// The character put in front when the first character carries.
QChar Lead(QChar first)
{
    if (first == QLatin1Char('9'))
        return QLatin1Char('1');
    return first == QLatin1Char('Z') ? QLatin1Char('A') : QLatin1Char('a');
}

bool IsCountingChar(QChar ch)
{
    return (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
           || (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'));
}

// Counts up from the right like an odometer, each position keeping its kind of character: "A9"
// becomes "B0", "99" becomes "100" and "Zz" becomes "AAa". An empty value starts at "1".
QString NextTextKey(const QString& value)
{
    if (value.isEmpty())
        return QStringLiteral("1");
    QString result = value;
    for (qsizetype i = value.size() - 1; i >= 0; --i) {
        const QChar ch = value[i];
        // For "AB-9" the 9 turns to 0, the hyphen stays and puts a "1" at the end, and B takes the
        // carry, giving "AC-01". Appending does not shift the positions still to be visited on the
        // left.
        if (!IsCountingChar(ch)) {
            // Not a counting character: a "1" goes to the end and the carry moves on.
            result += QLatin1Char('1');
            continue;
        }
        bool carries = false;
        result[i] = Carry(ch, carries);
        if (!carries)
            return result;
        if (i == 0)
            return Lead(ch) + result;
    }
    // Reached only when the first character is not a counting one, as in "-9", which gives "-01".
    return result;
}

// The KVRDEF row as text, in the order of the select: f2, W1, W2, W3, W4. Only W4 is turned into a
// number, and a step of 0 is later counted as 1.
struct Definition {
    bool found = false;
    QString keyField;
    QString low;
    QString high;
    QString last;
    int step = 0;
};

} // namespace

// Numeric types add the step; all others count as text, where the step has no effect and the value
// moves on by one.
QString TsCustomTable::NextKeyValue(const QString& value, ds::FieldType type, int step)
{
    if (step == 0)
        step = 1;
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
        return QString::number(TextToInt(value) + step);
    case FieldType::Float:
    case FieldType::Currency:
        return FloatToStr(TextToFloat(value) + step);
    default:
        return NextTextKey(value);
    }
}

// where Satzart = "TI" and Ind1 = "TABLE" and ind2 = "kind" ...; values as literals.
QString TsCustomTable::NumberingCondition() const
{
    SqlText condition = SqlText::Keyword("where Satzart = \"TI\" and Ind1 = ") + SqlText::Literal(resolvedTable_.toUpper());
    QString text = condition.str();
    // Ind1 already holds the table name, so the first record kind goes to ind2, the second to ind3
    // and so on.
    for (int i = 0; i < satzarten_.Count(); ++i)
        text += QStringLiteral(" and ind%1 = ").arg(i + 2) + SqlText::Literal(satzarten_.At(i).AsString()).str();
    return text;
}

bool TsCustomTable::InsertNumbered(const QString& keyField, QString& value, bool rangeCheck)
{
    BeforeInsert(*this);
    if (!writeOption_ || !insertOption_) {
        if (showMessages_)
            MsgBox(QStringLiteral("!O"), QStringLiteral("Warnung"), QStringLiteral("Kein Neuanlage möglich !"),
                   QStringLiteral("stable_2533"));
        return false;
    }
    if (showMessages_
        && MsgBox(QStringLiteral("?JN"), QStringLiteral("Abfrage"), QStringLiteral("Neuen Datensatz anlegen?"),
                  QStringLiteral("stable_2537"))
               != mrYes)
        return false;
    CheckDatabase();
    // Only a conflict on the definition row is tried again; other errors pass straight through. A
    // failed attempt has rolled back and left value untouched, so the next one starts from the
    // same input. The questions and BeforeInsert stay outside the loop and run once.
    for (int attempt = 1;; ++attempt) {
        bool definitionBusy = false;
        try {
            return InsertNumberedOnce(keyField, value, rangeCheck, definitionBusy);
        } catch (const EDatabaseError&) {
            if (!definitionBusy || attempt >= kDefinitionAttempts)
                throw;
        }
        QThread::msleep(kDefinitionPauseMs);
    }
}

bool TsCustomTable::InsertNumberedOnce(const QString& keyField, QString& value, bool rangeCheck, bool& definitionBusy)
{
    fb::Transaction& transaction = WriteTransaction();
    fb::Statement& work = WorkQuery();
    bool inserted = false;
    QString number = value;
    try {
        // Work still pending on the write transaction is committed first, so a rollback below
        // undoes this numbering alone.
        if (transaction.Active())
            transaction.Commit();
        transaction.StartTransaction();
        const ds::Field* key = FindField(keyField);
        if (!key)
            throw ErrorById(QStringLiteral("KeyFields falsch"), QStringLiteral("sTable_2546"));
        const FieldType type = key->DataType();
        const bool supplied = IsSupplied(number, type);

        const QString condition = NumberingCondition();
        // The definition's row stays locked until the new number is committed, so that
        // two users never number from the same W3 (a rolled-back rival would leave a gap).
        WorkQueryFor(QStringLiteral("Select f2,w1,w2,w3,w4 from KVRDEF ") + condition + QStringLiteral(" with lock"));
        Definition definition;
        try {
            work.ExecQuery();
            // The fetch belongs inside this try as well, because Firebird locks a row when it is
            // fetched, and the conflict can show up here.
            definition.found = work.Next();
        } catch (const EDatabaseError& error) {
            definitionBusy = IsConflict(error);
            throw;
        }
        if (definition.found) {
            definition.keyField = work.AsString(0);
            definition.low = work.AsString(1);
            definition.high = work.AsString(2);
            definition.last = work.AsString(3);
            definition.step = TextToInt(work.AsString(4));
        }
        work.Close();
        // Both limits are inclusive. Numeric keys compare as integers; text keys compare character
        // by character, so "10" sorts before "9". For text keys a W2 that is empty or reads as 0
        // means no limit.
        const auto outsideRange = [&](const QString& candidate) {
            if (IsNumericRangeKey(type))
                return TextToInt(candidate) < TextToInt(definition.low) || TextToInt(candidate) > TextToInt(definition.high);
            if (definition.high.isEmpty() || TextToInt(definition.high) == 0)
                return false;
            return candidate.compare(definition.low) < 0 || candidate.compare(definition.high) > 0;
        };
        // With W1 = 100, W2 = 199, W3 = 199 and a step of 1, the next value 200 is outside, so
        // numbering restarts from W1 and gives 101. Without a definition the empty or zero value
        // goes into the first insert as it is.
        if (definition.found && !supplied) {
            number = NextKeyValue(definition.last, type, definition.step);
            if (outsideRange(number))
                number = NextKeyValue(definition.low, type, definition.step);
        }
        if (definition.found && !SameName(definition.keyField, keyField) && !supplied)
            throw ErrorById(QStringLiteral("KeyFields falsch"), QStringLiteral("sTable_2546"));

        // The column names also serve as parameter names, which is how BindNumberedInsert finds
        // the value for each one. Both must therefore read the default lines the same way and skip
        // those without '='.
        QStringList columns{keyField};
        for (const TsParam& param : satzarten_)
            columns << param.Name;
        for (const QString& line : defaultFields_.split(QLatin1Char('\n'))) {
            const QString trimmed = line.trimmed();
            if (trimmed.contains(QLatin1Char('=')))
                columns << TextBefore(trimmed, QLatin1Char('=')).trimmed();
        }
        WorkQueryFor(QStringLiteral("Insert into ") + resolvedTable_ + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
                    + QStringLiteral(") ") + QStringLiteral("Values (:") + columns.join(QStringLiteral(", :"))
                    + QStringLiteral(")"));

        for (int duplicates = 0; !inserted && duplicates <= kDuplicateRetries; ++duplicates) {
            if (rangeCheck && supplied && definition.found && outsideRange(number))
                throw ErrorById(QStringLiteral("Kein Einfügen möglich"), QStringLiteral("sTable_1078"));
            // Bound anew on each pass because the number has changed; a "NOW" default takes the
            // current time again too.
            BindNumberedInsert(work, keyField, type, number);
            try {
                work.ExecQuery();
                inserted = true;
            } catch (const EDatabaseError& error) {
                // A duplicate of a key the caller gave, or any other database error, ends the loop
                // without an exception. The method then rolls back and returns false.
                if (error.sqlCode() != kDuplicateSqlCode || supplied)
                    break;
                // Retries count as text by one, whatever the key type or W4: "199" becomes "200".
                number = NextKeyValue(number, FieldType::String, 1);
            }
        }
        if (work.Open())
            work.Close();
        // W3 takes the number that really went in: if W3 was 41 and 42 and 43 were taken, 44 is
        // stored. A key given by the caller leaves W3 as it was.
        if (inserted && !supplied && definition.found) {
            WorkQueryFor(QStringLiteral("Update KVRDEF set W3 = ") + SqlText::Literal(number).str() + QLatin1Char(' ')
                        + condition);
            work.ExecQuery();
        }
        // Runs before the commit, so an exception from it rolls back both the new row and W3.
        if (inserted)
            AfterInsert(*this);
    } catch (...) {
        if (transaction.Active())
            transaction.Rollback();
        throw;
    }
    // The rollback also releases the lock on the definition row when nothing was inserted.
    if (transaction.Active()) {
        if (inserted)
            transaction.Commit();
        else
            transaction.Rollback();
    }
    // Set only after the commit, so the caller never sees a number that was not stored.
    if (inserted)
        value = number;
    return inserted;
}

// A name is looked up as the key first, then among the record kinds, then in the default lines,
// where the first match wins.
void TsCustomTable::BindNumberedInsert(fb::Statement& work, const QString& keyField, ds::FieldType type,
                                       const QString& number)
{
    const QStringList defaults = defaultFields_.split(QLatin1Char('\n'));
    for (const QString& param : work.ParamNames()) {
        if (SameName(param, keyField)) {
            if (IsIntegerKey(type))
                work.SetParamInteger(param, TextToInt(number));
            else if (type == FieldType::Float)
                work.SetParamFloat(param, TextToFloat(number));
            else
                work.SetParamString(param, number);
        } else if (const TsParam* kind = satzarten_.FindParam(param)) {
            BindParamValue(work, param, kind->Value, kind->DataType);
        } else {
            for (const QString& line : defaults) {
                const QString trimmed = line.trimmed();
                if (!trimmed.contains(QLatin1Char('=')) || !SameName(TextBefore(trimmed, QLatin1Char('=')).trimmed(), param))
                    continue;
                const QString text = TextAfter(trimmed, QLatin1Char('='));
                // The quotes are part of the marker: "NOW" in quotes, in any case, gives the
                // current time, while NOW without them is bound as plain text.
                if (text.compare(QLatin1String("\"NOW\""), Qt::CaseInsensitive) == 0)
                    work.SetParamDateTime(param, Now());
                else
                    work.SetParamString(param, text);
                break;
            }
        }
    }
}
