// The lookup grid dialog on the demo database with a grid definition file of our own:
// the mask words as condition text and by the rows they give, start values, sorting,
// picking with a template, placement below a control, and a definition that cannot
// be opened.

#include "controls/sGridBtn.h"
#include "controls/sDBCtrl.h"
#include "basis/BasisDefs.h"
#include "basis/Codec.h"

#include "data/sTable.h"
#include "forms/sGrid.h"
#include "forms/sGridColumns.h"
#include "forms/sNavBar.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/MemTable.h"
#include "platform/fbclient/Database.h"
#include "platform/fbclient/SqlClauses.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"
#include "db/DbScripts.h"
#include "platform/fbclient/Worker.h"
#include "tests/dbsupport/TestDatabase.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/ScriptedMsgBox.h"
#include "tests/support/ServerFreeze.h"
#include "tests/support/SettingsGuard.h"
#include "tests/support/WhenModalShown.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ds::FieldType;

// Both columns are strings, so any word qualifies for both and each word yields an or-group of
// exactly two terms. Cases that test word splitting and quoting use this list to keep the column
// choice out of the picture.
std::vector<TsMaskColumn> TextColumns()
{
    return {{QStringLiteral("NAME"), int(FieldType::String)}, {QStringLiteral("ORT"), int(FieldType::String)}};
}

TEST(MaskConditionTest, WordsBecomeGroupsOverTheQualifyingColumns)
{
    // The German locale makes the comma the decimal sign and the dot the thousands sign. The mask
    // "1.234,5" depends on it: it counts as a number here, and the float column is searched for
    // "1234,5" with the thousands dot gone.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // One column for each kind of field that the mask treats differently. "12" reaches all four,
    // "abc" only the string and the date, and "1.234,5" leaves out the integer column because it
    // is no whole number.
    const std::vector<TsMaskColumn> mixed{{QStringLiteral("NAME"), int(FieldType::String)},
                                          {QStringLiteral("KDNR"), int(FieldType::Integer)},
                                          {QStringLiteral("UMSATZ"), int(FieldType::Float)},
                                          {QStringLiteral("KUNDESEIT"), int(FieldType::Date)}};
    struct Case {
        const char* mask;
        std::vector<TsMaskColumn> columns;
        const char* base;
        const char* expected;
    };
    // Blanks part the words, a leading plus turns "containing" into "starting with", and the
    // groups are joined by "and" with the base last in its own brackets. "Meier +Ber" over two
    // columns thus gives two groups of two terms and then (KDNR > 0). If no word leaves a group,
    // the base comes back as it was, without brackets. Quotes inside a word are doubled, while %,
    // _ and -- stay plain characters of the literal.
    const Case cases[] = {
        {"Meier +Ber", TextColumns(), "KDNR > 0",
         "(upper(NAME) containing \"MEIER\" or upper(ORT) containing \"MEIER\") and "
         "(upper(NAME) starting with \"BER\" or upper(ORT) starting with \"BER\") and (KDNR > 0)"},
        {"12", mixed, "",
         "(upper(NAME) containing \"12\" or upper(KDNR) containing \"12\" or upper(FloatToStr(UMSATZ)) containing "
         "\"12\" or upper(DateTimeToStr(KUNDESEIT)) containing \"12\")"},
        {"abc", mixed, "",
         "(upper(NAME) containing \"ABC\" or upper(DateTimeToStr(KUNDESEIT)) containing \"ABC\")"},
        {"1.234,5", mixed, "",
         "(upper(NAME) containing \"1.234,5\" or upper(FloatToStr(UMSATZ)) containing \"1234,5\" or "
         "upper(DateTimeToStr(KUNDESEIT)) containing \"1.234,5\")"},
        {"O\"Neil", TextColumns(), "",
         "(upper(NAME) containing \"O\"\"NEIL\" or upper(ORT) containing \"O\"\"NEIL\")"},
        {"50% a_b --x;drop", {{QStringLiteral("NAME"), int(FieldType::String)}}, "",
         "(upper(NAME) containing \"50%\") and (upper(NAME) containing \"A_B\") and "
         "(upper(NAME) containing \"--X;DROP\")"},
        // A letter word over numeric columns only narrows nothing: no empty group.
        {"abc", {{QStringLiteral("KDNR"), int(FieldType::Integer)}}, "KDNR > 5", "KDNR > 5"},
        {"   ", TextColumns(), "KDNR > 5", "KDNR > 5"},
        {"+", TextColumns(), "", ""},
        // A column name that is no plain SQL name is left out.
        {"x", {{QStringLiteral("NAME) or (1=1"), int(FieldType::String)}}, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildMaskCondition(QString::fromUtf8(c.mask), c.columns, QString::fromUtf8(c.base)).toStdString(),
                  c.expected)
            << c.mask;
    // EXPECT_EQ does not leave the test body, so this reset is reached after a failing case too,
    // and later tests don't inherit the German number format.
    QLocale::setDefault(QLocale::c());
}

TEST(StartStatementTest, KeysOrderAndFilterJoinsTheCondition)
{
    // Receives the bare condition of the finished statement, without "where" and without the
    // order. The first call has neither a condition nor a filter, so it must stay empty.
    QString base;
    EXPECT_EQ(ApplyStartToStatement(QStringLiteral("select KDNR, NAME from KUNDEN"), {QStringLiteral("KDNR")},
                                    QString(), &base),
              QStringLiteral("select KDNR, NAME from KUNDEN order by KDNR"));
    EXPECT_TRUE(base.isEmpty());
    // The start key replaces the order already in the statement: "order by NAME" gives way to
    // "order by KDNR". The old condition and the filter each get brackets and are joined by "and".
    EXPECT_EQ(ApplyStartToStatement(QStringLiteral("select KDNR from KUNDEN where KDNR > 5 order by NAME"),
                                    {QStringLiteral("KDNR")}, QStringLiteral("ORT = \"Berlin\""), &base),
              QStringLiteral("select KDNR from KUNDEN where (KDNR > 5) and (ORT = \"Berlin\") order by KDNR"));
    EXPECT_EQ(base, QStringLiteral("(KDNR > 5) and (ORT = \"Berlin\")"));
    // Without keys no order is added. A filter on a statement that has no condition is bracketed
    // as well, so that whatever is joined to it later cannot split its "or".
    EXPECT_EQ(ApplyStartToStatement(QStringLiteral("select KDNR from KUNDEN"), {}, QStringLiteral("A or B"), &base),
              QStringLiteral("select KDNR from KUNDEN where (A or B)"));
    // Both sides bracketed: an "or" on either side stays inside it.
    EXPECT_EQ(ApplyStartToStatement(QStringLiteral("select KDNR from KUNDEN where KDNR < 10 or KDNR > 2990"), {},
                                    QStringLiteral("ORT = 'Köln' or ORT = 'Bonn'"), &base),
              QStringLiteral("select KDNR from KUNDEN where (KDNR < 10 or KDNR > 2990) and (ORT = 'Köln' or ORT = 'Bonn')"));
}

TEST(StartStatementTest, AFilterThatIsNoClosedConditionIsRefused)
{
    // Each of these would break out of the brackets put around the filter. "1=1) or (1=1" would
    // give (KDNR < 10) and (1=1) or (1=1), which holds for each row. The others leave a quote or
    // bracket open, start a second statement, or start a comment that could swallow the closing
    // bracket.
    const char* const refused[] = {
        "1=1) or (1=1", "KDNR > 0) or (1=1", "ORT = 'Köln", "(KDNR > 0", "KDNR > 0; delete from KUNDEN",
        "KDNR > 0 -- rest", "KDNR > 0 /* rest */", "NAME = \"O\"Neil\"",
    };
    for (const char* filter : refused) {
        SCOPED_TRACE(filter);
        // Caught by hand instead of with EXPECT_THROW because the id of the exception is checked
        // too: another error from the same call must not pass for the refusal.
        try {
            ApplyStartToStatement(QStringLiteral("select KDNR from KUNDEN where KDNR < 10"), {}, QString::fromUtf8(filter));
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.id(), QStringLiteral("fbclient_35"));
        }
    }
    // Inside literals the same characters are data.
    const char* const accepted[] = {"NAME = 'a) or (1=1'", "NAME = 'x;y -- z /* w'", "NAME = 'O''Neil'", "(A) and (B)"};
    // In the first three the quotes close and hide the brackets, semicolons and comment signs.
    // "(A) and (B)" has its brackets back at zero in the middle but never below zero, so a check
    // that only looked at the outermost pair would judge it wrongly.
    for (const char* filter : accepted)
        EXPECT_NO_THROW(ApplyStartToStatement(QStringLiteral("select KDNR from KUNDEN where KDNR < 10"), {},
                                              QString::fromUtf8(filter)))
            << filter;
}

TEST(PlaceBelowTest, KeepsTheFormInsideTheWorkArea)
{
    const QRect area(0, 0, 1000, 800);
    struct Case {
        QRect form, control, expected;
    };
    // The form goes one pixel under the control: 100 + 20 + 1 = 121. At x = 900 a width of 300
    // would end at 1200, so it moves left to 700. With the control at y = 700 only 79 pixels are
    // left below against 700 above, so the form of height 200 starts at 500 and ends at the
    // control's top. If neither side is high enough, the larger one is taken and the height cut:
    // 400 above against 379 below, or 679 below against 100 above.
    const Case cases[] = {
        {{0, 0, 300, 200}, {100, 100, 80, 20}, {100, 121, 300, 200}},     // below
        {{0, 0, 300, 200}, {900, 100, 80, 20}, {700, 121, 300, 200}},     // right edge met
        {{0, 0, 1200, 200}, {100, 100, 80, 20}, {0, 121, 1000, 200}},     // as wide as the area
        {{0, 0, 300, 200}, {100, 700, 80, 20}, {100, 500, 300, 200}},     // above when more room there
        {{0, 0, 300, 700}, {100, 400, 80, 20}, {100, 0, 300, 400}},       // above, shortened at the top
        {{0, 0, 300, 700}, {100, 100, 80, 20}, {100, 121, 300, 679}},     // below, shortened at the bottom
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceBelowRect(c.form, c.control, area), c.expected) << c.control.x() << "," << c.control.y();
}

// ---- the dialog on the database ------------------------------------------------------------

class GridButtonDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with a
        // definition that could not be written.
        ASSERT_TRUE(dir_.isValid());
        definition_ = dir_.filePath(QStringLiteral("Kunden.GBTN"));
        // The default definition; a test that needs another statement calls WriteDefinition again,
        // which writes to the same path before the dialog reads it.
        WriteDefinition(QStringLiteral("select KDNR, NAME, ORT, UMSATZ from KUNDEN where KDNR <= 500"));
    }

    // The definition file as the dialog itself writes it.
    void WriteDefinition(const QString& sql)
    {
        auto form = TsForm::Create<TFGridButton>(nullptr);
        form->setWindowTitle(QStringLiteral("Kunden"));
        form->TA_1->SetSQLText(sql);
        // Drops whatever columns the new form brings, so the file holds just the four added below.
        form->GR_1->Columns()->clear();
        // The order counts: the sort tests address KDNR as column 0 and NAME as column 1.
        for (const char* name : {"KDNR", "NAME", "ORT", "UMSATZ"})
            form->GR_1->Columns()->Add()->SetFieldName(QString::fromLatin1(name));
        ASSERT_TRUE(form->SaveMask(definition_));
    }

    // Opens the dialog from the definition file and returns once its first run has ended. It does
    // not look at the error text that RunFinished carries, so callers check the rows or boxes_
    // themselves. A filter that is refused belongs in a test that waits for the box instead.
    std::unique_ptr<TFGridButton> Open(const QString& start, const QString& ret, const QString& filter = {})
    {
        auto form = TsForm::CreateFromMask<TFGridButton>(nullptr, definition_);
        form->SetDatabase(&TestDatabase::Shared().Db());
        // The start, return and filter values must be in place before show(), since showing the
        // form starts the first run.
        form->StartValue = start;
        // Goes in as a template and comes out filled when a row is picked.
        form->ReturnValue = ret;
        form->FilterValue = filter;
        // Connected before show() so that the signal cannot be missed.
        QSignalSpy finished(form.get(), &TFGridButton::RunFinished);
        form->show();
        EXPECT_TRUE(finished.wait(20000));
        return form;
    }

    // Waits for the run that the caller has just started. The spy is connected only after that
    // start, which works because RunFinished arrives through the event loop and the loop doesn't
    // turn between the two calls. Putting event processing between ApplyMask and WaitFor could
    // lose the signal.
    static void WaitFor(TFGridButton& form)
    {
        QSignalSpy finished(&form, &TFGridButton::RunFinished);
        ASSERT_TRUE(finished.wait(20000));
        // The first argument is the error text; empty means that the run succeeded.
        EXPECT_TRUE(finished.first().at(0).toString().isEmpty()) << finished.first().at(0).toString().toStdString();
    }

    // The KDNRs the statement gives when run directly.
    static QList<int> DirectKdnrs(const QString& sql)
    {
        // Runs the statement past the dialog in a read transaction of its own. The numbers keep
        // the order in which the server gives them, so comparing them with the grid checks the
        // sorting as well as the selection.
        fb::Database& db = TestDatabase::Shared().Db();
        fb::Transaction transaction(&db, {QStringLiteral("read_committed"), QStringLiteral("read")});
        transaction.StartTransaction();
        // Declared after the transaction and therefore destroyed before it, so the statement is
        // gone when the transaction ends.
        fb::Statement statement(&db, &transaction);
        statement.SetSQL(sql);
        statement.ExecQuery();
        QList<int> kdnrs;
        while (statement.Next())
            kdnrs << int(statement.AsInteger(QStringLiteral("KDNR")));
        return kdnrs;
    }

    // Walks the rows by number and not with Next(), and gives the keys in the order shown. A table
    // without rows gives an empty list.
    static QList<int> ShownKdnrs(TFGridButton& form)
    {
        QList<int> kdnrs;
        ds::MemTable& rows = *form.TA_Rows;
        for (int row = 0; row < rows.RecordCount(); ++row)
            kdnrs << rows.RowValue(row, rows.FieldIndex(QStringLiteral("KDNR"))).toInt();
        return kdnrs;
    }

    QTemporaryDir dir_;
    QString definition_;
    // Takes the message boxes of each test, so that a test can count them and read the id and text
    // of the last one instead of waiting for a click.
    ScriptedMsgBox boxes_;
};

TEST_F(GridButtonDialogTest, AFilterNarrowsTheDefinitionsRowsAndOneThatWouldWidenThemIsRefused)
{
    // The "or" makes the brackets matter. Joined correctly, the filter leaves 6 to 9 and the
    // numbers above 2995.
    WriteDefinition(QStringLiteral("select KDNR, NAME, ORT, UMSATZ from KUNDEN where KDNR < 10 or KDNR > 2995"));
    auto narrowed = Open(QString(), QString(), QStringLiteral("KDNR > 5 or KDNR > 2998"));
    EXPECT_EQ(ShownKdnrs(*narrowed), DirectKdnrs(QStringLiteral("select KDNR from KUNDEN where (KDNR < 10 or KDNR > 2995) "
                                                                "and (KDNR > 5 or KDNR > 2998)")));
    // Without brackets "and" binds first, so KDNR < 10 would stand alone and 1 to 5 would come
    // back as well. The two lists must therefore differ, which proves that the first comparison
    // can tell the cases apart.
    EXPECT_NE(ShownKdnrs(*narrowed), DirectKdnrs(QStringLiteral("select KDNR from KUNDEN where KDNR < 10 or KDNR > 2995 "
                                                                "and (KDNR > 5 or KDNR > 2998)")))
        << "the definition's own condition is bracketed";
    EXPECT_EQ(boxes_.count(), 0);
    narrowed.reset();

    // Built step by step instead of through Open, which expects RunFinished: here the box is what
    // ends the wait.
    auto form = TsForm::CreateFromMask<TFGridButton>(nullptr, definition_);
    form->SetDatabase(&TestDatabase::Shared().Db());
    form->FilterValue = QStringLiteral("1=1) or (1=1");
    form->show();
    ASSERT_TRUE(WaitUntil([this] { return boxes_.count() > 0; })) << "the refused filter is said";
    ASSERT_EQ(boxes_.count(), 1);
    EXPECT_EQ(boxes_.last().id, QStringLiteral("SGRIDBTN_162"));
    EXPECT_TRUE(boxes_.last().text.contains(QStringLiteral("keine geschlossene Bedingung"))) << boxes_.last().text.toStdString();
    // The refused filter must not be dropped silently either, because the definition's statement
    // run without it would fill the grid.
    EXPECT_TRUE(ShownKdnrs(*form).isEmpty()) << "not one row beyond the definition's";
}

TEST_F(GridButtonDialogTest, StartValuePositionsAndOrdersByTheKey)
{
    // The lines are parted by CR LF, one field=value each. NICHTDA is no column of the statement,
    // so it adds nothing to the order and doesn't keep KDNR from being used.
    auto form = Open(QStringLiteral("KDNR=42\r\nNICHTDA=7"), QString());
    EXPECT_EQ(form->RunningSql(),
              QStringLiteral("select KDNR, NAME, ORT, UMSATZ from KUNDEN where KDNR <= 500 order by KDNR"));
    // The start value only positions: the statement above has no KDNR = 42, and the other rows are
    // still there around the current one.
    EXPECT_EQ(form->TA_Rows->FieldByName(QStringLiteral("KDNR"))->AsInteger(), 42);
    EXPECT_EQ(form->GR_1->Column(0)->Title()->SortMarker(), TsGridColumnTitle::smUpEh);
    // No filter was joined, so the condition is taken over without brackets.
    EXPECT_EQ(form->BaseWhere, QStringLiteral("KDNR <= 500"));
    // The bar offers only what the dialog does, and no tooltip shows an internal code.
    for (QToolButton* button : form->NavBar->findChildren<QToolButton*>()) {
        // Hidden buttons are skipped, since only what the user sees counts here.
        if (!button->isVisibleTo(form.get()))
            continue;
        EXPECT_NE(button->objectName(), QStringLiteral("DIALOG"));
        EXPECT_NE(button->toolTip(), QStringLiteral("DIALOG"));
    }
}

TEST_F(GridButtonDialogTest, MaskWordsNarrowTheRowsAsTheStatementDoes)
{
    auto form = Open(QString(), QString(), QStringLiteral("KDNR > 10"));
    EXPECT_EQ(form->BaseWhere, QStringLiteral("(KDNR <= 500) and (KDNR > 10)"));
    // The prefix is taken from a row that is shown, so it is certain to find something. It is put
    // in small letters to prove that case plays no part: "Meier" would give the mask "+mei".
    const QString firstName = form->TA_Rows->FieldByName(QStringLiteral("NAME"))->AsString();
    const QString prefix = QStringLiteral("+") + firstName.left(3).toLower();
    // A single prefix, two words that must both match, and a word with quotes beside one with a
    // percent sign, which would upset the statement if they were not treated as data.
    for (const QString& mask : {prefix, QStringLiteral("er 1"), QStringLiteral("\"x\" 50%")}) {
        form->ED_Mask->setText(mask);
        form->ApplyMask();
        WaitFor(*form);
        // The base already consists of two bracketed parts and gets one more pair around the whole
        // when the mask groups are put before it.
        EXPECT_TRUE(form->RunningSql().contains(QStringLiteral("and ((KDNR <= 500) and (KDNR > 10))")));
        const QList<int> shown = ShownKdnrs(*form);
        // The grid may hold only the first part of the result, so the direct list is cut to the
        // same length. An empty grid would pass this comparison, which is why the prefix is run
        // once more below and must give rows.
        EXPECT_EQ(shown, DirectKdnrs(form->RunningSql()).mid(0, shown.size())) << mask.toStdString();
    }
    form->ED_Mask->setText(prefix);
    form->ApplyMask();
    WaitFor(*form);
    EXPECT_FALSE(ShownKdnrs(*form).isEmpty());
    form->ED_Mask->clear();
    form->ApplyMask();
    WaitFor(*form);
    // An empty mask leads back to the base condition alone, with nothing left over from the
    // earlier words.
    EXPECT_EQ(fb::SqlWhereClause(form->RunningSql()), form->BaseWhere);
}

TEST_F(GridButtonDialogTest, TitleClickSortsAndPickFillsTheTemplate)
{
    // Each line is a name and the field to fill in. GIBTESNICHT is no field of the rows, so that
    // line must come back unchanged.
    auto form = Open(QString(), QStringLiteral("Nummer=KDNR\r\nOrt=ORT\r\nFest=GIBTESNICHT"));
    // Column 1 is NAME; the click starts a new run with that order instead of sorting the rows at
    // hand.
    form->TitleClick(1);
    WaitFor(*form);
    EXPECT_TRUE(form->RunningSql().endsWith(QStringLiteral("order by NAME")));
    EXPECT_EQ(form->GR_1->Column(1)->Title()->SortMarker(), TsGridColumnTitle::smUpEh);
    // One marker, on the column the rows are sorted by; the header shows it there.
    EXPECT_EQ(form->GR_1->Column(0)->Title()->SortMarker(), TsGridColumnTitle::smNoneEh);
    EXPECT_EQ(form->GR_1->horizontalHeader()->sortIndicatorSection(), 1);
    const QList<int> shown = ShownKdnrs(*form);
    EXPECT_EQ(shown, DirectKdnrs(form->RunningSql()).mid(0, shown.size()));
    // Leaves the first row, so that the pick is shown to take the current row and not simply the
    // first.
    form->TA_Rows->Next();
    // Both values are read before the key is sent, as the pick closes the dialog.
    const QString kdnr = form->TA_Rows->FieldByName(QStringLiteral("KDNR"))->AsString();
    const QString ort = form->TA_Rows->FieldByName(QStringLiteral("ORT"))->AsString();
    QTest::keyClick(form->GR_1, Qt::Key_Return);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // For a row with KDNR 17 and ORT Bonn this gives Nummer=17, Ort=Bonn and Fest=GIBTESNICHT.
    // Both values go into one arg() call, so a percent sign in the first cannot be taken for a
    // place to fill.
    EXPECT_EQ(form->ReturnValue, QStringLiteral("Nummer=%1\r\nOrt=%2\r\nFest=GIBTESNICHT").arg(kdnr, ort));
}

TEST_F(GridButtonDialogTest, UnopenableStatementSaysSoAndLeavesTheGridEmpty)
{
    // The table has no such column, so the error comes from the statement itself while the
    // definition file reads without trouble.
    WriteDefinition(QStringLiteral("select KDNR, GIBTESNICHT from KUNDEN"));
    auto form = TsForm::CreateFromMask<TFGridButton>(nullptr, definition_);
    form->SetDatabase(&TestDatabase::Shared().Db());
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return boxes_.count() == 1; }, 10000)) << boxes_.count();
    EXPECT_EQ(boxes_.last().id, QStringLiteral("SGRIDBTN_162"));
    EXPECT_TRUE(boxes_.last().text.contains(QStringLiteral("GIBTESNICHT")));
    // Either state will do, a closed table or an open one without rows.
    EXPECT_FALSE(form->TA_Rows->Active() && !form->TA_Rows->IsEmpty());
    // With no row to take, a pick must leave the dialog unaccepted, or the caller would use a
    // return value that was never filled.
    form->PickRow();
    EXPECT_NE(form->result(), QDialog::Accepted);
}

TEST_F(GridButtonDialogTest, WithoutADatabaseTheBoxSaysSoInTheUsersLanguage)
{
    SettingsGuard language{{QStringLiteral("Sprache")}};
    BasisDefs->SetValue(QStringLiteral("Sprache"), QStringLiteral("ENG"));
    // A reference to the list in use, not a copy: assigning to it below changes what the dialog
    // reads.
    QStringList& translations = BasisDefs->NamedList(QStringLiteral("SprachDatei")).lines();
    // Puts the list back in its destructor, so a failed ASSERT that leaves the test early doesn't
    // hand the changed translations to the next test. The first member binds to the live list and
    // the second copies its content before the change.
    struct Restore {
        QStringList& list;
        QStringList saved;
        ~Restore() { list = saved; }
    } restore{translations, translations};
    // The list is cut down to one entry, its parts separated by FieldMark. The last part is the
    // text that the box has to contain.
    translations = {QStringLiteral("sGridBtn_301") + FieldMark + QStringLiteral("any") + FieldMark
                    + QStringLiteral("No database")};
    // SetDatabase is left out on purpose; that is the case being tested.
    auto form = TsForm::CreateFromMask<TFGridButton>(nullptr, definition_);
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return boxes_.count() == 1; }, 10000)) << boxes_.count();
    EXPECT_EQ(boxes_.last().id, QStringLiteral("SGRIDBTN_162"));
    EXPECT_TRUE(boxes_.last().text.contains(QStringLiteral("No database"))) << boxes_.last().text.toStdString();
    EXPECT_FALSE(form->TA_Rows->Active() && !form->TA_Rows->IsEmpty());
}

TEST_F(GridButtonDialogTest, EscapeAndNewerFiltersCancelTheRunningStatement)
{
    // Without a hit the server would work through every combination of three
    // customer lists, far longer than the test waits: only a cancelled statement
    // lets the next one run.
    WriteDefinition(QStringLiteral("select K.KDNR, K.NAME, K.ORT from KUNDEN K, KUNDEN L, KUNDEN M "
                                   "where K.KDNR = L.KDNR + M.KDNR - M.KDNR"));
    // The first run has no mask and finds its rows quickly, since a row matches whenever K and L
    // have the same number. Only the mask that matches nothing makes the server search to the end.
    auto form = TsForm::CreateFromMask<TFGridButton>(nullptr, definition_);
    form->SetDatabase(&TestDatabase::Shared().Db());
    form->show();
    QSignalSpy firstRows(form.get(), &TFGridButton::RunFinished);
    ASSERT_TRUE(firstRows.wait(20000));
    // Two rounds: in the first, Esc stops the run before the next filter is typed; in the second
    // no key is sent, and the newer filter itself has to stop the running one.
    for (const Qt::Key stop : {Qt::Key_Escape, Qt::Key_unknown}) {
        form->ED_Mask->setText(QStringLiteral("zzzzqqq"));
        form->ApplyMask();
        // No event is processed after ApplyMask, so the run must count as busy from the call
        // itself.
        ASSERT_TRUE(form->Busy());
        if (stop == Qt::Key_Escape) {
            QTest::keyClick(form->GR_1, Qt::Key_Escape);
            EXPECT_FALSE(form->Busy());
        }
        // The user goes on typing: the newer filter replaces the running one.
        form->ED_Mask->setText(QStringLiteral("+a"));
        form->ApplyMask();
        WaitFor(*form);
        // WaitFor takes the first RunFinished, so this also shows that the signal belongs to the
        // newer filter and not to the cancelled one.
        EXPECT_FALSE(form->RunningSql().contains(QStringLiteral("ZZZZQQQ")));
        EXPECT_FALSE(ShownKdnrs(*form).isEmpty());
    }
}

// The dialog on the private server, with the dialog's worker attached beforehand as
// the editor has it. While the server does not answer, the dialog's thread goes on
// processing events: a timer fires during the probe, the busy mark shows, Esc stops
// the probe at once; a server that has gone is told in the start message.
TEST_F(GridButtonDialogTest, ProbeRunsOnTheWorkerWhileTheServerIsSilent)
{
    // A server of its own, because this test freezes it and stops it at the end, which the shared
    // test database could not stand.
    FirebirdServer server;
    const QString name = server.BuildDatabase(QStringLiteral("lookup.fdb"), DemoDatabaseScripts(), {}, false);
    const std::unique_ptr<fb::Database> host = server.Connect(name);
    fb::Worker worker(*host);
    QSignalSpy attached(&worker, &fb::Worker::Finished);
    // A first small statement makes the worker connect, and the wait sees it through. Otherwise
    // the frozen part below would be held up by connecting and not by the probe.
    worker.Rows(worker.NewLane(), QStringLiteral("select 1 from RDB$DATABASE"), {});
    ASSERT_TRUE(attached.wait(60000));
    // Prepares the form without showing it, so that each block can freeze or stop the server
    // before show() starts the probe.
    const auto openFrozen = [&] {
        auto form = TsForm::CreateFromMask<TFGridButton>(nullptr, definition_);
        form->SetDatabase(host.get());
        form->StartValue = QStringLiteral("KDNR=42");
        return form;
    };
    {
        auto form = openFrozen();
        QSignalSpy finished(form.get(), &TFGridButton::RunFinished);
        ServerFreeze freeze(server);
        bool tickedWhileProbing = false;
        // The tick can come only if the dialog's thread still processes events. It counts only
        // while the form is busy and the freeze has not ended by its own bound, so it proves that
        // the thread was free while the server was silent.
        QTimer::singleShot(200, form.get(), [&] { tickedWhileProbing = form->Busy() && !freeze.ThawedByBound(); });
        form->show();
        ASSERT_TRUE(WaitUntil([&] { return tickedWhileProbing; }, 10000));
        EXPECT_FALSE(form->LA_Status->text().isEmpty());
        EXPECT_TRUE(form->RunningSql().isEmpty()) << "the rows wait for the probe";
        // From here the probe can end, and the rows are fetched after it; RunFinished without an
        // error text and the position on 42 show that the delay cost nothing.
        freeze.Thaw();
        ASSERT_TRUE(finished.wait(60000));
        EXPECT_TRUE(finished.first().at(0).toString().isEmpty());
        EXPECT_EQ(form->TA_Rows->FieldByName(QStringLiteral("KDNR"))->AsInteger(), 42);
        EXPECT_TRUE(form->LA_Status->text().isEmpty());
        EXPECT_EQ(boxes_.count(), 0);
    }
    {
        auto form = openFrozen();
        ServerFreeze freeze(server);
        form->show();
        ASSERT_TRUE(WaitUntil([&] { return form->Busy(); }, 10000));
        // Sent to the mask field this time, while the test of the running statement sends it to
        // the grid; both must stop the work.
        QTest::keyClick(form->ED_Mask, Qt::Key_Escape);
        EXPECT_FALSE(form->Busy());
        EXPECT_TRUE(form->LA_Status->text().isEmpty());
        form->reject();
        EXPECT_FALSE(form->isVisible());
        // Shows that stopping and closing were done while the server was still silent, not after
        // it had answered again.
        EXPECT_FALSE(freeze.ThawedByBound());
        freeze.Thaw();
        QTest::qWait(200); // the stopped probe says nothing more
        EXPECT_EQ(boxes_.count(), 0);
        EXPECT_TRUE(form->RunningSql().isEmpty());
    }
    // The form below gets the same connection, whose server is now gone, so the probe fails
    // instead of waiting.
    server.Stop();
    auto form = openFrozen();
    form->show();
    ASSERT_TRUE(WaitUntil([&] { return boxes_.count() == 1; }));
    EXPECT_EQ(boxes_.last().id, QStringLiteral("SGRIDBTN_162"));
    EXPECT_TRUE(boxes_.last().text.contains(QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen")))
        << boxes_.last().text.toStdString();
    // A failed probe must also clear the busy mark and the status text, or the dialog would seem
    // to go on working.
    EXPECT_FALSE(form->Busy());
    EXPECT_TRUE(form->LA_Status->text().isEmpty());
}

TEST(GridDefinitionRegressionTest, FilesThatOnceBrokeTheDialogStillOpenAndClose)
{
    const QStringList files = RegressionInputs("grid_button");
    // An empty list would let the loop run zero times and the test pass without checking anything.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        ScriptedMsgBox boxes;
        // A broken file can raise many boxes in a row, so plenty of answers are laid in
        // beforehand. The object is new for each file, so the count starts at zero again.
        for (int i = 0; i < 200; ++i)
            boxes.answer(mrNo); // step over what cannot be read
        auto form = TsForm::CreateFromMask<TFGridButton>(nullptr, file);
        form->SetDatabase(&TestDatabase::Shared().Db());
        QSignalSpy finished(form.get(), &TFGridButton::RunFinished);
        form->show();
        // Both ends are fine here: some files still give a run, others only a message. What
        // matters is that the dialog gets to one of them.
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0 || boxes.count() > 0; }, 10000));
        // Filter, pick and close are called whatever state the file has left the form in, with or
        // without rows, and must get through each time.
        form->ApplyMask();
        form->PickRow();
        form->reject();
        EXPECT_FALSE(form->isVisible()) << file.toStdString();
    }
}

} // namespace
