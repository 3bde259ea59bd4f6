/*
 * Checks how a host's parameter text is parsed and looked up, and how a secret text keeps its
 * memory out of core dumps. The first part compares lookups with fixed expectations; the second
 * measures the process's own mappings before, during and after the life of the secrets.
 */
#include "basis/HostParams.h"
#include "basis/SecretText.h"

#include <QFile>
#include <gtest/gtest.h>

#include "tests/basis/BasisTestUtil.h"

namespace {

TEST(HostParams, ReadsTheTextOnceWithTheLookupRulesOfTheParameterText)
{
    // Mixes the line ends CR LF, CR and LF on purpose. A=b=c splits at the first equals sign, and
    // the second Zoom line must not replace 120.
    const THostParams params = THostParams::FromText(
        u8("Bedname=Anna\r\nZoom=120\rSprache=DEU\nleer=\nA=b=c\r\nohne Gleich\r\nZoom=999\r\n"
           "databasename=/daten/kunden.fdb\r\nDBUserName=ANNA\r\nDBPASSWORD=geheim\r\nDBpassword=zweites"));
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"Bedname", "Anna"}, {"BEDNAME", "Anna"}, {"zoom", "120"}, {"Sprache", "DEU"},
        {"leer", ""},        {"A", "b=c"},        {"ohne Gleich", ""}, {"fehlt", ""},
        // The credentials are not found by name, whatever their letter case.
        {"DatabaseName", ""}, {"dbusername", ""}, {"DBpassword", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(params.Value(u8(c.name)), u8(c.expected)) << c.name;
    // The credentials are reached through their own accessors, while Value gives an empty text for
    // the same names.
    EXPECT_EQ(params.DatabaseName(), u8("/daten/kunden.fdb"));
    EXPECT_EQ(params.UserName(), u8("ANNA"));
    EXPECT_EQ(params.Password().Text(), u8("geheim")) << "the first line of a name wins";
    EXPECT_FALSE(params.IsEmpty());

    EXPECT_TRUE(THostParams().IsEmpty());
    EXPECT_TRUE(THostParams::FromText(QString()).IsEmpty());
    EXPECT_FALSE(THostParams::FromText(u8("ohne Gleichheitszeichen")).IsEmpty()) << "a text without pairs is no empty call";
    for (const char* name : {"DatabaseName", "DBUSERNAME", "dbpassword"})
        EXPECT_TRUE(THostParams::IsCredentialName(u8(name))) << name;
    for (const char* name : {"DBpasswort", "Database", "Bedname", ""})
        EXPECT_FALSE(THostParams::IsCredentialName(u8(name))) << name;
}

// Kilobytes of the process's mappings that a core dump leaves out ("dd" in VmFlags).
long long dontDumpKilobytes()
{
    // Without this file, as on other systems, the result is -1 each time, so the final comparison
    // in the test still holds.
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    long long total = 0, size = 0;
    // Within a mapping the Size line comes before VmFlags, so size belongs to the mapping whose
    // flags are being read.
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (line.startsWith("Size:"))
            size = line.mid(5).trimmed().split(' ').first().toLongLong();
        else if (line.startsWith("VmFlags:") && line.split(' ').contains("dd"))
            total += size;
    }
    return total;
}

TEST(SecretText, KeepsItsTextInPagesACoreDumpLeavesOutAndGivesThemBack)
{
    const long long before = dontDumpKilobytes();
    {
        const TSecretText secret(u8("Geheim-4711"));
        EXPECT_EQ(secret.Text(), u8("Geheim-4711"));
#if defined(__linux__)
        EXPECT_TRUE(secret.KeptOutOfCoreDumps());
        EXPECT_GT(dontDumpKilobytes(), before);
#endif
        TSecretText copied(secret);
        EXPECT_EQ(copied.Text(), secret.Text());
        TSecretText moved(std::move(copied));
        EXPECT_EQ(moved.Text(), u8("Geheim-4711"));
        EXPECT_TRUE(copied.IsEmpty());
        moved = TSecretText();
        EXPECT_TRUE(moved.IsEmpty());
    }
    // The inner block has ended, so the original, the copy and the moved text are destroyed by
    // now.
    EXPECT_EQ(dontDumpKilobytes(), before) << "the pages go back with the text";
    EXPECT_TRUE(TSecretText(QStringView()).IsEmpty());
}

} // namespace
