// A form with a navigator bar and a grid written to the component stream and
// read back: the bar's own buttons are rebuilt, not streamed; the grid's columns
// travel as a collection. The read form is shown for a look at both together.

#include "forms/sGrid.h"
#include "forms/sNavBar.h"
#include "platform/stream/ClassRegistry.h"
#include "platform/stream/widgets/StandardClasses.h"
#include "platform/stream/ComponentStream.h"
#include "tests/forms/navgrid/NavGridFixture.h"

#include <QDialog>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Builds a form in code, writes it to component text, reads that text into a second dialog and
// compares the two. The classes are registered before anything is streamed, and the data set is
// attached to the copy after reading, so the links between bar, grid and data source are checked
// first. Navigating with the copied bar then has to move the copied grid, because both hang on the
// one data source that was read.
TEST(NavGridMask, BarAndGridSurviveAMaskRoundTrip)
{
    SettingsGuard zoom({QStringLiteral("Zoom")});
    stream::RegisterStandardClasses();
    RegisterNavBarClasses();
    RegisterGridClasses();
    // Skipped when the name is already known, so a registration made earlier in the process is not
    // repeated.
    if (!stream::FindClass(u"ds::DataSource"))
        stream::RegisterClass<ds::DataSource>();

    QDialog form;
    form.setObjectName(QStringLiteral("Form1"));
    auto* source = new ds::DataSource(&form);
    source->setObjectName(QStringLiteral("DS_1"));
    auto* bar = new TsNavBar(&form);
    bar->setObjectName(QStringLiteral("sNavBar1"));
    bar->SetOptions(TsNavBar::TsNavBarOptions(TsNavBar::nbFile) | TsNavBar::nbInsert | TsNavBar::nbSave);
    bar->SetDataSource(source);
    bar->Dialog()->Default = QStringLiteral("STATUS=A");
    bar->Loaded();
    auto* grid = new TsGrid(&form);
    grid->setObjectName(QStringLiteral("GR_1"));
    grid->SetDataSource(source);
    TsGridColumn* column = grid->Columns()->Add();
    column->SetFieldName(QStringLiteral("NAME"));
    column->Title()->SetCaption(QStringLiteral("Kundenname"));
    column->SetWidth(150);
    const QString text = stream::WriteComponent(&form);
    EXPECT_FALSE(text.contains(QStringLiteral("TOOLBAR"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("object NEXT"))) << text.toStdString();

    QDialog copy;
    // Four rows make row 3 the last one, which the check after LAST relies on.
    auto table = MakeCustomers(4, &copy);
    stream::ReadComponent(&copy, text);
    auto* bar2 = copy.findChild<TsNavBar*>(QStringLiteral("sNavBar1"));
    auto* grid2 = copy.findChild<TsGrid*>(QStringLiteral("GR_1"));
    auto* source2 = copy.findChild<ds::DataSource*>(QStringLiteral("DS_1"));
    // Stops the test here on a missing component, since the lines below dereference all three
    // pointers.
    ASSERT_TRUE(bar2 && grid2 && source2);
    EXPECT_EQ(bar2->Options(), bar->Options());
    EXPECT_EQ(bar2->Dialog()->Default, QStringLiteral("STATUS=A"));
    // The test sets no value for Locate, so this one has to be true without help from the code
    // above.
    EXPECT_TRUE(bar2->Dialog()->Locate);
    EXPECT_EQ(bar2->DataSource(), source2);
    EXPECT_EQ(grid2->DataSource(), source2);
    ASSERT_EQ(grid2->Columns()->count(), 1);
    EXPECT_EQ(grid2->Column(0)->Title()->Caption(), QStringLiteral("Kundenname"));
    EXPECT_EQ(grid2->Column(0)->Width(), 150);
    ASSERT_NE(bar2->Button(QStringLiteral("SAVE")), nullptr);

    // Both at work on one form.
    source2->SetDataSet(table.get());
    auto* layout = new QVBoxLayout(&copy);
    layout->addWidget(bar2);
    layout->addWidget(grid2);
    copy.resize(460, 220);
    copy.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&copy));
    QCoreApplication::processEvents();
    // The click moves the shared data set, and the grid follows through the source. On the last
    // record there is nothing further on, so NEXT is disabled while PRIOR stays usable.
    bar2->ButtonClick(bar2->Button(QStringLiteral("LAST")));
    EXPECT_EQ(grid2->currentIndex().row(), 3);
    EXPECT_TRUE(bar2->Button(QStringLiteral("PRIOR"))->isEnabled());
    EXPECT_FALSE(bar2->Button(QStringLiteral("NEXT"))->isEnabled());
    if (const QString path = ScreenshotPath(QStringLiteral("navbar-grid.png")); !path.isEmpty())
        copy.grab().save(path);
}

} // namespace
