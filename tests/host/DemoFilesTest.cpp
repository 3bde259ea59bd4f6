// The files the demo opens, as demodb makes them: the stored selection with a lookup
// setting and the lookup dialog's definition file it names, read in a process that
// has made no lookup dialog before (as the editor in a host reads it).

#include "basis/Codec.h"
#include "basis/TextHelpers.h"
#include "controls/sDBCtrl.h"
#include "controls/sGridBtn.h"
#include "data/sTable.h"
#include "editor/sSelektion.h"
#include "editor/sSelektionPreview.h"
#include "editor/sSelektionValues.h"
#include "host/HostEntry.h"
#include "forms/sGrid.h"
#include "forms/sGridColumns.h"
#include "forms/sNavBar.h"
#include "platform/dataset/MemTable.h"
#include "platform/fbclient/Database.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"
#include "tests/support/ScriptedMsgBox.h"
#include "tests/support/SettingsGuard.h"
#include "tests/support/WhenModalShown.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Literals are read as UTF-8, so a name with an umlaut comes out right whatever the locale of the
// run.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// demodb runs once for the whole suite, and its directory, output and exit code stay in static
// members for each test to use. The connection is an ordinary member, so each test opens its own
// and it is gone before the directory is deleted.
class DemoFilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        QProcess demodb;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u("QT_QPA_PLATFORM"), u("offscreen"));
        demodb.setProcessEnvironment(env);
        // The two arguments are the database and the selection file. The lookup definition has no
        // argument of its own: the first test expects it under Grids in the same directory.
        demodb.start(u(ZADU_DEMODB_FILE), {dir_->filePath(u("demo.fdb")), dir_->filePath(u("KUNDEN.sel"))});
        demodb.waitForFinished(120000);
        // Both output streams are kept because the run is judged only later, in SetUp, where they
        // become the failure text.
        demodbOutput_ = new QByteArray(demodb.readAllStandardOutput() + demodb.readAllStandardError());
        demodbExit_ = demodb.exitCode();
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the database, the selection file and the
        // definition file from disk.
        delete dir_;
        delete demodbOutput_;
    }

    void SetUp() override
    {
        // A fatal failure here skips the test body, so when demodb fails each test reports its
        // output instead of a string of later errors. The exit code starts at -1, so it cannot
        // pass by default.
        ASSERT_EQ(demodbExit_, 0) << demodbOutput_->constData();
        database_.SetDatabaseName(dir_->filePath(u("demo.fdb")));
        database_.SetUserName(u("SYSDBA"));
        database_.Connect();
    }

    static QString Path(const char* name) { return dir_->filePath(u(name)); }

    // Rows of the host's own query: Kundennr and Name.
    std::vector<QStringList> HostRows(const QString& where, const QString& order)
    {
        fb::Transaction transaction(&database_, fb::TransactionPreset::ReadOnlyCommitted);
        transaction.StartTransaction();
        fb::Statement statement(&database_, &transaction);
        // Both texts go in just as showform returned them, and an empty one leaves its clause out:
        // no condition and the order NAME give "select first 100 KDNR, NAME from KUNDEN order by
        // NAME". InSortRuns relies on this limit of 100.
        statement.SetSQL(u("select first 100 KDNR, NAME from KUNDEN") + (where.isEmpty() ? QString() : u(" where ") + where)
                         + (order.isEmpty() ? QString() : u(" order by ") + order));
        statement.ExecQuery();
        std::vector<QStringList> rows;
        while (statement.Next())
            rows.push_back({QString::number(statement.AsInteger(0)), statement.AsString(1)});
        return rows;
    }

    // Rows whose sort values are equal come in an order the server chooses, which may
    // differ between statements with other select lists: the rows as runs of equal
    // sort values, each run's rows sorted. The last run may be cut by the row limit
    // at another row: only its size counts.
    std::vector<QStringList> InSortRuns(const std::vector<QStringList>& rows, const QString& order)
    {
        // The bare sort columns: "NAME DESC, ORT" becomes NAME and ORT. Every comma splits, so a
        // sort item must not contain one itself.
        QStringList keys;
        for (QString item : order.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            item = item.trimmed();
            // The leading blank belongs to the match, so a column whose name merely ends in "asc"
            // or "desc" keeps its full name.
            for (const char* direction : {" DESC", " ASC"})
                if (item.endsWith(u(direction), Qt::CaseInsensitive))
                    item.chop(qsizetype(std::strlen(direction)));
            keys << item;
        }
        std::map<QString, QString> sortValuesOf; // Kundennr to its sort values
        {
            fb::Transaction transaction(&database_, fb::TransactionPreset::ReadOnlyCommitted);
            transaction.StartTransaction();
            fb::Statement statement(&database_, &transaction);
            // The rows to compare hold only Kundennr and Name, so the sort values are fetched for
            // all customers, without condition or limit, and looked up by number.
            statement.SetSQL(u("select KDNR") + (keys.isEmpty() ? QString() : u(", ") + keys.join(u(", "))) + u(" from KUNDEN"));
            statement.ExecQuery();
            while (statement.Next()) {
                QStringList values;
                // Column 0 is the customer number; the sort values start at 1. A null gets a text
                // of its own so that it does not fall into one run with an empty string.
                for (int c = 1; c < statement.ColumnCount(); ++c)
                    values << (statement.IsNull(c) ? u("<null>") : statement.AsString(c));
                sortValuesOf[statement.AsString(0)] = values.join(u("|"));
            }
        }
        std::vector<QStringList> runs;
        QString runKey;
        for (const QStringList& row : rows) {
            // Without a sort order the row's own text is its key, so different rows never share a
            // run and must come in the same sequence in both lists.
            const QString key = keys.isEmpty() ? row.join(u("|")) : sortValuesOf[row.value(0)];
            // A run opens whenever the key changes, with the key as its first element. Rows from
            // Bonn, Bonn and Köln sorted by ORT give {Bonn, row, row} and {Köln, row}.
            if (runs.empty() || key != runKey)
                runs.push_back({key});
            runKey = key;
            runs.back() << row.join(u(" "));
        }
        // The key stays in front; only the rows after it are sorted.
        for (QStringList& run : runs)
            std::sort(run.begin() + 1, run.end());
        // Exactly 100 rows means the limit may have cut the last run, so its rows are replaced by
        // a count. The count includes the key: a last run of three rows becomes {key, "4"}, on
        // both sides alike.
        if (!runs.empty() && int(rows.size()) == 100)
            runs.back() = QStringList{runs.back().first(), QString::number(runs.back().size())};
        return runs;
    }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline QByteArray* demodbOutput_ = nullptr;
    static inline int demodbExit_ = -1;
    fb::Database database_;
};

TEST_F(DemoFilesTest, TheSelectionFileHasTheLookupSettingAndItsDefinitionFileBesideIt)
{
    EXPECT_TRUE(QFileInfo(Path("Grids/Kunden.GBTN")).isFile()) << demodbOutput_->constData();
    QProcess selhost;
    selhost.start(u(ZADU_SELHOST_FILE),
                  {u("result"), u("--selection"), Path("KUNDEN.sel"), u("--name"), u("Kunde aus der Liste")});
    selhost.waitForFinished(60000);
    const QString result = QString::fromUtf8(selhost.readAllStandardOutput());
    EXPECT_EQ(selhost.exitCode(), 0) << selhost.readAllStandardError().constData();
    // The line ends on both sides pin the whole line, so KDNR=290 would not pass.
    EXPECT_TRUE(result.contains(u("\r\nKDNR=29\r\n"))) << result.toStdString();
    // The stored node names the dialog by the name the client directory's Grids holds.
    QFile file(Path("KUNDEN.sel"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString stored = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(stored.contains(u("Dialog=Kunden"))) << "the lookup setting is missing";
}

TEST_F(DemoFilesTest, TheDefinitionFileLoadsIntoTheLookupDialog)
{
    // Stands in for message boxes from here on; building the form must not raise one, and if it
    // does its text is printed.
    const ScriptedMsgBox boxes;
    auto form = TsForm::CreateFromMask<TFGridButton>(nullptr, Path("Grids/Kunden.GBTN"));
    EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.last().text.toStdString() : std::string());
    EXPECT_EQ(form->windowTitle(), u("Kunden"));
    // Fatal, because the column checks below index into this list.
    ASSERT_EQ(form->GR_1->Columns()->count(), 5);
    EXPECT_EQ(form->GR_1->Column(0)->FieldName(), u("KDNR"));
    EXPECT_EQ(form->GR_1->Column(0)->Title()->Caption(), u("Kundennr"));
    EXPECT_EQ(form->TA_1->SQLText().trimmed(), u("select KDNR, NAME, VORNAME, PLZ, ORT from KUNDEN"));
    // Bar and mask edit on top, the grid below them fills the form as it grows.
    form->resize(900, 700);
    form->show();
    // Lets the resize and the layout take effect before any geometry is read.
    QApplication::processEvents();
    EXPECT_LE(form->NavBar->geometry().bottom(), form->ED_Mask->geometry().top());
    EXPECT_LE(form->ED_Mask->geometry().bottom(), form->GR_1->geometry().top());
    EXPECT_EQ(form->GR_1->width(), form->width());
    // At the height of 700 set above, the grid has to be taller than 525.
    EXPECT_GT(form->GR_1->height(), form->height() * 3 / 4);
    form->hide();
}

TEST_F(DemoFilesTest, TheSettingsDialogFindsTheCustomerByAMaskWord)
{
    const SettingsGuard settings({u("MandPfad"), u("ExePath"), u("Designer")});
    BasisDefs->SetValue(u("MandPfad"), dir_->path() + u("/"));
    // Points to a directory that the test does not create, so the definition has to come from the
    // client directory in MandPfad.
    BasisDefs->SetValue(u("ExePath"), Path("nirgends") + u("/"));
    const ScriptedMsgBox boxes;
    QStringList names;
    QString startKdnr;
    // Has to be set up before RunValueDialog, which does not return until the lookup dialog is
    // closed. A failed ASSERT in here leaves only this callback, not the test.
    WhenModalShown<TFGridButton>([&](TFGridButton& lookup) {
        // The rows are read in the background; before that ends there is no current row whose
        // number could be compared with the Start line.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !lookup.Busy() && lookup.TA_Rows->Active(); }, 20000));
        startKdnr = lookup.TA_Rows->FieldByName(u("KDNR"))->AsString();
        lookup.ED_Mask->setFocus();
        QTest::keyClicks(lookup.ED_Mask, u("+Mei"));
        lookup.ApplyMask();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !lookup.Busy() && lookup.ReceivedRows() > 0; }, 20000));
        ds::MemTable& rows = *lookup.TA_Rows;
        for (rows.First(); !rows.Eof(); rows.Next())
            names << rows.FieldByName(u("NAME"))->AsString();
        // The loop left the table behind its last row, so it goes back to a real row before the
        // pick.
        rows.First();
        lookup.PickRow();
    });
    const QString picked = RunValueDialog(u("Dialog=Kunden\r\nStart=KDNR=29\r\nReturn=KDNR=KDNR"), database_);
    EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.last().text.toStdString() : std::string());
    EXPECT_EQ(startKdnr, u("29"));
    ASSERT_FALSE(names.isEmpty());
    // Each row the mask let through has to match, not just the picked one.
    for (const QString& name : names)
        EXPECT_TRUE(name.startsWith(u("Mei"), Qt::CaseInsensitive)) << name.toStdString();
    bool number = false;
    EXPECT_GT(picked.toInt(&number), 0) << picked.toStdString();
    EXPECT_TRUE(number);
}

// The host clicks SB_Vorschau in each stored selection of the demo, reads GR_Vorschau
// and presses OK; then it runs its own query with the texts it got back.
TEST_F(DemoFilesTest, ThePreviewShowsTheRowsTheHostsOwnQueryReturns)
{
    const SettingsGuard settings({u("MandPfad"), u("VorschauHoehe")});
    const ScriptedMsgBox boxes;
    // The entry point takes bytes in the ANSI code page, as a host passes them, hence the
    // conversion of the whole text.
    const QByteArray params = StringToAnsi(u("DatabaseName=%1\r\nDBUserName=SYSDBA\r\nSelektion=%2\r\nMandPfad=%3/\r\nZoom=100\r\n")
                                               .arg(Path("demo.fdb"), Path("KUNDEN.sel"), dir_->path()));
    for (int selection = 0; selection < 5; ++selection) {
        SCOPED_TRACE(selection);
        QString name;
        std::vector<QStringList> shown; // Kundennr and Name of each preview row
        WhenModalShown<TForm1>([&](TForm1& form) {
            TsGrid* list = form.GR_Sel;
            // A real click on the row's cell, so the selection changes the way a user changes it.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              list->visualRect(list->model()->index(selection, 0)).center());
            auto* button = form.findChild<QToolButton*>(u("SB_Vorschau"));
            auto* grid = form.findChild<QTableView*>(u("GR_Vorschau"));
            ASSERT_TRUE(button && grid);
            button->click();
            ASSERT_TRUE(WaitUntil([&] { return !form.Preview()->Busy(); }, 60000));
            // Scrolled to the end, the grid reads on until the limit.
            for (int pulls = 0; pulls < 10 && grid->model()->canFetchMore({}); ++pulls) {
                // Each scroll to the end can make the grid ask for another portion. The loop stops
                // after ten pulls, so a grid that always claims to have more cannot hang the test.
                grid->scrollToBottom();
                QApplication::processEvents();
                ASSERT_TRUE(WaitUntil([&] { return !form.Preview()->Busy(); }, 60000));
            }
            EXPECT_TRUE(form.Preview()->NoteText().isEmpty()) << form.Preview()->NoteText().toStdString();
            // The two headings make sure that columns 0 and 1 are the ones HostRows selects.
            ASSERT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), u("Kundennr"));
            ASSERT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), u("Name"));
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                shown.push_back({grid->model()->index(r, 0).data().toString(), grid->model()->index(r, 1).data().toString()});
            // Read before OK is pressed, while the form and its model still exist.
            name = form.Model().SelectionList().FieldByName(u("Bezeichnung"))->AsString();
            form.findChild<QPushButton*>(u("BT_OK"))->click();
        });
        // Blocks until the callback has pressed OK, so name and shown are filled when it returns.
        const QString result = AnsiToString(ShowFormEntry(0, params.constData()));
        ASSERT_TRUE(result.startsWith(u("ModalResult=True"))) << result.toStdString();
        EXPECT_TRUE(result.contains(u("Selektion_Bezeichnung=") + name)) << result.toStdString();

        const QString where = GetParamValue(result, u("SQLWhere"));
        const QString order = GetParamValue(result, u("SQLOrder"));
        const std::vector<QStringList> host = HostRows(where, order);
        // Both lists are cut into runs by the same order, so a different sequence among equal sort
        // values does not count as a difference.
        EXPECT_EQ(InSortRuns(shown, order), InSortRuns(host, order))
            << name.toStdString() << ": " << where.toStdString() << " / " << order.toStdString();
        // Two empty lists would compare equal and prove nothing.
        EXPECT_FALSE(host.empty());
    }
    EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.last().text.toStdString() : std::string());
}

} // namespace
