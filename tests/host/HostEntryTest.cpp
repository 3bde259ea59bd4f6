// showform in-process: settings copied from the parameter text, the dialog's
// buttons, keys and close box, the result buffer.

#include "host/HostEntry.h"

#include "tests/dbsupport/TestDatabase.h"
#include "tests/support/ScriptedMsgBox.h"
#include "tests/support/StandardErrorCapture.h"
#include "tests/support/WhenModalShown.h"

#include "basis/Exceptions.h"
#include "basis/sBasis.h"
#include "data/sTable.h"
#include "editor/sSelektion.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>

namespace {

// Runs action on the dialog once showform has opened it modally.
void WhenDialogShown(std::function<void(TForm1&)> action)
{
    // Call this before ShowFormEntry: that call returns only after the dialog has closed, so the
    // action must already be waiting.
    WhenModalShown<TForm1>(std::move(action));
}

// The name must be the object name of a button on the form, since the result of the search is used
// at once.
void Press(TForm1& form, const char* name) { form.findChild<QPushButton*>(QString::fromLatin1(name))->click(); }

std::string Show(const char* params, std::function<void(TForm1&)> action)
{
    WhenDialogShown(std::move(action));
    // The returned text is copied into a string, so a later call cannot change a result that is
    // still to be compared.
    return ShowFormEntry(0, params);
}

// The dialog connects whenever it has parameters: the lines of a test get the shared
// test database and a selection file of their own in front.
std::string WithDatabase(const char* params)
{
    // One directory for the whole run, so all calls name the same selection file; it is deleted
    // when the process ends.
    static QTemporaryDir dir;
    const QString head = QStringLiteral("DatabaseName=") + TestDatabase::Shared().Path() + QStringLiteral("\r\nSelektion=")
        + dir.filePath(QStringLiteral("host.sel")) + QStringLiteral("\r\n");
    // Only the head is converted. The test's own text is appended byte for byte, which lets bytes
    // such as 0x80 reach showform unchanged.
    return StringToAnsi(head).toStdString() + params;
}

// What OK returns when the selection carries no condition: its name, but no SQLWhere line.
const char* const alleAdressen = "ModalResult=True\r\nSelektion_Bezeichnung=Alle Adressen\r\n";

TEST(ShowForm, EndingsOfTheDialog)
{
    struct Case {
        const char* how;
        std::function<void(TForm1&)> action;
        std::string expected;
    };
    // Cancel and Escape answer "ModalResult=False", while the close box gives the bare "False"
    // that a failed connection gives too. A host can tell the two apart.
    const Case cases[] = {
        {"OK button", [](TForm1& f) { Press(f, "BT_OK"); }, alleAdressen},
        {"cancel button", [](TForm1& f) { Press(f, "BT_Cancel"); }, "ModalResult=False"},
        {"Escape", [](TForm1& f) { QTest::keyClick(&f, Qt::Key_Escape); }, "ModalResult=False"},
        {"close box", [](TForm1& f) { f.close(); }, "False"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(WithDatabase("Zoom=100\r\nSprache=DEU").c_str(), c.action), c.expected) << c.how;
    // No action is set up here, because the call has to return without a dialog that would need
    // closing.
    EXPECT_STREQ(ShowFormEntry(0, "DatabaseName=/nicht/da.fdb"), "False") << "a connection that does not come up";
}

TEST(ShowForm, NullParametersCountAsEmptyText)
{
    WhenDialogShown([](TForm1& f) {
        EXPECT_TRUE(f.HostParams().IsEmpty());
        Press(f, "BT_OK");
    });
    // Without parameters no selection is named either, so the Selektion_Bezeichnung line is
    // absent.
    EXPECT_STREQ(ShowFormEntry(0, nullptr), "ModalResult=True\r\n");
}

TEST(ShowForm, TwoCallsInARowAreIndependent)
{
    const std::string first = Show(WithDatabase("Sprache=DEU").c_str(), [](TForm1& f) { Press(f, "BT_OK"); });
    const char* second = nullptr;
    WhenDialogShown([](TForm1& f) { Press(f, "BT_Cancel"); });
    // The parameter string is a temporary that is gone after this line, while the result is read
    // two lines on. The returned text must therefore not point into the parameters.
    second = ShowFormEntry(0, WithDatabase("Sprache=ENG").c_str());
    EXPECT_EQ(first, alleAdressen);
    EXPECT_STREQ(second, "ModalResult=False");
    EXPECT_EQ(BasisDefs->GetValue("Sprache"), "ENG");
}

TEST(ShowForm, HandsTheCallsSettingsToTheDialog)
{
    // Bytes 80 to 9F are the Windows-1252 characters of those numbers.
    const std::string withDatabase = WithDatabase("ProgTitle=Kunden \x80 \x9F\rBedname=Anna\nohne Gleichheitszeichen");
    QString title, database, databaseByName;
    Show(withDatabase.c_str(), [&](TForm1& f) {
        // The name is asked for in lower case although the text spells it ProgTitle: lookup
        // ignores case.
        title = f.HostParams().Value(u"progtitle");
        database = f.HostParams().DatabaseName();
        databaseByName = f.HostParams().Value(u"DatabaseName");
        Press(f, "BT_Cancel");
    });
    EXPECT_EQ(title, QString::fromUtf8("Kunden \u20AC \u0178"));
    EXPECT_EQ(database, TestDatabase::Shared().Path());
    EXPECT_TRUE(databaseByName.isEmpty()) << "credentials are read through their own accessors only";
    EXPECT_EQ(BasisDefs->GetValue("ProgTitle"), QString::fromUtf8("Kunden \u20AC \u0178"));
    EXPECT_EQ(BasisDefs->GetValue("Bedname"), "Anna");
}

TEST(CopyHostSettings, CopiesAndClearsTheHostSettings)
{
    // Three starting values for three outcomes: Design is cleared, Mandname is replaced, and
    // BED_PROG, which does not belong to the copied settings, stays.
    BasisDefs->SetValue("Design", "blau");
    BasisDefs->SetValue("Mandname", "Alt");
    BasisDefs->SetValue("BED_PROG", "bleibt");
    CopyHostSettings(THostParams::FromText("design=\r\nmandname=Neu GmbH\nMANDPFAD=/daten/\rsprache=DEU"));
    EXPECT_EQ(BasisDefs->GetValue("Design"), "");
    // An empty value removes the entry from the list instead of leaving a name with no text.
    EXPECT_EQ(BasisDefs->SettingList.indexOfName("Design"), -1);
    EXPECT_EQ(BasisDefs->GetValue("Zoom"), "0") << "a missing zoom is stored as 0";
    EXPECT_EQ(BasisDefs->GetValue("Mandname"), "Neu GmbH");
    EXPECT_EQ(BasisDefs->GetValue("MandPfad"), "/daten/");
    EXPECT_EQ(BasisDefs->GetValue("ProgTitle"), "");
    EXPECT_EQ(BasisDefs->GetValue("BED_PROG"), "bleibt");

    // A second copy without Sprache has to clear the DEU that the first one stored, so nothing
    // carries over from call to call.
    CopyHostSettings(THostParams::FromText("Zoom=125%\r\n"));
    EXPECT_EQ(BasisDefs->GetInt("Zoom"), 125);
    EXPECT_EQ(BasisDefs->GetValue("Sprache"), "");
}

TEST(CopyHostSettings, TakesZoomsFrom50To400AndOthersAsNormalSizeWithANote)
{
    struct Case {
        const char* params;
        int stored;
        bool note;
    };
    // Both limits are included: 50 and 400 are kept, 49 and 401 become 100 with a note. The number
    // of twenty nines is too large for 64 bits and counts as invalid as well. A missing or empty
    // zoom is no mistake: it is stored as 0 without a note.
    const Case cases[] = {
        {"Zoom=50", 50, false},       {"Zoom=400", 400, false},    {"Zoom=125%", 125, false},
        {"Zoom=49", 100, true},       {"Zoom=401", 100, true},     {"Zoom=100000", 100, true},
        {"Zoom=-150", 100, true},     {"Zoom=gross", 100, true},   {"Zoom=99999999999999999999", 100, true},
        {"Sprache=DEU", 0, false},    {"Zoom=", 0, false},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that the note of one case is not found in the next.
        StandardErrorCapture stderrText;
        CopyHostSettings(THostParams::FromText(QString::fromLatin1(c.params)));
        EXPECT_EQ(BasisDefs->GetInt("Zoom"), c.stored) << c.params;
        const QByteArray note = stderrText.Text();
        EXPECT_EQ(note.contains("zwischen 50 und 400"), c.note) << c.params << ": " << note.constData();
    }
}

TEST(CopyHostSettings, SurvivesSeveralMegabytes)
{
    QString params = QStringLiteral("Zoom=90\r\n");
    // One line of 4 MiB without an equals sign. The setting after it shows that the text is read
    // to its end.
    params += QString(4 * 1024 * 1024, QLatin1Char('x'));
    params += QStringLiteral("\r\nMandname=Ende");
    CopyHostSettings(THostParams::FromText(params));
    EXPECT_EQ(BasisDefs->GetInt("Zoom"), 90);
    EXPECT_EQ(BasisDefs->GetValue("Mandname"), "Ende");
}

TEST(ShowForm, KeepsTheParentWindowForTheCallOnly)
{
    EXPECT_EQ(HostParentWindow(), 0u);
    std::uint32_t during = 0;
    WhenDialogShown([&during](TForm1& f) {
        during = HostParentWindow();
        Press(f, "BT_Cancel");
    });
    // The number only has to be recognisable again; outside the call the value is 0, before as
    // well as after.
    EXPECT_STREQ(ShowFormEntry(42, ""), "ModalResult=False");
    EXPECT_EQ(during, 42u);
    EXPECT_EQ(HostParentWindow(), 0u);
}

// A table refused for want of an operator asks the application to end while the
// dialog and a dialog of its own are open, and no event loop of the host runs: both
// close, the call returns, the process goes on and the next call works.
TEST(ShowForm, ARequestToEndTheApplicationClosesTheOpenDialogs)
{
    const QString savedOperator = BasisDefs->GetValue("BED_PROG");
    // With no operator set, the Edit below is refused.
    BasisDefs->SetValue("BED_PROG", QString());
    ScriptedMsgBox boxes;
    bool refused = false;
    int innerResult = -1;
    bool leftOpen = false;
    const std::string result = Show(WithDatabase("Sprache=DEU").c_str(), [&](TForm1& form) {
        const std::unique_ptr<fb::Database> db = TestDatabase::Shared().NewConnection();
        TsTable table;
        table.SetDatabase(db.get());
        table.SetTablename("KUNDEN");
        table.Open();
        try {
            // Throws EAbort once the message has been shown and the end of the application
            // requested; caught here so that the callback can go on to open the inner dialog.
            table.Edit();
        } catch (const EAbort&) {
            refused = true;
        }
        QDialog inner(&form);
        inner.setModal(true);
        // Queued after the request: a dialog still open then is a failure, not a hang.
        QMetaObject::invokeMethod(&inner, [&] {
            if (inner.isVisible()) {
                leftOpen = true;
                inner.reject();
                form.reject();
            }
        }, Qt::QueuedConnection);
        // Opened only after the request was made, and still it has to be closed by it.
        innerResult = inner.exec();
    });
    BasisDefs->SetValue("BED_PROG", savedOperator);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(leftOpen);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, "Keine Berechtigung. Programm wird beendet");
    EXPECT_EQ(innerResult, QDialog::Rejected);
    // The same answer as for the close box, not the one for Cancel.
    EXPECT_EQ(result, "False");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(Show("", [](TForm1& f) { Press(f, "BT_Cancel"); }), "ModalResult=False");
}

// Does nothing; it serves as a handler whose address differs from SIG_DFL and SIG_IGN and so can
// be recognised.
void HangupSeen(int) {}

TEST(ShowForm, TheHostsSignalsAreItsOwnAgainWhenTheCallReturns)
{
    struct sigaction before[4];
    const int kept[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
    // Gives the host a handler of its own, so the comparison does not rest on default settings
    // alone.
    std::signal(SIGHUP, HangupSeen);
    // With a null new action, sigaction only reads the present one.
    for (int i = 0; i < 4; ++i)
        ::sigaction(kept[i], nullptr, &before[i]);
    // Whatever a library inside the dialog does to them.
    Show("Sprache=DEU", [](TForm1& f) {
        std::signal(SIGINT, SIG_IGN);
        std::signal(SIGTERM, HangupSeen);
        std::signal(SIGHUP, SIG_DFL);
        std::signal(SIGPIPE, SIG_IGN);
        Press(f, "BT_OK");
    });
    for (int i = 0; i < 4; ++i) {
        struct sigaction after {};
        ::sigaction(kept[i], nullptr, &after);
        EXPECT_EQ(after.sa_handler, before[i].sa_handler) << strsignal(kept[i]);
        EXPECT_EQ(after.sa_flags, before[i].sa_flags) << strsignal(kept[i]);
    }
    // The handler belongs to this test; later tests in the process get the default back.
    std::signal(SIGHUP, SIG_DFL);
}

} // namespace
