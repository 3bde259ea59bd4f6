// The component text stream: a form written and read back is the same form;
// values survive the notation; problems go to the error hook.

#include "platform/stream/ClassRegistry.h"
#include "platform/stream/ComponentStream.h"
#include "platform/stream/Components.h"
#include "platform/stream/Property.h"
#include "tests/support/StreamTestForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Forms go through WriteComponent into text and through ReadComponent into a second form, which
// must end up with the same structure and values. TestForm(false) starts without children, so what
// is found in such a copy came from the text. Handwritten streams cover the other half: Reader
// reports each problem to its onError hook, whose answer decides between going on and a ReadError.
// Class names can be resolved only after RegisterTestClasses, and TestGrid::loadOrder is static,
// so both are dealt with before each test.
class StreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestClasses();
        TestGrid::loadOrder.clear();
    }
};

// Gives nullptr both for a missing name and for a component of another class. Most callers use the
// result at once, so a wrong name ends in a crash rather than in a failed check.
template <class T>
T* find(QObject* root, const char* name)
{
    return qobject_cast<T*>(stream::FindComponent(root, QString::fromLatin1(name)));
}

// name, class, parent's name: the structure of a form.
QStringList structureOf(QObject* root)
{
    QStringList lines;
    // The lines keep the order of Components, so comparing two lists also compares the order of
    // the components.
    for (QObject* component : stream::Components(root)) {
        QObject* parent = component->parent();
        // A page's parent is the tab widget's internal stack; what counts is the tab widget.
        while (parent && parent != root && !stream::IsComponent(parent))
            parent = parent->parent();
        // Gives for example "BT_OK: QPushButton in PA_Inner". The class name comes from the meta
        // object, so a component created as a base class would show.
        lines.append(QStringLiteral("%1: %2 in %3")
                         .arg(component->objectName(), QLatin1String(component->metaObject()->className()),
                              parent ? parent->objectName() : QString()));
    }
    return lines;
}

} // namespace

TEST_F(StreamTest, FormWrittenAndReadBackIsTheSameForm)
{
    TestForm original;
    const QString text = stream::WriteComponent(&original);

    TestForm copy(false);
    stream::ReadComponent(&copy, text);

    EXPECT_EQ(copy.objectName(), QStringLiteral("FormTest"));
    EXPECT_EQ(structureOf(&copy), structureOf(&original));
    for (QObject* component : stream::Components(&original)) {
        auto* widget = qobject_cast<QWidget*>(component);
        auto* counterpart = qobject_cast<QWidget*>(stream::FindComponent(&copy, component->objectName()));
        ASSERT_NE(counterpart, nullptr) << component->objectName().toStdString();
        // Tab pages get their geometry from the tab widget once it is laid out.
        const QWidget* above = widget && widget->parentWidget() ? widget->parentWidget()->parentWidget() : nullptr;
        if (widget && !qobject_cast<const QTabWidget*>(above)) {
            EXPECT_EQ(counterpart->geometry(), widget->geometry()) << component->objectName().toStdString();
        }
    }
    // Written again, nothing differs: every property came back.
    EXPECT_EQ(stream::WriteComponent(&copy), text);

    // Single values are checked as well, because equal texts prove nothing about a property the
    // writer leaves out: it would be missing from both.
    EXPECT_EQ(copy.windowTitle(), QStringLiteral("Selektion"));
    EXPECT_EQ(find<QPushButton>(&copy, "BT_OK")->text(), QStringLiteral("OK"));
    EXPECT_EQ(find<QPushButton>(&copy, "BT_OK")->toolTip(), QStringLiteral("Übernehmen"));
    EXPECT_FALSE(find<QPushButton>(&copy, "BT_Cancel")->isEnabled());
    // isHidden, not isVisible: the form has not been shown yet, so none of its children is visible
    // and isVisible could not tell this label from the others.
    EXPECT_TRUE(find<QLabel>(&copy, "LA_Hidden")->isHidden());
    EXPECT_EQ(find<QLineEdit>(&copy, "ED_Name")->text(), QStringLiteral("Müller"));
    EXPECT_EQ(find<QLineEdit>(&copy, "ED_Name")->maxLength(), 30);
    EXPECT_EQ(find<QPlainTextEdit>(&copy, "ME_Notiz")->toPlainText(), QStringLiteral("a\nb"));
    auto* combo = find<QComboBox>(&copy, "CB_Art");
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(2), QStringLiteral("It's"));
    // A combo box without items cannot hold index 1, so the items must have been filled in before
    // the index was set.
    EXPECT_EQ(combo->currentIndex(), 1);
    auto* tabs = find<QTabWidget>(&copy, "PC_Seiten");
    // Stops here if pages are missing, as widget(1) is used below.
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Allgemein"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Extras"));
    // As with the combo box, the current page can be set only once both pages are there.
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(find<QCheckBox>(&copy, "CK_Aktiv")->parentWidget(), tabs->widget(1));
    EXPECT_TRUE(find<QCheckBox>(&copy, "CK_Aktiv")->isChecked());
    auto* grid = find<TestGrid>(&copy, "GR_1");
    // The columns are no widgets but items of a collection owned by the grid, with a sub-object
    // Title and a list inside; each level has to come back.
    ASSERT_EQ(grid->Columns()->count(), 2);
    auto* first = qobject_cast<TestColumn*>(grid->Columns()->item(0));
    EXPECT_EQ(first->Fieldname(), QStringLiteral("KUNDENNR"));
    EXPECT_EQ(first->Width(), 80);
    EXPECT_EQ(first->Title()->Caption(), QStringLiteral("Kunde"));
    EXPECT_EQ(first->PickList(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    // The reference must point to the field of the copy. A pointer to the original's ED_Name would
    // carry the same name and still be wrong.
    EXPECT_EQ(grid->FocusControl(), find<QLineEdit>(&copy, "ED_Name"));

    // Events are bound to the copy's own methods.
    copy.show();
    // A real click, so the whole way from the signal to the method named in the stream is used.
    QTest::mouseClick(find<QPushButton>(&copy, "BT_OK"), Qt::LeftButton);
    find<QLineEdit>(&copy, "ED_Name")->setText(QStringLiteral("Meier"));
    EXPECT_EQ(copy.okClicks, 1);
    // Exactly one: the text set while reading must not have counted as a change.
    EXPECT_EQ(copy.changes, 1);
    EXPECT_EQ(original.okClicks, 0);
    // Rendering the form once makes the widgets paint with the values they were given.
    EXPECT_FALSE(copy.grab().isNull());
}

TEST_F(StreamTest, ChildrenKeepTheirStackingOrder)
{
    TestForm original(false);
    original.setObjectName(QStringLiteral("FormOrder"));
    const QStringList names = {QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")};
    for (const QString& name : names) {
        auto* label = new QLabel(name, &original);
        label->setObjectName(QStringLiteral("LA_") + name);
    }
    // The labels were made as C, A, B and now stand as A, B, C. The writer has to follow this
    // order, not that of creation.
    find<QLabel>(&original, "LA_C")->raise(); // the top of the stack is the last child
    TestForm copy(false);
    stream::ReadComponent(&copy, stream::WriteComponent(&original));
    EXPECT_EQ(structureOf(&copy), structureOf(&original));
    // The last child lies on top, so LA_C covers the others in the copy too.
    EXPECT_EQ(stream::ChildComponents(&copy).last()->objectName(), QStringLiteral("LA_C"));
}

TEST_F(StreamTest, SplitterChildrenAndSizesComeBack)
{
    TestForm original(false);
    original.setObjectName(QStringLiteral("FormSplit"));
    original.resize(300, 200);
    auto* splitter = new QSplitter(&original);
    splitter->setObjectName(QStringLiteral("SP_1"));
    splitter->setGeometry(0, 0, 300, 200);
    for (const char* name : {"PA_Left", "PA_Right"}) {
        // Made without a parent: addWidget hands it to the splitter, which also fixes its place in
        // the row.
        auto* panel = new QFrame;
        panel->setObjectName(QString::fromLatin1(name));
        splitter->addWidget(panel);
    }
    // A splitter distributes its space when it is laid out, so it must be shown before the sizes
    // are set and read.
    original.show();
    splitter->setSizes({100, 195});
    // The sizes really given, not those asked for: the handle takes its share of the 300 pixels
    // and the style decides how wide it is.
    const QList<int> sizes = splitter->sizes();

    TestForm copy(false);
    stream::ReadComponent(&copy, stream::WriteComponent(&original));
    // The same size as the original, set before showing, so that both splitters share out the same
    // space.
    copy.resize(300, 200);
    copy.show();
    auto* copied = find<QSplitter>(&copy, "SP_1");
    ASSERT_EQ(copied->count(), 2);
    EXPECT_EQ(copied->widget(0)->objectName(), QStringLiteral("PA_Left"));
    EXPECT_EQ(copied->sizes(), sizes);
}

// ------------------------------------------------------------------ values

struct TextCase {
    // Becomes part of the test name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* label;
    QString text;
};

// Inherits from StreamTest for its SetUp; the parameter interface only adds GetParam().
class TextValueTest : public StreamTest, public ::testing::WithParamInterface<TextCase> {};

// A label's text is written, read into an empty form and compared character by character.
TEST_P(TextValueTest, TextSurvivesTheNotation)
{
    TestForm original(false);
    original.setObjectName(QStringLiteral("FormText"));
    auto* label = new QLabel(GetParam().text, &original);
    label->setObjectName(QStringLiteral("LA_1"));
    const QString written = stream::WriteComponent(&original);
    // Every line of the stream stays a line: no raw line breaks inside values.
    for (const QString& line : written.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r')) << line.toStdString();

    TestForm copy(false);
    stream::ReadComponent(&copy, written);
    EXPECT_EQ(find<QLabel>(&copy, "LA_1")->text(), GetParam().text);
}

// Each text is a trap for the notation: apostrophes that also delimit values, CR LF beside a lone
// LF that must stay different, a literal "#13" that must not be taken for a character code,
// characters with no place in Windows-1252, and a single blank that must not be trimmed away.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextValueTest,
    ::testing::Values(TextCase{"apostrophes", QStringLiteral("It's 'quoted'")},
                      TextCase{"line_breaks", QStringLiteral("a\r\nb\nc")},
                      TextCase{"tab_and_marks", QStringLiteral("x\ty\u00A6z\u00FF")},
                      TextCase{"outside_1252", QStringLiteral("\u0141\u20AC\u4E2D")},
                      TextCase{"hash_and_control", QStringLiteral("#13 \x01")},
                      TextCase{"blank", QStringLiteral(" ")}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(StreamTest, ValuesOfEveryKindSurviveTheNotation)
{
    struct Case {
        const char* property;
        QVariant value;
    };
    // The apostrophe needs care because it delimits texts, and 1e20 because of its size. Tag takes
    // a number, a text and a boolean, so for it the notation alone must tell which type was meant.
    const std::vector<Case> cases = {
        {"PasswordChar", QVariant(QChar(u'*'))},
        {"PasswordChar", QVariant(QChar(u'\''))},
        {"Factor", QVariant(1.25)},
        {"Factor", QVariant(-0.001)},
        {"Factor", QVariant(1e20)},
        {"Color", QVariant(QColor(Qt::red))},
        {"Color", QVariant(QColor(0x56, 0x34, 0x12))},
        {"Alignment", QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter))},
        {"State", QVariant::fromValue(Qt::PartiallyChecked)},
        {"Tag", QVariant(42)},
        {"Tag", QVariant(QStringLiteral("Text"))},
        {"Tag", QVariant(true)},
        {"Zoom", QVariant(125)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        TestForm original(false);
        original.setObjectName(QStringLiteral("FormValues"));
        auto* grid = new TestGrid(&original);
        grid->setObjectName(QStringLiteral("GR_1"));
        // setProperty gives false for a property the class does not declare or a value it cannot
        // convert. Without this check a misspelt name could pass with nothing tested.
        ASSERT_TRUE(grid->setProperty(c.property, c.value));
        TestForm copy(false);
        stream::ReadComponent(&copy, stream::WriteComponent(&original));
        // Compared with what the first grid holds, not with c.value, since the property may keep
        // the value in another type.
        EXPECT_EQ(find<TestGrid>(&copy, "GR_1")->property(c.property), grid->property(c.property));
    }
}

TEST_F(StreamTest, WhatIsNotStoredOrOnlyInheritedIsNotWritten)
{
    TestForm form(false);
    form.setObjectName(QStringLiteral("FormStored"));
    QFont big = form.font();
    big.setPointSize(big.pointSize() + 6);
    // The children take over this font unless they have their own. LA_1 then shows the larger font
    // without ever having been given one.
    form.setFont(big);
    auto* grid = new TestGrid(&form);
    grid->setObjectName(QStringLiteral("GR_1"));
    grid->setSecret(QStringLiteral("geheim"));
    auto* label = new QLabel(QStringLiteral("x"), &form);
    label->setObjectName(QStringLiteral("LA_1"));
    auto* own = new QLabel(QStringLiteral("y"), &form);
    own->setObjectName(QStringLiteral("LA_Own"));
    QFont bold = own->font();
    bold.setBold(true);
    // Marks the font as the label's own, which is what makes it worth writing.
    own->setFont(bold);
    // Shown on purpose: only for a visible form does it mean anything that no Visible is written
    // and that the copy stays hidden.
    form.setVisible(true);

    const QString text = stream::WriteComponent(&form);
    EXPECT_FALSE(text.contains(QStringLiteral("geheim")));   // STORED false
    EXPECT_FALSE(text.contains(QStringLiteral("Visible")));  // the root's visibility
    EXPECT_EQ(text.count(QStringLiteral("font = ")), 2);     // the form's and LA_Own's, not LA_1's inherited one
    EXPECT_TRUE(text.contains(QStringLiteral("Zoom = 100"))); // always stored, though at its default

    TestForm copy(false);
    stream::ReadComponent(&copy, text);
    EXPECT_EQ(find<QLabel>(&copy, "LA_Own")->font(), own->font());
    EXPECT_EQ(find<QLabel>(&copy, "LA_1")->font(), label->font());
    // Equal fonts alone would not prove it: the label must follow the form and not have received a
    // copy of the same font.
    EXPECT_FALSE(find<QLabel>(&copy, "LA_1")->testAttribute(Qt::WA_SetFont));
    EXPECT_FALSE(copy.isVisible());
}

// ------------------------------------------------------------------ problems

struct ProblemCase {
    const char* label;
    const char* body;        // placed inside "object BT_OK: QPushButton ... end" of a small form
    stream::ReadProblem::Kind kind;
    const char* messagePart;
};

class ReadProblemTest : public StreamTest, public ::testing::WithParamInterface<ProblemCase> {
protected:
    // The body stands between the head of BT_OK and its Caption. Whether the caption and LA_After
    // arrive tells how much was skipped, and GR_1 is a component that would enter itself in
    // loadOrder if the read were completed.
    static QString streamWith(const char* body)
    {
        return QStringLiteral("object FormProblem: TestForm\r\n"
                              "  object GR_1: TestGrid\r\n"
                              "  end\r\n"
                              "  object BT_OK: QPushButton\r\n"
                              "%1\r\n"
                              "    Caption = 'Weiter'\r\n"
                              "  end\r\n"
                              "  object LA_After: QLabel\r\n"
                              "    Caption = 'danach'\r\n"
                              "  end\r\n"
                              "end\r\n")
            .arg(QString::fromUtf8(body));
    }
};

TEST_P(ReadProblemTest, HookThatGoesOnSkipsOnlyTheItem)
{
    TestForm form(false);
    stream::Reader reader(&form);
    QList<stream::ReadProblem> problems;
    // True tells the reader to leave out the faulty item and go on.
    reader.onError = [&](const stream::ReadProblem& problem) {
        problems.append(problem);
        return true;
    };
    reader.read(streamWith(GetParam().body));

    // Exactly one: for the unknown class, the object nested inside it is skipped with it and not
    // reported again. It must be an ASSERT because problems[0] is read next.
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].kind, GetParam().kind);
    EXPECT_TRUE(problems[0].message.contains(QString::fromUtf8(GetParam().messagePart)))
        << problems[0].message.toStdString();
    EXPECT_GT(problems[0].line, 0);
    // What follows the problem is still read.
    EXPECT_EQ(find<QLabel>(&form, "LA_After")->text(), QStringLiteral("danach"));
    if (GetParam().kind != stream::ReadProblem::Kind::UnknownClass) {
        EXPECT_EQ(find<QPushButton>(&form, "BT_OK")->text(), QStringLiteral("Weiter"));
    }
}

TEST_P(ReadProblemTest, HookThatFailsEndsTheRead)
{
    TestForm form(false);
    stream::Reader reader(&form);
    // With false the reader raises the problem as a ReadError, with the same message the hook was
    // given.
    reader.onError = [](const stream::ReadProblem&) { return false; };
    try {
        reader.read(streamWith(GetParam().body));
        FAIL() << "no error";
    } catch (const stream::ReadError& error) {
        EXPECT_TRUE(error.message().contains(QString::fromUtf8(GetParam().messagePart))) << error.message().toStdString();
    }
    // References are resolved once everything is read; other problems stop the read where they are.
    if (GetParam().kind != stream::ReadProblem::Kind::UnresolvedReference) {
        // The label stands behind the problem, so it must not have been created. With an
        // unresolved reference it does exist by then.
        EXPECT_EQ(stream::FindComponent(&form, u"LA_After"), nullptr);
    }
    // Holds for the unresolved reference too: references are settled before any component is told
    // that it is loaded.
    EXPECT_TRUE(TestGrid::loadOrder.isEmpty()); // nothing counts as loaded
    // Components made before the failure remain in the form, and their loading state must have
    // been ended although the read broke off.
    for (QObject* component : stream::Components(&form))
        EXPECT_FALSE(stream::IsLoading(component));
}

// The faults range from an unknown name through a number given for a text to a reference that
// leads nowhere. The unknown class has an object inside, so its matching "end" has to be found for
// the rest to be read correctly.
INSTANTIATE_TEST_SUITE_P(
    Problems, ReadProblemTest,
    ::testing::Values(
        ProblemCase{"unknown_property", "    Farbe = clRed", stream::ReadProblem::Kind::UnknownProperty,
                    "BT_OK.Farbe: Eigenschaft Farbe existiert nicht"},
        ProblemCase{"unknown_sub_property", "    Font.Name = 'Arial'", stream::ReadProblem::Kind::UnknownProperty,
                    "Eigenschaft Font existiert nicht"},
        ProblemCase{"unknown_class",
                    "    object XX_1: TUnbekannt\r\n      object XX_2: QLabel\r\n      end\r\n    end",
                    stream::ReadProblem::Kind::UnknownClass, "Klasse TUnbekannt nicht gefunden"},
        ProblemCase{"invalid_value", "    Caption = 12", stream::ReadProblem::Kind::InvalidValue,
                    "Ungültiger Eigenschaftswert"},
        ProblemCase{"invalid_enum", "    checkable = Vielleicht", stream::ReadProblem::Kind::InvalidValue,
                    "BT_OK.checkable"},
        ProblemCase{"unknown_method", "    OnClick = BT_Fehlt", stream::ReadProblem::Kind::UnknownMethod,
                    "Methode BT_Fehlt nicht gefunden"},
        ProblemCase{"unresolved_reference", "    object GR_2: TestGrid\r\n      FocusControl = ED_Nirgends\r\n    end",
                    stream::ReadProblem::Kind::UnresolvedReference, "Komponente ED_Nirgends nicht gefunden"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(StreamTest, ReaderWithoutHookFailsAtTheFirstProblem)
{
    // ReadComponent is called without a hook, so the unknown property ends the read just as a hook
    // returning false would.
    TestForm form(false);
    EXPECT_THROW(stream::ReadComponent(&form, QStringLiteral("object F: TestForm\r\n  Farbe = 1\r\nend\r\n")),
                 stream::ReadError);
}

TEST_F(StreamTest, SyntaxErrorsNameTheirLine)
{
    struct Case {
        const char* text;
        int line;
    };
    std::vector<Case> cases = {
        {"object F: TestForm\r\n  Caption = 'offen\r\nend\r\n", 2},
        {"object F: TestForm\r\n  Caption 'x'\r\nend\r\n", 2},
        {"object F: TestForm\r\n  object B: QPushButton\r\n  end\r\n", 4},
        {"object F: TestForm\r\nend\r\nobject G: TestForm\r\nend\r\n", 3},
        {"objekt F: TestForm\r\nend\r\n", 1},
        {"object F: TestForm\r\n  Items = ('a' 'b'\r\nend\r\n", 4},
        {"object F: TestForm\r\n  Caption = #99999999\r\nend\r\n", 2},
    };
    // Kept in a variable of its own because the case stores only the pointer from c_str(); a
    // temporary would be gone before the loop runs.
    const std::string deep = "object F: TestForm\r\n  Tag = " + std::string(100000, '(') + "\r\nend\r\n";
    cases.push_back({deep.c_str(), 2}); // refused, not a stack overflow
    for (const Case& c : cases) {
        // Cut to 80 characters, or a failure in the last case would print a hundred thousand
        // brackets.
        SCOPED_TRACE(std::string(c.text).substr(0, 80));
        TestForm form(false);
        try {
            stream::ReadComponent(&form, QString::fromLatin1(c.text));
            ADD_FAILURE() << "no error";
        } catch (const stream::ReadError& error) {
            EXPECT_EQ(error.line(), c.line) << error.message().toStdString();
            // The number is in the message as well as in line(), so a user who sees only the text
            // can find the place.
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("Zeile %1").arg(c.line)));
        }
    }
}

// ------------------------------------------------------------------ reading

TEST_F(StreamTest, ReadingIntoABuiltFormUpdatesItsComponents)
{
    TestForm form;
    // Counted first, so that a component created beside the existing one of the same name would
    // show.
    const int before = int(stream::Components(&form).size());
    // Names are matched without regard to case, bt_ok for BT_OK and caption for Caption.
    // Components and properties the text does not mention are left alone, and nil clears a
    // reference.
    stream::ReadComponent(&form, QStringLiteral("object FormTest: TestForm\r\n"
                                                "  object PA_Top: QFrame\r\n"
                                                "    object PA_Inner: QFrame\r\n"
                                                "      object bt_ok: QPushButton\r\n"
                                                "        caption = 'Los'\r\n"
                                                "      end\r\n"
                                                "    end\r\n"
                                                "  end\r\n"
                                                "  object GR_1: TestGrid\r\n"
                                                "    FocusControl = nil\r\n"
                                                "  end\r\n"
                                                "end\r\n"));
    EXPECT_EQ(int(stream::Components(&form).size()), before);
    EXPECT_EQ(find<QPushButton>(&form, "BT_OK")->text(), QStringLiteral("Los"));
    EXPECT_EQ(find<TestGrid>(&form, "GR_1")->FocusControl(), nullptr);
}

TEST_F(StreamTest, LoadedRunsOnceAllIsReadRootFirst)
{
    TestForm original;
    TestForm copy(false);
    stream::ReadComponent(&copy, stream::WriteComponent(&original));
    // Each name appears once, the form before its grid. The original was built in code and adds
    // nothing, so only reading leads to this call.
    EXPECT_EQ(TestGrid::loadOrder, QStringList({QStringLiteral("FormTest"), QStringLiteral("GR_1")}));
    auto* grid = find<TestGrid>(&copy, "GR_1");
    // Recorded inside the call: the grid already had both columns, so code that runs there can
    // rely on its collection.
    EXPECT_EQ(grid->columnsAtLoaded, 2);
    // The loading state has ended before the call, so property changes made there count as normal
    // ones.
    EXPECT_FALSE(grid->loadingAtLoaded);
    EXPECT_FALSE(stream::IsLoading(grid));
    EXPECT_FALSE(stream::IsLoading(&copy));
}

TEST_F(StreamTest, AssignPropertiesCopiesValuesSubObjectsAndCollections)
{
    TestForm form;
    auto* source = find<TestGrid>(&form, "GR_1");
    source->setFactor(2.5);
    TestGrid target;
    // One column beforehand: 2 afterwards means the collection was replaced, 3 would mean the
    // source's columns were appended.
    target.Columns()->add(); // replaced, not added to
    // Copies directly from object to object; the target needs neither a name nor a parent for it.
    stream::AssignProperties(source, &target);
    EXPECT_EQ(target.Factor(), 2.5);
    ASSERT_EQ(target.Columns()->count(), 2);
    auto* column = qobject_cast<TestColumn*>(target.Columns()->item(0));
    EXPECT_EQ(column->Title()->Caption(), QStringLiteral("Kunde"));
    // The caption is equal but the Title object is the column's own, so changing the copy later
    // leaves the source alone.
    EXPECT_NE(column->Title(), qobject_cast<TestColumn*>(source->Columns()->item(0))->Title());
    // A reference is copied as it is: both grids then point to the same control, unlike the
    // sub-object above.
    EXPECT_EQ(target.FocusControl(), source->FocusControl());
    EXPECT_EQ(target.objectName(), QString()); // the name is no value
}
