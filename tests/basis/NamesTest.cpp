/*
 * Checks two helpers for names: SplitNames cuts a text at semicolons, trims the blanks around each
 * name and drops empty ones, and SameName compares two names without regard to case, while a
 * trailing blank still makes them differ.
 */
#include "basis/Names.h"

#include <gtest/gtest.h>

#include "tests/basis/BasisTestUtil.h"

namespace {

TEST(Names, SplitNamesDropsBlanksAndEmptyNames)
{
    struct Case {
        const char* text;
        QStringList names;
    };
    const Case cases[] = {
        {"", {}},
        {" ; ;", {}},
        {"KDNR", {u8("KDNR")}},
        {" NAME ; KDNR;;ORT ", {u8("NAME"), u8("KDNR"), u8("ORT")}},
        {"Straße;Mein Feld", {u8("Straße"), u8("Mein Feld")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitNames(u8(c.text)), c.names) << c.text;
}

TEST(Names, SameNameIgnoresCaseOnly)
{
    EXPECT_TRUE(SameName(u8("kdnr"), u8("KDNR")));
    // left(3) gives "GRÖ", so "Größe" is compared with "GRÖße": the umlaut folds, the ß is the
    // same.
    EXPECT_TRUE(SameName(u8("Größe"), u8("GRÖSSE").left(3) + u8("ße")));
    EXPECT_TRUE(SameName(u8("TsTable"), QLatin1StringView("TSTABLE")));
    EXPECT_TRUE(SameName(QLatin1StringView("TsEdit"), QLatin1StringView("tsedit")));
    EXPECT_TRUE(SameName(QString(), QString()));
    EXPECT_FALSE(SameName(u8("KDNR "), u8("KDNR")));
    EXPECT_FALSE(SameName(u8("NAME"), QLatin1StringView("NAME2")));
}

} // namespace
