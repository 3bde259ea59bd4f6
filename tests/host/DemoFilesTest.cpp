// The files the demo opens, as demodb makes them: the stored selection with a lookup
// setting and the lookup dialog's definition file it names, read in a process that
// has made no lookup dialog before (as the editor in a host reads it).

#include "controls/sDBCtrl.h"
#include "controls/sGridBtn.h"
#include "data/sTable.h"
#include "editor/sSelektionValues.h"
#include "forms/sGrid.h"
#include "forms/sGridColumns.h"
#include "forms/sNavBar.h"
#include "platform/dataset/MemTable.h"
#include "platform/fbclient/Database.h"
#include "tests/support/ScriptedMsgBox.h"
#include "tests/support/SettingsGuard.h"
#include "tests/support/WhenModalShown.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs the demodb program once in a temporary directory and checks that the files it leaves there
// can be read by the code that needs them. The directory, the program's output and its exit code
// are shared by the suite, while each test has its own database connection. One test reads the
// stored selection through a selhost process, one loads the lookup definition straight into a
// dialog, and one goes from the text of a lookup setting through the modal dialog back to the
// picked key.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

class DemoFilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        QProcess demodb;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u("QT_QPA_PLATFORM"), u("offscreen"));
        demodb.setProcessEnvironment(env);
        // Only the database and the selection file are named here; the Grids directory that the
        // tests read has to come out beside them.
        demodb.start(u(ZADU_DEMODB_FILE), {dir_->filePath(u("demo.fdb")), dir_->filePath(u("KUNDEN.sel"))});
        demodb.waitForFinished(120000);
        demodbOutput_ = new QByteArray(demodb.readAllStandardOutput() + demodb.readAllStandardError());
        demodbExit_ = demodb.exitCode();
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir removes the files too. The connections are gone by then,
        // because each belongs to a fixture object that ends with its test.
        delete dir_;
        delete demodbOutput_;
    }

    void SetUp() override
    {
        // A fatal failure here also skips the test body, so no test runs on a half-made database.
        ASSERT_EQ(demodbExit_, 0) << demodbOutput_->constData();
        database_.SetDatabaseName(dir_->filePath(u("demo.fdb")));
        database_.SetUserName(u("SYSDBA"));
        database_.Connect();
    }

    static QString Path(const char* name) { return dir_->filePath(u(name)); }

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
    // The line breaks on both sides make this a whole line: KDNR=290 or a longer name ending in
    // KDNR would not match.
    EXPECT_TRUE(result.contains(u("\r\nKDNR=29\r\n"))) << result.toStdString();
    // The stored node names the dialog by the name the client directory's Grids holds.
    QFile file(Path("KUNDEN.sel"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString stored = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(stored.contains(u("Dialog=Kunden"))) << "the lookup setting is missing";
}

TEST_F(DemoFilesTest, TheDefinitionFileLoadsIntoTheLookupDialog)
{
    const ScriptedMsgBox boxes;
    auto form = TsForm::CreateFromMask<TFGridButton>(nullptr, Path("Grids/Kunden.GBTN"));
    EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.last().text.toStdString() : std::string());
    EXPECT_EQ(form->windowTitle(), u("Kunden"));
    ASSERT_EQ(form->GR_1->Columns()->count(), 5);
    EXPECT_EQ(form->GR_1->Column(0)->FieldName(), u("KDNR"));
    EXPECT_EQ(form->GR_1->Column(0)->Title()->Caption(), u("Kundennr"));
    EXPECT_EQ(form->TA_1->SQLText().trimmed(), u("select KDNR, NAME, VORNAME, PLZ, ORT from KUNDEN"));
    // Bar and mask edit on top, the grid below them fills the form as it grows.
    form->resize(900, 700);
    form->show();
    QApplication::processEvents();
    // QRect::bottom() is top + height - 1, so a bar covering rows 0 to 29 and a mask edit starting
    // at 30 pass.
    EXPECT_LE(form->NavBar->geometry().bottom(), form->ED_Mask->geometry().top());
    EXPECT_LE(form->ED_Mask->geometry().bottom(), form->GR_1->geometry().top());
    EXPECT_EQ(form->GR_1->width(), form->width());
    EXPECT_GT(form->GR_1->height(), form->height() * 3 / 4);
    form->hide();
}

TEST_F(DemoFilesTest, TheSettingsDialogFindsTheCustomerByAMaskWord)
{
    const SettingsGuard settings({u("MandPfad"), u("ExePath"), u("Designer")});
    BasisDefs->SetValue(u("MandPfad"), dir_->path() + u("/"));
    // This directory does not exist, so the definition can only be found through MandPfad.
    BasisDefs->SetValue(u("ExePath"), Path("nirgends") + u("/"));
    const ScriptedMsgBox boxes;
    QStringList names;
    QString startKdnr;
    // Set up before RunValueDialog, which does not return until this action has closed the dialog.
    WhenModalShown<TFGridButton>([&](TFGridButton& lookup) {
        QTRY_VERIFY_WITH_TIMEOUT(!lookup.Busy() && lookup.TA_Rows->Active(), 20000);
        startKdnr = lookup.TA_Rows->FieldByName(u("KDNR"))->AsString();
        lookup.ED_Mask->setFocus();
        QTest::keyClicks(lookup.ED_Mask, u("+Mei"));
        lookup.ApplyMask();
        QTRY_VERIFY_WITH_TIMEOUT(!lookup.Busy() && lookup.ReceivedRows() > 0, 20000);
        ds::MemTable& rows = *lookup.TA_Rows;
        for (rows.First(); !rows.Eof(); rows.Next())
            names << rows.FieldByName(u("NAME"))->AsString();
        // The walk leaves the cursor behind the last row; it has to stand on a row again before
        // one is picked.
        rows.First();
        lookup.PickRow();
    });
    const QString picked = RunValueDialog(u("Dialog=Kunden\r\nStart=KDNR=29\r\nReturn=KDNR=KDNR"), database_);
    EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.last().text.toStdString() : std::string());
    EXPECT_EQ(startKdnr, u("29"));
    // The loop below would pass on an empty list without checking anything.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names)
        EXPECT_TRUE(name.startsWith(u("Mei"), Qt::CaseInsensitive)) << name.toStdString();
    bool number = false;
    EXPECT_GT(picked.toInt(&number), 0) << picked.toStdString();
    EXPECT_TRUE(number);
}

} // namespace
