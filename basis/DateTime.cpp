#include "basis/DateTime.h"

#include "basis/Exceptions.h"
#include "basis/TextIds.h"

#include <QLocale>

#include <cmath>
#include <cstdlib>

namespace {

constexpr qint64 kMSecsPerDay = 86400000;

const QDate& epoch()
{
    static const QDate day(1899, 12, 30);
    return day;
}

// Days and the time of day in milliseconds, rounded to the millisecond first so
// that 0.99999999999 is the next midnight and not 23:59:59.999. Before the epoch
// the integer part counts the days and the fraction still runs forward in time.
struct Split {
    qint64 days;
    qint64 msecOfDay;
};

Split split(TDateTime value)
{
    // Far beyond the year 9999 the value is no date; keep the arithmetic defined.
    if (!std::isfinite(value) || std::fabs(value) > 1.0e8)
        return {0, 0};
    // 1.5 becomes 129600000 ms, which is day 1 at 12:00. -1.25 becomes -108000000 ms, which is day
    // -1 (29.12.1899) and, with the sign dropped from the remainder, 06:00.
    const qint64 total = std::llround(value * double(kMSecsPerDay));
    return {total / kMSecsPerDay, std::llabs(total % kMSecsPerDay)};
}

TDateTime compose(TDateTime date, TDateTime time)
{
    // Before the epoch the fraction has to move away from zero. Day -1 at 06:00 is -1.25; adding
    // would give -0.75, which split() reads as day 0 at 18:00.
    return date < 0 ? date - time : date + time;
}

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// Reads 1 to maxDigits digits at pos; false when there is none.
bool readNumber(const QString& text, int& pos, int maxDigits, int& value)
{
    int digits = 0;
    value = 0;
    // isDigit() also accepts digits of other scripts, for which subtracting '0' gives a wrong
    // value, hence the ASCII limit. Digits beyond maxDigits stay unread for the caller's next
    // check.
    while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 0x80 && digits < maxDigits) {
        value = value * 10 + (text[pos].unicode() - '0');
        ++pos;
        ++digits;
    }
    return digits > 0;
}

bool expect(const QString& text, int& pos, QChar ch)
{
    // The position moves only on a match, so a caller can also use this to probe for an optional
    // character.
    if (pos < text.size() && text[pos] == ch) {
        ++pos;
        return true;
    }
    return false;
}

} // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
    // QDate itself accepts years outside this range; the limit keeps every encoded year within
    // four digits.
    if (year < 1 || year > 9999)
        return false;
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    result = TDateTime(epoch().daysTo(date));
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // The sum is at most 86399999 for 23:59:59.999, so it fits an int and the fraction stays below
    // 1.
    result = double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / double(kMSecsPerDay);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime result = 0;
    // The Try form does the checking; the throwing form only adds the message, with the parts in
    // German order of day, month, year.
    if (!TryEncodeDate(year, month, day, result))
        throw ErrorById(QStringLiteral("Ungültiges Datum: %1.%2.%3"), QStringLiteral("basis_1"),
                        {QString::number(day), QString::number(month), QString::number(year)});
    return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime result = 0;
    if (!TryEncodeTime(hour, minute, second, msec, result))
        throw ErrorById(QStringLiteral("Ungültige Uhrzeit: %1:%2:%3.%4"), QStringLiteral("basis_2"),
                        {QString::number(hour), QString::number(minute), QString::number(second), QString::number(msec)});
    return result;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    const QDate date = epoch().addDays(split(value).days);
    year = date.year();
    month = date.month();
    day = date.day();
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec)
{
    // Peels the units off from the smallest up: 45296789 leaves 789 ms, then 45296 s leaves 56 s,
    // then 754 min leaves 34 min and 12 h.
    qint64 ms = split(value).msecOfDay;
    msec = int(ms % 1000);
    ms /= 1000;
    second = int(ms % 60);
    ms /= 60;
    minute = int(ms % 60);
    hour = int(ms / 60);
}

TDateTime Now() { return FromQDateTime(QDateTime::currentDateTime()); }

// Goes through the rounding of split(), so 0.99999999999 yields day 1, where plain truncation
// would yield 0.
TDateTime DateOf(TDateTime value) { return TDateTime(split(value).days); }

QDateTime ToQDateTime(TDateTime value) { return QDateTime(ToQDate(value), ToQTime(value)); }

TDateTime FromQDateTime(const QDateTime& value)
{
    // An invalid value becomes 0, the same number as midnight on 30.12.1899, so callers cannot
    // tell the two apart afterwards.
    if (!value.isValid())
        return 0;
    return compose(FromQDate(value.date()), FromQTime(value.time()));
}

QDate ToQDate(TDateTime value) { return epoch().addDays(split(value).days); }

TDateTime FromQDate(const QDate& value) { return value.isValid() ? TDateTime(epoch().daysTo(value)) : 0; }

QTime ToQTime(TDateTime value) { return QTime::fromMSecsSinceStartOfDay(int(split(value).msecOfDay)); }

TDateTime FromQTime(const QTime& value)
{
    return value.isValid() ? double(value.msecsSinceStartOfDay()) / double(kMSecsPerDay) : 0;
}

QString DateToStr(TDateTime value)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(value, y, m, d);
    return QStringLiteral("%1.%2.%3").arg(twoDigits(d), twoDigits(m)).arg(y, 4, 10, QLatin1Char('0'));
}

QString TimeToStr(TDateTime value)
{
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(value, h, n, s, ms);
    return QStringLiteral("%1:%2:%3").arg(twoDigits(h), twoDigits(n), twoDigits(s));
}

QString DateTimeToStr(TDateTime value)
{
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(value, h, n, s, ms);
    // Milliseconds are not looked at: half a second past midnight is still written as a date
    // alone.
    if (h == 0 && n == 0 && s == 0)
        return DateToStr(value);
    return DateToStr(value) + QLatin1Char(' ') + TimeToStr(value);
}

bool TryStrToDateTime(const QString& input, TDateTime& result)
{
    const QString text = input.trimmed();
    int pos = 0;
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!readNumber(text, pos, 2, day) || !expect(text, pos, QLatin1Char('.')) || !readNumber(text, pos, 2, month)
        || !expect(text, pos, QLatin1Char('.')))
        return false;
    // readNumber is content with fewer digits, so the count is checked here: "1.2.2024" passes and
    // "1.2.24" fails.
    const int yearStart = pos;
    if (!readNumber(text, pos, 4, year) || pos - yearStart != 4)
        return false;
    if (pos < text.size()) {
        if (!expect(text, pos, QLatin1Char(' ')))
            return false;
        // One blank is required and further ones are skipped. The text was trimmed, so blanks at
        // this point are followed by something that must be a time.
        while (expect(text, pos, QLatin1Char(' '))) {
        }
        if (!readNumber(text, pos, 2, hour) || !expect(text, pos, QLatin1Char(':')) || !readNumber(text, pos, 2, minute))
            return false;
        // Seconds are optional, but a second colon demands them: "10:30" passes and "10:30:"
        // fails.
        if (expect(text, pos, QLatin1Char(':')) && !readNumber(text, pos, 2, second))
            return false;
        if (pos != text.size())
            return false;
    }
    TDateTime date = 0, time = 0;
    // Digits alone do not make a date, so 31.02. is refused here. The caller's result is written
    // only after both parts have passed.
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, 0, time))
        return false;
    result = compose(date, time);
    return true;
}

namespace {

// One pass over a format picture. "m" right after an hour means minutes, as the
// platform's pictures have it ("hh:mm").
class DateTimePicture {
public:
    DateTimePicture(const QString& picture, TDateTime value) : picture_(picture)
    {
        DecodeDate(value, year_, month_, day_);
        DecodeTime(value, hour_, minute_, second_, msec_);
        // Qt counts weekdays from 1 for Monday, the numbering that QLocale::dayName expects.
        dayOfWeek_ = ToQDate(value).dayOfWeek();
    }

    QString render()
    {
        while (pos_ < picture_.size())
            step();
        return out_;
    }

private:
    int runOf(QChar lower)
    {
        // Counts the run without moving the position; step() advances by the result after the
        // letter has been handled.
        int n = 0;
        while (pos_ + n < picture_.size() && picture_[pos_ + n].toLower() == lower)
            ++n;
        return n;
    }

    void number(int value, int run) { out_ += run >= 2 ? twoDigits(value) : QString::number(value); }

    void step()
    {
        const QChar ch = picture_[pos_];
        const QChar lower = ch.toLower();
        const QLocale german(QLocale::German, QLocale::Germany);
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            // Quoted text is copied without its quotes, and a missing closing quote takes the rest
            // of the picture. The early return leaves afterHour_ as it was, so quoted words
            // between hour and minutes do not disturb the minute reading.
            const int end = picture_.indexOf(ch, pos_ + 1);
            const int stop = end < 0 ? int(picture_.size()) : end;
            out_ += picture_.mid(pos_ + 1, stop - pos_ - 1);
            pos_ = end < 0 ? stop : end + 1;
            return;
        }
        bool wasHour = false;
        int run = 1;
        if (lower == QLatin1Char('d')) {
            run = runOf(lower);
            if (run <= 2)
                number(day_, run);
            else if (run == 3)
                out_ += german.dayName(dayOfWeek_, QLocale::ShortFormat);
            else
                out_ += german.dayName(dayOfWeek_, QLocale::LongFormat);
        } else if (lower == QLatin1Char('m')) {
            run = runOf(lower);
            // In "dd/mm hh:mm" the first pair follows a day and prints the month, the second
            // follows the hour and prints the minutes. Three or more letters are a month name even
            // after an hour.
            if (afterHour_ && run <= 2)
                number(minute_, run);
            else if (run <= 2)
                number(month_, run);
            else if (run == 3)
                out_ += german.monthName(month_, QLocale::ShortFormat);
            else
                out_ += german.monthName(month_, QLocale::LongFormat);
        } else if (lower == QLatin1Char('y')) {
            run = runOf(lower);
            if (run <= 2)
                out_ += twoDigits(year_ % 100);
            else
                out_ += QStringLiteral("%1").arg(year_, 4, 10, QLatin1Char('0'));
        } else if (lower == QLatin1Char('h')) {
            run = runOf(lower);
            number(hour_, run);
            wasHour = true;
        } else if (lower == QLatin1Char('n')) {
            run = runOf(lower);
            number(minute_, run);
        } else if (lower == QLatin1Char('s')) {
            run = runOf(lower);
            number(second_, run);
        } else if (lower == QLatin1Char('z')) {
            run = runOf(lower);
            out_ += run >= 3 ? QStringLiteral("%1").arg(msec_, 3, 10, QLatin1Char('0')) : QString::number(msec_);
        } else if (ch == QLatin1Char('/')) {
            out_ += QLatin1Char('.');
        } else {
            out_ += ch;
        }
        pos_ += run;
        // Separators between the hour and its minutes keep the minute reading.
        if (wasHour)
            afterHour_ = true;
        else if (lower.isLetter())
            afterHour_ = false;
    }

    // Only a reference is held, so the picture must outlive this object; FormatDateTime renders
    // within the same expression.
    const QString& picture_;
    QString out_;
    int pos_ = 0;
    // Set by an hour and cleared by the next other unquoted letter, including the "m" that used
    // it. In "hh:mm mm" the second pair is therefore the month.
    bool afterHour_ = false;
    int year_ = 0, month_ = 0, day_ = 0, hour_ = 0, minute_ = 0, second_ = 0, msec_ = 0, dayOfWeek_ = 1;
};

} // namespace

QString FormatDateTime(const QString& picture, TDateTime value) { return DateTimePicture(picture, value).render(); }
