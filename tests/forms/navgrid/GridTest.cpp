// The grid on an in-memory table: layout files found by each search step and
// scaled by zoom, the language file, the settings menu, the keys, the veto
// events, in-place editing, deleting, and the colours of focused and
// multi-selected cells.

#include "forms/sGrid.h"
#include "forms/sInplaceEdit.h"
#include "forms/sForm.h"
#include "forms/sProper.h"
#include "platform/stream/TextFile.h"
#include "tests/forms/navgrid/NavGridFixture.h"
#include "tests/support/ScriptedMsgBox.h"

#include "basis/Codec.h"
#include "basis/Exceptions.h"
#include "basis/MsgBox.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Settings pointing at temporary client and program directories.
class GridFiles {
public:
    // The members are constructed before this body runs, so the guard holds the keys and both
    // temporary directories exist by the time the settings are overwritten. A test that needs
    // another value sets it after constructing a GridFiles, otherwise these defaults would replace
    // it.
    GridFiles()
    {
        // QTemporaryDir::path() carries no trailing slash, so one is added here. A name appended
        // to the setting then gives the same path that write() builds.
        BasisDefs->SetValue(QStringLiteral("MandPfad"), mand.path() + QLatin1Char('/'));
        BasisDefs->SetValue(QStringLiteral("ExePath"), exe.path() + QLatin1Char('/'));
        BasisDefs->SetValue(QStringLiteral("Sprache"), QStringLiteral("DEU"));
        BasisDefs->SetValue(QStringLiteral("Zoom"), QStringLiteral("100"));
        BasisDefs->SetValue(QStringLiteral("GRUPPE"), QString());
        BasisDefs->SetValue(QStringLiteral("CanLoadSprache"), QString());
        BasisDefs->SetValue(QStringLiteral("StdHighColor"), QStringLiteral("clLime"));
    }

    // Takes a path relative to one of the two directories, such as "Grids/KUNDEN.GDEF", and
    // returns the complete path, which a test can hand on to LoadLayout.
    QString write(const QTemporaryDir& root, const QString& relative, const QString& text) const
    {
        const QString path = root.path() + QLatin1Char('/') + relative;
        stream::WriteAnsiTextFile(path, text);
        return path;
    }

    // Declared first, so it is constructed before the directories and destroyed after them. The
    // list has to name each key the constructor or a test using GridFiles changes; a key added
    // there belongs here too.
    SettingsGuard settings{{QStringLiteral("MandPfad"), QStringLiteral("ExePath"), QStringLiteral("Sprache"),
                            QStringLiteral("Zoom"), QStringLiteral("GRUPPE"), QStringLiteral("CanLoadSprache"),
                            QStringLiteral("StdHighColor")}};
    QTemporaryDir mand;
    QTemporaryDir exe;
};

// One column of a generated layout file. Four values are enough for a column without a font of its
// own; the last two then keep their defaults and no font lines are written.
struct LayoutColumn {
    QString field;
    QString caption;
    int width;
    bool autoFit;
    QFont font = QFont();
    bool ownFont = false;
};

// The text of a layout file as the component stream writes it.
QString LayoutText(const std::vector<LayoutColumn>& columns, int zoom)
{
    // The values go between the quotes as they are, so names and captions have to come without
    // apostrophes. For {"NAME", "Name", 90, true} at zoom 100 the item holds FieldName = 'NAME',
    // Width = 90 and Title.Caption = 'Name', and the object closes with Zoom = 100.
    QString text = QStringLiteral("object Layout: TColumnsWrapper\r\n  Columns = <");
    for (const LayoutColumn& c : columns) {
        text += QStringLiteral("\r\n    item\r\n      FieldName = '%1'\r\n      Width = %2\r\n").arg(c.field).arg(c.width);
        if (!c.caption.isEmpty())
            text += QStringLiteral("      Title.Caption = '%1'\r\n").arg(c.caption);
        // The property is written only when it is off. A column without this line counts as
        // fitted, which the zoom tests rely on for NAME.
        if (!c.autoFit)
            text += QStringLiteral("      AutoFitColWidth = False\r\n");
        if (c.ownFont) {
            text += QStringLiteral("      Font = '%1'\r\n").arg(c.font.toString());
            text += QStringLiteral("      Title.Font = '%1'\r\n").arg(c.font.toString());
        }
        // No line break follows: the next item brings its own in front, and after the last one the
        // closing > has to stand directly behind "end".
        text += QStringLiteral("    end");
    }
    text += QStringLiteral(">\r\n  Zoom = %1\r\nend\r\n").arg(zoom);
    return text;
}

// A dialog holding a grid over customers.
struct GridForm {
    // The member order matters. The source is built on the table, so the table comes first; on
    // destruction the form with its child grid goes first, then the source, then the table, so the
    // grid does not outlive the data it shows.
    explicit GridForm(int rows = 4) : table(MakeCustomers(rows)), source(table.get())
    {
        form.resize(420, 220);
        auto* layout = new QVBoxLayout(&form);
        grid = new TsGrid(&form);
        grid->setObjectName(QStringLiteral("GR_1"));
        layout->addWidget(grid);
        grid->SetDataSource(&source);
    }

    // A failed ASSERT returns from this helper only, and the calling test goes on. Focus is set
    // after the window is exposed, and the events are processed so that keys sent next meet a grid
    // that has taken the focus.
    void show()
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        grid->setFocus();
        QCoreApplication::processEvents();
    }

    QPoint cellCentre(int row, int column) const
    {
        // The point is in viewport coordinates with rows and columns counted from 0, so clicks
        // that use it have to be sent to grid->viewport(), not to the grid itself.
        return grid->visualRect(grid->model()->index(row, column)).center();
    }
    QString title(int column) const { return grid->model()->headerData(column, Qt::Horizontal).toString(); }
    // Reads the current record of the table, not a row of the grid, so the result depends on where
    // the cursor stands.
    QString name() const { return table->FieldByName(QStringLiteral("NAME"))->AsString(); }

    std::unique_ptr<ds::MemTable> table;
    ds::DataSource source;
    QDialog form;
    TsGrid* grid = nullptr;
};

// --- layout files ---------------------------------------------------------------------------

TEST(GridLayout, ALayoutFileIsFoundByEachSearchStep)
{
    struct Case {
        const char* name;
        QString gruppe;
        QStringList mandFiles; // below MandPfad
        QStringList exeFiles;  // below ExePath
        QString expectedCaption; // empty: no layout found
    };
    // Expected order: the client file with the group, the client file without it, then the program
    // directory. With layout KUNDEN and group A the first name is KUNDEN_A.GDEF; with an empty
    // group the underscore stays, which gives KUNDEN_.GDEF. An unrelated ANDERE.GDEF must not stop
    // the search from reaching the program directory.
    const std::vector<Case> cases = {
        {"group file first", "A", {"Grids/KUNDEN_A.GDEF", "Grids/KUNDEN.GDEF"}, {"Grids/KUNDEN.GDEF"}, "Grids/KUNDEN_A.GDEF"},
        {"client file without the group's", "A", {"Grids/KUNDEN.GDEF"}, {"Grids/KUNDEN.GDEF"}, "Grids/KUNDEN.GDEF"},
        {"empty group ends in _", "", {"Grids/KUNDEN_.GDEF", "Grids/KUNDEN.GDEF"}, {}, "Grids/KUNDEN_.GDEF"},
        {"program directory last", "A", {"Grids/ANDERE.GDEF"}, {"Grids/KUNDEN.GDEF"}, "exe Grids/KUNDEN.GDEF"},
        {"nowhere", "A", {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridFiles files;
        BasisDefs->SetValue(QStringLiteral("GRUPPE"), c.gruppe);
        // Each file carries its own relative path as the caption, and those in the program
        // directory get "exe " in front. The title in the grid therefore tells which file was
        // read, even when both directories hold the same name.
        for (const QString& file : c.mandFiles)
            files.write(files.mand, file, LayoutText({{"NAME", file, 90, true}}, 100));
        for (const QString& file : c.exeFiles)
            files.write(files.exe, file, LayoutText({{"NAME", "exe " + file, 90, true}}, 100));
        GridForm f;
        // A column that exists beforehand separates the two outcomes: a layout that is found
        // replaces it, leaving one column with the file's caption, while a failed search must
        // leave it untouched.
        f.grid->Columns()->Add()->SetFieldName(QStringLiteral("KUNDENNR"));
        f.grid->SetLoadDefs(QStringLiteral("KUNDEN"));
        f.grid->Loaded();
        if (c.expectedCaption.isEmpty()) {
            EXPECT_TRUE(f.grid->LayoutFile().isEmpty());
            ASSERT_EQ(f.grid->Columns()->count(), 1);
            EXPECT_EQ(f.grid->Column(0)->FieldName(), QStringLiteral("KUNDENNR"));
            // Asked directly, a layout that cannot be found is reported by the return value and
            // not by an exception.
            EXPECT_FALSE(f.grid->LoadLayout(QStringLiteral("KUNDEN")));
        } else {
            ASSERT_EQ(f.grid->Columns()->count(), 1);
            EXPECT_EQ(f.grid->Column(0)->Title()->Caption(), c.expectedCaption);
            EXPECT_EQ(f.title(0), c.expectedCaption);
            EXPECT_EQ(f.grid->LoadDefs(), QStringLiteral("KUNDEN"));
        }
    }
}

TEST(GridLayout, ANameWithADirectoryIsTheCompleteFileName)
{
    GridFiles files;
    const QString path = files.write(files.exe, "woanders/Spalten.GDEF", LayoutText({{"NAME", "Name", 90, true}}, 100));
    // A decoy with the same base name lies where the search would look. If the directory in the
    // name were ignored, the title would read "falsch".
    files.write(files.mand, "Grids/Spalten.GDEF", LayoutText({{"NAME", "falsch", 90, true}}, 100));
    GridForm f;
    EXPECT_TRUE(f.grid->LoadLayout(path));
    EXPECT_EQ(f.grid->LayoutFile(), path);
    EXPECT_EQ(f.title(0), QStringLiteral("Name"));
    EXPECT_FALSE(f.grid->LoadLayout(files.exe.path() + QStringLiteral("/woanders/Fehlt.GDEF")));
    EXPECT_FALSE(f.grid->LoadLayout(QString()));
    // Text of nothing but blanks and line breaks is refused with false, whereas a layout that
    // breaks off in the middle throws, as the test with KAPUTT shows.
    EXPECT_FALSE(f.grid->ApplyLayout(QStringLiteral("  \r\n")));
}

TEST(GridLayout, ZoomScalesWidthsAndOwnFontsExceptFittedColumns)
{
    struct Case {
        int layoutZoom;
        const char* settingZoom;
        int fixedWidth; // the column that does not fit automatically, 80 in the file
        int fontSize;   // its own font, 10 in the file
    };
    // Sizes are multiplied by setting zoom / layout zoom. From 100 to 150, 80 becomes 120 and 10
    // points become 15. From 150 to 100, 80 * 100 / 150 = 53.3 gives 53, and 10 * 100 / 150 = 6.67
    // gives 6, so the fraction of a point size is cut off and not rounded.
    const Case cases[] = {
        {100, "150", 120, 15},
        {100, "100", 80, 10},
        {150, "100", 53, 6},
        {0, "150", 80, 10}, // a layout without a zoom is read at its own sizes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.layoutZoom) + " -> " + c.settingZoom);
        GridFiles files;
        BasisDefs->SetValue(QStringLiteral("Zoom"), QString::fromLatin1(c.settingZoom));
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(10);
        files.write(files.mand, "Grids/KUNDEN.GDEF",
                    LayoutText({{"KUNDENNR", "Kunde", 80, false, font, true}, {"NAME", "Name", 80, true}}, c.layoutZoom));
        GridForm f;
        // Switched on before the load and checked again afterwards: loading a layout must leave
        // the grid's own setting as it was.
        f.grid->SetAutoFitColWidths(true);
        int afterLoad = 0;
        f.grid->OnAfterLoadDef = [&](QObject* sender) {
            EXPECT_EQ(sender, f.grid);
            ++afterLoad;
        };
        ASSERT_TRUE(f.grid->LoadLayout(QStringLiteral("KUNDEN")));
        // The handler has already run when LoadLayout returns, and just once, so it can be relied
        // on for work that follows a load.
        EXPECT_EQ(afterLoad, 1);
        EXPECT_EQ(f.grid->Column(0)->Width(), c.fixedWidth);
        // Width() keeps the 80 from the file at each zoom, because the width of a fitted column
        // comes from the space available. What the view really gives it is measured by columnWidth
        // after the form is shown.
        EXPECT_EQ(f.grid->Column(1)->Width(), 80);
        EXPECT_EQ(f.grid->Column(0)->Font().pointSize(), c.fontSize);
        EXPECT_EQ(f.grid->Column(0)->Title()->Font().pointSize(), c.fontSize);
        // NAME had no font lines in the file, so scaling must not give it a font of its own; it
        // would then stop following the font of the grid.
        EXPECT_FALSE(f.grid->Column(1)->HasOwnFont());
        EXPECT_TRUE(f.grid->AutoFitColWidths());
        f.show();
        EXPECT_EQ(f.grid->columnWidth(0), c.fixedWidth);
        // The fitted column takes the rest of the width.
        EXPECT_NEAR(f.grid->columnWidth(1), f.grid->viewport()->width() - c.fixedWidth, 2);
    }
}

TEST(GridLayout, TheFormsZoomScalingScalesColumnsThatAreNotFitted)
{
    GridForm f;
    f.grid->SetAutoFitColWidths(true);
    TsGridColumn* fixed = f.grid->Columns()->Add();
    fixed->SetFieldName(QStringLiteral("KUNDENNR"));
    fixed->SetWidth(80);
    // Fitting is on by default for a new column, so only the fixed one needs a call. The ratio 125
    // / 100 takes its width from 80 to 100, and the fitted column stays at 80.
    fixed->SetAutoFitColWidth(false);
    TsGridColumn* fitted = f.grid->Columns()->Add();
    fitted->SetFieldName(QStringLiteral("NAME"));
    fitted->SetWidth(80);
    f.grid->ChangeScale(125, 100);
    EXPECT_EQ(fixed->Width(), 100);
    EXPECT_EQ(fitted->Width(), 80);
    f.grid->ChangeScale(125, 0); // no ratio: nothing changes
    EXPECT_EQ(fixed->Width(), 100);
}

TEST(GridLayout, ABrokenLayoutFileReachesTheCallerAndLeavesTheGridUsable)
{
    GridFiles files;
    // The text stops inside the column list, with neither the closing > nor the final "end", so
    // the reader fails when part of the layout has already been started.
    files.write(files.mand, "Grids/KAPUTT.GDEF", QStringLiteral("object Layout: TColumnsWrapper\r\n  Columns = <\r\n"));
    GridForm f;
    f.grid->SetAutoFitColWidths(true);
    EXPECT_ANY_THROW(f.grid->LoadLayout(QStringLiteral("KAPUTT")));
    // These checks follow the state after the exception: the grid's fitting is on as before, and
    // the name of the failed layout was not taken over.
    EXPECT_TRUE(f.grid->AutoFitColWidths());
    EXPECT_TRUE(f.grid->LoadDefs().isEmpty());
    f.grid->Columns()->Add()->SetFieldName(QStringLiteral("NAME"));
    // A count of 1 shows two things: the model still reacts to changes of the columns, and nothing
    // of the broken layout was left behind.
    EXPECT_EQ(f.grid->model()->columnCount(), 1);
}

TEST(GridLayout, WithoutColumnsTheGridShowsEveryVisibleField)
{
    GridForm f;
    // The three fields are shown without a single configured column, with the field name as title.
    // As soon as one column is added, the configured columns alone decide what is shown.
    EXPECT_EQ(f.grid->model()->columnCount(), 3);
    EXPECT_EQ(f.title(1), QStringLiteral("NAME"));
    EXPECT_EQ(f.grid->model()->index(1, 1).data().toString(), QStringLiteral("Brandt"));
    TsGridColumn* name = f.grid->Columns()->Add();
    // The lower-case name still finds the field NAME, so field names are matched without regard to
    // case.
    name->SetFieldName(QStringLiteral("name"));
    name->Title()->SetCaption(QStringLiteral("Kundenname"));
    TsGridColumn* missing = f.grid->Columns()->Add();
    missing->SetFieldName(QStringLiteral("GIBTESNICHT"));
    EXPECT_EQ(f.grid->model()->columnCount(), 2);
    EXPECT_EQ(f.title(0), QStringLiteral("Kundenname"));
    EXPECT_EQ(f.grid->model()->index(2, 0).data().toString(), QStringLiteral("Claasen"));
    // A column whose field does not exist keeps its place in the model, so the indexes of its
    // neighbours stay valid, but it delivers an invalid value instead of failing.
    EXPECT_FALSE(f.grid->model()->index(2, 1).data().isValid());
    name->SetVisible(false);
    // Hiding happens in the view: the column is addressed by the same index 0 as before.
    EXPECT_TRUE(f.grid->isColumnHidden(0));
}

// --- language file -----------------------------------------------------------------------------

TEST(GridLanguage, TheLanguageFileTranslatesAColumnTitle)
{
    for (const bool languageOff : {false, true}) {
        SCOPED_TRACE(languageOff ? "CanLoadSprache 0" : "language on");
        GridFiles files;
        if (languageOff)
            BasisDefs->SetValue(QStringLiteral("CanLoadSprache"), QStringLiteral("0"));
        files.write(files.mand, "Grids/KUNDEN.GDEF", LayoutText({{"KUNDENNR", "Kunde", 80, true}, {"NAME", "Name", 90, true}}, 100));
        // A language record consists of key, text from the layout and translation, separated by
        // FieldMark and closed by RecordMark. The key addresses the column by its field name, so
        // the order of the columns does not matter.
        const QString line = QStringLiteral("Columns[KUNDENNR].Title.Caption") + FieldMark + QStringLiteral("Kunde") + FieldMark
            + QStringLiteral("Customer") + RecordMark;
        // The file name is put together from layout name and Sprache: KUNDEN, DEU and the
        // extension give KUNDEN.DEU.GDEF in the Sprachen directory below ExePath.
        WriteLanguageFile(files.exe.path() + QStringLiteral("/Sprachen/KUNDEN.DEU.GDEF"), {line});
        GridForm f;
        ASSERT_TRUE(f.grid->LoadLayout(QStringLiteral("KUNDEN")));
        EXPECT_EQ(f.title(0), languageOff ? QStringLiteral("Kunde") : QStringLiteral("Customer"));
        // There is no record for NAME, so its title stays as the layout gave it with the language
        // on as well as off.
        EXPECT_EQ(f.title(1), QStringLiteral("Name"));
        const QString layoutLine = QStringLiteral("Columns[KUNDENNR].Title.Caption") + FieldMark + QStringLiteral("Kunde")
            + FieldMark + RecordMark;
        // LayoutTexts keeps the text as it was before translation, with the place for the
        // translation left empty. It is filled only while the language is on; with CanLoadSprache
        // at 0 the line must be missing.
        EXPECT_EQ(f.grid->LayoutTexts.contains(layoutLine), !languageOff);
    }
}

TEST(GridLanguage, SavingWritesAChangedTitleAsTheTranslationOfTheLayoutText)
{
    GridFiles files;
    files.write(files.mand, "Grids/KUNDEN.GDEF", LayoutText({{"KUNDENNR", "Kunde", 80, true}}, 100));
    GridForm f;
    ASSERT_TRUE(f.grid->LoadLayout(QStringLiteral("KUNDEN")));
    // The caption is changed after the load, so the grid has to remember "Kunde" as the text of
    // the layout. The saved record pairs that remembered text with the new caption "Kundennummer".
    f.grid->Column(0)->Title()->SetCaption(QStringLiteral("Kundennummer"));
    const QString file = files.exe.path() + QStringLiteral("/Sprachen/KUNDEN.DEU.GDEF");
    f.grid->SaveGridLanguage(file, true, false);
    const QStringList lines = ReadLanguageFile(file);
    EXPECT_TRUE(lines.contains(QStringLiteral("Columns[KUNDENNR].Title.Caption") + FieldMark + QStringLiteral("Kunde")
                               + FieldMark + QStringLiteral("Kundennummer") + RecordMark))
        << lines.join(QLatin1Char('\n')).toStdString();

    // Saving again over the file asks whether to update it.
    ScriptedMsgBox boxes;
    // The answer is queued before the call, because the question is put while SaveGridLanguage is
    // running. The first save came before the scripted box was set up: there was no file yet to
    // ask about.
    boxes.answer(mrYes);
    f.grid->SaveGridLanguage(file, true, false);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().id, QStringLiteral("SGRID_485"));
    EXPECT_EQ(boxes.last().title, QStringLiteral("Fremdsprachen speichern"));
}

// --- settings menu -------------------------------------------------------------------------------

TEST(GridSettingsMenu, HasItsItemsAndRequestsTheirServices)
{
    GridForm f;
    QMenu* menu = f.grid->SettingsMenu();
    QStringList described;
    for (QAction* action : menu->actions())
        described << action->objectName() + QLatin1Char(' ') + QString::number(action->data().toInt()) + QLatin1Char(' ')
                + (action->isSeparator() ? QStringLiteral("-") : action->text());
    // Each entry reads object name, number in data() and text. Position and number differ: the
    // language item is at position 2 but carries 4, and the separator takes up position 3, so the
    // designer item is actions()[4] with number 6.
    EXPECT_EQ(described, QStringList({"PM_LoadDef_0 1 Einstellungen laden", "PM_LoadDef_1 2 Einstellungen speichern",
                                      "PM_LoadDef_2 4 Fremdsprache speichern", "PM_LoadDef_3 0 -",
                                      "PM_LoadDef_4 6 Einstellungen bearbeiten"}));
    std::vector<ServiceRequest> requests;
    // The handler fills a local vector by reference while BasisDefs lives on beyond the test, so
    // it has to be taken out again before the vector goes away. Item 2 is not triggered here; it
    // asks for a file name and has a test of its own.
    BasisDefs->OnService = [&](const ServiceRequest& request, QString&) { requests.push_back(request); };
    menu->actions()[0]->trigger();
    menu->actions()[1]->trigger();
    menu->actions()[4]->trigger();
    BasisDefs->OnService = nullptr;
    ASSERT_EQ(requests.size(), 3u);
    // Joining the names checks the three services and their order in one comparison.
    EXPECT_EQ(requests[0].name + requests[1].name + requests[2].name,
              QStringLiteral("LOADDEFOPENDLGLOADDEFSAVEDLGGRIDDESIGNER"));
    EXPECT_EQ(requests[0].component, f.grid);
    EXPECT_EQ(requests[0].persistent, nullptr);
    EXPECT_TRUE(requests[0].flag);
}

TEST(GridSettingsMenu, ForeignLanguageItemSavesToTheChosenFile)
{
    GridFiles files;
    files.write(files.mand, "Grids/KUNDEN.GDEF", LayoutText({{"KUNDENNR", "Kunde", 80, true}}, 100));
    GridForm f;
    ASSERT_TRUE(f.grid->LoadLayout(QStringLiteral("KUNDEN")));
    QString offeredDir, offeredName;
    const QString chosen = files.exe.path() + QStringLiteral("/Sprachen/Gewaehlt.GDEF");
    // Takes the place of the file dialog: the grid passes in its suggested directory and name, and
    // the returned path decides where the file is written. The result differs from the suggestion,
    // so the test can tell the two apart.
    f.grid->ChooseLanguageFile = [&](const QString& dir, const QString& name) {
        offeredDir = dir;
        offeredName = name;
        return chosen;
    };
    f.grid->SettingsMenu()->actions()[2]->trigger();
    EXPECT_EQ(QFileInfo(offeredDir).absoluteFilePath(), QFileInfo(files.exe.path() + QStringLiteral("/Sprachen")).absoluteFilePath());
    // The suggestion is made of the name given to LoadLayout and the Sprache set by GridFiles.
    EXPECT_EQ(offeredName, QStringLiteral("KUNDEN.DEU.GDEF"));
    EXPECT_TRUE(QFileInfo::exists(chosen));
}

TEST(GridSettingsMenu, OpensOnlyOnTheTitleRowOfAGridWithLoadDefs)
{
    struct Case {
        const char* name;
        bool withLoadDefs;
        bool onTitle;
        bool shown;
    };
    const Case cases[] = {
        {"title with LoadDefs", true, true, true},
        {"data cell with LoadDefs", true, false, false},
        {"title without LoadDefs", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridForm f;
        if (c.withLoadDefs)
            f.grid->SetLoadDefs(QStringLiteral("KUNDEN"));
        f.show();
        // The header paints and receives its clicks in a viewport of its own, so the target widget
        // changes together with the coordinates. The 5 pixels put the point inside section 1,
        // clear of its edge.
        QWidget* target = c.onTitle ? f.grid->horizontalHeader()->viewport() : f.grid->viewport();
        const QPoint at = c.onTitle ? QPoint(f.grid->horizontalHeader()->sectionViewportPosition(1) + 5, 5)
                                    : f.cellCentre(1, 1);
        QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, at);
        EXPECT_EQ(f.grid->SettingsMenu()->isVisible(), c.shown);
        // The menu is a popup and would stay open beyond its case, so it is closed before the form
        // goes.
        f.grid->SettingsMenu()->hide();
    }
}

// --- keys ---------------------------------------------------------------------------------------------

// A form of the library whose first control is the grid.
class TGridForm : public TsForm {
public:
    // The pointers are null until BuildLayout has run, so a test obtains the form through
    // TsForm::Create and uses GR_1 afterwards. Source and grid are children of the form, while the
    // table is held by the unique_ptr.
    explicit TGridForm(QWidget* owner = nullptr) : TsForm(owner) {}
    TsGrid* GR_1 = nullptr;
    ds::DataSource* DS_1 = nullptr;
    std::unique_ptr<ds::MemTable> TA_1;

protected:
    void BuildLayout() override
    {
        resize(360, 200);
        TA_1 = MakeCustomers(3);
        DS_1 = new ds::DataSource(TA_1.get(), this);
        GR_1 = new TsGrid(this);
        GR_1->setObjectName(QStringLiteral("GR_1"));
        GR_1->setGeometry(0, 0, 360, 200);
        GR_1->SetDataSource(DS_1);
    }
};

// A form whose grid loads the layout KUNDEN while the form is built.
class TLayoutGridForm : public TGridForm {
public:
    using TGridForm::TGridForm;

protected:
    // The base has to build first, because GR_1 does not exist before. Font and fitting are set
    // ahead of Loaded, so they are in place when the layout named by SetLoadDefs is applied.
    void BuildLayout() override
    {
        TGridForm::BuildLayout();
        GR_1->setFont(QFont(QStringLiteral("Liberation Sans"), 12));
        GR_1->SetAutoFitColWidths(true);
        GR_1->SetLoadDefs(QStringLiteral("KUNDEN"));
        GR_1->Loaded();
    }
};

TEST(GridLayout, AZoomedFormScalesItsGridOnceWithRowsAndTitlesAsHighAsTheText)
{
    GridFiles files;
    files.write(files.mand, "Grids/KUNDEN.GDEF",
                LayoutText({{"KUNDENNR", "Kunde", 80, false}, {"NAME", "Name", 80, true}}, 100));
    // Zoom is set before each Create, as the form takes it up while it is being built. The plain
    // form keeps its sizes when the setting changes afterwards and serves as the measure for the
    // zoomed one.
    BasisDefs->SetValue(QStringLiteral("Zoom"), QStringLiteral("100"));
    auto plain = TsForm::Create<TLayoutGridForm>(nullptr);
    BasisDefs->SetValue(QStringLiteral("Zoom"), QStringLiteral("150"));
    auto zoomed = TsForm::Create<TLayoutGridForm>(nullptr);
    TsGrid* grid = zoomed->GR_1;
    // Both the layout load and the zoom of the form could scale this column. Once gives 80 * 150 /
    // 100 = 120; twice would give 180.
    EXPECT_EQ(grid->Columns()->Column(0)->Width(), 120) << "80 at zoom 100 is 120 at 150, scaled once";
    EXPECT_EQ(grid->Columns()->Column(1)->Width(), 80) << "a fitted column keeps its width";
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(0), 120);

    // The text grows by the zoom, and rows and titles grow with it.
    const QFontMetrics text(grid->font());
    // The 12 points set in BuildLayout should come out near 18. Half a point of tolerance leaves
    // room for rounding of the font size.
    EXPECT_NEAR(grid->font().pointSizeF(), plain->GR_1->font().pointSizeF() * 1.5, 0.5);
    // The row height follows from the scaled font, text height plus 4 pixels, and is not the old
    // height multiplied by the zoom.
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), text.height() + 4);
    EXPECT_GT(grid->verticalHeader()->defaultSectionSize(), plain->GR_1->verticalHeader()->defaultSectionSize());
    EXPECT_EQ(grid->horizontalHeader()->font().pointSizeF(), grid->font().pointSizeF());
    EXPECT_GE(grid->horizontalHeader()->sizeHint().height(), text.height());
}

TEST(GridKeys, EscapeTwiceOnABrowsingGridClosesTheForm)
{
    struct Case {
        const char* name;
        bool selectBetween;
        bool closed;
    };
    // The grid counts Escapes that follow each other directly. Moving to another cell starts the
    // count again, so in the second case the last Escape counts as a first one and the form stays
    // open.
    const Case cases[] = {{"twice in a row", false, true}, {"a cell selected between", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsGuard zoom({QStringLiteral("Zoom")});
        auto form = TsForm::Create<TGridForm>(nullptr);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->GR_1->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(form->GR_1, Qt::Key_Escape);
        QCoreApplication::processEvents();
        // Events were processed before this check, so a close that had merely been queued by the
        // first Escape would show up here.
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->GR_1->EscapeCount(), 1);
        if (c.selectBetween)
            QTest::keyClick(form->GR_1, Qt::Key_Down);
        QTest::keyClick(form->GR_1, Qt::Key_Escape);
        // Closing may take more than one pass of the event loop, as queued work can queue more.
        // Without these rounds the form could still be visible in the case that closes it.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(!form->isVisible(), c.closed);
    }
}

TEST(GridKeys, EscapeWhileEditingTheRecordCancelsIt)
{
    GridForm f;
    f.show();
    f.table->Edit();
    f.table->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Geändert"));
    QTest::keyClick(f.grid, Qt::Key_Escape);
    EXPECT_EQ(f.table->State(), ds::DataSetState::Browse);
    EXPECT_EQ(f.name(), QStringLiteral("Albers"));
    // An Escape that cancels a record is used up by that and does not count towards closing the
    // form. Someone who cancels an edit therefore still needs two more to leave.
    EXPECT_EQ(f.grid->EscapeCount(), 0);
    EXPECT_TRUE(f.form.isVisible());
}

TEST(GridKeys, AltDownShowsTheEditorAndF4OpensThePickList)
{
    GridForm f;
    TsGridColumn* status = f.grid->Columns()->Add();
    status->SetFieldName(QStringLiteral("STATUS"));
    status->SetPickList({QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("X")});
    f.grid->Columns()->Add()->SetFieldName(QStringLiteral("NAME"));
    f.show();
    // The keys act on the current cell, so the STATUS column with the pick list has to be current
    // before Alt+Down is sent.
    f.grid->setCurrentIndex(f.grid->model()->index(0, 0));

    QTest::keyClick(f.grid, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(f.grid->EditorShowing());
    TsInplaceEdit* editor = f.grid->InplaceEditor();
    EXPECT_EQ(editor->EditStyle(), esPickList);
    // Alt+Down opens just the editor with the list closed; F4 further down opens editor and list
    // in one step.
    EXPECT_FALSE(editor->ListShowing());
    EXPECT_EQ(f.table->Bof(), true); // the key did not move the cursor

    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(f.grid->EditorShowing());
    EXPECT_TRUE(f.form.isVisible()); // the editor took the Escape

    QTest::keyClick(f.grid, Qt::Key_F4);
    // The editor is fetched again, since the one from Alt+Down was closed and its pointer must not
    // be used any more.
    editor = f.grid->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->ListShowing());
    QListWidget* list = editor->ListPopup();
    EXPECT_EQ(list->count(), 3);
    // Row 2 is the third entry, X. Return in the list only carries it into the editor; the second
    // Return, sent to the editor, commits it to the field and leaves the record in the Edit state.
    list->setCurrentRow(2);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(editor->text(), QStringLiteral("X"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits after the editor has seen the key
    EXPECT_FALSE(f.grid->EditorShowing());
    EXPECT_EQ(f.table->FieldByName(QStringLiteral("STATUS"))->AsString(), QStringLiteral("X"));
    EXPECT_EQ(f.table->State(), ds::DataSetState::Edit);
    QTest::keyClick(f.grid, Qt::Key_Down); // leaving the row posts
    EXPECT_EQ(f.table->State(), ds::DataSetState::Browse);
    // Leaving the row has moved the cursor to the second record, so it has to go back before the
    // stored STATUS can be read.
    f.table->First();
    EXPECT_EQ(f.table->FieldByName(QStringLiteral("STATUS"))->AsString(), QStringLiteral("X"));
}

TEST(GridKeys, F4OnAnEllipsisColumnReportsTheButtonClick)
{
    GridForm f;
    TsGridColumn* name = f.grid->Columns()->Add();
    name->SetFieldName(QStringLiteral("NAME"));
    name->SetButtonStyle(TsGridColumn::cbsEllipsis);
    f.show();
    f.grid->setCurrentIndex(f.grid->model()->index(1, 0));
    TsGridColumn* clicked = nullptr;
    f.grid->OnEditButtonClick = [&](TsGrid*, TsGridColumn* column) { clicked = column; };
    // The key opens the editor and reports the click through the event loop, so a handler may open
    // a dialog without running inside the key event.
    QTest::keyClick(f.grid, Qt::Key_F4);
    EXPECT_EQ(clicked, nullptr); // delivered after the key
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked, name);
    ASSERT_NE(f.grid->InplaceEditor(), nullptr);
    EXPECT_TRUE(f.grid->InplaceEditor()->EditButton()->isVisible());
}

TEST(GridKeys, InsertStartsARecordAndCtrlDeleteAsksBeforeDeleting)
{
    GridForm f;
    f.show();
    QTest::keyClick(f.grid, Qt::Key_Insert);
    EXPECT_EQ(f.table->State(), ds::DataSetState::Insert);
    // The started record counts as a row at once, 4 + 1 = 5, though it is not stored yet. Escape
    // drops it again and returns to 4.
    EXPECT_EQ(f.grid->model()->rowCount(), 5);
    QTest::keyClick(f.grid, Qt::Key_Escape);
    EXPECT_EQ(f.grid->model()->rowCount(), 4);

    // "No" comes first, so the record is still there for "yes" to delete: 4 rows stay after the
    // first pass, 3 after the second. The box is new in each pass, so its count starts at 0.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        ScriptedMsgBox boxes;
        boxes.answer(yes ? mrYes : mrNo);
        QTest::keyClick(f.grid, Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().text, QStringLiteral("Datensatz löschen ?"));
        EXPECT_EQ(f.table->StoredRowCount(), yes ? 3 : 4);
    }
}

// --- editing and selecting ---------------------------------------------------------------------------------

TEST(GridEditing, TypingIntoACellEditsTheRecordThroughTheDataSet)
{
    GridForm f;
    f.show();
    const QModelIndex cell = f.grid->model()->index(2, 1);
    f.grid->setCurrentIndex(cell);
    // Model rows count from 0 and RecNo from 1, so row 2 is record 3. Making the cell current has
    // already moved the cursor of the table.
    EXPECT_EQ(f.table->RecNo(), 3);
    QTest::keyClick(f.grid, Qt::Key_F2);
    ASSERT_TRUE(f.grid->EditorShowing());
    // Selecting the old text makes the first typed letter replace it; otherwise the letters could
    // be added to "Claasen".
    f.grid->InplaceEditor()->selectAll();
    QTest::keyClicks(f.grid->InplaceEditor(), QStringLiteral("Clausen"));
    QTest::keyClick(f.grid->InplaceEditor(), Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits after the editor has seen the key
    EXPECT_EQ(f.name(), QStringLiteral("Clausen"));
    EXPECT_EQ(f.grid->IndicatorText(2), QStringLiteral("I"));
    f.table->Post();
    EXPECT_EQ(f.grid->model()->index(2, 1).data().toString(), QStringLiteral("Clausen"));
}

// A message box that takes the focus, as a real one does.
class FocusTakingBox : public MsgBoxPresenter {
public:
    // Registers itself for its own lifetime and clears the presenter at the end, so there should
    // be one of these at a time. The widget passed in is held by reference and has to outlive the
    // box.
    explicit FocusTakingBox(QWidget& elsewhere) : elsewhere_(elsewhere) { SetMsgBoxPresenter(this); }
    ~FocusTakingBox() override { SetMsgBoxPresenter(nullptr); }
    // The focus moves away and the event is delivered before the answer is returned. The editor
    // thus loses the focus while the grid is still busy with the refused edit, which is the moment
    // when a second close could happen.
    int present(const MsgBoxRequest& request) override
    {
        elsewhere_.setFocus();
        QCoreApplication::processEvents();
        ++shown;
        return request.defaultButton;
    }
    int shown = 0;

private:
    QWidget& elsewhere_;
};

// A Qt message handler is a plain function pointer, so the lambda installed below cannot capture
// anything and needs a place it can reach without that. The list lasts for the whole run and has
// to be cleared before use.
std::vector<QString>& CapturedWarnings()
{
    static std::vector<QString> warnings;
    return warnings;
}

TEST(GridEditing, ARefusedEditClosesTheEditorOnceWhileTheBoxTakesTheFocus)
{
    GridForm f;
    auto* elsewhere = new QLineEdit(&f.form);
    f.form.layout()->addWidget(elsewhere);
    f.show();
    // The exception keeps the table from entering the Edit state, so the first typed letter in the
    // editor is refused and its message shown.
    f.table->BeforeEdit.connect([](ds::DataSet&) { throw Exception(QStringLiteral("gesperrt"), QStringLiteral("test_1")); });
    FocusTakingBox box(*elsewhere);
    CapturedWarnings().clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg)
            CapturedWarnings().push_back(text);
    });
    f.grid->setCurrentIndex(f.grid->model()->index(1, 1));
    QTest::keyClick(f.grid, Qt::Key_F2);
    ASSERT_TRUE(f.grid->EditorShowing());
    QTest::keyClicks(f.grid->InplaceEditor(), QStringLiteral("x"));
    QCoreApplication::processEvents();
    // The old handler is put back before the checks, so a failing check does not leave later tests
    // with their messages swallowed.
    qInstallMessageHandler(previous);
    EXPECT_EQ(box.shown, 1);
    EXPECT_FALSE(f.grid->EditorShowing());
    EXPECT_EQ(f.table->State(), ds::DataSetState::Browse);
    // Qt warns with closeEditor in the text when a view is told to close an editor it does not
    // hold. Such a warning would mean the editor was closed a second time.
    for (const QString& warning : CapturedWarnings())
        EXPECT_FALSE(warning.contains(QStringLiteral("closeEditor"))) << warning.toStdString();
}

TEST(GridEditing, VetoEventsDecideEditorAndSelection)
{
    GridForm f;
    f.show();
    // OnsEditShow forbids the editor on column 1.
    std::vector<int> asked;
    // The flag arrives as true and the handler may take it back. The list {1, 2} shows one
    // question per ShowEditor call; making a cell current does not ask.
    f.grid->OnsEditShow = [&](TsGrid*, int col, TsGridColumn*, bool& enabled) {
        asked.push_back(col);
        EXPECT_TRUE(enabled);
        enabled = col != 1;
    };
    f.grid->setCurrentIndex(f.grid->model()->index(0, 1));
    f.grid->ShowEditor();
    EXPECT_FALSE(f.grid->EditorShowing());
    f.grid->setCurrentIndex(f.grid->model()->index(0, 2));
    f.grid->ShowEditor();
    EXPECT_TRUE(f.grid->EditorShowing());
    EXPECT_EQ(asked, std::vector<int>({1, 2}));
    QTest::keyClick(f.grid->InplaceEditor(), Qt::Key_Escape);

    // OnsEditModify makes the editor read-only.
    f.grid->OnsEditModify = [](TsGrid*, int, TsGridColumn*, bool& enabled) { enabled = false; };
    // The current cell is still in column 2, which OnsEditShow allows, so the editor opens here
    // and only its text is locked.
    f.grid->ShowEditor();
    ASSERT_TRUE(f.grid->EditorShowing());
    EXPECT_TRUE(f.grid->InplaceEditor()->isReadOnly());
    QTest::keyClick(f.grid->InplaceEditor(), Qt::Key_Escape);

    // OnsSelectCell keeps the cursor away from row 3.
    f.grid->OnsSelectCell = [](TsGrid*, int, int row, bool& canSelect) { canSelect = row != 3; };
    // The row passed to the handler counts from 0: row 3 is the fourth record, and clicking it
    // leaves RecNo at 1. Row 2 is allowed and gives RecNo 3. From there the Down key would lead to
    // row 3 and is refused as well, so the veto covers mouse and keyboard.
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, Qt::NoModifier, f.cellCentre(3, 1));
    EXPECT_EQ(f.table->RecNo(), 1);
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, Qt::NoModifier, f.cellCentre(2, 1));
    EXPECT_EQ(f.table->RecNo(), 3);
    QTest::keyClick(f.grid, Qt::Key_Down);
    EXPECT_EQ(f.table->RecNo(), 3);

    // OnEditstyleEvent turns a plain column into one with an ellipsis.
    f.grid->OnsEditShow = nullptr;
    // Both earlier handlers have to go: the click left the cursor in column 1, where OnsEditShow
    // would refuse the editor and the style event could not be observed.
    f.grid->OnsEditModify = nullptr;
    // The style comes in as the grid has worked it out, esSimple for this column, and the value
    // left behind by the handler is the one the editor takes.
    f.grid->OnEditstyleEvent = [](QObject* editor, TsGridColumn*, int& style) {
        EXPECT_NE(qobject_cast<TsInplaceEdit*>(editor), nullptr);
        EXPECT_EQ(style, esSimple);
        style = esEllipsis;
    };
    f.grid->ShowEditor();
    ASSERT_TRUE(f.grid->EditorShowing());
    EXPECT_EQ(f.grid->InplaceEditor()->EditStyle(), esEllipsis);
}

TEST(GridEditing, ReadOnlyColumnsAndOperationsAreNotEditable)
{
    GridForm f;
    TsGridColumn* nr = f.grid->Columns()->Add();
    nr->SetFieldName(QStringLiteral("KUNDENNR"));
    nr->SetReadOnly(true);
    f.grid->Columns()->Add()->SetFieldName(QStringLiteral("NAME"));
    // Reads the flags afresh on each call, so a change to the grid shows in the next check without
    // any event being processed.
    auto editable = [&](int col) { return bool(f.grid->model()->flags(f.grid->model()->index(0, col)) & Qt::ItemIsEditable); };
    EXPECT_FALSE(editable(0));
    EXPECT_TRUE(editable(1));
    // With inserting as the only operation allowed, existing records cannot be changed, although
    // the column itself is not read-only.
    f.grid->SetAllowedOperations(TsGrid::alopInsertEh);
    EXPECT_FALSE(editable(1));
    // Updating is allowed again first, so that the read-only setting of the grid is the sole
    // reason for the last refusal.
    f.grid->SetAllowedOperations(TsGrid::alopUpdateEh);
    f.grid->SetReadOnly(true);
    EXPECT_FALSE(editable(1));
}

TEST(GridEditing, TheGridFollowsTheDataSetAndTheDataSetTheGrid)
{
    GridForm f;
    f.show();
    f.table->Next();
    f.table->Next();
    // Two steps from the first record lead to record 3, which is row 2 of the view. The opposite
    // direction follows: a click on row 0 gives RecNo 1, and Ctrl+End gives RecNo 4.
    EXPECT_EQ(f.grid->currentIndex().row(), 2);
    EXPECT_EQ(f.grid->IndicatorText(2), QStringLiteral(">"));
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, Qt::NoModifier, f.cellCentre(0, 1));
    EXPECT_EQ(f.table->RecNo(), 1);
    QTest::keyClick(f.grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(f.table->RecNo(), 4);
}

TEST(GridScrolling, TheScrollBarShowsOnlyWhileTheRowsDoNotFit)
{
    GridForm f(4);
    f.show();
    QScrollBar* bar = f.grid->verticalScrollBar();
    EXPECT_GE(f.grid->VisibleRowCount(), 4);
    EXPECT_FALSE(bar->isVisible());

    // Adding about three times the number of visible rows makes sure they cannot fit, whatever the
    // row height of the platform's font.
    for (int i = 0; i < 3 * f.grid->VisibleRowCount(); ++i)
        f.table->AppendRow({QVariant(2000 + i), QVariant(QStringLiteral("Neu")), QVariant(QStringLiteral("K"))});
    // The scroll bar is checked after the events have run, because the view may put off its new
    // layout until then. The same holds after deleting.
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->maximum(), 0);

    // Back to rows that fit: the bar goes again.
    while (f.table->RecordCount() > 4) {
        // Deleting from the end takes away the appended rows first.
        f.table->Last();
        f.table->Delete();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
}

// --- colours -------------------------------------------------------------------------------------------------

TEST(GridColours, BrightnessFormula)
{
    struct Case {
        TColor color;
        int brightness;
    };
    // A TColor has red in its lowest byte, so 0x0000FF is full red and 0x800000 a half-strength
    // blue. Green weighs most, 173 against 60 for red, and greys give back their own level:
    // 0x808080 is 128 and 0x7F7F7F is 127.
    const Case cases[] = {{0x00FF00, 173}, {0x800000, 10}, {0xFFFFFF, 255}, {0x000000, 0}, {0x0000FF, 60}, {0x808080, 128}, {0x7F7F7F, 127}};
    for (const Case& c : cases)
        EXPECT_EQ(ColorBrightness(c.color), c.brightness) << std::hex << c.color;
}

TEST(GridColours, MultiSelectedCellsTakeStdHighColorWithReadableLetters)
{
    struct Case {
        const char* stdHighColor;
        QColor background;
        QPalette::ColorRole letters;
    };
    // The letters depend on the brightness of the background. Lime, at 173 by the formula above,
    // takes the normal text colour; navy, at 10, takes the light-on-dark role HighlightedText.
    const Case cases[] = {
        {"clLime", QColor(0, 255, 0), QPalette::WindowText},
        {"clNavy", QColor(0, 0, 128), QPalette::HighlightedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stdHighColor);
        GridFiles files;
        BasisDefs->SetValue(QStringLiteral("StdHighColor"), QString::fromLatin1(c.stdHighColor));
        GridForm f;
        f.grid->SetOptions(f.grid->Options() | TsGrid::dgMultiSelect);
        f.show();
        // The selection is set through the selection model, which leaves the current cell alone.
        // Rows 1 and 3 leave row 2 unselected between them for the comparison with the plain
        // background.
        f.grid->selectionModel()->select(f.grid->model()->index(1, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        f.grid->selectionModel()->select(f.grid->model()->index(3, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const TsGrid::CellLook selected = f.grid->CellParams(f.grid->model()->index(3, 1), true, false);
        EXPECT_EQ(selected.background, c.background);
        EXPECT_EQ(selected.text, f.grid->palette().color(c.letters));
        const TsGrid::CellLook plain = f.grid->CellParams(f.grid->model()->index(2, 1), false, false);
        EXPECT_EQ(plain.background, f.grid->palette().color(QPalette::Base));

        // And on screen: the middle of a selected cell is painted in that colour.
        const QImage shot = f.grid->viewport()->grab().toImage();
        const QRect cell = f.grid->visualRect(f.grid->model()->index(3, 1));
        // The probe lies 2 pixels inside the left edge, halfway down the cell. Cell coordinates
        // are used directly as image pixels, which holds at a device pixel ratio of 1.
        EXPECT_EQ(QColor(shot.pixel(cell.left() + 2, cell.center().y())), c.background);
        if (const QString path = ScreenshotPath(QStringLiteral("grid-multiselect-%1.png").arg(c.stdHighColor)); !path.isEmpty())
            f.form.grab().save(path);
    }
}

TEST(GridColours, TheFocusedCellIsPaintedInStdHighColorAndEventsMayChangeColours)
{
    GridFiles files;
    BasisDefs->SetValue(QStringLiteral("StdHighColor"), QStringLiteral("clRed"));
    GridForm f;
    f.show();
    f.grid->setCurrentIndex(f.grid->model()->index(1, 1));
    // The colour belongs to the focused cell, so without the focus the pixel check below would say
    // nothing about it.
    ASSERT_TRUE(f.grid->hasFocus());
    const QImage shot = f.grid->viewport()->grab().toImage();
    const QRect cell = f.grid->visualRect(f.grid->model()->index(1, 1));
    EXPECT_EQ(QColor(shot.pixel(cell.left() + 2, cell.center().y())), QColor(255, 0, 0));

    int calls = 0;
    // The handler gets the background the grid has chosen and may replace it through the
    // reference. Row 0 turns yellow; the focused cell is left alone and must arrive already red.
    f.grid->OnsDrawCell = [&](TsGrid*, TsGridColumn*, QFont&, QColor& background, int state, TsCellParams& params) {
        ++calls;
        if (params.row == 0)
            background = QColor(Qt::yellow);
        if (state & TsGrid::gdFocused) {
            EXPECT_EQ(background, QColor(255, 0, 0));
        }
    };
    EXPECT_EQ(f.grid->CellParams(f.grid->model()->index(0, 0), false, false).background, QColor(Qt::yellow));
    EXPECT_EQ(f.grid->CellParams(f.grid->model()->index(1, 1), true, true).background, QColor(255, 0, 0));
    // One call per CellParams. The picture was taken before the handler was set and no events are
    // processed in between, so no painting adds to the count.
    EXPECT_EQ(calls, 2);
}

TEST(GridLook, TheGridPaintsTitlesRowsAndIndicator)
{
    GridFiles files;
    files.write(files.mand, "Grids/KUNDEN.GDEF",
                LayoutText({{"KUNDENNR", "Kunde", 60, false}, {"NAME", "Name", 160, true}, {"STATUS", "St", 40, false}}, 100));
    GridForm f;
    f.grid->SetAutoFitColWidths(true);
    ASSERT_TRUE(f.grid->LoadLayout(QStringLiteral("KUNDEN")));
    f.show();
    // Moves the cursor off the first row, so the indicator in the picture has to follow the table.
    f.table->Next();
    const QPixmap shot = f.form.grab();
    ASSERT_FALSE(shot.isNull());
    if (const QString path = ScreenshotPath(QStringLiteral("grid.png")); !path.isEmpty())
        shot.save(path);
    EXPECT_EQ(f.title(0), QStringLiteral("Kunde"));
    // KUNDENNR and STATUS are fixed at 60 and 40, so NAME alone takes up the change in width and
    // column 0 keeps its 60 once shown.
    EXPECT_EQ(f.grid->columnWidth(0), 60);
}

} // namespace

// A cell-look handler that fails while the grid paints: the grid still paints, and the
// error is shown once after the paint instead of passing through the view.
TEST(GridPaint, AFailingCellLookHandlerIsShownOnceAfterThePaint)
{
    GridForm f;
    ScriptedMsgBox boxes;
    // Off while the form is first shown, so those paints go through normally and the error falls
    // into the grab below.
    bool failing = false;
    f.grid->OnGetCellParams = [&](TsGrid*, TsGridColumn*, QFont&, QColor&, int, TsCellParams&) {
        if (failing)
            throw Exception(QStringLiteral("Farbe nicht lesbar"), QStringLiteral("TEST_LOOK"));
    };
    f.show();
    failing = true;
    // grab() paints before it returns, so the handler throws inside this call. Exceptions must not
    // travel through Qt's event handling, so the grid has to catch them there and keep the message
    // for later.
    EXPECT_NO_THROW(f.grid->grab());
    EXPECT_EQ(boxes.count(), 0) << "no box opens inside the paint";
    QCoreApplication::processEvents();
    // The handler failed for each cell it was asked about, yet the messages are gathered into a
    // single box.
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, "Farbe nicht lesbar");
    // The handler fails again in this second paint, but the error has been shown already, so the
    // count has to stay at 1. Otherwise each repaint after closing the box would open the next
    // one.
    EXPECT_NO_THROW(f.grid->grab());
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.count(), 1);
}
