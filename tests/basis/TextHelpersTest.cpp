/*
 * Fixes how the text helpers treat odd input: name=value lines, conversions to numbers, dates and
 * colours, splitting and joining of fields, and small helpers for paths and variants. Most tests
 * run a table of cases through one function, and bad input is expected to give zero, an empty
 * value or the caller's default. Joining and splitting are checked apart and then as a pair, since
 * what JoinFields quotes must be what SplitFields needs to get the same items back. Number parsing
 * depends on the current locale, so the float table is run under two of them.
 */
#include "basis/Codec.h"
#include "basis/TextHelpers.h"
#include "basis/widgets/QtColor.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/basis/BasisTestUtil.h"

namespace {

TEST(NameValueText, GetParamValueTakesTheFirstMatchingLine)
{
    // The text mixes CR LF, CR and LF as line ends, and Zoom appears twice, so the first value,
    // 120, has to win.
    const QString text = u8("Bedname=Anna\r\nZoom=120\rSprache=DEU\nleer=\nA=b=c\r\nohne Gleich\r\nZoom=999");
    struct Case {
        const char* name;
        const char* expected;
    };
    // The value starts after the first "=", so A gives "b=c". A line without "=" and a missing
    // name both give an empty text.
    const Case cases[] = {
        {"Bedname", "Anna"}, {"BEDNAME", "Anna"}, {"zoom", "120"}, {"Sprache", "DEU"},
        {"leer", ""},        {"A", "b=c"},        {"ohne Gleich", ""}, {"fehlt", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetParamValue(text, u8(c.name)), u8(c.expected)) << c.name;
    // A null QString equals an empty one in Qt, so this comparison does not tell the two apart.
    EXPECT_EQ(GetParamValue({}, u8("x")), QString());
}

TEST(NameValueText, TextBeforeAndAfter)
{
    struct Case {
        const char* text;
        const char* before;
        const char* after;
    };
    // The cut is at the first delimiter. Without one the whole text counts as "before" and nothing
    // as "after".
    const Case cases[] = {
        {"abc", "abc", ""}, {"a=b=c", "a", "b=c"}, {"=x", "", "x"}, {"x=", "x", ""}, {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextBefore(u8(c.text), QLatin1Char('=')), u8(c.before)) << c.text;
        EXPECT_EQ(TextAfter(u8(c.text), QLatin1Char('=')), u8(c.after)) << c.text;
    }
}

TEST(Conversions, TextToIntTakesTheLeadingInteger)
{
    struct Case {
        const char* text;
        int expected;
    };
    // "$", "0x" and "x" start a hexadecimal number, and "$FFFFFFFF" fills all 32 bits and reads as
    // -1. Decimal reading stops before the value gets too large: of the eleven nines, nine fit
    // into an int and a tenth would not, so the result is 999999999.
    const Case cases[] = {
        {"", 0},          {"12abc", 12},       {"abc", 0},         {"-7 kg", -7},          {"  42", 42},
        {"+5", 5},        {"$FF", 255},        {"0x1A", 26},       {"x10", 16},            {"-$10", -16},
        {"$FFFFFFFF", -1}, {"2147483647", 2147483647}, {"-2147483648", -2147483648},
        {"99999999999", 999999999}, {"-", 0}, {"$", 0}, {"12 ", 12}, {"1.5", 1}, {"0", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextToInt(u8(c.text)), c.expected) << c.text;
}

TEST(Conversions, TextToFloatToleratesTheLocaleSeparatorAndTrailingText)
{
    struct Case {
        const char* text;
        double german;
        double english;
    };
    // The point is accepted in both locales, the comma only in the German one: "1,5" is 1.5 there,
    // while English stops at the comma and gives 1. An exponent without digits, as in "1e", is
    // left out.
    const Case cases[] = {
        {"", 0, 0},          {"1.5", 1.5, 1.5},     {"1,5", 1.5, 1},       {"12.5abc", 12.5, 12.5},
        {"-3,25 EUR", -3.25, -3}, {"abc", 0, 0},   {"1e3", 1000, 1000},   {"2,5e2", 250, 2},
        {" 7", 7, 7},        {"1,5,3", 1.5, 1},     {"1e", 1, 1},         {".5", 0.5, 0.5},
    };
    // The first pass sets no locale of its own; its expected values need the comma to be the
    // decimal separator when the test starts.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(TextToFloat(u8(c.text)), c.german) << "de " << c.text;
    LocaleScope english(QLocale::English);
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(TextToFloat(u8(c.text)), c.english) << "en " << c.text;
}

TEST(Conversions, TextToDateTimeReadsShortAndPartialDates)
{
    const int year = QDate::currentDate().year();
    struct Case {
        QString text;
        QString expected; // DateTimeToStr; empty for 0
    };
    // Two-digit years up to 69 fall into 20xx and 70 into 19xx. A day too large for February is
    // moved to its last day, so 31.2.2024 becomes 29.02.2024, but 31.4.2024 is refused. A date
    // without a year takes the current one if a time follows; "15.03." alone gives 0.
    const Case cases[] = {
        {u8("1.2.3"), u8("01.02.2003")},
        {u8("24.12.23 18:30"), u8("24.12.2023 18:30:00")},
        {u8("1.2.2024 8:05"), u8("01.02.2024 08:05:00")},
        {u8("31.2.2024"), u8("29.02.2024")},
        {u8("29.2.2023"), u8("28.02.2023")},
        {u8("24.12.1969"), u8("24.12.1969")},
        {u8("24.12.69"), u8("24.12.2069")},
        {u8("24.12.70"), u8("24.12.1970")},
        {u8("15.3. 10:00"), QStringLiteral("15.03.%1 10:00:00").arg(year)},
        {u8("24.12. 18:30"), QStringLiteral("24.12.%1 18:30:00").arg(year)},
        {u8("15. 3.2024"), QString()}, // a blank after the day takes this month, then "3.2024" is no year
        {u8("24.12.2023 18:30:15"), u8("24.12.2023 18:30:15")},
        {u8("24.12.2023 "), u8("24.12.2023")},
        {u8("15.03"), QString()},
        {u8("15.03."), QString()},
        {u8("31.4.2024"), QString()},
        {u8("1.1.2024 25:00"), QString()},
        {u8("32.1.2024"), QString()},
        {u8("1.13.2024"), QString()},
        {u8("abc"), QString()},
        {QString(), QString()},
        {u8("10:30"), QString()},
    };
    for (const Case& c : cases) {
        const TDateTime value = TextToDateTime(c.text);
        // 0 stands for text that is no date, and it is mapped to an empty string so that the table
        // can hold it.
        EXPECT_EQ(value == 0 ? QString() : DateTimeToStr(value), c.expected) << qPrintable(c.text);
    }
}

TEST(Conversions, TextToColorKnowsNamesAndNumbers)
{
    struct Case {
        const char* text;
        TColor expected;
    };
    // The lowest byte is red, so 255 and "$0000FF" are clRed and "$00FF0000" is clBlue. Unlike
    // TextToInt, a number with trailing letters is refused, and "12abc" gives the default passed
    // in.
    const Case cases[] = {
        {"clRed", clRed},     {"CLRED", clRed},       {"$0000FF", clRed},  {"255", clRed},
        {"clLime", clLime},   {"grün", clLime},       {"", clLime},        {"clMoneyGreen", 0xC0DCC0},
        {"clNone", clNone},   {"clDefault", clDefault}, {"$00FF0000", clBlue}, {"12abc", clLime},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextToColor(u8(c.text), clLime), c.expected) << c.text;
    EXPECT_EQ(ColorToText(clLime), u8("clLime"));
    // A colour without a name is written as "$" and eight hexadecimal digits.
    EXPECT_EQ(ColorToText(0x123456), u8("$00123456"));
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
    // 78, 118 and 158 are 4E, 76 and 9E in hexadecimal; with red in the lowest byte they read
    // 9E764E.
    EXPECT_EQ(FromQColor(QColor(78, 118, 158)), 0x9E764E);
    EXPECT_FALSE(ToQColor(clNone).isValid());
}

TEST(Splitting, SplitFieldsExactAndTrimmed)
{
    struct Case {
        const char* text;
        char delim;
        bool trimmed;
        QStringList expected;
    };
    // In trimmed mode blanks and tabs separate items just as the delimiter does; in exact mode
    // they belong to the item. Inside quotes a doubled quote is one quote, and a missing closing
    // quote lets the item run to the end. An empty text has no items, but a pair of quotes is one
    // empty item.
    const Case cases[] = {
        {"a b,c", ',', true, {"a", "b", "c"}},
        {"a b,c", ',', false, {"a b", "c"}},
        {"", ',', false, {}},
        {"", ',', true, {}},
        {"a,,b", ',', false, {"a", "", "b"}},
        {"a,", ',', false, {"a", ""}},
        {",", ',', false, {"", ""}},
        {"  a ,  b  ", ',', true, {"a", "b"}},
        {" a , b ", ',', false, {" a ", " b "}},
        {"\"x,y\",z", ',', false, {"x,y", "z"}},
        {"\"say \"\"hi\"\"\",2", ',', true, {"say \"hi\"", "2"}},
        {"\"\"", ',', false, {""}},
        {"\"open,end", ',', false, {"open,end"}},
        {"a\tb;c", ';', true, {"a", "b", "c"}},
        {"a\tb;c", ';', false, {"a\tb", "c"}},
        {"X=a, b ,c", ',', true, {"X=a", "b", "c"}},
    };
    for (const Case& c : cases) {
        // The old entry must be gone afterwards: SplitFields replaces the list and does not append
        // to it.
        QStringList list{"stale"};
        SplitFields(u8(c.text), list, QLatin1Char(c.delim), c.trimmed);
        EXPECT_EQ(list, c.expected) << c.text << (c.trimmed ? " trimmed" : " exact");
    }
}

TEST(Splitting, FieldAtAndSetFieldAt)
{
    const QString marked = u8("a") + FieldMark + u8("b") + FieldMark + u8("c");
    // Indexes start at 0, and one past the end or below 0 gives an empty text.
    EXPECT_EQ(FieldAt(marked, 2, FieldMark, false), u8("c"));
    EXPECT_EQ(FieldAt(marked, 3, FieldMark, false), QString());
    EXPECT_EQ(FieldAt(marked, -1, FieldMark, false), QString());
    EXPECT_EQ(FieldAt(u8("a, b ,c"), 1, QLatin1Char(','), true), u8("b"));

    struct Case {
        const char* text;
        int index;
        QVariant value;
        const char* expected;
    };
    // An index past the end adds empty fields up to it, so "a" with index 3 becomes "a,,,d", while
    // a negative one changes nothing. A single empty value is written as a pair of quotes, because
    // an empty text would read back as no fields.
    const Case cases[] = {
        {"a,b,c", 1, u8("X"), "a,X,c"},
        {"a", 3, u8("d"), "a,,,d"},
        {"", 0, u8(""), "\"\""},
        {"a,b", 0, u8("x,y"), "\"x,y\",b"},
        {"a,b", 1, 42, "a,42"},
        {"a,b", -1, u8("z"), "a,b"},
    };
    for (const Case& c : cases) {
        QString text = u8(c.text);
        SetFieldAt(text, c.index, c.value, false, QLatin1Char(','));
        EXPECT_EQ(text, u8(c.expected)) << c.text << " @" << c.index;
    }
}

TEST(Splitting, JoinFieldsQuotesOnlyWhatNeedsIt)
{
    struct Case {
        QStringList items;
        bool trimmed;
        const char* expected;
    };
    // Blanks need quotes in trimmed mode only, since only there would they split the item again.
    // Two empty items need none, because the delimiter between them already shows that there are
    // two.
    const Case cases[] = {
        {{""}, false, "\"\""},
        {{"a", "b\"c"}, false, "a,\"b\"\"c\""},
        {{"a", "b"}, false, "a,b"},
        {{"a b", "c"}, false, "a b,c"},
        {{"a b", "c"}, true, "\"a b\",c"},
        {{"x,y"}, false, "\"x,y\""},
        {{"tab\there"}, false, "\"tab\there\""},
        {{"", ""}, false, ","},
        {{}, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinFields(c.items, QLatin1Char(','), c.trimmed), u8(c.expected)) << c.expected;
}

TEST(Splitting, JoinThenSplitGivesTheItemsBack)
{
    // The samples hold what splitting could lose: outer blanks, delimiters, quotes, and a lone
    // empty item. The 5000 quotes are doubled and enclosed, which makes 10002 characters for one
    // item.
    const QStringList samples[] = {
        {"plain", "with blank", "with,comma", "with \"quote\"", "", "tab\tin", " lead", "trail "},
        {""},
        {QString(5000, QLatin1Char('"')), "after"}, // long quoted items are joined whole
    };
    for (const bool trimmed : {false, true}) {
        for (const QStringList& items : samples) {
            QStringList back;
            SplitFields(JoinFields(items, QLatin1Char(','), trimmed), back, QLatin1Char(','), trimmed);
            EXPECT_EQ(back, items) << (trimmed ? "trimmed" : "exact");
        }
    }
}

TEST(Splitting, SplitQuotedForMenuLists)
{
    struct Case {
        const char* text;
        bool keepQuotes;
        QStringList expected;
    };
    // Unlike SplitFields, blanks inside an item do not split it here. Blanks before an item are
    // dropped and those after an unquoted one stay, as in "Öffnen ". A line break also separates
    // items, and CR LF counts once.
    const Case cases[] = {
        {"Neu, Öffnen ,Schließen", false, {"Neu", "Öffnen ", "Schließen"}},
        {"  \"a,b\" , c d", false, {"a,b", "c d"}},
        {"\"a,b\",c", true, {"\"a,b\"", "c"}},
        {"\"x\"\"y\"", false, {"x\"y"}},
        {"", false, {}},
        {"a\r\nb", false, {"a", "b"}},
    };
    for (const Case& c : cases) {
        QStringList list{"stale"};
        SplitQuoted(u8(c.text), QLatin1Char(','), list, c.keepQuotes);
        EXPECT_EQ(list, c.expected) << c.text;
    }
}

TEST(SmallHelpers, EncodeSpecialCharsKeepsTheLength)
{
    const QChar ff(0xFF), fe(0xFE), fb(0xFB);
    struct Case {
        QString plain;
        QString encoded;
    };
    // CR LF becomes two FF characters, an apostrophe FE and a double quote FB, one character for
    // one, so positions in the text stay valid. A CR or LF on its own is not changed.
    const Case cases[] = {
        {u8("a\r\nb"), u8("a") + ff + ff + u8("b")},
        {u8("it's \"x\""), u8("it") + fe + u8("s ") + fb + u8("x") + fb},
        {u8("lone\rcr\nlf"), u8("lone\rcr\nlf")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeSpecialChars(c.plain, true), c.encoded);
        EXPECT_EQ(EncodeSpecialChars(c.encoded, false), c.plain);
    }
    // A single FF is no line break and stays.
    EXPECT_EQ(EncodeSpecialChars(u8("a") + ff + u8("b"), false), u8("a") + ff + u8("b"));
}

TEST(SmallHelpers, PathJoinUsesTheDirectoryOfAnExistingFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString prog = dir.path() + u8("/Prog");
    ASSERT_TRUE(QDir().mkpath(prog));
    ASSERT_TRUE(QDir().mkpath(prog + u8("/sub.dir")));
    // An empty file is enough, since it only has to exist: the missing.cfg case has the same kind
    // of name but is treated as a directory.
    QFile file(prog + u8("/data.cfg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        QString dir;
        QString expected;
    };
    // A dot in the name does not make sub.dir a file. A separator already at the end, slash or
    // backslash, is not doubled, and an empty directory gives the bare file name.
    const Case cases[] = {
        {prog + u8("/data.cfg"), prog + u8("/x.txt")},
        {prog, prog + u8("/x.txt")},
        {prog + u8("/"), prog + u8("/x.txt")},
        {prog + u8("/sub.dir"), prog + u8("/sub.dir/x.txt")},
        {prog + u8("/missing.cfg"), prog + u8("/missing.cfg/x.txt")},
        {u8("C:\\Prog\\"), u8("C:\\Prog\\x.txt")},
        {QString(), u8("x.txt")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathJoin(c.dir, u8("x.txt")), c.expected) << qPrintable(c.dir);
}

TEST(SmallHelpers, VariantsAndRepeats)
{
    // The first element lists the names and the values follow it, so "ort", the second name, finds
    // the element at index 2, "Bonn".
    const QVariantList row{u8("NAME;ORT"), u8("Meier"), u8("Bonn")};
    EXPECT_EQ(VarItem(row, 1), QVariant(u8("Meier")));
    EXPECT_EQ(VarItem(row, 5), QVariant(QString()));
    EXPECT_EQ(VarItem(row, -1), QVariant(QString()));
    EXPECT_EQ(VarItem(QVariantList{QVariant()}, 0), QVariant(QString()));
    // A value that is no list is returned as it is, whatever the index.
    EXPECT_EQ(VarItem(42, 3), QVariant(42));
    EXPECT_EQ(VarItemByName(row, u8("ort"), QString()), QVariant(u8("Bonn")));
    EXPECT_EQ(VarItemByName(row, u8("plz"), QString()), QVariant(QString()));
    // Here the names are passed separately, so the values start at index 0. Blanks around a name
    // and its case do not matter.
    const QVariantList values{u8("Meier"), u8("Bonn")};
    EXPECT_EQ(VarItemByName(values, u8("Name"), u8("name; ort")), QVariant(u8("Meier")));
    EXPECT_EQ(VarItemByName(values, u8("ORT"), u8("name; ort")), QVariant(u8("Bonn")));
    EXPECT_EQ(RepeatChar(QLatin1Char('-'), 3), u8("---"));
    EXPECT_EQ(RepeatChar(QLatin1Char('-'), 0), QString());
    EXPECT_EQ(RepeatChar(QLatin1Char('-'), -2), QString());
}

} // namespace
