// The navigator bar on an in-memory table: the button layouts, pictures and
// zoom, the enabled states through the data set's states, the click protocol
// with its veto, the questions, the defaults of new records, the menus, the
// repeat while held, the automatic opening and the lookup dialog request.

#include "forms/sNavBar.h"
#include "tests/forms/navgrid/NavGridFixture.h"
#include "tests/support/ScriptedMsgBox.h"

#include "basis/Exceptions.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// An in-memory table that answers the key search the way the SQL table does.
// The navigator recognises the SQL table by its class name, in any letter case.
class tstable : public ds::MemTable {
    Q_OBJECT
    Q_PROPERTY(QString KeyFields MEMBER KeyFields)

public:
    using ds::MemTable::MemTable;
    // Published as a Qt property so that code holding only a QObject or data set pointer can read
    // it by name through the meta-object.
    QString KeyFields;
    // One entry per Lookup call, in call order, with the three arguments joined by a bar
    // character.
    QStringList calls;

    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields) override
    {
        // An empty or null key value turns into an empty string, so such a call is logged with two
        // bars side by side, as in "KUNDENNR||kxFindEdit".
        calls << keyFields + QLatin1Char('|') + keyValues.toString() + QLatin1Char('|') + resultFields;
        return false;
    }
};

namespace {

using Opt = TsNavBar::TsNavBarOption;
using Opts = TsNavBar::TsNavBarOptions;

// A dialog with the bar on top and an edit below it, over a table of customers.
struct NavBarForm {
    // Passing load as false leaves the call to Loaded to the test, for settings such as the zoom
    // or the printer menu that have to be in place before it. The source takes a raw pointer to
    // the table, so the table must stay declared before it.
    explicit NavBarForm(Opts options, int rows = 3, bool load = true)
        : table(MakeCustomers(rows)), source(table.get())
    {
        form.resize(640, 120);
        auto* layout = new QVBoxLayout(&form);
        bar = new TsNavBar(&form);
        bar->setObjectName(QStringLiteral("sNavBar1"));
        edit = new QLineEdit(&form);
        edit->setObjectName(QStringLiteral("ED_Name"));
        layout->addWidget(bar);
        layout->addWidget(edit);
        bar->SetOptions(options);
        bar->SetDataSource(&source);
        if (load)
            bar->Loaded();
    }

    // Needed by tests that look at visibility, focus, painting or real mouse events. The ASSERT
    // returns from this helper only, so a window that is not exposed marks the test as failed but
    // the caller runs on.
    void show()
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QCoreApplication::processEvents();
    }

    // Calls the bar's handler directly and sends no mouse press or release, so tests of the repeat
    // use QTest mouse events instead. An unknown code passes a null button.
    void click(const QString& code) { bar->ButtonClick(button(code)); }
    // The cast yields null both for a code that has no button and for an object that is not a
    // QToolButton.
    QToolButton* button(const QString& code) const { return qobject_cast<QToolButton*>(bar->Button(code)); }
    // A missing button counts as disabled, so a false result alone does not prove that the button
    // exists.
    bool enabled(const QString& code) const { return button(code) && button(code)->isEnabled(); }
    // The customer numbers start at 1000 and rise by one per row, so this doubles as the cursor
    // position: 1002 is the third row.
    int nr() const { return table->FieldByName(QStringLiteral("KUNDENNR"))->AsInteger(); }

    // Declared first, so it is constructed before the bar and destroyed after everything else in
    // the struct.
    SettingsGuard settings{{QStringLiteral("Zoom")}};
    std::unique_ptr<ds::MemTable> table;
    ds::DataSource source;
    // Declared after the table and the source, so it is destroyed before them and takes its child
    // widgets along while both still exist.
    QDialog form;
    // Owned by the form through the Qt parent, like the edit; neither may be deleted here.
    TsNavBar* bar = nullptr;
    QLineEdit* edit = nullptr;
};

// --- layouts --------------------------------------------------------------------------

struct LayoutCase {
    const char* name;
    Opts options;
    QStringList shown; // every visible button from left to right, both bars
    // What Options() reports once the bar is built. It differs from the request where a layout
    // excludes other groups: nbDruck with nbFile comes back as nbDruck with nbExit.
    Opts optionsAfter;
};

TEST(NavBarLayout, ButtonsAppearInTheStatedOrderWithTheirDividers)
{
    // Leaves out the grid-button, captioned and print layouts, which replace the ordinary tool
    // bar. nbUserDef adds no button code to the expected list, as the last case shows on its own.
    const Opts everything = Opts(Opt::nbDialog) | Opt::nbFile | Opt::nbRefresh | Opt::nbCopy | Opt::nbInsert
        | Opt::nbSave | Opt::nbSearch | Opt::nbPin | Opt::nbFilter | Opt::nbPrinter | Opt::nbExit | Opt::nbUserDef;
    // The order depends on the mode and not on the order of the flags: in grid-button mode REFRESH
    // comes before the navigation group and SAVE stands last, after CANCEL. The captioned layouts
    // drop groups such as nbFile from both the buttons and the options.
    const std::vector<LayoutCase> cases = {
        {"insert and save", Opts(Opt::nbInsert) | Opt::nbSave,
         {"DELETE", "INSERT", "G4", "SAVE", "CANCEL", "G5"}, Opts(Opt::nbInsert) | Opt::nbSave},
        {"every tool bar group",
         everything,
         {"DIALOG", "G12", "FIRST", "PRIOR", "NEXT", "LAST", "G1", "REFRESH", "G2", "COPY", "G3", "DELETE",
          "INSERT", "G4", "SAVE", "CANCEL", "G5", "GRID", "G0", "PIN", "G7", "FILTER", "G8", "PRINTER", "G9", "EXIT"},
         everything},
        {"grid-button mode", Opts(Opt::nbGridButton) | Opt::nbDialog | Opt::nbRefresh | Opt::nbFile,
         {"DIALOG", "G5", "REFRESH", "G2", "FIRST", "PRIOR", "NEXT", "LAST", "G1", "G10", "CANCEL", "G11", "SAVE"},
         Opts(Opt::nbGridButton) | Opt::nbDialog | Opt::nbRefresh | Opt::nbFile},
        {"captioned insert, update, delete", Opts(Opt::nbInsertUpdateDelete) | Opt::nbFile | Opt::nbExit,
         {"DINSERT", "DUPDATE", "DDELETE"}, Opts(Opt::nbInsertUpdateDelete)},
        {"captioned insert, delete", Opts(Opt::nbInsertDelete) | Opt::nbSave, {"DINSERT", "DDELETE"},
         Opts(Opt::nbInsertDelete)},
        {"captioned update, delete", Opts(Opt::nbUpdateDelete), {"DUPDATE", "DDELETE"}, Opts(Opt::nbUpdateDelete)},
        {"print buttons", Opts(Opt::nbDruck) | Opt::nbFile, {"BILDSCHIRM", "DRUCKER", "EXIT"},
         Opts(Opt::nbDruck) | Opt::nbExit},
        {"user-defined only", Opts(Opt::nbUserDef), {}, Opts(Opt::nbUserDef)},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        NavBarForm f(c.options);
        // Qt reports child widgets as invisible while their window is hidden, and the layout
        // places them for display when it is shown, so the order can be read only after this.
        f.show();
        EXPECT_EQ(VisibleLeftToRight<QToolButton>(f.bar), c.shown);
        EXPECT_EQ(f.bar->Options(), c.optionsAfter);
    }
}

TEST(NavBarLayout, CaptionsHintsAndPicturesComeFromTheTextsAndTheImageList)
{
    NavBarForm f(Opts(Opt::nbFile) | Opt::nbExit);
    EXPECT_EQ(f.button("NEXT")->toolTip(), QStringLiteral("Nächster Satz"));
    EXPECT_EQ(f.button("EXIT")->toolTip(), QStringLiteral("Ende"));
    // The casts are unchecked and rely on the bar creating its buttons as TsToolButton.
    EXPECT_EQ(static_cast<TsToolButton*>(f.button("NEXT"))->ImageIndex(), 4);
    EXPECT_EQ(static_cast<TsToolButton*>(f.button("EXIT"))->ImageIndex(), 27);
    EXPECT_EQ(static_cast<TsToolButton*>(f.button("G1"))->Style(), TsToolButton::tbsDivider);
    EXPECT_EQ(f.button("G1")->sizeHint().width(), 8);
    // 14 strips of two pictures and two single ones.
    EXPECT_EQ(int(f.bar->Images().size()), 30);

    NavBarForm grid{Opts(Opt::nbGridButton)};
    EXPECT_EQ(grid.button("CANCEL")->toolTip(), QStringLiteral("Abbruch"));

    NavBarForm captioned{Opts(Opt::nbUpdateDelete)};
    // The caption depends on the layout as well as the code: DUPDATE reads "Bearbeiten" beside a
    // delete button alone and "Ändern" once an insert button joins it below.
    EXPECT_EQ(captioned.button("DUPDATE")->text(), QStringLiteral("Bearbeiten"));
    EXPECT_EQ(captioned.button("DDELETE")->text(), QStringLiteral("Löschen"));
    // The form is never shown in this test, so the width has to be right before any layout pass on
    // showing.
    EXPECT_EQ(captioned.button("DDELETE")->width(), 90);
    NavBarForm full{Opts(Opt::nbInsertUpdateDelete)};
    EXPECT_EQ(full.button("DUPDATE")->text(), QStringLiteral("Ändern"));
}

TEST(NavBarLayout, ZoomScalesButtonsAndPictures)
{
    struct Case {
        const char* zoom;
        // When false, the pictures and buttons keep their base size although the setting still
        // says 150.
        bool canScale;
        // Both follow from the percentage: at 150 a 28 pixel button becomes 42 and an 18 pixel
        // picture becomes 27.
        int button, imageHeight;
        // An empty or zero zoom counts as 100 and is written back to the settings as such; a
        // usable value stays as it was.
        const char* zoomAfter;
    };
    const Case cases[] = {
        {"", true, 28, 18, "100"},
        {"0", true, 28, 18, "100"},
        {"150", true, 42, 27, "150"},
        {"150", false, 28, 18, "150"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zoom) + (c.canScale ? " scaled" : " not scaled"));
        // Loading is held back because the zoom and CanScale have to be set before Loaded reads
        // them.
        NavBarForm f(Opts(Opt::nbFile), 3, false);
        BasisDefs->SetValue(QStringLiteral("Zoom"), QString::fromLatin1(c.zoom));
        f.bar->CanScale = c.canScale;
        f.bar->Loaded();
        EXPECT_EQ(BasisDefs->GetValue(QStringLiteral("Zoom")), QString::fromLatin1(c.zoomAfter));
        EXPECT_EQ(f.button("NEXT")->sizeHint(), QSize(c.button, c.button));
        EXPECT_EQ(f.bar->ImageHeight(), c.imageHeight);
        ASSERT_FALSE(f.bar->Images().empty());
        // Drawn afresh at the zoomed size, not an 18-pixel picture in a larger box.
        EXPECT_EQ(f.bar->Images().front().deviceIndependentSize().toSize(), QSize(c.imageHeight, c.imageHeight));
        // The icon size has to match the picture, otherwise Qt would scale it down or leave it
        // small inside the button.
        EXPECT_EQ(f.button("NEXT")->iconSize(), QSize(c.imageHeight, c.imageHeight));
    }
}

TEST(NavBarLayout, PicturesAreDistinctDrawingsOnATransparentGround)
{
    NavBarForm f{Opts(Opt::nbFile)};
    const std::vector<QPixmap>& images = f.bar->Images();
    ASSERT_EQ(images.size(), size_t(30)); // 14 pairs and two single pictures
    // Holds 16 pictures: indexes 0 to 24 in steps of two start thirteen pairs, 26 and 27 stand
    // alone, and 28 starts the last pair. Index 27 is the one the EXIT button uses.
    std::vector<QImage> normal;
    for (size_t i = 0; i < images.size(); ++i) {
        const QImage image = images[i].toImage();
        // The corner pixel stands for the background, so a picture drawn on a filled ground fails
        // here.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << i;
        // Counts pixels with an alpha above 40 of 255, so that faint smoothing at the edges does
        // not pass for a drawing. More than ten are required, which catches blank pictures.
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += qAlpha(image.pixel(x, y)) > 40 ? 1 : 0;
        EXPECT_GT(ink, 10) << i;
    }
    // The first picture of each pair (and the single ones) differ from one another.
    for (int index : {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 27, 28})
        normal.push_back(images[size_t(index)].toImage());
    // Starting the inner index at a + 1 compares each two pictures once and no picture with
    // itself, which makes 120 comparisons for 16 pictures.
    for (size_t a = 0; a < normal.size(); ++a)
        for (size_t b = a + 1; b < normal.size(); ++b)
            EXPECT_NE(normal[a], normal[b]) << a << " and " << b;
    // The greyed twin has no colour.
    const QImage greyed = images[1].toImage();
    for (int y = 0; y < greyed.height(); ++y) {
        for (int x = 0; x < greyed.width(); ++x) {
            // Fully transparent pixels are skipped because their colour values are never seen.
            if (qAlpha(greyed.pixel(x, y)) > 0) {
                // An ASSERT rather than an EXPECT, so that a coloured picture gives one failure
                // instead of one per pixel.
                ASSERT_EQ(qRed(greyed.pixel(x, y)), qBlue(greyed.pixel(x, y)));
            }
        }
    }
}

// --- enabled states -------------------------------------------------------------------------

TEST(NavBarStates, ButtonsFollowTheDataSetThroughBrowseEditInsertAndEmpty)
{
    // The order fixes the meaning of the expected strings: the first four digits are navigation,
    // the next four refresh, copy, delete and insert, the last two save and cancel.
    const QStringList codes = {"FIRST", "PRIOR", "NEXT", "LAST", "REFRESH", "COPY", "DELETE", "INSERT", "SAVE", "CANCEL"};
    struct Case {
        const char* name;
        int rows;
        // Runs after the bar is bound to the table. UpdateButtons is not called afterwards, so the
        // buttons have to follow through the data source's own notifications.
        std::function<void(ds::MemTable&)> bring;
        QString expected; // one letter per code: 1 enabled, 0 disabled
    };
    // "0011111100" on the first row means FIRST and PRIOR off, SAVE and CANCEL off, the rest on.
    // The end needs Next after Last, a step beyond the last row. An empty open table leaves just
    // REFRESH and INSERT, and a closed one leaves nothing.
    const std::vector<Case> cases = {
        {"browse on the first row", 3, [](ds::MemTable&) {}, "0011111100"},
        {"browse in the middle", 3, [](ds::MemTable& t) { t.Next(); }, "1111111100"},
        {"browse after the last row", 3, [](ds::MemTable& t) { t.Last(); t.Next(); }, "1100111100"},
        {"edit", 3, [](ds::MemTable& t) { t.Next(); t.Edit(); }, "1111111111"},
        {"insert", 3, [](ds::MemTable& t) { t.Insert(); }, "1111111111"},
        {"empty open table", 0, [](ds::MemTable&) {}, "0000100100"},
        {"closed table", 3, [](ds::MemTable& t) { t.Close(); }, "0000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavBarForm f(Opts(Opt::nbFile) | Opt::nbRefresh | Opt::nbCopy | Opt::nbInsert | Opt::nbSave, c.rows);
        c.bring(*f.table);
        // Collected into one string so that a failure shows the state of all ten buttons at once.
        QString actual;
        for (const QString& code : codes)
            actual += f.enabled(code) ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(actual, c.expected);
    }
}

TEST(NavBarStates, EnableInsertAndDeleteAndAMissingDataSource)
{
    NavBarForm f(Opts(Opt::nbFile) | Opt::nbInsert | Opt::nbCopy);
    f.bar->SetEnableInsert(false);
    f.bar->SetEnableDelete(false);
    EXPECT_FALSE(f.enabled("INSERT"));
    EXPECT_FALSE(f.enabled("DELETE"));
    // Taking the source away turns the navigation off but not COPY, which stays enabled without
    // any data set.
    f.bar->SetDataSource(nullptr);
    f.bar->UpdateButtons();
    EXPECT_TRUE(f.enabled("COPY"));
    EXPECT_FALSE(f.enabled("NEXT"));
    EXPECT_FALSE(f.enabled("FIRST"));
}

TEST(NavBarStates, RemovingTheDataSourceClearsTheProperty)
{
    NavBarForm f{Opts(Opt::nbFile)};
    // A second source on the same table, held by pointer so that it can be destroyed while the bar
    // still refers to it.
    auto source = std::make_unique<ds::DataSource>(f.table.get());
    f.bar->SetDataSource(source.get());
    // The bar must drop its pointer at this moment; otherwise the UpdateButtons call below would
    // reach into a destroyed object.
    source.reset();
    EXPECT_EQ(f.bar->DataSource(), nullptr);
    f.bar->UpdateButtons();
    EXPECT_FALSE(f.enabled("NEXT"));
}

// --- clicks -------------------------------------------------------------------------------------

TEST(NavBarClick, NavigationButtonsMoveTheCursor)
{
    // Four rows, numbered 1000 to 1003, so that the row before the last differs from the second
    // one.
    NavBarForm f(Opts(Opt::nbFile), 4);
    f.click("NEXT");
    EXPECT_EQ(f.nr(), 1001);
    f.click("LAST");
    EXPECT_EQ(f.nr(), 1003);
    f.click("PRIOR");
    EXPECT_EQ(f.nr(), 1002);
    f.click("FIRST");
    EXPECT_EQ(f.nr(), 1000);
}

TEST(NavBarClick, OnButtonClickSeesTheButtonAndCanVetoTheAction)
{
    NavBarForm f{Opts(Opt::nbFile)};
    QStringList seen;
    // Starts as true so that the later check for false also fails if the handler is never called.
    bool barEnabledInside = true;
    bool veto = true;
    // The flag arrives as true and the handler clears it to stop the action. The variables are
    // captured by reference, so changing veto between the clicks is enough to switch the
    // behaviour.
    f.bar->OnButtonClick = [&](QObject* sender, bool& ok) {
        seen.append(sender->objectName());
        barEnabledInside = f.bar->isEnabled();
        EXPECT_TRUE(ok);
        ok = !veto;
    };
    f.click("NEXT");
    EXPECT_EQ(f.nr(), 1000);
    veto = false;
    f.click("NEXT");
    EXPECT_EQ(f.nr(), 1001);
    // The vetoed click is listed too, since the handler runs before the decision.
    EXPECT_EQ(seen, QStringList({"NEXT", "NEXT"}));
    EXPECT_FALSE(barEnabledInside);
    EXPECT_TRUE(f.bar->isEnabled());

    // The bar is disabled while the handler runs, so it has to be enabled again even when an
    // exception leaves the handler. The cursor stays on 1001 because the action is not reached.
    f.bar->OnButtonClick = [](QObject*, bool&) { throw Exception(QStringLiteral("kaputt")); };
    EXPECT_THROW(f.click("NEXT"), Exception);
    EXPECT_TRUE(f.bar->isEnabled());
    EXPECT_EQ(f.nr(), 1001);
}

TEST(NavBarClick, DiscardQuestionAnsweredBothWays)
{
    struct Case {
        // No keeps the edit open with the typed "Neu"; Yes drops it and goes on to a new, empty
        // record.
        int answer;
        ds::DataSetState stateAfter;
        // Stays at 3 for both answers, because a record being inserted is not stored until it is
        // posted.
        int rowsAfter;
        QString name;
    };
    const Case cases[] = {
        {mrNo, ds::DataSetState::Edit, 3, QStringLiteral("Neu")},
        {mrYes, ds::DataSetState::Insert, 3, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer == mrYes ? "yes" : "no");
        NavBarForm f(Opts(Opt::nbInsert) | Opt::nbSave);
        BasisDefs->SetValue(QStringLiteral("ProgTitle"), QStringLiteral("Kunden"));
        f.table->Edit();
        f.table->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Neu"));
        ScriptedMsgBox boxes;
        // The answer has to be queued before the click, which asks its question while it is still
        // running.
        boxes.answer(c.answer);
        f.click("INSERT");
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().code, QStringLiteral("?J_N"));
        EXPECT_EQ(boxes.last().title, QStringLiteral("Kunden"));
        EXPECT_EQ(boxes.last().text, QStringLiteral("Wollen Sie die Eingabe verwerfen?"));
        EXPECT_EQ(boxes.last().id, QStringLiteral("SNAVBAR_853"));
        EXPECT_EQ(f.table->State(), c.stateAfter);
        EXPECT_EQ(f.table->StoredRowCount(), c.rowsAfter);
        EXPECT_EQ(f.table->FieldByName(QStringLiteral("NAME"))->AsString(), c.name);
        // The fixture's guard names only Zoom, so this setting is cleared by hand to keep it out
        // of later tests.
        BasisDefs->SetValue(QStringLiteral("ProgTitle"), QString());
    }
}

TEST(NavBarClick, InsertOutsideAnEditAsksNothingAndFocusesTheFirstControl)
{
    NavBarForm f(Opts(Opt::nbInsert) | Opt::nbSave);
    // Qt gives keyboard focus only within a shown, active window, so the focus check below depends
    // on this.
    f.show();
    f.click("INSERT");
    EXPECT_EQ(f.table->State(), ds::DataSetState::Insert);
    EXPECT_TRUE(f.edit->hasFocus());
    f.table->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Gerber"));
    f.click("SAVE");
    EXPECT_EQ(f.table->State(), ds::DataSetState::Browse);
    // The three starting rows plus the one just posted.
    EXPECT_EQ(f.table->StoredRowCount(), 4);
    f.table->Edit();
    f.table->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Verworfen"));
    // Cancel restores the stored values of the current record, which is still the new one, so
    // "Gerber" comes back.
    f.click("CANCEL");
    EXPECT_EQ(f.table->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Gerber"));
}

TEST(NavBarClick, InsertOnTheSqlTableRunsItsKeySearchInsteadOfInserting)
{
    NavBarForm f{Opts(Opt::nbInsert)};
    tstable table;
    table.KeyFields = QStringLiteral("KUNDENNR");
    // The field must be defined before Open, since the table has no fixture to give it columns.
    table.FieldDefs().Add(QStringLiteral("KUNDENNR"), ds::FieldType::Integer);
    table.Open();
    f.source.SetDataSet(&table);
    f.click("INSERT");
    EXPECT_EQ(table.calls, QStringList({"KUNDENNR||kxFindEdit"}));
    // The click has ended in the key search, so no new record may have been started.
    EXPECT_EQ(table.State(), ds::DataSetState::Browse);
}

TEST(NavBarClick, DeleteAsksAndDeletesOnlyOnYes)
{
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        NavBarForm f{Opts(Opt::nbInsert)};
        ScriptedMsgBox boxes;
        // Runs once for each answer on a fresh form, so the row count starts at 3 both times and
        // drops to 2 only after Yes.
        boxes.answer(yes ? mrYes : mrNo);
        f.click("DELETE");
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().code, QStringLiteral("_JN?"));
        EXPECT_EQ(boxes.last().title, QStringLiteral("LÖSCHEN"));
        EXPECT_EQ(boxes.last().text, QStringLiteral("Datensatz löschen ?"));
        EXPECT_EQ(boxes.last().id, QStringLiteral("SNAVBAR_936"));
        EXPECT_EQ(f.table->StoredRowCount(), yes ? 2 : 3);
    }
}

TEST(NavBarClick, NewRecordsGetTheDialogDefaults)
{
    NavBarForm f(Opts(Opt::nbInsert) | Opt::nbSave);
    // One field=value pair per line, separated by CR and LF. UNBEKANNT is not a field of the table
    // and has to be passed over without an error or stopping the lines after it.
    f.bar->Dialog()->Default = QStringLiteral("STATUS=A\r\nUNBEKANNT=x\r\nNAME=Neukunde");
    f.click("INSERT");
    EXPECT_EQ(f.table->FieldByName(QStringLiteral("STATUS"))->AsString(), QStringLiteral("A"));
    EXPECT_EQ(f.table->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Neukunde"));
    // Throws the new record away, so the Edit that follows works on a stored one, whose STATUS is
    // still "K" and not the default "A".
    f.table->Cancel();
    f.table->Edit(); // editing an existing record takes no defaults
    EXPECT_EQ(f.table->FieldByName(QStringLiteral("STATUS"))->AsString(), QStringLiteral("K"));
}

TEST(NavBarClick, GridButtonModeSetsTheModalResultAndExitClosesTheForm)
{
    // The int casts give both pairs the same type, which the braced list needs in order to be
    // deduced.
    for (const auto& [code, result] : {std::pair{"SAVE", int(mrOk)}, std::pair{"CANCEL", int(mrCancel)}}) {
        SCOPED_TRACE(code);
        NavBarForm f(Opts(Opt::nbGridButton) | Opt::nbFile);
        f.show();
        f.click(code);
        // The dialog was shown without exec, so the click itself has to set the result and hide
        // the form.
        EXPECT_EQ(f.form.result(), result);
        EXPECT_FALSE(f.form.isVisible());
    }
    NavBarForm f{Opts(Opt::nbExit)};
    f.show();
    f.click("EXIT");
    EXPECT_FALSE(f.form.isVisible());
}

TEST(NavBarClick, DataSetErrorsReachTheCaller)
{
    NavBarForm f{Opts(Opt::nbSave)};
    // A required field left empty makes posting fail, which provides the error for this test.
    f.table->FieldByName(QStringLiteral("NAME"))->SetRequired(true);
    f.table->Edit();
    f.table->FieldByName(QStringLiteral("NAME"))->Clear();
    // The exception has to pass through the bar's click handling, and the table stays in Edit so
    // that the input is not lost.
    EXPECT_THROW(f.click("SAVE"), Exception);
    EXPECT_EQ(f.table->State(), ds::DataSetState::Edit);
}

// --- menus -----------------------------------------------------------------------------------------

TEST(NavBarMenus, PrinterMenuEntriesCallOnReportClickAndARebuildDropsThem)
{
    // Loading is held back so that the menu text is known when Loaded builds the buttons.
    NavBarForm f(Opts(Opt::nbPrinter) | Opt::nbFilter, 3, false);
    // The semicolon separates the entries, and each action carries its position as data: "Liste"
    // is 0 and "Etiketten" is 1.
    f.bar->SetPrintermenu(QStringLiteral("Liste;Etiketten"));
    f.bar->Loaded();
    QToolButton* printer = f.button("PRINTER");
    ASSERT_NE(printer, nullptr);
    // With this mode the arrow opens the menu while the button itself can still be clicked.
    EXPECT_EQ(printer->popupMode(), QToolButton::MenuButtonPopup);
    ASSERT_NE(printer->menu(), nullptr);
    const QList<QAction*> items = printer->menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Liste"));
    EXPECT_EQ(items[0]->data().toInt(), 0);
    EXPECT_EQ(items[1]->data().toInt(), 1);
    // Without entries the filter button is a plain button.
    ASSERT_NE(f.button("FILTER"), nullptr);
    EXPECT_EQ(f.button("FILTER")->menu(), nullptr);

    QObject* reported = nullptr;
    // The sender is the menu action and not the button, so a handler can read from its data which
    // report was chosen.
    f.bar->OnReportClick = [&](QObject* sender) { reported = sender; };
    items[1]->trigger();
    EXPECT_EQ(reported, items[1]);

    // Changing the options after loading rebuilds the bar. PRINTER and FILTER do not come back
    // although both are still in the set, while the newly added navigation group does appear.
    f.bar->SetOptions(Opts(Opt::nbPrinter) | Opt::nbFilter | Opt::nbFile);
    EXPECT_EQ(f.button("PRINTER"), nullptr);
    EXPECT_EQ(f.button("FILTER"), nullptr);
    EXPECT_NE(f.button("NEXT"), nullptr);
    EXPECT_EQ(f.bar->PrinterMenu(), nullptr);
}

// --- repeat ------------------------------------------------------------------------------------------

TEST(NavBarRepeat, HoldingNextRepeatsAfter400MillisecondsButLastDoesNot)
{
    // Six rows leave room for the repeated steps without reaching the end, where NEXT would be
    // disabled.
    NavBarForm f(Opts(Opt::nbFile), 6);
    f.show();
    QTimer* timer = f.bar->RepeatTimer();

    QTest::mousePress(f.button("LAST"), Qt::LeftButton);
    EXPECT_FALSE(timer->isActive());
    QTest::mouseRelease(f.button("LAST"), Qt::LeftButton);
    // Back to 1000, so that the ticks below can be counted from the first row.
    f.click("FIRST");

    QToolButton* next = f.button("NEXT");
    QTest::mousePress(next, Qt::LeftButton);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 400);
    // The ticks come as the timer would send them, without waiting for the clock.
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
    // The first tick makes one step, 1000 to 1001, and shortens the interval from the initial
    // delay to the repeat rate.
    EXPECT_EQ(f.nr(), 1001);
    EXPECT_EQ(timer->interval(), 16); // the familiar repeat rate, not one step per millisecond
    // The direct connection runs the connected slots before the call returns, so the result can be
    // checked at once.
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
    EXPECT_EQ(f.nr(), 1002);
    QTest::mouseRelease(next, Qt::LeftButton);
    EXPECT_FALSE(timer->isActive());
    // A tick still queued when the button comes up does nothing.
    const int afterRelease = f.nr();
    f.bar->RepeatTick();
    EXPECT_EQ(f.nr(), afterRelease);
}

TEST(NavBarRepeat, ATickStopsWhenTheButtonIsNoLongerHeldOrEnabled)
{
    // Rows 1000 to 1002, so two ticks reach the last row. NEXT is still enabled there, because the
    // end is noticed only by a further step.
    NavBarForm f(Opts(Opt::nbFile), 3);
    f.show();
    QToolButton* next = f.button("NEXT");
    QTest::mousePress(next, Qt::LeftButton);
    f.bar->RepeatTick();
    EXPECT_EQ(f.nr(), 1001);
    f.bar->RepeatTick();
    EXPECT_EQ(f.nr(), 1002);
    f.table->Next(); // now at the end: NEXT is disabled
    EXPECT_FALSE(next->isEnabled());
    // The button is still held down, but being disabled is enough for the tick to stop the timer.
    f.bar->RepeatTick();
    EXPECT_FALSE(f.bar->RepeatTimer()->isActive());
    // Ends the press begun above, so that no mouse button stays down for the next test.
    QTest::mouseRelease(next, Qt::LeftButton);
}

// --- opening ---------------------------------------------------------------------------------------------

TEST(NavBarOpening, TheFirstPaintOpensTheDataSetUnlessAMasterIsSet)
{
    for (const bool withMaster : {false, true}) {
        SCOPED_TRACE(withMaster ? "with master" : "without master");
        NavBarForm f{Opts(Opt::nbFile)};
        // Uses the same table as the bar itself; for this test it matters only that a master is
        // set.
        ds::DataSource master(f.table.get());
        // Closed after the bar was bound and before it is shown, so that the first paint finds
        // something to open.
        f.table->Close();
        if (withMaster)
            f.bar->SetMasterSource(&master);
        QStringList calls;
        f.bar->OnBeforeOpen = [&](QObject*) { calls << "before"; };
        f.bar->OnAfterOpen = [&](QObject*) {
            // The entry records whether the table was already open when the handler ran, so a call
            // that comes too early shows up as "after closed".
            calls << QString(f.table->Active() ? "after open" : "after closed");
            // An in-memory table opens empty; the form fills it here.
            f.table->AppendRow({QVariant(1), QVariant(QStringLiteral("Albers"))});
            f.table->AppendRow({QVariant(2), QVariant(QStringLiteral("Brandt"))});
            f.table->First();
        };
        EXPECT_TRUE(f.bar->FirstPaintPending());
        f.show();
        // Painting happens through the event loop at a time the test does not control, hence the
        // wait of up to five seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.bar->FirstPaintPending(); }, 5000));
        QCoreApplication::processEvents();
        EXPECT_EQ(f.table->Active(), !withMaster);
        // OnBeforeOpen is called in both cases; with a master the table stays closed and
        // OnAfterOpen is not called.
        EXPECT_EQ(calls, withMaster ? QStringList({"before"}) : QStringList({"before", "after open"}));
        EXPECT_FALSE(f.bar->MasterChangePending());
        if (!withMaster) {
            // The handler left the cursor on the first of two rows, so the buttons must reflect
            // the rows added there and not the empty table.
            EXPECT_TRUE(f.enabled("NEXT"));
        }
    }
}

TEST(NavBarOpening, MasterNotificationsWhileHiddenAreKeptPending)
{
    NavBarForm f{Opts(Opt::nbFile)};
    auto masterTable = MakeCustomers(2);
    ds::DataSource master(masterTable.get());
    f.bar->SetMasterSource(&master);
    // Moves the master while the form is still hidden, so the bar must remember the change instead
    // of acting on it.
    masterTable->Next();
    EXPECT_TRUE(f.bar->MasterChangePending());
    f.show();
    // A second move, now with the bar visible; after it nothing may be left pending.
    masterTable->Next();
    EXPECT_FALSE(f.bar->MasterChangePending());
}

// --- lookup dialog ------------------------------------------------------------------------------------------

TEST(NavBarLookup, GridSendsTheServiceRequestWithTheStartListAndUsesTheAnswer)
{
    struct Case {
        // When true, the answer is not written into the record: NAME stays "Albers" and the table
        // stays in Browse.
        bool locate;
        QString answer;
        QString nameAfter;
        ds::DataSetState stateAfter;
    };
    // The character FE in an answer stands for an apostrophe, so the name becomes "Neu'er". The
    // literal is split because the e that follows would otherwise be read as part of the hex
    // escape. FREMD is not a field of the table and is ignored. The changed record is left in
    // Edit, not posted.
    const Case cases[] = {
        {false, QStringLiteral("NAME=Neu\xFE" "er\r\nFREMD=1"), QStringLiteral("Neu'er"), ds::DataSetState::Edit},
        {true, QStringLiteral("NAME=Neuer"), QStringLiteral("Albers"), ds::DataSetState::Browse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locate ? "locate" : "take the answer");
        NavBarForm f{Opts(Opt::nbSearch)};
        f.bar->Dialog()->Locate = c.locate;
        f.bar->Dialog()->Dialog = QStringLiteral("KUNDEN.GBTN");
        // Each line pairs a name for the dialog with a field of the table. The field is replaced
        // by its current value, giving "KNR=1000", and the line with the unknown field KEINFELD is
        // left out.
        f.bar->Dialog()->Start = QStringLiteral("KNR=KUNDENNR\r\nX=KEINFELD");
        f.bar->Dialog()->Default = QStringLiteral("D");
        f.bar->Dialog()->Return = QStringLiteral("R");
        f.bar->Dialog()->Filter = QStringLiteral("F");
        f.bar->Dialog()->Zusatz = QStringLiteral("Z");
        // Keeps copies, because the request passed to the handler is checked only after the click
        // has returned.
        std::vector<ServiceRequest> requests;
        BasisDefs->OnService = [&](const ServiceRequest& request, QString& result) {
            requests.push_back(request);
            result = c.answer;
        };
        f.click("GRID");
        // The handler refers to local variables of this loop pass while BasisDefs outlives them,
        // so it is removed before the first ASSERT, which could leave the test early.
        BasisDefs->OnService = nullptr;
        ASSERT_EQ(requests.size(), 1u);
        const ServiceRequest& r = requests.front();
        EXPECT_EQ(r.name, QStringLiteral("kxGridButton.dll"));
        EXPECT_EQ(r.component, &f.form);
        EXPECT_EQ(r.persistent, f.bar);
        EXPECT_EQ(r.dataSet, f.table.get());
        EXPECT_TRUE(r.flag);
        EXPECT_EQ(r.start, QStringLiteral("KNR=1000"));
        // Joining the four one-letter values checks them together; two swapped fields would change
        // the order of the letters.
        EXPECT_EQ(r.defaultValue + r.returnValue + r.filter + r.zusatz, QStringLiteral("DRFZ"));
        EXPECT_EQ(f.table->FieldByName(QStringLiteral("NAME"))->AsString(), c.nameAfter);
        EXPECT_EQ(f.table->State(), c.stateAfter);
    }
}

TEST(NavBarLookup, NoRequestWithoutADialogOrWithLocateOnAClosedTable)
{
    NavBarForm f{Opts(Opt::nbSearch)};
    int requests = 0;
    BasisDefs->OnService = [&](const ServiceRequest&, QString&) { ++requests; };
    // The first click has no dialog name yet; the second has one, but the table is closed by then.
    // One counter covers both, so a request from either would fail the test.
    f.click("GRID");
    f.bar->Dialog()->Dialog = QStringLiteral("KUNDEN.GBTN");
    f.table->Close();
    f.click("GRID");
    BasisDefs->OnService = nullptr;
    EXPECT_EQ(requests, 0);
}

// --- a look at it ---------------------------------------------------------------------------------------------

TEST(NavBarLook, TheBarPaintsItsButtons)
{
    NavBarForm f(Opts(Opt::nbFile) | Opt::nbRefresh | Opt::nbInsert | Opt::nbSave | Opt::nbSearch | Opt::nbExit);
    f.show();
    // Renders the form with its child widgets into a picture without reading the screen, so other
    // windows cannot cover it.
    const QPixmap shot = f.form.grab();
    ASSERT_FALSE(shot.isNull());
    // An empty path means that no screenshot is wanted, and the test then writes no file.
    if (const QString path = ScreenshotPath(QStringLiteral("navbar.png")); !path.isEmpty())
        shot.save(path);
    // 28 is the unscaled button size, so the bar must be at least tall enough for one row of
    // buttons.
    EXPECT_GE(f.bar->height(), 28);
}

} // namespace

#include "NavBarTest.moc"
