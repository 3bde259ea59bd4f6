// "SQL übernehmen": the host's filter (or a pasted condition) read into the current
// selection's tree through the navigator's popup menu, in the real dialog.

#include "tests/editor/EditorFixture.h"

#include "editor/sDataGrid.h"
#include "editor/sSelektionSqlImport.h"
#include "selection/NodeTable.h"
#include "tests/support/WhenModalShown.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace edtest {
namespace {

// Puts the cases the reader has to split correctly into one line: a bracketed group after "and", a
// "starting with", an umlaut, and a literal with a semicolon and a doubled quote. The literal
// "a;""b" stands for the value a;"b.
const char* const kHostFilter = R"(KUNDEN.ORT = "Berlin" and (KUNDEN.NR > 10 or KUNDEN.NAME starting with "Mü") or KUNDEN.ORT2 = "a;""b")";

// Opens the dialog with a host filter on top of a stored selection, so each test starts from the
// tree of "Kunden" (Ort = Köln) while the SQL dialog has kHostFilter to offer.
class SqlImportTest : public EditorTest {
protected:
    void SetUp() override
    {
        WriteTwoSelections(FilePath());
        Open(Params(u("Filter=Berlin und mehr\r\nFilterSQL=") + u(kHostFilter) + u("\r\n")));
        ASSERT_EQ(CurrentName(), u("Kunden"));
    }

    // The trigger returns only after the modal dialog has closed. A test therefore has to arm
    // WhenModalShown before calling this, and can check the results right after it.
    void TakeSql() { form->PopupMenu1->findChild<QAction*>(u("SQLuebernehmen1"))->trigger(); }

    // Gives one "label|value" entry for each node below the condition group, in tree order. The
    // nesting is flattened: a condition inside the bracket looks the same here as one beside it.
    QStringList ConditionLabels() const
    {
        QStringList labels;
        TSelectionModel& model = form->Model();
        for (const ds::Bookmark node : model.NodeTable().Tree().Descendants(model.FindNodeById(model.ConditionGroupId)))
            labels << model.NodeText(node, NodeFields::Bezeichnung) + u("|") + model.NodeText(node, NodeFields::Wert);
        return labels;
    }
};

TEST_F(SqlImportTest, TheHostFilterBecomesTheTreeAndUndoBringsTheOldOneBack)
{
    const QStringList before = ConditionLabels();
    ASSERT_EQ(before, QStringList{u("Ort =|Köln")});
    QString offered;
    WhenModalShown<TFSqlUebernehmen>([&](TFSqlUebernehmen& dialog) {
        offered = dialog.ME_SQL->toPlainText();
        dialog.BT_OK->click();
    });
    TakeSql();
    EXPECT_EQ(offered, u(kHostFilter));
    EXPECT_EQ(ConditionLabels(), (QStringList{u("Ort =|Berlin"), u("UND Nr >|10"), u("ODER Name beginnt|Mü"),
                                              u("ODER \"Mein Ort\" =|a;\"b")}));
    EXPECT_TRUE(Changed());
    // The tree is what OK returns now, not the host's own filter.
    EXPECT_EQ(Value(u("Vorgabe Selektion verwenden")), u("NEIN"));
    // The tree is stored into the current selection first, because the result for the host is to
    // be built from the imported conditions.
    const QString result = [&] {
        form->Model().SaveCurrentSelection();
        return form->Model().ConfirmedResult();
    }();
    // The expected SQL has outer brackets and extra blanks that kHostFilter lacks, so handing the
    // host's text through unchanged would fail here. The quote inside the literal is doubled again
    // on the way out.
    EXPECT_TRUE(result.contains(u("SQLWhere=(KUNDEN.ORT = \"Berlin\" and (KUNDEN.NR > 10 or KUNDEN.NAME starting with "
                                  "\"Mü\")  or KUNDEN.ORT2 = \"a;\"\"b\") \r\n")))
        << result.toStdString();

    // One Ctrl+Z takes back the whole import: the four conditions and the setting that went from
    // JA to NEIN with them.
    QTest::keyClick(form->GR_1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ConditionLabels(), before);
    EXPECT_EQ(Value(u("Vorgabe Selektion verwenden")), u("JA"));
    QTest::keyClick(form->GR_1, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(ConditionLabels().size(), 4);
}

TEST_F(SqlImportTest, ARefusedTextKeepsTheDialogOpenWithThePartMarked)
{
    const QStringList before = ConditionLabels();
    bool stayedOpen = false;
    QString message;
    int markedAt = -1;
    QString markedText;
    WhenModalShown<TFSqlUebernehmen>([&](TFSqlUebernehmen& dialog) {
        // The dialog opens with the host filter in the field, so it is selected for the typed text
        // to replace it.
        dialog.ME_SQL->selectAll();
        QTest::keyClicks(dialog.ME_SQL, u("KUNDEN.ORT = \"x\" or Lower(KUNDEN.NAME) = \"y\""));
        dialog.BT_OK->click();
        // The state is copied out while the dialog is still up; by the time TakeSql returns, the
        // later Ctrl+Enter has closed it.
        stayedOpen = dialog.isVisible();
        message = dialog.LA_Fehler->isVisible() ? dialog.LA_Fehler->text() : QString();
        if (!dialog.ME_SQL->extraSelections().isEmpty()) {
            const QTextCursor marked = dialog.ME_SQL->extraSelections().first().cursor;
            // Cursor positions count from 0 and the message counts from 1: KUNDEN.ORT = "x" or
            // with its blank takes 20 characters, so Lower( is marked at 20 and reported as
            // character 21.
            markedAt = marked.selectionStart();
            markedText = marked.selectedText();
        }
        // Mending the text takes the message away; Ctrl+Enter then confirms.
        QTest::keyClick(dialog.ME_SQL, Qt::Key_End, Qt::ControlModifier);
        // A single blank at the end is enough to hide the message, although the text is still the
        // refused one.
        QTest::keyClicks(dialog.ME_SQL, u(" "));
        EXPECT_FALSE(dialog.LA_Fehler->isVisible());
        dialog.ME_SQL->setPlainText(u("KUNDEN.NR <= 3"));
        QTest::keyClick(dialog.ME_SQL, Qt::Key_Return, Qt::ControlModifier);
    });
    TakeSql();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(message, u("Die SQL-Bedingung ist ab Zeichen 21 nicht lesbar: \"Lower(\" (ein Funktionsaufruf)."));
    EXPECT_EQ(markedAt, 20);
    EXPECT_EQ(markedText, u("Lower("));
    EXPECT_NE(ConditionLabels(), before);
    EXPECT_EQ(ConditionLabels(), QStringList{u("Nr <=|3")});
}

TEST_F(SqlImportTest, CancelChangesNothing)
{
    const QStringList before = ConditionLabels();
    WhenModalShown<TFSqlUebernehmen>([&](TFSqlUebernehmen& dialog) {
        dialog.ME_SQL->setPlainText(u("KUNDEN.NR = 1"));
        // As in every form of the framework, the first Escape brings the focus to the
        // first control, the next one closes.
        for (int press = 0; press < 2 && dialog.isVisible(); ++press) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
            WaitUntil([&] { return !dialog.isVisible(); }, 500);
        }
    });
    TakeSql();
    EXPECT_EQ(ConditionLabels(), before);
    EXPECT_FALSE(Changed());
    // A cancelled dialog must not leave an empty undo step either.
    EXPECT_FALSE(form->CanUndo());
}

} // namespace
} // namespace edtest
