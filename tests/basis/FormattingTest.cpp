/*
 * Checks the functions that turn values into text: short format codes, printf-like templates,
 * number pictures and the general conversion of variants. Each test is a table of input and
 * expected text, and the code tables all run through expectCodes. Most expected texts contain the
 * decimal comma and the thousands dot, so they depend on German being the default locale. The one
 * test that changes the locale does so through LocaleScope, which puts German back when it ends.
 */
#include "basis/DateTime.h"
#include "basis/TextHelpers.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

#include "tests/basis/BasisTestUtil.h"

namespace {

// The same code can give different results for display and for storage, so each row states which
// is meant.
struct CodeCase {
    const char* code;
    QVariant value;
    bool forDisplay;
    const char* expected;
};

void expectCodes(std::initializer_list<CodeCase> cases)
{
    for (const CodeCase& c : cases)
        EXPECT_EQ(FormatByCode(u8(c.code), c.value, c.forDisplay), u8(c.expected))
            << c.code << " of " << qPrintable(c.value.toString()) << (c.forDisplay ? " display" : " store");
}

TEST(FormatByCode, Numbers)
{
    // The first number limits the width, the second sets the decimals: N3 cuts 12345 to "123". A
    // leading 0 in the width pads with zeros. Zero is left blank by a capital N on display, but is
    // written as "0" by a small n or for storage.
    expectCodes({
        {"N8.2", 3.14159, true, "3,14"},
        {"N08.2", 3.14159, true, "00003,14"},
        {"N3", 12345, true, "123"},
        {"N5", 0, true, ""},
        {"N05", 0, true, "00000"},
        {"n5", 0, true, "0"},
        {"N5", 0, false, "0"},
        {"N.2", 3.14159, true, ""},
        {"N9.0", 42.6, true, "43"},
        {"N12.2", u8("1,5"), true, "1,50"},
        {"N6", 2.5, true, "2,5"},
        {"N06", 7, true, "000007"},
        {"N5", u8("abc"), true, ""},
        {"N12.2", -1234.5, true, "-1234,50"},
    });
}

TEST(FormatByCode, NumbersUnderAPointLocale)
{
    // The separators follow the default locale in force at the time of the call, so the scope must
    // be alive while the codes run.
    LocaleScope english(QLocale::English);
    expectCodes({{"N8.2", 3.14159, true, "3.14"}, {"N6", 2.5, true, "2.5"}, {"R#,##0.00", 1234.5, true, "1,234.50"}});
}

TEST(FormatByCode, TextsAndCase)
{
    // An R picture applies only on display; for storage the text passes through unchanged. Upper
    // case works character by character, so ß stays ß and the length is kept.
    expectCodes({
        {"", u8("Wert"), true, "Wert"},
        {"C3", u8("abcdef"), true, "abc"},
        {"C", u8("abcdef"), true, "abcdef"},
        {"c3", u8("abcdef"), false, "abcdef"},
        {"U", u8("straße"), true, "STRAßE"},
        {"u2", u8("abc"), false, "AB"},
        {"L", u8("ABC"), true, "abc"},
        {"l2", u8("ABC"), false, "ab"},
        {"M##.##", u8("12.34"), true, "12.34"},
        {"P", u8("geheim"), true, "geheim"},
        {"C5", QVariant(), true, ""},
        {"R#,##0.00", u8("1234567,891"), true, "1.234.567,89"},
        {"R#,##0.00", u8("1234567,891"), false, "1234567,891"},
        {"r#", u8("5"), true, "5"},
    });
}

TEST(FormatByCode, Dates)
{
    const QVariant evening = QDateTime(QDate(2023, 12, 24), QTime(18, 30, 5));
    const QVariant day = QDate(2023, 12, 24);
    // The number is the length of the result: D10 is the full date, D16 adds minutes and D19
    // seconds. A length without a layout, such as D9, gives an empty text. The last row is day 0,
    // which still prints as a date because the type of the variant decides, not its value.
    expectCodes({
        {"D10", evening, true, "24.12.2023"},
        {"D16", evening, true, "24.12.2023 18:30"},
        {"D19", evening, true, "24.12.2023 18:30:05"},
        {"D8", day, true, "24.12.23"},
        {"D7", day, true, "12.2023"},
        {"D5", day, true, "12.23"},
        {"D4", day, true, "2023"},
        {"D9", day, true, ""},
        {"d10", u8("1.2.3"), false, "01.02.2003"},
        {"D10", u8("kein Datum"), true, ""},
        {"D10", QVariant(), true, ""},
        {"", evening, true, "24.12.2023"},
        {"", QTime(8, 5, 0), true, "08:05:00"},
        {"C", QDate(1899, 12, 30), true, "30.12.1899"},
    });
}

TEST(FormatText, PlatformSpecifiers)
{
    struct Case {
        const char* text;
        QVariantList args;
        int argsHigh;
        const char* expected;
    };
    // argsHigh is the index of the last usable argument, so -1 means none even if the list has
    // entries. A precision on an integer is a minimum digit count that leaves out the sign: -5
    // with %.02d gives "-05". An asterisk takes the width from the arguments, so 4 and 7 give a 7
    // padded to four places.
    const Case cases[] = {
        {"%.02d.%.02d.%.04d", {5, 3, 24}, 2, "05.03.0024"},
        {"Satz %s von %d", {u8("drei"), 7}, 1, "Satz drei von 7"},
        {"100% sicher", {}, -1, "100% sicher"},
        {"100%% sicher", {1}, 0, "100% sicher"},
        {"[%5d|%-5s|%x]", {42, u8("ab"), 255}, 2, "[   42|ab   |FF]"},
        {"%.2f", {3.14159}, 0, "3,14"},
        {"%n", {1234567.5}, 0, "1.234.567,50"},
        {"%1:s %0:s", {u8("a"), u8("b")}, 1, "b a"},
        {"%*d", {4, 7}, 1, "   7"},
        {"%.3s", {u8("abcdef")}, 0, "abc"},
        {"%d and %d", {1}, 0, "1 and %d"},          // a missing argument stays as written
        {"%d", {u8("x")}, 0, "%d"},                 // so does one of the wrong kind
        {"%d", {1, 2}, -1, "%d"},
        {"%s", {1.5}, 0, "1,5"},
        {"%.02d", {-5}, 0, "-05"},
        {"end %", {1}, 0, "end %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatText(u8(c.text), c.args, c.argsHigh), u8(c.expected)) << c.text;
}

TEST(FormatFloat, Pictures)
{
    struct Case {
        const char* picture;
        double value;
        const char* expected;
    };
    // A 0 forces a digit and a # shows one only if needed. Semicolons separate the forms for
    // positive, negative and zero. The form is chosen after rounding: -0.001 with two decimals
    // counts as zero, takes the third form, and has no minus sign without one.
    const Case cases[] = {
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"#,##0.00", 0.5, "0,50"},
        {"#,##0.00", -1234.5, "-1.234,50"},
        {"0.###", 2.5, "2,5"},
        {"0.###", 2, "2"},
        {"#", 0, ""},
        {"#.##", 0.5, ",5"},
        {"000", 7, "007"},
        {"00-00", 1234, "12-34"},
        {"0.00E+00", 12345, "1,23E+04"},
        {"0.0E-0", 0.00123, "1,2E-3"},
        {"#,##0;(#,##0)", -1234, "(1.234)"},
        {"0.00;-0.00;'null'", 0, "null"},
        {"0.00;-0.00;'null'", -0.001, "null"},
        {"0.00", -0.001, "0,00"},
        {"'Summe: '0.00' EUR'", 5, "Summe: 5,00 EUR"},
        {".00", 12.5, "12,50"},
        {"", 2.5, "2,5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(u8(c.picture), c.value), u8(c.expected)) << c.picture << " of " << c.value;
}

TEST(FormatFloat, GeneralFormAndVariantText)
{
    EXPECT_EQ(FloatToStr(1.5), u8("1,5"));
    EXPECT_EQ(FloatToStr(0), u8("0"));
    EXPECT_EQ(FloatToStr(1e20), u8("1E20"));
    EXPECT_EQ(FloatToStr(0.00001), u8("1E-5"));
    // The binary sum is slightly above 0.3; the general form rounds to few enough digits to hide
    // that.
    EXPECT_EQ(FloatToStr(0.1 + 0.2), u8("0,3"));
    EXPECT_EQ(FloatToStr(-123456.75), u8("-123456,75"));
    EXPECT_EQ(VarToStr(QVariant()), QString());
    EXPECT_EQ(VarToStr(true), u8("True"));
    EXPECT_EQ(VarToStr(QDateTime(QDate(2023, 12, 24), QTime(18, 30))), u8("24.12.2023 18:30:00"));
    EXPECT_EQ(VarToStr(QDateTime(QDate(2023, 12, 24), QTime(0, 0))), u8("24.12.2023"));
    // 2 to the power of 40 does not fit in 32 bits, so this fails if the value is narrowed on the
    // way.
    EXPECT_EQ(VarToStr(qlonglong(1) << 40), u8("1099511627776"));
}

} // namespace
