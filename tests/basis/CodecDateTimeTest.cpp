/*
 * Pins down two conversions: text to and from the single-byte code page 1252, and calendar values
 * to and from a day-count TDateTime. The codec tests go from the full byte range to chosen
 * characters and then to those without a byte. The date tests build serials with EncodeDate and
 * EncodeTime, then check decoding, fixed output formats, strict parsing and free format pictures
 * against them. The tests share no state and can run in any order.
 */
#include "basis/Codec.h"
#include "basis/DateTime.h"
#include "basis/Exceptions.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(Codec, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // One byte becomes one UTF-16 unit, so position b in the text belongs to byte b in the loop
    // below.
    const QString text = AnsiToString(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(StringToAnsi(text), all);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(AnsiByteOf(text[b]), b) << "byte " << b;
}

TEST(Codec, MapsTheCharactersOf1252)
{
    struct Case {
        unsigned char byte;
        char16_t ch;
    };
    // From 0x80 to 0x9F the code page departs from Latin-1, for example 0x80 is the euro sign. The
    // unassigned bytes 81, 8D, 8F, 90 and 9D map to the control character of the same number;
    // without that the round trip of all 256 bytes would fail.
    const Case cases[] = {
        {0x41, u'A'},     {0x80, u'\u20AC'}, {0x81, 0x0081},  {0x8A, u'\u0160'}, {0x8D, 0x008D},
        {0x8F, 0x008F},   {0x90, 0x0090},    {0x93, u'\u201C'}, {0x9D, 0x009D},  {0x9F, u'\u0178'},
        {0xA6, u'\u00A6'}, {0xE4, u'\u00E4'}, {0xFF, u'\u00FF'},
    };
    for (const Case& c : cases) {
        const char byte = char(c.byte);
        EXPECT_EQ(AnsiToString(QByteArrayView(&byte, 1)), QString(QChar(c.ch))) << int(c.byte);
        EXPECT_EQ(StringToAnsi(QString(QChar(c.ch))), QByteArray(1, byte)) << int(c.byte);
    }
    EXPECT_EQ(FieldMark.unicode(), 0xA6);
    EXPECT_EQ(RecordMark.unicode(), 0xFF);
}

TEST(Codec, UnmappableCharactersBecomeOneQuestionMarkEach)
{
    // -1 lies outside the byte range 0 to 255, so it cannot be mistaken for a mapped character.
    EXPECT_EQ(AnsiByteOf(QChar(0x0141)), -1);
    EXPECT_EQ(AnsiByteOf(QChar(0x0080)), -1); // a C1 control that 1252 replaces by the euro sign
    EXPECT_EQ(StringToAnsi(u"a\u0141b\u4E2Dc"), QByteArray("a?b?c"));
    // This character takes two UTF-16 units but yields one question mark, so a surrogate pair has
    // to be consumed as a whole.
    EXPECT_EQ(StringToAnsi(QString::fromUcs4(U"x\U0001F600y")), QByteArray("x?y"));
}

TEST(DateTime, EncodesAndDecodesDaysSinceTheEpoch)
{
    struct Case {
        int y, m, d;
        double serial;
    };
    // Day 0 is 30.12.1899; the day after is 1 and the day before is -1.
    const Case cases[] = {
        {1899, 12, 30, 0}, {1899, 12, 31, 1}, {1900, 1, 1, 2}, {1899, 12, 29, -1},
        {2000, 1, 1, 36526}, {2023, 12, 24, 45284}, {9999, 12, 31, 2958465},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
        int y = 0, m = 0, d = 0;
        DecodeDate(c.serial, y, m, d);
        // Folding the parts into one number compares them at once: 24.12.2023 becomes 20231224.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
    }
    // The Try functions report an impossible value by returning false, while EncodeDate and
    // EncodeTime throw. 2023 has no 29 February, and hour 24 is refused rather than carried into
    // the next day.
    TDateTime ignored = 0;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, ignored));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, ignored));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, ignored));
    EXPECT_THROW(EncodeDate(2023, 4, 31), Exception);
    EXPECT_THROW(EncodeTime(12, 60, 0), Exception);
}

TEST(DateTime, TimeOfDayIsTheFractionAlsoBeforeTheEpoch)
{
    int h = 0, n = 0, s = 0, ms = 0, y = 0, m = 0, d = 0;
    const TDateTime evening = EncodeDate(2023, 12, 24) + EncodeTime(18, 30, 15, 250);
    DecodeTime(evening, h, n, s, ms);
    // The extra parentheses keep the macro from splitting the braced lists at their commas.
    EXPECT_EQ((std::array{h, n, s, ms}), (std::array{18, 30, 15, 250}));
    // -1.25 is 29.12.1899 06:00: the fraction counts forward from the day's start.
    DecodeDate(-1.25, y, m, d);
    DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ((std::array{y, m, d, h}), (std::array{1899, 12, 29, 6}));
    // Before day 0 the time is subtracted from the day number: day -1 at 06:00 is -1 - 0.25. Plain
    // addition of an EncodeTime value, as used for later dates, would give -0.75 here.
    EXPECT_EQ(FromQDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    // Just below midnight rounds to the next day, not to 23:59:59.999 of the old one.
    EXPECT_EQ(DateToStr(1.0 - 1e-12), QStringLiteral("31.12.1899"));
    EXPECT_EQ(ToQDateTime(evening), QDateTime(QDate(2023, 12, 24), QTime(18, 30, 15, 250)));
    EXPECT_EQ(DateOf(evening), EncodeDate(2023, 12, 24));
}

TEST(DateTime, LibraryFormats)
{
    const TDateTime day = EncodeDate(2023, 12, 24);
    EXPECT_EQ(DateToStr(day), QStringLiteral("24.12.2023"));
    EXPECT_EQ(DateTimeToStr(day), QStringLiteral("24.12.2023"));
    EXPECT_EQ(DateTimeToStr(day + EncodeTime(18, 30, 0)), QStringLiteral("24.12.2023 18:30:00"));
    EXPECT_EQ(TimeToStr(EncodeTime(8, 5, 9)), QStringLiteral("08:05:09"));
    EXPECT_EQ(DateToStr(EncodeDate(5, 1, 2)), QStringLiteral("02.01.0005"));
}

TEST(DateTime, StrictConversionUnderTheLibraryFormats)
{
    struct Case {
        const char* text;
        bool ok;
        const char* expected; // DateTimeToStr of the result
    };
    // Day, month and hour may have one digit, seconds may be left out and outer blanks are
    // ignored. The year needs four digits, a time needs its minutes, and trailing characters make
    // the text invalid.
    const Case cases[] = {
        {"24.12.2023", true, "24.12.2023"},
        {"24.12.2023 18:30", true, "24.12.2023 18:30:00"},
        {"24.12.2023 18:30:15", true, "24.12.2023 18:30:15"},
        {"1.2.2024 8:05", true, "01.02.2024 08:05:00"},
        {" 24.12.2023 ", true, "24.12.2023"},
        {"24.12.23", false, ""},
        {"31.04.2023", false, ""},
        {"24.12.2023 25:00:00", false, ""},
        {"24.12.2023 18", false, ""},
        {"24.12.2023x", false, ""},
        {"", false, ""},
        {"-1.12.2023", false, ""},
    };
    for (const Case& c : cases) {
        // No row produces -99, so finding it again after a failure shows that the output argument
        // was left untouched.
        TDateTime result = -99;
        EXPECT_EQ(TryStrToDateTime(QString::fromUtf8(c.text), result), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(DateTimeToStr(result), QString::fromUtf8(c.expected)) << c.text;
        } else {
            EXPECT_EQ(result, -99) << c.text;
        }
    }
}

TEST(DateTime, FormatPictures)
{
    const TDateTime value = EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 45);
    struct Case {
        const char* picture;
        const char* expected;
    };
    // MM means the month, but minutes right after an hour: "DD/MM/YYYY HH:MM:SS" uses it both ways
    // and gives 03 and then 08. NN stands for minutes. A slash prints as the date separator, here
    // a dot, and quoted text is copied as it is.
    const Case cases[] = {
        {"DD/MM/YYYY", "05.03.2024"},
        {"d/m/yy", "5.3.24"},
        {"DD/MM/YYYY HH:MM:SS", "05.03.2024 07:08:09"},
        {"hh:nn", "07:08"},
        {"h:m", "7:8"},
        {"MM/YY", "03.24"},
        {"yyyy", "2024"},
        {"hh:nn:ss.zzz", "07:08:09.045"},
        {"'am' dd", "am 05"},
        {"dddd", "Dienstag"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.picture), value), QString::fromUtf8(c.expected)) << c.picture;
}

} // namespace
