/*
 * Exercises TBasisDefs as a registry: settings kept as ordered name=value lines, typed reads and
 * writes on top of them, named lists and a service hook. The typed accessors convert to and from
 * the same stored text, so the tests write through one accessor and check through another. Each
 * test but the last builds its own TBasisDefs, which keeps its changes away from the others. The
 * last one uses the global BasisDefs pointer, which must already be set when it runs.
 */
#include "basis/BasisDefs.h"
#include "basis/TextHelpers.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <gtest/gtest.h>

#include "tests/basis/BasisTestUtil.h"

#include <filesystem>

namespace {

TEST(Registry, SettingsFollowTheNameValueRules)
{
    TBasisDefs defs;
    // Construction already enters default settings; they are dropped so that the whole-list
    // comparisons below see only the lines written here.
    defs.SettingList.clear();
    defs.SetValue(u8("Bedname"), u8("Anna"));
    defs.SetValue(u8("Zoom"), u8("120"));
    defs.SetValue(u8("MandPfad"), u8("/daten/m1/"));
    EXPECT_EQ(defs.GetValue(u8("BEDNAME")), u8("Anna"));
    // An unknown name reads as the empty string, the same answer a removed setting gives, so a
    // caller cannot tell the two apart.
    EXPECT_EQ(defs.GetValue(u8("fehlt")), QString());

    // Rewriting keeps the place and takes the letter case of the write; new names go last.
    defs.SetValue(u8("ZOOM"), u8("150"));
    defs.SetValue(u8("Sprache"), u8("ENG"));
    EXPECT_EQ(defs.SettingList.lines(), (QStringList{u8("Bedname=Anna"), u8("ZOOM=150"), u8("MandPfad=/daten/m1/"),
                                                      u8("Sprache=ENG")}));

    // The empty value removes the line; GetInt then reads 0, SetInt 0 stores "0".
    defs.SetValue(u8("zoom"), QString());
    EXPECT_EQ(defs.SettingList.indexOfName(u8("Zoom")), -1);
    EXPECT_EQ(defs.GetInt(u8("Zoom")), 0);
    defs.SetInt(u8("Zoom"), 0);
    EXPECT_EQ(defs.GetValue(u8("Zoom")), u8("0"));
    // GetInt reads the leading number and ignores what follows it: "125%" gives 125.
    defs.SetValue(u8("Zoom"), u8("125%"));
    EXPECT_EQ(defs.GetInt(u8("Zoom")), 125);
    defs.SetInt(u8("Zoom"), -3);
    EXPECT_EQ(defs.GetValue(u8("Zoom")), u8("-3"));
    // Zoom stood second before it was removed; setting it again appends it at the end. text()
    // closes each line with CR LF, the last one included.
    EXPECT_EQ(defs.SettingList.text(), u8("Bedname=Anna\r\nMandPfad=/daten/m1/\r\nSprache=ENG\r\nZoom=-3\r\n"));
}

TEST(Registry, DatesAreStoredInTheLibraryFormat)
{
    TBasisDefs defs;
    // A TDateTime counts days and holds the time as a fraction of a day, so a date and a time are
    // joined by adding them.
    const TDateTime evening = EncodeDate(2023, 12, 24) + EncodeTime(18, 30, 0);
    defs.SetDate(u8("STARTDATUM"), evening);
    EXPECT_EQ(defs.GetValue(u8("startdatum")), u8("24.12.2023 18:30:00"));
    EXPECT_DOUBLE_EQ(defs.GetDate(u8("STARTDATUM")), evening);
    // A value without a time of day is stored as the date alone, not with 00:00:00 behind it.
    defs.SetDate(u8("STARTDATUM"), EncodeDate(2024, 1, 2));
    EXPECT_EQ(defs.GetValue(u8("STARTDATUM")), u8("02.01.2024"));
    defs.SetValue(u8("STARTDATUM"), u8("kein Datum"));
    // Unreadable text and a missing name both give 0. That is also the serial of 30.12.1899, so
    // this day cannot be told from "no date".
    EXPECT_EQ(defs.GetDate(u8("STARTDATUM")), 0);
    EXPECT_EQ(defs.GetDate(u8("fehlt")), 0);
}

TEST(Registry, HighlightColourReadsNamesAndNumbers)
{
    TBasisDefs defs;
    EXPECT_EQ(defs.GetValue(u8("StdHighColor")), u8("clLime"));
    // Three spellings of the same red. In the $ form the lowest byte is red, so $0000FF equals
    // decimal 255.
    for (const char* text : {"clRed", "$0000FF", "255"}) {
        defs.SetValue(u8("StdHighColor"), u8(text));
        EXPECT_EQ(TextToColor(defs.GetValue(u8("StdHighColor")), clLime), clRed) << text;
    }
    // An unknown colour name yields the fallback passed as second argument.
    defs.SetValue(u8("StdHighColor"), u8("grün"));
    EXPECT_EQ(TextToColor(defs.GetValue(u8("StdHighColor")), clLime), clLime);
}

TEST(Registry, CreationFactsDescribeTheHostAndTheLibrary)
{
    TBasisDefs defs;
    const QStringList names = [&] {
        QStringList list;
        for (const QString& line : defs.SettingList.lines())
            list.append(TextBefore(line, QLatin1Char('=')));
        return list;
    }();
    // The comparison includes the order, so a default that is added, dropped or moved in the
    // constructor shows up here.
    EXPECT_EQ(names, (QStringList{u8("StdHighColor"), u8("PROGVERSION"), u8("ProgName"), u8("ExePath"), u8("ExeName"),
                                  u8("Sprache"), u8("RechnerName"), u8("ProgDatum"), u8("ProductVersion")}));
    // The link /proc/self/exe names the running binary and exists on Linux; it gives the expected
    // values a source apart from the registry.
    const QFileInfo exe(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()));
    EXPECT_EQ(defs.GetValue(u8("ExeName")), exe.fileName());
    EXPECT_EQ(defs.GetValue(u8("ProgName")), exe.completeBaseName().toUpper());
    // The stored path ends with a separator, so a file name can be appended to it directly.
    EXPECT_EQ(defs.GetValue(u8("ExePath")), exe.absolutePath() + QDir::separator());
    EXPECT_EQ(defs.GetValue(u8("Sprache")), u8("DEU"));
    EXPECT_EQ(defs.GetValue(u8("RechnerName")), QSysInfo::machineHostName());
    EXPECT_EQ(defs.GetValue(u8("PROGVERSION")), u8(ZADU_VERSION));
    EXPECT_EQ(defs.GetValue(u8("ProductVersion")), u8(ZADU_VERSION));
    // The library is linked into this executable here, so its time is the executable's.
    const QString stamp = defs.GetValue(u8("ProgDatum"));
    EXPECT_TRUE(QRegularExpression(u8("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$")).match(stamp).hasMatch()) << qPrintable(stamp);
    EXPECT_EQ(stamp, exe.lastModified().toString(u8("dd.MM.yyyy hh:mm:ss")));
    EXPECT_EQ(defs.HighlightedControl, nullptr);
    EXPECT_EQ(defs.CurrentDatabase, nullptr);
    EXPECT_FALSE(defs.OnService);
    EXPECT_FALSE(defs.OnControlFocus);
}

TEST(Registry, NamedListsAndListValue)
{
    TBasisDefs defs;
    // NamedList hands out a reference to the stored list: lines assigned through it are what
    // ListValue reads later.
    NameValueList& bediener = defs.NamedList(u8("Bediener"));
    bediener.lines() = {u8("X=a, b ,c"), u8("Y=solo")};
    EXPECT_EQ(&defs.NamedList(u8("BEDIENER")), &bediener);
    struct Case {
        const char* list;
        QVariant key;
        int index;
        const char* expected;
    };
    // The index counts comma-separated items from 0 and each item is trimmed: in "a, b ,c" index 1
    // gives "b". Index -1 returns the whole value untrimmed, and an index past the end gives an
    // empty text. The last row names a list that does not exist yet, which the check after the
    // loop depends on.
    const Case cases[] = {
        {"Bediener", u8("X"), 1, "b"},
        {"Bediener", u8("x"), 0, "a"},
        {"Bediener", u8("X"), 2, "c"},
        {"Bediener", u8("X"), 3, ""},
        {"Bediener", u8("X"), -1, "a, b ,c"},
        {"Bediener", u8("Y"), 0, "solo"},
        {"Bediener", u8("Z"), 0, ""},
        {"Neu", u8("X"), 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(defs.ListValue(u8(c.list), c.key, c.index), u8(c.expected)) << c.list << " " << c.index;
    // Asking for a missing list created it, empty.
    NameValueList& created = defs.NamedList(u8("neu"));
    EXPECT_EQ(created.count(), 0);
    created.setValue(u8("7"), u8("sieben"));
    // The integer key 7 finds the line named "7", so keys are compared by their text.
    EXPECT_EQ(defs.ListValue(u8("Neu"), 7, -1), u8("sieben"));
}

TEST(Registry, ServiceRequestsAnswerEmptyWithoutAHook)
{
    TBasisDefs defs;
    ServiceRequest request;
    request.name = u8("kxGridBtn.dll");
    request.flag = true;
    // The old content proves that the call clears the result even when no hook is there to write
    // it.
    QString result = u8("stale");
    EXPECT_EQ(defs.RequestService(request, result), QString());
    EXPECT_EQ(result, QString());

    QString seenName;
    defs.OnService = [&](const ServiceRequest& r, QString& answer) {
        seenName = r.name;
        EXPECT_TRUE(answer.isEmpty()); // emptied before the hook runs
        answer = u8("gewählt");
    };
    result = u8("stale");
    // The answer arrives twice, as the return value and in the result argument, and both must
    // agree.
    EXPECT_EQ(defs.RequestService(request, result), u8("gewählt"));
    EXPECT_EQ(result, u8("gewählt"));
    EXPECT_EQ(seenName, u8("kxGridBtn.dll"));
}

TEST(Registry, InitializeIsIdempotent)
{
    TBasisDefs* current = BasisDefs;
    ASSERT_NE(current, nullptr);
    // Settings live in the object, so a repeated call that replaced it would lose them.
    BasisInitialize();
    EXPECT_EQ(BasisDefs, current);
}

} // namespace
