// The operator dialog: which controls show for each comparison and field type, the
// key filter of the value, its keys, and the value pick list over checked names.

#include "controls/SelOperator.h"

#include "basis/Exceptions.h"
#include "controls/FSelGrid.h"
#include "platform/fbclient/Database.h"
#include "tests/support/WhenModalShown.h"
#include "tests/dbsupport/TestDatabase.h"
#include "tests/support/ScriptedMsgBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace {

// The captions and values hold umlauts, so the literals are read explicitly as UTF-8.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

class LocaleScope {
public:
    // The old default is saved in the initialiser, before the body sets the new one. The
    // destructor puts it back on each way out of the scope, a failed ASSERT included.
    explicit LocaleScope(const QLocale& locale) : saved_(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

// Builds and shows the dialog for one comparison and field type. The field type is set before
// SetItemIndex, because that call works out which controls show from both. The value goes in
// before show(), since a value that holds text gets the focus on opening.
std::unique_ptr<TFOperation> Dialog(int index, const QString& type, const QString& value = {})
{
    auto form = std::make_unique<TFOperation>();
    form->FieldType = type;
    form->SetItemIndex(index);
    form->ED_Value->setText(value);
    form->show();
    return form;
}

void ClickItem(TFOperation& form, int index)
{
    auto* item = form.findChild<QRadioButton*>(QStringLiteral("RG_Vergleich_%1").arg(index));
    // Clicks near the left edge at half height, where the round mark sits; the middle of a wide
    // item may lie outside the part that reacts to the mouse.
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
}

TEST(OperatorDialog, ItemsInTwoColumnsWithTheNegationsOnTheRight)
{
    TFOperation form;
    // The order is the item index. The second seven are the counterparts of the first, seven
    // places on: 3 is "enthält" and 10 "enthält nicht", 6 is "leer" and 13 "nicht leer".
    const QStringList captions{u("gleich"),   u("größer"),  u("größer gleich"),  u("enthält"),
                               u("beginnt mit"), u("wie"), u("leer"), u("ungleich"), u("kleiner"),
                               u("kleiner gleich"), u("enthält nicht"), u("beginnt nicht mit"), u("nicht wie"),
                               u("nicht leer")};
    for (int i = 0; i < TFOperation::kItemCount; ++i) {
        auto* item = form.findChild<QRadioButton*>(QStringLiteral("RG_Vergleich_%1").arg(i));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), captions[i]);
    }
    EXPECT_EQ(form.ItemIndex(), 0);
    EXPECT_EQ(form.windowTitle(), u("Operation"));
    EXPECT_TRUE(form.BT_OK->isDefault());
}

// The ranges and lists come after the fourteen, each beside its negation.
TEST(OperatorDialog, RangesListsAndDayCountsComeAfterTheFourteen)
{
    auto form = Dialog(0, u("DATE"));
    // These follow as 14 to 18: two pairs of a comparison and its negation, then the day count,
    // which has no partner.
    const QStringList captions{u("zwischen"), u("nicht zwischen"), u("eine von"), u("keine von"),
                               u("Jahrestag in (Tagen)")};
    QRadioButton* last = nullptr;
    for (int k = 0; k < TFOperation::kExtraItemCount; ++k) {
        auto* item = form->findChild<QRadioButton*>(QStringLiteral("RG_Vergleich_%1").arg(TFOperation::kItemCount + k));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), captions[k]);
        auto* leer = form->findChild<QRadioButton*>(QStringLiteral("RG_Vergleich_6"));
        // "leer" is the last item of the left column, so lying under it means lying under the
        // whole older block.
        EXPECT_GT(item->y(), leer->y()) << k;
        // An odd k is the negation of the item before it and must be on the same line. At k = 1
        // the pointer already holds item 0 from the round before.
        if (k % 2 == 1) {
            EXPECT_EQ(item->y(), last->y()) << k;
        }
        last = item;
    }
    for (int index = 0; index < TFOperation::kAllItemCount; ++index) {
        form->SetItemIndex(index);
        // Only the two range comparisons need a second value, so its field and button must hide
        // again for the rest as the loop goes on.
        const bool range = index == TFOperation::kIndexBetween || index == TFOperation::kIndexNotBetween;
        EXPECT_EQ(form->ED_Value2->isVisible(), range) << index;
        EXPECT_EQ(form->SpeedButton2->isVisible(), range) << index;
        EXPECT_FALSE(form->SB_Relativ->isVisible()) << "no relative words given";
    }
    form->RelativeWords = {u("heute"), u("Monatsanfang-1M")};
    // The word button needs a comparison that takes a date. "leer" (6) takes no value, 18 takes a
    // number of days although the field is a date, and a CHAR field has no dates at all.
    for (const auto& [index, type, shown] : {std::tuple{0, "DATE", true}, std::tuple{14, "DATE", true},
                                             std::tuple{6, "DATE", false}, std::tuple{18, "DATE", false},
                                             std::tuple{0, "CHAR", false}}) {
        form->FieldType = u(type);
        form->SetItemIndex(index);
        EXPECT_EQ(form->SB_Relativ->isVisible(), shown) << index << " " << type;
    }
}

// The relative dates beside a date value go into the value field the user was in.
TEST(OperatorDialog, ARelativeDateFromTheMenuGoesIntoTheValueLastInUse)
{
    auto form = Dialog(TFOperation::kIndexBetween, u("DATE"));
    form->RelativeWords = {u("heute"), u("Monatsanfang-1M")};
    // The words were assigned after the dialog had worked out its controls, so the button appears
    // only after this call.
    form->ApplyVisibility();
    ASSERT_TRUE(form->SB_Relativ->isVisible());
    const auto choose = [&](QLineEdit* edit, const QString& word) {
        // The chosen word goes into the field that last had the focus, and processEvents lets the
        // dialog notice the change before the button is clicked.
        edit->setFocus();
        QApplication::processEvents();
        // Queued before the click because the open menu runs an event loop of its own inside
        // click(). The checks after choose() rely on the menu being finished by then.
        QTimer::singleShot(50, [word] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions())
                if (action->text() == word)
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            // If the word was not in the menu it is still open, and the click below would not
            // return.
            if (menu->isVisible())
                menu->close();
        });
        form->SB_Relativ->click();
    };
    choose(form->ED_Value, u("Monatsanfang-1M"));
    // The second choice must leave the first field alone; both are compared only after the two
    // choices.
    choose(form->ED_Value2, u("heute"));
    EXPECT_EQ(form->ED_Value->text(), u("Monatsanfang-1M"));
    EXPECT_EQ(form->ED_Value2->text(), u("heute"));
}

TEST(OperatorDialog, OkRefusesARangeWithoutTwoValuesAnEmptyListAndABadDayCount)
{
    struct Case {
        int index;
        const char* value;
        const char* second;
        const char* refusal; // nullptr: accepted
    };
    // A blank counts as a missing range value. A list is refused only when the field is empty: " ;
    // " is accepted although its parts are blank. The day count takes 366 but not 367 or a letter.
    // The last case shows that a plain comparison may be confirmed without a value.
    const Case cases[] = {
        {14, "1", "", "zwei Werte"},   {15, " ", "9", "zwei Werte"}, {14, "1", "9", nullptr},
        {16, "", "", "leer"},          {17, " ; ", "", nullptr},     {16, "a;b", "", nullptr},
        {18, "367", "", "0 und 366"}, {18, "x", "", "0 und 366"},   {18, "366", "", nullptr},
        {0, "", "", nullptr},
    };
    for (const Case& c : cases) {
        auto form = Dialog(c.index, u("INTEGER"), u(c.value));
        form->ED_Value2->setText(u(c.second));
        // New for each case, so the count holds only the boxes of this one click.
        ScriptedMsgBox boxes;
        form->BT_OK->click();
        if (c.refusal) {
            ASSERT_EQ(boxes.count(), 1) << c.index << " " << c.value;
            EXPECT_TRUE(boxes.last().text.contains(u(c.refusal))) << boxes.last().text.toStdString();
            EXPECT_TRUE(boxes.last().id.startsWith(u("SELOPERATOR_"))) << boxes.last().id.toStdString();
            // A refusal keeps the dialog open, so the user can correct the value.
            EXPECT_TRUE(form->isVisible());
        } else {
            EXPECT_EQ(boxes.count(), 0) << c.index << " " << c.value;
            EXPECT_EQ(form->result(), QDialog::Accepted);
        }
    }
}

TEST(OperatorDialog, AListOfNumbersTakesTheSeparator)
{
    auto form = Dialog(TFOperation::kIndexOneOf, u("INTEGER"));
    form->ED_Value->setFocus();
    // The semicolon passes the number filter for a list, while the letter is dropped: "1;2x"
    // becomes "1;2".
    QTest::keyClicks(form->ED_Value, u("1;2x"));
    EXPECT_EQ(form->ED_Value->text(), u("1;2"));
    // The same field with the same type now refuses the semicolon, so "1;2" becomes "12". The
    // filter must follow the comparison chosen at the time of the key and not the one the dialog
    // opened with.
    form->SetItemIndex(0);
    form->ED_Value->clear();
    QTest::keyClicks(form->ED_Value, u("1;2"));
    EXPECT_EQ(form->ED_Value->text(), u("12"));
}

TEST(OperatorDialog, VisibilityFollowsTheComparisonAndTheFieldType)
{
    // The tick for capitals belongs to "beginnt mit", "wie" and their negations, and only for
    // text; "C" and an empty type count as text. "enthält" never offers it. The value field hides
    // for "leer" and "nicht leer", whatever the type.
    struct Case {
        int index;
        const char* type;
        bool value, upper;
    } const cases[] = {
        {0, "CHAR", true, false},   {3, "CHAR", true, false},    {3, "", true, false},
        {4, "CHAR", true, true},    {4, "", true, true},         {4, "INTEGER", true, false},
        {5, "CHAR", true, true},    {11, "C", true, true},       {12, "", true, true},
        {12, "DATE", true, false},  {6, "CHAR", false, false},   {13, "FLOAT", false, false},
        {10, "CHAR", true, false},  {7, "INTEGER", true, false},
    };
    for (const Case& c : cases) {
        auto form = Dialog(c.index, u(c.type));
        const std::string what = std::to_string(c.index) + " " + c.type;
        EXPECT_EQ(form->ED_Value->isVisible(), c.value) << what;
        EXPECT_EQ(form->CB_GROSS->isVisible(), c.upper) << what;
        // The pick button stays even where the value field is hidden.
        EXPECT_TRUE(form->SpeedButton1->isVisible()) << what;
    }
}

TEST(OperatorDialog, ClickingAnotherComparisonShowsTheValueAgainAndKeepsTheTick)
{
    auto form = Dialog(4, u("CHAR"), u("Ber"));
    form->CB_GROSS->setChecked(true);
    // "leer" hides the value and the tick but must not clear them, since going back to 4 is
    // expected to bring both back as they were.
    ClickItem(*form, 6);
    EXPECT_EQ(form->ItemIndex(), 6);
    EXPECT_FALSE(form->ED_Value->isVisible());
    EXPECT_FALSE(form->CB_GROSS->isVisible());
    ClickItem(*form, 4);
    EXPECT_TRUE(form->ED_Value->isVisible());
    EXPECT_EQ(form->ED_Value->text(), u("Ber"));
    EXPECT_TRUE(form->CB_GROSS->isChecked());
}

TEST(OperatorDialog, TheFocusGoesToAValueThatHoldsText)
{
    auto withText = Dialog(0, u("CHAR"), u("x"));
    // The focus widget is known to the application only while a window is active, and activation
    // may take a moment, hence the wait.
    withText->activateWindow();
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == withText->ED_Value; }, 2000));
    // Closed before the second dialog opens, so that its value field can't be the one found with
    // the focus.
    withText->close();
    // Item 2 and not 0, so the focus is seen to go to the chosen comparison and not simply to the
    // first one.
    auto empty = Dialog(2, u("CHAR"));
    empty->activateWindow();
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() != nullptr; }, 2000));
    EXPECT_EQ(QApplication::focusWidget(), empty->findChild<QRadioButton*>("RG_Vergleich_2"));
}

TEST(OperatorDialog, TheKeyFilterOfTheValue)
{
    // A number field passes digits, signs and the decimal sign of the locale. With German settings
    // a typed dot turns into a comma, "1.5" to "1,5"; with US settings the comma of "1.5," is
    // dropped. INTEGER also takes a decimal sign, and signs pass at the end as well. CHAR, DATE
    // and an empty type are not filtered.
    struct Case {
        const char* type;
        QLocale locale;
        const char* typed;
        const char* result;
    } const cases[] = {
        {"FLOAT", QLocale(QLocale::German, QLocale::Germany), "1.5", "1,5"},
        {"FLOAT", QLocale(QLocale::German, QLocale::Germany), "-1,5a+", "-1,5+"},
        {"INTEGER", QLocale(QLocale::German, QLocale::Germany), "12x3", "123"},
        {"INTEGER", QLocale(QLocale::English, QLocale::UnitedStates), "1.5,", "1.5"},
        {"F", QLocale(QLocale::English, QLocale::UnitedStates), "ab 7", "7"},
        {"CHAR", QLocale(QLocale::German, QLocale::Germany), "1.5a ,x", "1.5a ,x"},
        {"DATE", QLocale(QLocale::German, QLocale::Germany), "1.2.2004", "1.2.2004"},
        {"", QLocale(QLocale::German, QLocale::Germany), "a.b", "a.b"},
    };
    for (const Case& c : cases) {
        // Declared before the dialog, so the locale holds from its creation until after it is
        // destroyed.
        const LocaleScope locale(c.locale);
        auto form = Dialog(0, u(c.type));
        // Typed key by key, because setText would go past the key filter.
        QTest::keyClicks(form->ED_Value, u(c.typed));
        EXPECT_EQ(form->ED_Value->text(), u(c.result)) << c.type << " " << c.typed;
    }
}

TEST(OperatorDialog, CheckKeyLetsTheEditingControlKeysThrough)
{
    const LocaleScope locale(QLocale(QLocale::German, QLocale::Germany));
    // The codes 8, 3, 22 and 24 are what backspace and Ctrl with C, V and X send. If the number
    // filter refused them, a number could be neither corrected nor pasted.
    for (const char16_t c : {u'\b', char16_t(3), char16_t(22), char16_t(24), u'0', u'9', u'+', u'-', u','}) {
        QChar key(c);
        EXPECT_TRUE(CheckKey(key, u"N9.0")) << int(c);
        // A key that passes must come out unchanged too, as the filter can replace a character;
        // the comma is already the German decimal sign.
        EXPECT_EQ(key, QChar(c));
    }
    for (const char16_t c : {char16_t(1), char16_t(26), u'e', u' ', u'/'}) {
        QChar key(c);
        EXPECT_FALSE(CheckKey(key, u"N15.2")) << int(c);
        // A fresh copy, so the refusal before it cannot influence this call. The same character is
        // free under a format that begins with C.
        QChar free(c);
        EXPECT_TRUE(CheckKey(free, u"C30"));
    }
    EXPECT_EQ(FormatForFieldType(u"FLOAT"), u("N15.2"));
    EXPECT_EQ(FormatForFieldType(u"INTEGER"), u("N9.0"));
    // Text types have no format, and an empty format means that the keys are not filtered.
    EXPECT_EQ(FormatForFieldType(u"CHAR"), QString());
    EXPECT_EQ(FormatForFieldType(u""), QString());
}

TEST(OperatorDialog, EnterConfirmsAndEscapeCancelsFromTheValue)
{
    for (const bool enter : {true, false}) {
        auto form = Dialog(0, u("CHAR"), u("x"));
        // Neither Accepted nor Rejected has this value, so a key that does not end the dialog
        // fails the check in both rounds.
        int result = -1;
        QObject::connect(form.get(), &QDialog::finished, [&](int r) { result = r; });
        QTest::keyClick(form->ED_Value, enter ? Qt::Key_Return : Qt::Key_Escape);
        EXPECT_EQ(result, enter ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST(OperatorDialog, ThePickListStatementTakesOnlyNames)
{
    // In dialect 1 double quotes don't mark names, so they are taken off and what remains must be
    // a plain name: "KUNDEN" passes and "Kunden Liste" doesn't. In dialect 3 the quotes stay, with
    // inner ones doubled, and blanks are allowed between them. Refused are lists, expressions,
    // aliases, reserved words such as ORDER, a leading digit, a line break, and empty names,
    // quoted or not.
    struct Case {
        const char* table;
        const char* field;
        int dialect;
        const char* statement; // empty: refused
    } const cases[] = {
        {"KUNDEN", "ORT", 1, "SELECT ORT FROM KUNDEN GROUP BY ORT"},
        {"kunden", "Ort_2$", 1, "SELECT Ort_2$ FROM kunden GROUP BY Ort_2$"},
        {"\"KUNDEN\"", "\"ORT\"", 1, "SELECT ORT FROM KUNDEN GROUP BY ORT"},
        {"\"Kunden Liste\"", "\"Ort\"", 3, "SELECT \"Ort\" FROM \"Kunden Liste\" GROUP BY \"Ort\""},
        {"\"A\"\"B\"", "X", 3, "SELECT X FROM \"A\"\"B\" GROUP BY X"},
        {"\"Kunden Liste\"", "ORT", 1, ""},
        {"KUNDEN", "ORT FROM RDB$DATABASE; --", 1, ""},
        {"KUNDEN", "ORT, PASSWORT", 1, ""},
        {"KUNDEN k", "ORT", 1, ""},
        {"KUNDEN", "(SELECT 1 FROM RDB$DATABASE)", 1, ""},
        {"KUNDEN", "\"ORT\" || \"X\"", 3, ""},
        {"KUNDEN", "\"\"", 3, ""},
        {"KUNDEN", "ORDER", 1, ""},
        {"", "ORT", 1, ""},
        {"KUNDEN", "", 1, ""},
        {"KUNDEN", "1ORT", 1, ""},
        {"KUNDEN", "O\nRT", 1, ""},
        {"A.B.C", "ORT", 1, ""},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.table) + " / " + c.field;
        // An empty statement in the table stands for a refusal, which has to come as an exception
        // and not as an empty string.
        if (*c.statement) {
            EXPECT_EQ(PickListStatement(u(c.table), u(c.field), c.dialect), u(c.statement)) << what;
        } else {
            EXPECT_THROW(PickListStatement(u(c.table), u(c.field), c.dialect), Exception) << what;
        }
    }
}

TEST(OperatorDialog, F4AndTheButtonOpenTheColumnsValuesAndAPickedValueReplacesTheText)
{
    // Four rounds: each way of opening the list, once with a pick and once given up.
    for (const bool f4 : {true, false}) {
        for (const bool pick : {true, false}) {
            // Small letters and only the start of a name: the list must still find its way to
            // "München".
            auto form = Dialog(0, u("CHAR"), u("mün"));
            form->Database = &TestDatabase::Shared().Db();
            form->TableName = u("KUNDEN");
            form->FieldName = u("ORT");
            QString caption, current;
            // Set up before the key or click because the list is modal and the call returns only
            // once it is closed. The watch has to stay alive until then, so its result is kept in
            // a variable.
            const auto watch = WhenModal<TfrmSelect>("frmSelect", [&](TfrmSelect& list) {
                caption = list.windowTitle();
                // The values are loaded after the list has opened, so the current one is read only
                // when loading is over.
                WaitUntil([&] { return !list.Loading(); });
                current = list.CurrentValue();
                auto* grid = list.findChild<QTableView*>("GR_Sel");
                QTest::keyClick(grid, pick ? Qt::Key_Return : Qt::Key_Escape);
            });
            if (f4)
                QTest::keyClick(form->ED_Value, Qt::Key_F4);
            else
                form->SpeedButton1->click();
            // Filled while the list was open; had it never appeared, both strings would still be
            // empty and these checks would fail.
            EXPECT_EQ(caption, u("Auswahl für ORT"));
            EXPECT_EQ(current, u("München"));
            // A pick replaces the whole text and does not add to "mün"; Esc leaves it as typed.
            EXPECT_EQ(form->ED_Value->text(), pick ? u("München") : u("mün"));
        }
    }
}

TEST(OperatorDialog, ACraftedFieldNameGivesAMessageAndNoStatement)
{
    ScriptedMsgBox boxes;
    auto form = Dialog(0, u("CHAR"), u("x"));
    form->Database = &TestDatabase::Shared().Db();
    form->TableName = u("KUNDEN");
    // Put into the statement as it stands, this would list the table names of the database. It has
    // to be turned down as a name before any statement is made from it.
    form->FieldName = u("ORT FROM KUNDEN UNION SELECT RDB$RELATION_NAME FROM RDB$RELATIONS --");
    bool listOpened = false;
    // Expected not to fire. If the list did open, it is closed again here, so the test fails with
    // a clear result instead of hanging.
    const auto watch = WhenModal<TfrmSelect>("frmSelect", [&](TfrmSelect& list) {
        listOpened = true;
        list.reject();
    });
    QTest::keyClick(form->ED_Value, Qt::Key_F4);
    ASSERT_TRUE(WaitUntil([&] { return boxes.count() > 0; }));
    EXPECT_FALSE(listOpened);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().id, u("SELOPERATOR_1"));
    EXPECT_TRUE(boxes.last().text.contains(u("Kein gültiger Tabellen- oder Feldname")));
    // The refusal leaves the typed value as it was.
    EXPECT_EQ(form->ED_Value->text(), u("x"));
}

} // namespace
