// The edit field on real widgets: formats and their key filter, the date mask while
// focused, Enter and Escape, the item list with its search, height and placement,
// the button actions, and a bound field on an in-memory table.

#include "controls/sDBCtrl.h"
#include "controls/SelOperator.h"

#include "basis/BasisDefs.h"
#include "basis/DateTime.h"
#include "basis/Exceptions.h"
#include "data/sTable.h"
#include "forms/SDATE.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/MemTable.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "tests/dbsupport/TestDatabase.h"
#include "tests/support/WhenModalShown.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Two edits one above the other on a shown dialog, ready for key events once the constructor
// returns: the first one has the focus. The second is mostly the place the focus goes to when a
// test has to leave the first.
struct EditForm {
    EditForm()
    {
        auto* layout = new QVBoxLayout(&form);
        first = new TsEdit(&form);
        // The button test relies on this name: the button of ED_1 must be called SB_ED_1.
        first->setObjectName(QStringLiteral("ED_1"));
        second = new TsEdit(&form);
        second->setObjectName(QStringLiteral("ED_2"));
        layout->addWidget(first);
        layout->addWidget(second);
        form.show();
        // Only a widget in the active window gets the keyboard focus, so the window is activated
        // before setFocus; processEvents then delivers what is still queued before a test sends
        // keys.
        QApplication::setActiveWindow(&form);
        first->setFocus();
        QApplication::processEvents();
    }
    // Both edits are children of the dialog, which deletes them; the raw pointers below are valid
    // as long as the form lives.
    QDialog form;
    TsEdit* first = nullptr;
    TsEdit* second = nullptr;
};

TEST(CheckKeyTest, FormatsLetThroughTheirCharacters)
{
    // The N12.2 case expects a typed point to become a comma, the German decimal separator. The
    // default locale holds for the whole process, so it is set to the C locale again at the end.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        const char* format;
        char16_t typed;
        bool passes;
        char16_t becomes;
    };
    // A refused key keeps its value, as 'a' under N9.0 does, while an accepted one may be
    // replaced: 'x' under A3XYZ becomes 'X'. The control character 8, backspace, passes even a
    // numeric format, and an empty format lets '%' through.
    const Case cases[] = {
        {"N9.0", u'7', true, u'7'},  {"N9.0", u'a', false, u'a'}, {"N12.2", u'.', true, u','},
        {"n4", u'-', true, u'-'},    {"D10", u'3', true, u'3'},   {"D10", u'x', false, u'x'},
        {"N9.0", 8, true, 8},        {"A3XYZ", u'X', true, u'X'}, {"A3XYZ", u'x', true, u'X'},
        {"A3XYZ", u'q', false, u'q'}, {"C20", u'q', true, u'q'}, {"", u'%', true, u'%'},
    };
    for (const Case& c : cases) {
        // CheckKey changes the key it is given, so each case works on a fresh one and checks both
        // the result and the character left in it.
        QChar key(c.typed);
        EXPECT_EQ(CheckKey(key, QString::fromLatin1(c.format)), c.passes) << c.format << " " << char(c.typed);
        EXPECT_EQ(key, QChar(c.becomes)) << c.format;
    }
    QLocale::setDefault(QLocale::c());
}

TEST(EditFieldTest, TypedCharactersPassTheFormat)
{
    EditForm f;
    f.first->SetEditMask(QStringLiteral("A3XYZ"));
    // Traced: x becomes X, q is not among the letters, y and z become Y and Z, and the second z no
    // longer fits into the three places.
    QTest::keyClicks(f.first, QStringLiteral("xqyzz"));
    EXPECT_EQ(f.first->text(), QStringLiteral("XYZ"));
    f.first->SetEditMask(QStringLiteral("N9.0"));
    // Without this the text typed under the former format would still stand in front of the new
    // digits.
    f.first->clear();
    QTest::keyClicks(f.first, QStringLiteral("1a2"));
    EXPECT_EQ(f.first->text(), QStringLiteral("12"));
    f.first->SetEditMask(QStringLiteral("U"));
    f.first->clear();
    QTest::keyClicks(f.first, QStringLiteral("abc"));
    EXPECT_EQ(f.first->text(), QStringLiteral("ABC"));
    f.first->SetEditMask(QStringLiteral("P"));
    EXPECT_EQ(f.first->echoMode(), QLineEdit::Password);
    f.first->SetEditMask(QStringLiteral("M99.99;1;_"));
    EXPECT_FALSE(f.first->inputMask().isEmpty());
    // The same edit goes from one format to the next, so C5 must also take away the input mask
    // that the M format has just set.
    f.first->SetEditMask(QStringLiteral("C5"));
    EXPECT_TRUE(f.first->inputMask().isEmpty());
    EXPECT_EQ(f.first->maxLength(), 5);
}

TEST(EditFieldTest, EnterMovesOnWithCrAndEscapeRestoresTheEnteredText)
{
    EditForm f;
    f.first->setText(QStringLiteral("vorher"));
    // The first edit was entered while still empty. Leaving it and coming back makes "vorher" the
    // text it was entered with, which is the one Escape has to restore.
    f.second->setFocus();
    f.first->setFocus();
    QApplication::processEvents();
    // End puts the cursor behind the text and drops any selection, so the edit holds "vorherxyz"
    // before Escape.
    QTest::keyClick(f.first, Qt::Key_End);
    QTest::keyClicks(f.first, QStringLiteral("xyz"));
    QTest::keyClick(f.first, Qt::Key_Escape);
    EXPECT_EQ(f.first->text(), QStringLiteral("vorher"));
    QTest::keyClick(f.first, Qt::Key_Return);
    EXPECT_TRUE(f.second->hasFocus());
    // With CR off, Enter must leave the focus where it is; the first edit above still had its
    // default and moved on.
    f.second->CR = false;
    QTest::keyClick(f.second, Qt::Key_Return);
    EXPECT_TRUE(f.second->hasFocus());
}

TEST(EditFieldTest, DateMaskWhileFocusedAndFormattedWhenLeft)
{
    EditForm f;
    f.first->SetEditMask(QStringLiteral("D10"));
    // The date mask belongs to the time between entering and leaving, so the edit is entered anew
    // after its format was set.
    f.second->setFocus();
    f.first->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(f.first->inputMask().isEmpty());
    // Typing starts at the first place of the mask. The eight digits fill day, month and year, and
    // the separators are skipped: 24122026 gives 24.12.2026.
    QTest::keyClick(f.first, Qt::Key_Home);
    QTest::keyClicks(f.first, QStringLiteral("24122026"));
    f.second->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(f.first->inputMask().isEmpty());
    EXPECT_EQ(f.first->text(), QStringLiteral("24.12.2026"));
    // The mask can be asked for without an edit: D16 has hours and minutes behind a four-digit
    // year, D8 only two digits for the year.
    EXPECT_EQ(TsCustomEdit::DateMaskOf(QStringLiteral("D16")), QStringLiteral("!09/09/0000\\ 90:00;1;_"));
    EXPECT_EQ(TsCustomEdit::DateMaskOf(QStringLiteral("D8")), QStringLiteral("!09/09/00;1;_"));
}

TEST(EditFieldTest, ComboListCyclesItemsByTheirFirstLetter)
{
    EditForm f;
    f.first->SetButtonStyle(ebsComboList);
    f.first->SetItems({QStringLiteral("Apfel"), QStringLiteral("Birne"), QStringLiteral("Banane")});
    QStringList shown;
    for (int i = 0; i < 3; ++i) {
        // Each press goes on from the item shown: Birne, then Banane, then past the end and round
        // to Birne again. Apfel is skipped.
        QTest::keyClick(f.first, Qt::Key_B);
        shown << f.first->text();
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Birne"), QStringLiteral("Banane"), QStringLiteral("Birne")}));
    // The second argument is the index the search starts behind, -1 for the whole list. A start
    // beyond the last index, such as 5 with three items, begins at the top again. Case counts
    // here: "b" finds nothing, although the B key without Shift does find Birne above.
    EXPECT_EQ(f.first->FindItem(QStringLiteral("Ba"), -1), 2);
    EXPECT_EQ(f.first->FindItem(QStringLiteral("A"), 5), 0);
    EXPECT_EQ(f.first->FindItem(QStringLiteral("b"), -1), -1);
}

TEST(EditFieldTest, ItemListHeightSelectionAndEnter)
{
    EditForm f;
    f.first->SetButtonStyle(ebsCombo);
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QStringLiteral("Eintrag %1").arg(i);
    struct Case {
        QStringList items;
        int rows;
    };
    // Up to ten items the list is as high as its items, beyond that it stays at ten rows. With
    // rows of 16 pixels, twelve items would give 10 * 16 + 4 = 164 and three items 3 * 16 + 4 =
    // 52.
    for (const Case& c : {Case{twelve, 10}, Case{twelve.mid(0, 3), 3}}) {
        f.first->SetItems(c.items);
        f.first->DropDown();
        ASSERT_TRUE(f.first->DroppedDown());
        // A font higher than kItemHeight makes the rows higher, so the expected height depends on
        // the font in use.
        const int rowHeight = std::max(TsPopup::kItemHeight, QFontMetrics(f.first->font()).height());
        EXPECT_EQ(f.first->Popup()->height(), c.rows * rowHeight + 4);
        EXPECT_GE(f.first->Popup()->width(), f.first->width());
        f.first->CloseUp(false);
        EXPECT_FALSE(f.first->DroppedDown());
    }
    // Enter takes the selected item; with none selected the edit becomes empty.
    f.first->setText(QStringLiteral("Eintrag 2"));
    // The list still holds the three items of the last case. It opens on the item equal to the
    // text, index 1; Down goes to index 2 and Enter takes "Eintrag 3".
    QTest::keyClick(f.first, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(f.first->DroppedDown());
    EXPECT_EQ(f.first->Popup()->currentRow(), 1);
    QTest::keyClick(f.first, Qt::Key_Down);
    QTest::keyClick(f.first, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(f.first->text(), QStringLiteral("Eintrag 3"));
    // A text that is no item selects no row, and Enter then replaces it by the empty text instead
    // of keeping it.
    f.first->setText(QStringLiteral("nichts davon"));
    f.first->DropDown();
    EXPECT_EQ(f.first->Popup()->currentRow(), -1);
    QTest::keyClick(f.first, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(f.first->text().isEmpty());
}

TEST(EditFieldTest, ItemListStaysOnTheScreen)
{
    // The screen is passed in as a rectangle, so the placement is checked without depending on the
    // real screen.
    const QRect screen(0, 0, 1280, 1024);
    const QSize list(200, 114);
    struct Case {
        QPoint below;
        QPoint expected;
    };
    // At the right edge 1200 + 200 exceeds 1280, and the list moves to 1280 - 200 - 10 = 1070,
    // leaving 10 pixels free. Near the bottom 1000 + 114 exceeds 1024, so it goes up by the edit's
    // height of 21 and its own 114, to 865.
    const Case cases[] = {
        {{100, 300}, {100, 300}},   // below the edit
        {{1200, 300}, {1070, 300}}, // moved left at the right edge
        {{-30, 300}, {0, 300}},     // never left of the screen
        {{100, 1000}, {100, 1000 - 21 - 114}}, // above near the bottom
    };
    for (const Case& c : cases)
        EXPECT_EQ(TsCustomEdit::PopupPosition(c.below, 21, list, screen), c.expected) << c.below.x() << "," << c.below.y();
}

TEST(EditFieldTest, ButtonStylesAndTheirActions)
{
    EditForm f;
    QStringList services;
    // The handler sits on the shared BasisDefs and refers to the local list, so it is taken off
    // again at the end of the test.
    BasisDefs->OnService = [&](const ServiceRequest& request, QString&) {
        services << request.name + QLatin1Char('|') + request.start;
    };
    int clicks = 0;
    // The button asks this handler first, and ok = true lets the style's own action follow.
    f.first->OnButtonClick = [&](QObject*, const QString&, bool& ok) {
        ++clicks;
        ok = true;
    };
    f.first->setText(QStringLiteral("www.example.org"));
    struct Case {
        TsEditButtonStyle style;
        const char* service;
        const char* hintId;
    };
    // The expected service is written as name|start. The web, mail and phone styles pass the
    // edit's text as start, the grid button passes none, and the dialog styles request no service.
    const Case cases[] = {
        {ebsHttp, "HTTP|www.example.org", "Homepage"}, {ebsMail, "Mailto|www.example.org", "Mail"},
        {ebsPhone, "TELEFON|www.example.org", "Telefon"}, {ebsGridButton, "kxGridBtn.dll|", "Tabelle"},
        {ebsDialog, "", "Dialog"}, {ebsOpenFile, "", "Öffnen Dialog"}, {ebsSaveFile, "", "Speichern Dialog"},
    };
    for (const Case& c : cases) {
        // Emptied for each style, so a request of the one before cannot count for this one.
        services.clear();
        f.first->SetButtonStyle(c.style);
        ASSERT_NE(f.first->Button(), nullptr);
        EXPECT_EQ(f.first->Button()->objectName(), QStringLiteral("SB_ED_1"));
        EXPECT_EQ(f.first->Button()->toolTip(), QString::fromUtf8(c.hintId));
        QTest::mouseClick(f.first->Button(), Qt::LeftButton);
        EXPECT_EQ(services.join(QString()), QString::fromUtf8(c.service)) << int(c.style);
    }
    // Each of the seven styles must have called the handler exactly once; F4 below adds the eighth
    // call, even though that one is refused.
    EXPECT_EQ(clicks, 7);
    // ok = false keeps the date dialog closed; F4 is the button too.
    f.first->SetButtonStyle(ebsDate);
    f.first->OnButtonClick = [&](QObject*, const QString&, bool& ok) {
        ++clicks;
        ok = false;
    };
    QTest::keyClick(f.first, Qt::Key_F4);
    EXPECT_EQ(clicks, 8);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Going back to no style must remove the button itself, not just its action.
    f.first->SetButtonStyle(ebsNone);
    EXPECT_EQ(f.first->Button(), nullptr);
    BasisDefs->OnService = nullptr;
}

// Two edits bound to the number and the name of a two-row table. The members are destroyed in
// reverse order, so the edits go before the source and the source before the table.
class BoundEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.FieldDefs().Add(QStringLiteral("NR"), ds::FieldType::Integer);
        table.FieldDefs().Add(QStringLiteral("NAME"), ds::FieldType::String, 10);
        table.FieldDefs().Add(QStringLiteral("SEIT"), ds::FieldType::DateTime);
        table.CreateTable();
        table.Open();
        // The number 0 is there on purpose: the first edit has to show it as an empty text.
        table.AppendRow({0, QStringLiteral("Meier"), QVariant()});
        table.AppendRow({7, QStringLiteral("Schulz"), QVariant()});
        // The edits are bound while the table stands on Meier, the row the tests start from.
        table.First();
        source.SetDataSet(&table);
        f.first->SetDataSource(&source);
        f.first->SetDataField(QStringLiteral("NR"));
        f.second->SetDataSource(&source);
        f.second->SetDataField(QStringLiteral("NAME"));
    }
    ds::MemTable table;
    ds::DataSource source;
    EditForm f;
};

TEST_F(BoundEditTest, FieldFormatsTypingAndEscape)
{
    // No format was set on either edit; both come from the field: an integer gives N9.0, a string
    // of size 10 gives C10 and with it the length limit.
    EXPECT_EQ(f.first->FormatText(), QStringLiteral("N9.0"));
    EXPECT_EQ(f.first->text(), QString()); // 0 shows as the empty text
    EXPECT_EQ(f.second->FormatText(), QStringLiteral("C10"));
    EXPECT_EQ(f.second->maxLength(), 10);
    f.second->setFocus();
    QApplication::processEvents();
    QTest::keyClick(f.second, Qt::Key_End);
    QTest::keyClicks(f.second, QStringLiteral("x"));
    // The first typed character is enough to put the table into the edit state, before the edit is
    // left.
    EXPECT_EQ(table.State(), ds::DataSetState::Edit);
    QTest::keyClick(f.second, Qt::Key_Escape);
    EXPECT_EQ(f.second->text(), QStringLiteral("Meier"));
    // After Escape the restored text is replaced by the next key, not continued: the value posted
    // below is "n" and not "Meiern".
    QTest::keyClicks(f.second, QStringLiteral("n"));
    // The edit is left before Post, so that its text has been handed to the field by then.
    f.first->setFocus();
    QApplication::processEvents();
    table.Post();
    EXPECT_EQ(table.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("n"));
}

TEST_F(BoundEditTest, LastFieldPostsAndPageDownMoves)
{
    f.second->SetLastField(true);
    f.second->setFocus();
    QApplication::processEvents();
    // Selects the old name, so that "Lang" replaces it instead of being added to it.
    QTest::keyClick(f.second, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f.second, QStringLiteral("Lang"));
    // Leaving the last field with Tab posts the record: the table is back in the browse state
    // without a call of Post here.
    QTest::keyClick(f.second, Qt::Key_Tab);
    EXPECT_EQ(table.State(), ds::DataSetState::Browse);
    EXPECT_EQ(table.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Lang"));
    // Tab has moved the focus away, and the record keys have to reach this edit.
    f.second->setFocus();
    QApplication::processEvents();
    QTest::keyClick(f.second, Qt::Key_PageDown);
    EXPECT_EQ(f.second->text(), QStringLiteral("Schulz"));
    QTest::keyClick(f.second, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(f.second->text(), QStringLiteral("Lang"));
}

// A date edit round trip on one bound field: shown by its format, kept under the
// date mask while focused, left unchanged without an error, and a typed date is
// stored and shown by the same format again.
struct DateRoundTrip {
    QString shown;        // the value shown by the field's format
    QString typed;        // digits typed over the whole masked text
    TDateTime stored;     // the field's value after leaving
    QString shownTyped;   // what the edit shows afterwards
};

// Expects an open table in the browse state, standing on the record to check. The edit is left
// twice: first untouched, which must change nothing, then with a typed date. The change is never
// posted.
void CheckDateRoundTrip(ds::DataSet& data, ds::DataSource& source, const QString& field, const DateRoundTrip& c)
{
    // Names the field in every failure below, since several fields run through the same checks.
    SCOPED_TRACE(field.toStdString());
    EditForm f;
    // The edit is bound while it is not focused, so the first check sees the field's format and
    // not the mask.
    f.second->setFocus();
    f.first->SetDataSource(&source);
    f.first->SetDataField(field);
    EXPECT_EQ(f.first->text(), c.shown);

    f.first->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(f.first->inputMask().isEmpty());
    // With an input mask, text() leaves out blank places, while displayText() gives what the user
    // sees.
    EXPECT_EQ(f.first->displayText(), c.shown);
    // The date is checked while the focus changes, so an input error would come out of setFocus
    // itself.
    EXPECT_NO_THROW(f.second->setFocus());
    QApplication::processEvents();
    EXPECT_EQ(f.first->text(), c.shown);
    // Merely entering and leaving must not start an edit of the record.
    EXPECT_EQ(data.State(), ds::DataSetState::Browse);

    f.first->setFocus();
    QApplication::processEvents();
    // The digits overwrite the masked text from its start. Eight digits behind a date with a time
    // replace only the date: 03042024 over 01.02.2025 10:30 gives 03.04.2024 10:30.
    QTest::keyClick(f.first, Qt::Key_Home);
    QTest::keyClicks(f.first, c.typed);
    EXPECT_NO_THROW(f.second->setFocus());
    QApplication::processEvents();
    EXPECT_EQ(data.FieldByName(field)->AsDateTime(), c.stored);
    EXPECT_EQ(f.first->text(), c.shownTyped);
    // Drops the typed date, so the next call finds the table in the browse state it checks for.
    data.Cancel();
}

TEST(BoundDateEditTest, MemTableDatesShowByTheirFormat)
{
    ds::MemTable table;
    table.FieldDefs().Add(QStringLiteral("TAG"), ds::FieldType::Date);
    table.FieldDefs().Add(QStringLiteral("ZEIT"), ds::FieldType::DateTime);
    table.CreateTable();
    table.Open();
    // A date with a time is the sum of both parts; the pure date field beside it must show no
    // time.
    table.AppendRow({EncodeDate(2025, 2, 1), EncodeDate(2025, 2, 1) + EncodeTime(10, 30, 0)});
    table.First();
    ds::DataSource source(&table);
    CheckDateRoundTrip(table, source, QStringLiteral("TAG"),
                       {QStringLiteral("01.02.2025"), QStringLiteral("03042024"), EncodeDate(2024, 4, 3),
                        QStringLiteral("03.04.2024")});
    CheckDateRoundTrip(table, source, QStringLiteral("ZEIT"),
                       {QStringLiteral("01.02.2025 10:30"), QStringLiteral("030420241745"),
                        EncodeDate(2024, 4, 3) + EncodeTime(17, 45, 0), QStringLiteral("03.04.2024 17:45")});
}

TEST(BoundDateEditTest, DatabaseDatesShowByTheirFormat)
{
    // DATE of dialect 1 holds the time as well, like TIMESTAMP.
    TestDatabase db(QStringLiteral("CREATE TABLE TERMINE (NR INTEGER NOT NULL PRIMARY KEY, AM DATE, UM TIMESTAMP);\n"
                                   "INSERT INTO TERMINE VALUES (1, '01.02.2025 10:30', '01.02.2025 10:30');\n"));
    TsTable table;
    // The database is declared before the table and so outlives it.
    table.SetDatabase(&db.Db());
    table.SetLocking(false);
    table.SetSQLText(QStringLiteral("select NR, AM, UM from TERMINE"));
    table.Open();
    ds::DataSource source(&table);
    // Typing over the date leaves the time as it was.
    const DateRoundTrip typed{QStringLiteral("01.02.2025 10:30"), QStringLiteral("03042024"),
                              EncodeDate(2024, 4, 3) + EncodeTime(10, 30, 0), QStringLiteral("03.04.2024 10:30")};
    CheckDateRoundTrip(table, source, QStringLiteral("AM"), typed);
    CheckDateRoundTrip(table, source, QStringLiteral("UM"), typed);
}

// A date chosen in the date dialog shows in the edit and reaches the field.
TEST(BoundDateEditTest, TheDateDialogsChoiceShowsAndIsStored)
{
    ds::MemTable table;
    table.FieldDefs().Add(QStringLiteral("TAG"), ds::FieldType::Date);
    table.CreateTable();
    table.Open();
    table.AppendRow({EncodeDate(2025, 2, 1)});
    table.First();
    ds::DataSource source(&table);
    EditForm f;
    f.second->setFocus();
    f.first->SetDataSource(&source);
    f.first->SetDataField(QStringLiteral("TAG"));
    f.first->SetButtonStyle(ebsDate);
    f.first->setFocus();
    QApplication::processEvents();
    // Prepared before F4 is pressed, because the key click does not return until the modal dialog
    // has been closed.
    WhenModalShown<TsDatum>([](TsDatum& dialog) {
        // The dialog has to open on the edit's date, not on today.
        EXPECT_EQ(dialog.ED_Kalender->selectedDate(), QDate(2025, 2, 1));
        dialog.ED_Kalender->setSelectedDate(QDate(2024, 4, 3));
        dialog.Confirm();
    });
    QTest::keyClick(f.first, Qt::Key_F4);
    // The focus comes back with the form's window.
    QApplication::setActiveWindow(&f.form);
    QApplication::processEvents();
    EXPECT_TRUE(f.first->hasFocus());
    EXPECT_EQ(f.first->text(), QStringLiteral("03.04.2024"));
    // Leaving the edit hands the chosen date to the field, and the mask's check must accept what
    // the dialog has put in.
    EXPECT_NO_THROW(f.second->setFocus());
    QApplication::processEvents();
    EXPECT_EQ(table.FieldByName(QStringLiteral("TAG"))->AsDateTime(), EncodeDate(2024, 4, 3));
    EXPECT_EQ(f.first->text(), QStringLiteral("03.04.2024"));
    table.Cancel();
}

// An emptied date is no wrong date: leaving it clears the field without an error,
// and leaving an empty one changes nothing.
TEST(BoundDateEditTest, AnEmptyDateIsNoInputError)
{
    ds::MemTable table;
    table.FieldDefs().Add(QStringLiteral("ZEIT"), ds::FieldType::DateTime);
    table.CreateTable();
    table.Open();
    table.AppendRow({EncodeDate(2025, 2, 1) + EncodeTime(10, 30, 0)});
    // The second row is for the other half of the test: a date that was empty from the start.
    table.AppendRow({QVariant()});
    table.First();
    ds::DataSource source(&table);
    EditForm f;
    f.second->setFocus();
    f.first->SetDataSource(&source);
    f.first->SetDataField(QStringLiteral("ZEIT"));

    f.first->setFocus();
    QApplication::processEvents();
    QTest::keyClick(f.first, Qt::Key_A, Qt::ControlModifier);
    // Only the digits go; the separators of the mask stay, and such a text must still count as
    // empty.
    QTest::keyClick(f.first, Qt::Key_Delete);
    EXPECT_NO_THROW(f.second->setFocus());
    QApplication::processEvents();
    // The field becomes null, not some zero date.
    EXPECT_TRUE(table.FieldByName(QStringLiteral("ZEIT"))->IsNull());
    EXPECT_EQ(f.first->text(), QString());
    // The emptied date is dropped before the table moves to the other row.
    table.Cancel();

    table.Last();
    EXPECT_EQ(f.first->text(), QString());
    f.first->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(f.first->displayText(), QStringLiteral("__.__.____ __:__"));
    EXPECT_NO_THROW(f.second->setFocus());
    QApplication::processEvents();
    EXPECT_EQ(f.first->text(), QString());
    // Leaving an already empty date must not write null again and so start an edit.
    EXPECT_EQ(table.State(), ds::DataSetState::Browse);
}

// A typed text that is no date is still refused when the edit is left.
TEST(BoundDateEditTest, AnUnreadableDateIsRefused)
{
    EditForm f;
    f.first->SetEditMask(QStringLiteral("D10"));
    f.second->setFocus();
    f.first->setFocus();
    QApplication::processEvents();
    QTest::keyClick(f.first, Qt::Key_Home);
    // Reads as day 31, month 13 and no year, which is no date.
    QTest::keyClicks(f.first, QStringLiteral("3113"));
    // The exception passes through setFocus to the caller, and the focus must then still be in the
    // refused edit.
    EXPECT_THROW(f.second->setFocus(), Exception);
    QApplication::processEvents();
    EXPECT_TRUE(f.first->hasFocus());
    // An empty date may be left, so clearing it lets the focus go before the form is destroyed.
    f.first->clear();
    f.second->setFocus();
}

} // namespace
