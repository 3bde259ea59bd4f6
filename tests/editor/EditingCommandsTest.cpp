// The editing commands of the dialog on a real database, driven by keyboard and mouse:
// adding with UND and ODER through the operator dialog, changing, re-linking, moving
// (with every refused move), deleting with its question, and undo and redo, which put
// the node table back exactly.

#include "tests/editor/EditorFixture.h"

#include "controls/SelOperator.h"
#include "editor/sDataGrid.h"
#include "editor/UndoHistory.h"
#include "forms/SDATE.h"
#include "forms/sInplaceEdit.h"
#include "selection/ConditionLabels.h"
#include "selection/NodeTable.h"
#include "tests/support/WhenModalShown.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace edtest {
namespace {

class EditingCommandsTest : public EditorTest {
protected:
    void SetUp() override
    {
        WriteTwoSelections(FilePath());
        Open();
        ASSERT_EQ(CurrentName(), u("Kunden"));
    }

    void ChooseField(const QString& alias)
    {
        const QList<QListWidgetItem*> items = form->LB_Fields->findItems(alias, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << alias.toStdString();
        form->LB_Fields->setCurrentItem(items.first());
    }
    void GoTo(const QString& label) { ASSERT_TRUE(form->GR_1->GotoNode(Node(label))); }

    // The operator dialog, answered with a comparison, the check box and a value.
    static void AnswerOperator(int index, bool upper, const QString& value, bool ok = true,
                               QString* seenValue = nullptr, int* seenIndex = nullptr)
    {
        WhenModalShown<TFOperation>([=](TFOperation& dialog) {
            if (seenValue)
                *seenValue = dialog.ED_Value->text();
            if (seenIndex)
                *seenIndex = dialog.ItemIndex();
            dialog.SetItemIndex(index);
            dialog.CB_GROSS->setChecked(upper);
            dialog.ED_Value->setText(value);
            (ok ? dialog.BT_OK : dialog.BT_Cancel)->click();
        });
    }

    void Add(const QString& at, const QString& field, int index, const QString& value, bool orLink = false)
    {
        GoTo(at);
        ChooseField(field);
        AnswerOperator(index, false, value);
        (orLink ? form->SB_OR : form->SB_Add)->click();
    }

    // A sort entry: no operator dialog.
    void AddSort(const QString& at, const QString& field)
    {
        GoTo(at);
        ChooseField(field);
        form->SB_Add->click();
    }

    TTreeSnapshot Snapshot() const { return TakeTreeSnapshot(form->Model(), 0); }
    QStringList Parents() const
    {
        QStringList parents;
        for (const ds::Bookmark node : form->Model().NodeTable().Tree().TreeOrder())
            parents << form->Model().NodeText(node, NodeFields::Parent);
        return parents;
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(form->GR_1, Qt::Key(key), modifiers);
    }
};

TEST_F(EditingCommandsTest, ASelectionBuiltByKeyboardAndMouseGivesTheHandWorkedCondition)
{
    // AND on the group: a second child of the group, an alternative to Ort.
    Add(u("Selektion"), u("Name"), 4, u("Mü"));
    // AND on it: its first child; ODER on that child: a second child of the same node.
    Add(u("ODER Name beginnt"), u("Nr"), 1, u("10"));
    Add(u("UND Nr >"), u("Betrag"), 9, u("1,5"), true);
    EXPECT_EQ(TreeLabels(), (QStringList{u("Einstellungen"), u("Etiketten je Adresse"), u("Selektion"), u("Ort ="),
                                         u("ODER Name beginnt"), u("UND Nr >"), u("ODER Betrag <="), u("Sortierung"),
                                         u("Name")}));
    EXPECT_TRUE(Changed());

    // Change by double click: the dialog opens on the current comparison and value.
    GoTo(u("Ort ="));
    QString seenValue;
    int seenIndex = -1;
    AnswerOperator(7, false, u("Bonn"), true, &seenValue, &seenIndex);
    {
        TsDatagrid* grid = form->GR_1;
        const QRect cell = grid->visualRect(grid->currentIndex().siblingAtColumn(TsDatagrid::LabelColumn));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    EXPECT_EQ(seenValue, u("Köln"));
    EXPECT_EQ(seenIndex, 0);
    EXPECT_EQ(Value(u("Ort <>")), u("Bonn"));

    // ODER moves Betrag one level up: an alternative to Name beginnt.
    GoTo(u("ODER Betrag <="));
    form->RelinkClick(false);
    EXPECT_EQ(TreeLabels().mid(3, 4),
              (QStringList{u("Ort <>"), u("ODER Name beginnt"), u("UND Nr >"), u("ODER Betrag <=")}));
    EXPECT_EQ(Parents()[6], u("2"));

    // A sort entry from the field list, toggled to descending by Change.
    AddSort(u("Sortierung"), u("Ort"));
    GoTo(u("Ort"));
    form->ChangeNodeClick();
    EXPECT_EQ(Value(u("Ort")), u("fallend"));

    // Ctrl+Delete on Nr, answered Ja.
    GoTo(u("UND Nr >"));
    boxes.answer(mrYes);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().id, u("SELEKTION_455"));

    // Undo brings Nr back, redo deletes it again.
    const TTreeSnapshot deleted = Snapshot();
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(TreeLabels().contains(u("UND Nr >")));
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(Snapshot().SameTree(deleted));

    // The test database's KUNDEN has no BETRAG: the check before OK asks, and Ja
    // returns the texts anyway.
    boxes.answer(mrYes);
    form->BT_OK->click();
    EXPECT_EQ(form->ReturnValue.toStdString(),
              u("ModalResult=True\r\nSelektion_Bezeichnung=Kunden\r\nEtiketten=1\r\n"
                "SQLWhere=(KUNDEN.ORT <> \"Bonn\" or KUNDEN.NAME starting with \"Mü\" or KUNDEN.BETRAG <= 1.5) \r\n"
                "TextWhere=(Ort <> \"Bonn\" ODER Name beginnt mit \"Mü\" ODER Betrag <= 1,5) \r\n"
                "SQLOrder=KUNDEN.NAME, KUNDEN.ORT DESC \r\nTextOrder=Name steigend, Ort fallend\r\n")
                  .toStdString());
}

TEST_F(EditingCommandsTest, AddingFollowsTheCurrentRow)
{
    const TTreeSnapshot start = Snapshot();
    // On a settings node nothing is added and no dialog opens.
    GoTo(u("Etiketten je Adresse"));
    ChooseField(u("Ort"));
    form->SB_Add->click();
    EXPECT_TRUE(Snapshot().SameTree(start));
    EXPECT_FALSE(Changed());
    // Cancel in the operator dialog leaves the tree as it was.
    GoTo(u("Ort ="));
    AnswerOperator(0, false, u("x"), false);
    form->SB_Add->click();
    EXPECT_TRUE(Snapshot().SameTree(start));
    EXPECT_FALSE(form->CanUndo());
    // OK with an empty value gives "leer" whatever was chosen, but "nicht_leer" stays.
    Add(u("Ort ="), u("Datum"), 2, QString());
    Add(u("UND Datum leer"), u("Status"), 13, QString(), true);
    EXPECT_EQ(TreeLabels().mid(3, 3), (QStringList{u("Ort ="), u("UND Datum leer"), u("ODER Status nicht_leer")}));
    // An alias with a blank is quoted; new keys count from 2000.
    Add(u("Selektion"), u("Mein Ort"), 0, u("x"));
    EXPECT_EQ(form->Model().NodeText(Node(u("UND Datum leer")), NodeFields::Feldname), u("2000"));
    EXPECT_EQ(form->Model().NodeText(Node(u("ODER Status nicht_leer")), NodeFields::Feldname), u("2001"));
    EXPECT_TRUE(TreeLabels().contains(u("ODER \"Mein Ort\" =")));
}

TEST_F(EditingCommandsTest, DeleteAsksFirstAndLeavesGroupsAlone)
{
    const TTreeSnapshot start = Snapshot();
    GoTo(u("Ort ="));
    form->SB_Delete->click(); // the default answer is Nein
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, u("Wollen Sie den Selektionsknoten wirklich löschen?"));
    EXPECT_TRUE(Snapshot().SameTree(start));
    for (const char* group : {"Selektion", "Sortierung", "Einstellungen", "Etiketten je Adresse"}) {
        GoTo(u(group));
        form->SB_DeleteClick();
    }
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_TRUE(Snapshot().SameTree(start));
    // A condition with children goes with them; the next one loses its prefix.
    Add(u("Ort ="), u("Nr"), 1, u("5"));
    Add(u("Selektion"), u("Name"), 0, u("Meier"));
    GoTo(u("Ort ="));
    boxes.answer(mrYes);
    form->SB_Delete->click();
    EXPECT_EQ(TreeLabels().mid(2, 3), (QStringList{u("Selektion"), u("Name ="), u("Sortierung")}));
}

TEST_F(EditingCommandsTest, AfterADeleteTheCursorStaysInTheGroup)
{
    Add(u("Ort ="), u("Nr"), 1, u("5"));           // below Ort
    Add(u("Selektion"), u("Name"), 0, u("Meier")); // beside Ort
    auto labelWith = [&](const char* alias) {
        for (const QString& label : TreeLabels())
            if (label.contains(u(alias)))
                return label;
        ADD_FAILURE() << "no row with " << alias;
        return QString();
    };
    struct Case {
        const char* deleted;
        const char* current; // the previous sibling, else the parent
    };
    const Case cases[] = {{"Nr", "Ort"}, {"Name", "Ort"}, {"Ort", "Selektion"}};
    for (const Case& c : cases) {
        GoTo(labelWith(c.deleted));
        boxes.answer(mrYes);
        form->SB_Delete->click();
        QApplication::processEvents();
        const QString current = form->Model().NodeText(form->GR_1->CurrentNode(), NodeFields::Bezeichnung);
        EXPECT_TRUE(current.contains(u(c.current))) << c.deleted << " deleted, now on " << current.toStdString();
        EXPECT_EQ(form->GR_1->currentIndex(), form->GR_1->IndexOfNode(form->GR_1->CurrentNode()))
            << "the view follows the table";
    }
}

TEST_F(EditingCommandsTest, TheCurrentRowStaysMarkedWhileTheFieldListHasTheFocus)
{
    form->SB_Feldliste->click();
    GoTo(u("Ort ="));
    form->LB_Fields->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(form->GR_1->hasFocus());
    const QImage shot = form->GR_1->viewport()->grab().toImage();
    auto backgroundOf = [&](const QString& label) {
        const QRect cell = form->GR_1->visualRect(form->GR_1->IndexOfNode(Node(label)));
        return shot.pixelColor(cell.right() - 3, cell.center().y());
    };
    auto indicatorOf = [&](const QString& label) {
        const QRect cell = form->GR_1->visualRect(form->GR_1->IndexOfNode(Node(label), TsDatagrid::LabelColumn));
        return shot.pixelColor(1, cell.center().y());
    };
    EXPECT_EQ(backgroundOf(u("Ort =")), form->GR_1->InactiveHighlightColor());
    EXPECT_NE(backgroundOf(u("Sortierung")), form->GR_1->InactiveHighlightColor());
    EXPECT_NE(indicatorOf(u("Ort =")), indicatorOf(u("Sortierung"))) << "the row indicator";
}

TEST_F(EditingCommandsTest, AValueTheFieldCannotCompareWithIsRefusedWhereItIsTyped)
{
    Add(u("Selektion"), u("Nr"), 0, u("5"));
    Add(u("Selektion"), u("Datum"), 0, u("01.02.2020"));
    struct Case {
        const char* label;
        const char* typed;
        const char* stored; // the value the node keeps
        bool refused;
    };
    const Case cases[] = {
        {"ODER Nr =", "abc", "5", true},
        {"ODER Datum =", "31.02.2020", "01.02.2020", true},
        {"ODER Nr =", "1,5", "1,5", false},
        {"ODER Datum =", "29.02.2020", "29.02.2020", false},
    };
    for (const Case& c : cases) {
        boxes.clear();
        TypeValue(u(c.label), u(c.typed));
        QApplication::processEvents();
        EXPECT_EQ(Value(u(c.label)), u(c.stored)) << c.typed;
        ASSERT_EQ(boxes.count(), c.refused ? 1 : 0) << c.typed;
        if (!c.refused)
            continue;
        EXPECT_TRUE(boxes.last().text.contains(u(c.typed))) << boxes.last().text.toStdString();
        EXPECT_TRUE(boxes.last().text.contains(LabelToken(u(c.label).mid(5), 0))) << boxes.last().text.toStdString();
        ASSERT_TRUE(form->GR_1->EditorShowing()) << c.typed << ": the cell is open again";
        EXPECT_EQ(form->GR_1->CellEditor()->text(), u(c.typed)) << "the user's text, for correcting";
        EXPECT_EQ(form->GR_1->CurrentNode(), Node(u(c.label)));
        form->GR_1->CloseCellEditor();
    }
}

TEST_F(EditingCommandsTest, APointTypedInANumberConditionIsTheDecimalSeparator)
{
    Add(u("Selektion"), u("Betrag"), 0, u("2"));
    Add(u("Selektion"), u("Nr"), 0, u("5"));
    struct Case {
        const char* label;
        const char* typed;
        const char* stored;
    } const cases[] = {
        {"ODER Betrag =", "1.5", "1,5"},
        {"ODER Betrag =", "0.25", "0,25"},
        {"ODER Betrag =", "3,5", "3,5"},
        {"ODER Nr =", "1.5", "1,5"},
        {"Ort =", "1.5", "1.5"}, // a text keeps its point
    };
    for (const Case& c : cases) {
        TypeValue(u(c.label), u(c.typed));
        EXPECT_EQ(Value(u(c.label)), u(c.stored)) << c.label << " " << c.typed;
    }
    EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();

    // Ctrl+A selects the whole number, and what is typed then replaces it.
    QLineEdit* editor = OpenCellEditor(u("ODER Betrag ="));
    ASSERT_NE(editor, nullptr);
    editor->setCursorPosition(1);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(editor->selectedText(), u("3,5"));
    QTest::keyClicks(editor, u("1.5"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Value(u("ODER Betrag =")), u("1,5"));

    const QString where = form->Model().BuildWhere();
    EXPECT_TRUE(where.contains(u("KUNDEN.BETRAG = 1.5"))) << where.toStdString();
    EXPECT_TRUE(where.contains(u("KUNDEN.NR = 1.5"))) << where.toStdString();
    EXPECT_TRUE(where.contains(u("KUNDEN.ORT = \"1.5\""))) << where.toStdString();
}

TEST_F(EditingCommandsTest, TheOperatorDialogKeepsAValueTheFieldCannotCompareWith)
{
    GoTo(u("Selektion"));
    ChooseField(u("Nr"));
    bool stayedOpen = false;
    QString keptText;
    WhenModalShown<TFOperation>([&](TFOperation& dialog) {
        dialog.SetItemIndex(0);
        dialog.ED_Value->setText(u("abc"));
        dialog.BT_OK->click();
        stayedOpen = dialog.isVisible();
        keptText = dialog.ED_Value->text();
        QTest::keyClick(dialog.ED_Value, Qt::Key_A, Qt::ControlModifier); // selects all in a number field
        QTest::keyClicks(dialog.ED_Value, u("1.5"));
        dialog.BT_OK->click();
    });
    form->SB_Add->click();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(keptText, u("abc"));
    ASSERT_EQ(boxes.count(), 1) << boxes.last().text.toStdString();
    EXPECT_TRUE(boxes.last().text.contains(u("Nr"))) << boxes.last().text.toStdString();
    EXPECT_EQ(boxes.last().id, u("SELOPERATOR_2"));
    EXPECT_EQ(Value(u("ODER Nr =")), u("1,5"));
    const QString where = form->Model().BuildWhere();
    EXPECT_TRUE(where.contains(u("KUNDEN.NR = 1.5"))) << where.toStdString();
}

TEST_F(EditingCommandsTest, ADateConditionPicksItsValueInTheCalendar)
{
    Add(u("Selektion"), u("Datum"), 0, u("24.12.2023"));
    GoTo(u("ODER Datum ="));
    QDate shown;
    WhenModalShown<TsDatum>([&](TsDatum& dialog) {
        shown = dialog.ED_Kalender->selectedDate();
        dialog.ED_Kalender->setSelectedDate(QDate(2023, 12, 31));
        dialog.BT_OK->click();
    });
    form->PickNodeValue();
    EXPECT_EQ(shown, QDate(2023, 12, 24));
    EXPECT_EQ(Value(u("ODER Datum =")), u("31.12.2023"));
}

TEST_F(EditingCommandsTest, ReLinkingAndThePopupMenuRule)
{
    Add(u("Selektion"), u("Name"), 0, u("A"));
    Add(u("Selektion"), u("Nr"), 0, u("1"));
    // ODER on a direct child of the group does nothing.
    GoTo(u("ODER Nr ="));
    const TTreeSnapshot flat = Snapshot();
    form->RelinkClick(false);
    EXPECT_TRUE(Snapshot().SameTree(flat));
    // UND makes it a child of the row shown above it.
    form->RelinkClick(true);
    EXPECT_EQ(TreeLabels().mid(3, 3), (QStringList{u("Ort ="), u("ODER Name ="), u("UND Nr =")}));
    // The popup opens only within the condition group, the group node aside.
    const ds::MemTableTree& tree = form->Model().NodeTable().Tree();
    QStringList allowed;
    for (int row = 1; row <= int(tree.ShownRows().size()); ++row)
        if (form->PopupAllowedAt(row))
            allowed << form->Model().NodeText(tree.ShownRowNode(row), NodeFields::Bezeichnung);
    EXPECT_EQ(allowed, (QStringList{u("Ort ="), u("ODER Name ="), u("UND Nr =")}));
    // A field may be dropped on the condition rows and on the sort group and its entries.
    QStringList droppable;
    for (int row = 1; row <= int(tree.ShownRows().size()); ++row)
        if (form->DropAllowedAt(row))
            droppable << form->Model().NodeText(tree.ShownRowNode(row), NodeFields::Bezeichnung);
    EXPECT_EQ(droppable, (QStringList{u("Selektion"), u("Ort ="), u("ODER Name ="), u("UND Nr ="), u("Sortierung"),
                                      u("Name")}));
}

TEST_F(EditingCommandsTest, TheMoveHandlerRefusesEveryMoveItsRulesForbid)
{
    Add(u("Ort ="), u("Nr"), 1, u("5"));      // child B of A
    Add(u("Selektion"), u("Name"), 0, u("x")); // C
    AddSort(u("Sortierung"), u("Ort"));
    // Shown rows: 1 Einstellungen, 2 Etiketten, 3 Selektion, 4 A "Ort =", 5 B "UND Nr >",
    // 6 C "ODER Name =", 7 Sortierung, 8 Name, 9 Ort.
    ASSERT_EQ(TreeLabels(), (QStringList{u("Einstellungen"), u("Etiketten je Adresse"), u("Selektion"), u("Ort ="),
                                         u("UND Nr >"), u("ODER Name ="), u("Sortierung"), u("Name"), u("Ort")}));
    // Why a move is refused, as the user reads it while dragging.
    const char* const group = "Eine Gruppe bleibt an ihrem Platz.";
    const char* const conditions = "Bedingungen bleiben in der Gruppe \"Selektion\".";
    const char* const sorts = "Sortierfelder bleiben direkt unter \"Sortierung\".";
    const char* const subtree = "Ein Knoten kann nicht in seinen eigenen Zweig.";
    struct Case {
        const char* node;
        int targetRow, level;
        bool allowed;
        const char* refusal;
    } const cases[] = {
        {"Ort =", 4, 1, false, conditions},        // the top level
        {"Selektion", 8, 2, false, group},         // a group node
        {"ODER Name =", 2, 2, false, conditions},  // the row before is outside the condition group
        {"ODER Name =", 8, 2, false, conditions},  // onto the sort rows
        {"Ort =", 7, 2, false, conditions},        // level 2 on a row outside the condition group
        {"Ort =", 5, 3, false, subtree},           // into its own subtree
        {"Name", 5, 2, false, sorts},              // a sort entry into the condition group
        {"Ort", 9, 3, false, sorts},               // a sort entry below another one
        {"Etiketten je Adresse", 8, 2, false, sorts}, // a settings node
        {"Name", 3, 2, false, sorts},              // a sort entry above the sort group
        {"Ort =", 7, 3, true, ""},                 // level 3 after C: A becomes a child of C
        {"ODER Name =", 5, 3, true, ""},           // C before B, below A
        {"Ort", 8, 2, true, ""},                   // sort entries change places
        {"Name", 10, 2, true, ""},                 // to the end of the sort list
    };
    const TTreeSnapshot start = Snapshot();
    for (const Case& c : cases) {
        const std::string what = std::string(c.node) + " to " + std::to_string(c.targetRow) + "/" + std::to_string(c.level);
        EXPECT_EQ(form->MoveNodes({Node(u(c.node))}, c.targetRow, c.level, true), c.allowed) << what;
        EXPECT_EQ(form->MoveRefusal({Node(u(c.node))}, c.targetRow, c.level), u(c.refusal)) << what;
        EXPECT_TRUE(Snapshot().SameTree(start)) << what;
    }
    // A real move, undone exactly.
    form->GR_1->OnMoveRecords(form->GR_1, {Node(u("ODER Name ="))}, 5, 3, false);
    EXPECT_EQ(TreeLabels().mid(3, 3), (QStringList{u("Ort ="), u("UND Name ="), u("ODER Nr >")}));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Snapshot().SameTree(start));
}

// A range with NICHT through the operator dialog; the dialog opens on it again with
// both values; the tree's menu turns NICHT off and undo turns it on again.
TEST_F(EditingCommandsTest, RangesAndNegationThroughTheOperatorDialogAndTheTreeMenu)
{
    GoTo(u("Ort ="));
    WhenModalShown<TFOperation>([](TFOperation& dialog) {
        dialog.SetItemIndex(TFOperation::kIndexBetween);
        EXPECT_TRUE(dialog.ED_Value2->isVisible());
        dialog.ED_Value->setText(u("A"));
        dialog.ED_Value2->setText(u("M;N"));
        dialog.CB_NICHT->setChecked(true);
        dialog.BT_OK->click();
    });
    form->ChangeNodeClick();
    EXPECT_EQ(Value(u("NICHT Ort zwischen")), u("A;\"M;N\""));
    EXPECT_EQ(form->Model().BuildWhere(), u("NOT (KUNDEN.ORT between \"A\" and \"M;N\")"));

    GoTo(u("NICHT Ort zwischen"));
    int seenIndex = -1;
    QString first, second;
    bool negated = false;
    WhenModalShown<TFOperation>([&](TFOperation& dialog) {
        seenIndex = dialog.ItemIndex();
        first = dialog.ED_Value->text();
        second = dialog.ED_Value2->text();
        negated = dialog.CB_NICHT->isChecked();
        dialog.BT_Cancel->click();
    });
    form->ChangeNodeClick();
    EXPECT_EQ(seenIndex, TFOperation::kIndexBetween);
    EXPECT_EQ(first, u("A"));
    EXPECT_EQ(second, u("M;N"));
    EXPECT_TRUE(negated);

    // Typed into the value cell, a range without two values is refused; the old value stays.
    boxes.clear();
    TypeValue(u("NICHT Ort zwischen"), u("A"));
    QApplication::processEvents();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().text.contains(u("zwei Werte"))) << boxes.last().text.toStdString();
    EXPECT_EQ(Value(u("NICHT Ort zwischen")), u("A;\"M;N\""));
    form->GR_1->CloseCellEditor();
    TypeValue(u("NICHT Ort zwischen"), u("A;B"));
    EXPECT_EQ(Value(u("NICHT Ort zwischen")), u("A;B"));

    const TTreeSnapshot negatedTree = Snapshot();
    GoTo(u("NICHT Ort zwischen"));
    form->NegateNodeClick();
    EXPECT_EQ(Value(u("Ort zwischen")), u("A;B"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Snapshot().SameTree(negatedTree));
}

// The operator dialog checks each value of a list, and a range with both of its values,
// against the field; a relative date needs no check.
TEST_F(EditingCommandsTest, TheOperatorDialogChecksEachValueOfAListOrRange)
{
    struct Case {
        const char* field;
        int index;
        const char* value;
        const char* second;
        const char* refusal; // nullptr: taken
        const char* label;
        const char* stored;
    };
    const Case cases[] = {
        {"Nr", TFOperation::kIndexOneOf, "1;x", "", "\"x\"", nullptr, nullptr},
        {"Nr", TFOperation::kIndexBetween, "1", "y", "\"y\"", nullptr, nullptr},
        {"Datum", TFOperation::kIndexBetween, "heute-7", "31.02.2020", "31.02.2020", nullptr, nullptr},
        {"Nr", TFOperation::kIndexNoneOf, "1; 2", "", nullptr, "ODER Nr keine_von", "1; 2"},
        {"Datum", TFOperation::kIndexNotBetween, "Monatsanfang-1M", "Monatsanfang-1T", nullptr,
         "ODER Datum nicht_zwischen", "Monatsanfang-1M;Monatsanfang-1T"},
    };
    for (const Case& c : cases) {
        boxes.clear();
        GoTo(u("Selektion"));
        ChooseField(u(c.field));
        bool stayedOpen = false;
        WhenModalShown<TFOperation>([&](TFOperation& dialog) {
            dialog.SetItemIndex(c.index);
            dialog.ED_Value->setText(u(c.value));
            dialog.ED_Value2->setText(u(c.second));
            dialog.BT_OK->click();
            stayedOpen = dialog.isVisible();
            if (stayedOpen)
                dialog.BT_Cancel->click();
        });
        form->SB_Add->click();
        EXPECT_EQ(stayedOpen, c.refusal != nullptr) << c.value;
        if (c.refusal) {
            ASSERT_EQ(boxes.count(), 1) << c.value;
            EXPECT_TRUE(boxes.last().text.contains(u(c.refusal))) << boxes.last().text.toStdString();
        } else {
            EXPECT_EQ(boxes.count(), 0) << c.value;
            EXPECT_EQ(Value(u(c.label)), u(c.stored));
        }
    }
}

TEST_F(EditingCommandsTest, UndoRestoresTheNodeTableExactlyAndTheChangeMark)
{
    const TTreeSnapshot start = Snapshot();
    std::vector<TTreeSnapshot> states{start};
    Add(u("Selektion"), u("Name"), 0, u("Meier"));
    states.push_back(Snapshot());
    TypeValue(u("ODER Name ="), u("Schulz"));
    states.push_back(Snapshot());
    GoTo(u("ODER Name ="));
    form->RelinkClick(true);
    states.push_back(Snapshot());
    ASSERT_EQ(Value(u("UND Name =")), u("Schulz"));

    for (int i = int(states.size()) - 2; i >= 0; --i) {
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(Snapshot().SameTree(states[std::size_t(i)])) << i;
    }
    EXPECT_FALSE(Changed());
    EXPECT_FALSE(form->CanUndo());
    EXPECT_EQ(Snapshot().rows, start.rows);
    for (std::size_t i = 1; i < states.size(); ++i) {
        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(Snapshot().SameTree(states[i])) << i;
        EXPECT_TRUE(Changed());
    }
    EXPECT_FALSE(form->CanRedo());
    // A new command after an undo drops what was undone.
    Key(Qt::Key_Z, Qt::ControlModifier);
    GoTo(u("Sortierung"));
    ChooseField(u("Ort"));
    form->SB_Add->click();
    EXPECT_FALSE(form->CanRedo());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Snapshot().SameTree(states[2]));
}

TEST_F(EditingCommandsTest, LeavingTheTreeStoresTheCellEditorsTextAsAStep)
{
    QLineEdit* editor = OpenCellEditor(u("Ort ="));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, u("Bonn"));
    // The focus goes to the field list without Enter.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(editor, &leave);
    form->LB_Fields->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(Value(u("Ort =")), u("Bonn"));
    EXPECT_TRUE(Changed());
    QTest::keyClick(form->LB_Fields, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Value(u("Ort =")), u("Köln"));
    EXPECT_FALSE(Changed());
}

TEST_F(EditingCommandsTest, EachSelectionKeepsItsOwnHistory)
{
    Add(u("Selektion"), u("Name"), 0, u("Meier"));
    form->SaveSelectionQuietly();
    EXPECT_FALSE(Changed());
    const QStringList kundenSaved = TreeLabels();
    ClickListRow(1);
    ASSERT_EQ(CurrentName(), u("Große Nummern"));
    const TTreeSnapshot nummern = Snapshot();
    Add(u("Selektion"), u("Ort"), 0, u("Bonn"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Snapshot().SameTree(nummern));
    EXPECT_FALSE(Changed());
    ClickListRow(0);
    ASSERT_EQ(CurrentName(), u("Kunden"));
    // Shown again from its stored text, in tree order.
    EXPECT_EQ(TreeLabels(), kundenSaved);
    // Kunden's own step: the added Name condition goes; the selection counts as changed.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(TreeLabels().contains(u("ODER Name =")));
    EXPECT_TRUE(Changed());
}

} // namespace
} // namespace edtest
