// Whole user flows through showform, as a host calls it: keys and clicks on the
// dialog, the answers to its questions, and what the host gets back and finds in the
// selection file afterwards.

#include "host/HostEntry.h"

#include "tests/dbsupport/TestDatabase.h"
#include "tests/support/ScriptedMsgBox.h"
#include "tests/support/WhenModalShown.h"

#include "basis/Codec.h"
#include "basis/MsgBox.h"
#include "editor/sSelektion.h"
#include "forms/sGrid.h"
#include "forms/sInplaceEdit.h"
#include "selection/NodeTable.h"
#include "selection/SelectionFiles.h"
#include "selection/SelectionModel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// ShowFormEntry returns only after the dialog has closed, so each test registers its user actions
// with WhenModalShown first and compares results afterwards. The database is shared between tests,
// while the folder and the scripted boxes are new for each one.
class HostUserFlows : public ::testing::Test {
protected:
    std::string Params() const
    {
        const QString text = u("DatabaseName=") + TestDatabase::Shared().Path() + u("\r\nSelektion=") + File()
            + u("\r\nBedname=Tester\r\nZoom=100\r\n");
        return StringToAnsi(text).toStdString();
    }
    // Nothing here creates the file, so a flow starts without stored selections; "Alle Adressen"
    // in the expected lists is not typed by a test.
    QString File() const { return dir.filePath(u("flows.sel")); }
    // Reads the file back through a fresh model, so the names come from disk and not from what the
    // dialog held. Row order is kept, and the caller compares it.
    QStringList StoredNames() const
    {
        TSelectionModel reader;
        ReadSelectionsXml(File(), QString(), reader.SelectionList(), &reader.FieldList);
        QStringList names;
        ds::MemTable& list = reader.SelectionList();
        for (int row = 0; row < list.RecordCount(); ++row)
            names << list.RowValue(row, list.FieldIndex(SelectionFields::Bezeichnung)).toString();
        return names;
    }

    QTemporaryDir dir;
    ScriptedMsgBox boxes;
};

TEST_F(HostUserFlows, ANewSelectionWithALongNameIsKeptUnderItsCutNameAndSavedByOkAndJa)
{
    QStringList listed;
    WhenModalShown<TForm1>([&](TForm1& form) {
        // An answer has to be waiting before the key or click that raises its question.
        boxes.answer(mrNo); // "eine Kopie anlegen?": no, a new one
        form.GR_Sel->setFocus();
        QTest::keyClick(form.GR_Sel, Qt::Key_Insert);
        QTest::keyClick(form.GR_Sel, Qt::Key_F2);
        TsInplaceEdit* editor = form.GR_Sel->InplaceEditor();
        ASSERT_NE(editor, nullptr);
        // With the old name selected, the typed text replaces it instead of being added to it.
        editor->selectAll();
        // 31 characters are typed; the expected name is the first 20, "Kunden ohne Namen in".
        QTest::keyClicks(editor, u("Kunden ohne Namen in der Kartei"));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        for (int row = 0; row < form.GR_Sel->model()->rowCount(); ++row)
            listed << form.GR_Sel->model()->index(row, 0).data().toString();
        boxes.answer(mrYes); // "Selektion speichern?"
        form.BT_OK->click();
    });
    const std::string result = ShowFormEntry(0, Params().c_str());
    EXPECT_EQ(listed, (QStringList{u("Alle Adressen"), u("Kunden ohne Namen in")}));
    // rfind from position 0 can match only at the very start, so this checks the leading lines and
    // leaves the rest of the result open.
    EXPECT_EQ(result.rfind("ModalResult=True\r\nSelektion_Bezeichnung=Kunden ohne Namen in\r\n", 0), 0u) << result;
    EXPECT_EQ(StoredNames(), (QStringList{u("Alle Adressen"), u("Kunden ohne Namen in")}));

    // Stops the test here on a wrong count, because the next lines index both boxes.
    ASSERT_EQ(boxes.count(), 2) << "the copy question and the save question, no other box";
    EXPECT_EQ(boxes.boxes().at(0).id, u("SELEKTION_1438"));
    EXPECT_EQ(boxes.boxes().at(1).id, u("SELEKTION_268"));
}

TEST_F(HostUserFlows, EscapeInTheSqlViewLeavesTheDialogOpenAndOkReturnsTheSelection)
{
    bool openAfterEscape = false;
    WhenModalShown<TForm1>([&](TForm1& form) {
        // Set before the trigger, which comes back only when the SQL view has closed: Escape must
        // arrive from the event loop running meanwhile.
        QTimer::singleShot(10, &form, [&form] { QTest::keyClick(form.ME_1, Qt::Key_Escape); });
        form.PopupMenu1->findChild<QAction*>(u("SQLWhereClausel1"))->trigger();
        openAfterEscape = form.isVisible() && !form.ME_1->isVisible();
        form.BT_OK->click();
    });
    const std::string result = ShowFormEntry(0, Params().c_str());
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(result.rfind("ModalResult=True\r\nSelektion_Bezeichnung=Alle Adressen\r\n", 0), 0u) << result;
    // Nothing was edited, so OK closes without a save question.
    EXPECT_EQ(boxes.count(), 0);
}

} // namespace
