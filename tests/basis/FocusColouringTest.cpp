/*
 * Drives real widgets through focus changes and checks that the focused edit field gets the
 * highlight colour and its old colour back afterwards. Installed focus handling reads the colour
 * setting from the global BasisDefs and records the painted control and its form there. The
 * fixture installs it before each test and removes it afterwards, and the focus helper makes each
 * change complete before anything is checked. A separate test covers key state tracking, which has
 * its own install and uninstall pair.
 */
#include "basis/BasisDefs.h"
#include "basis/widgets/QtColor.h"
#include "basis/Exceptions.h"
#include "basis/widgets/FocusColouring.h"
#include "basis/widgets/KeyState.h"
#include "tests/support/ScriptedMsgBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "tests/basis/BasisTestUtil.h"

#include <memory>

// Stand-ins for the framework's edit fields: only their class names matter here.
class TsEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
};

class TsDateEdit : public TsEdit {
    Q_OBJECT
public:
    using TsEdit::TsEdit;
};

// Built on a different Qt base than the other edits, which shows that the colouring is not tied to
// QLineEdit.
class TSMEMO : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
};

// It is a line edit like TsEdit, so only its class name can explain why it stays uncoloured.
class TsTreeView : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
};

namespace {

// The highlight is applied to the Base role, the background of an input field, so this is the
// colour compared throughout.
QColor baseOf(const QWidget* w) { return w->palette().color(QPalette::Base); }

// One form with a plain edit and the framework's kinds of edit field.
struct Form {
    // The window owns the widgets below as their Qt parent; the raw pointers are valid only while
    // it lives.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit* plain;
    TsEdit* edit;
    TsDateEdit* dateEdit;
    TSMEMO* memo;
    TsTreeView* tree;

    explicit Form(const QString& name)
    {
        window->setObjectName(name);
        auto* layout = new QVBoxLayout(window.get());
        plain = new QLineEdit(window.get());
        edit = new TsEdit(window.get());
        dateEdit = new TsDateEdit(window.get());
        memo = new TSMEMO(window.get());
        tree = new TsTreeView(window.get());
        for (QWidget* w : std::initializer_list<QWidget*>{plain, edit, dateEdit, memo, tree})
            layout->addWidget(w);
        window->show();
        window->activateWindow();
        // Qt gives keyboard focus only within an active window, so the focus changes must wait for
        // activation.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
};

// A failed ASSERT leaves only this function. Callers therefore wrap it in ASSERT_NO_FATAL_FAILURE,
// which also stops the test itself.
void focus(QWidget* w)
{
    w->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), w);
}

class FocusColouring : public ::testing::Test {
protected:
    void SetUp() override
    {
        // BasisDefs is shared by all tests in the process, so the setting is saved here and put
        // back in TearDown.
        savedHighColor_ = BasisDefs->GetValue(u8("StdHighColor"));
        InstallFocusColouring();
    }
    void TearDown() override
    {
        UninstallFocusColouring();
        BasisDefs->SetValue(u8("StdHighColor"), savedHighColor_);
        // A hook may capture local variables of the test by reference, so it must not outlive that
        // test.
        BasisDefs->OnControlFocus = nullptr;
    }

private:
    QString savedHighColor_;
};

TEST_F(FocusColouring, PaintsFrameworkEditsAndRestoresThem)
{
    Form form(u8("F1"));
    const QColor normal = baseOf(form.edit);
    // If the normal background were already the highlight green, the colour checks below would
    // prove nothing.
    ASSERT_NE(normal, QColor(0, 255, 0));

    struct Case {
        QWidget* widget;
        bool highlighted;
    };
    // The order covers entering and leaving the highlight as well as a direct move between two
    // highlighted fields, from dateEdit to memo.
    const Case cases[] = {
        {form.edit, true}, {form.plain, false}, {form.dateEdit, true}, {form.memo, true}, {form.tree, false},
    };
    QWidget* previous = nullptr;
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(focus(c.widget));
        EXPECT_EQ(baseOf(c.widget), c.highlighted ? QColor(0, 255, 0) : normal) << c.widget->metaObject()->className();
        EXPECT_EQ(BasisDefs->HighlightedControl.data(), c.highlighted ? c.widget : nullptr);
        EXPECT_EQ(BasisDefs->HighlightedForm.data(), c.highlighted ? form.window.get() : nullptr);
        if (previous != nullptr) {
            EXPECT_EQ(baseOf(previous), normal) << "restored " << previous->metaObject()->className();
        }
        previous = c.widget;
    }
    // The saved colour stays readable after the last highlight has ended.
    EXPECT_EQ(BasisDefs->SavedColor, FromQColor(normal));
}

TEST_F(FocusColouring, UsesTheConfiguredHighlightColour)
{
    Form form(u8("F1"));
    struct Case {
        const char* setting;
        QColor expected;
    };
    // The highest byte is blue, so $FF0000 gives QColor(0, 0, 255). The unknown name in the last
    // row falls back to green.
    const Case cases[] = {{"clRed", QColor(255, 0, 0)}, {"$FF0000", QColor(0, 0, 255)}, {"grün", QColor(0, 255, 0)}};
    for (const Case& c : cases) {
        BasisDefs->SetValue(u8("StdHighColor"), u8(c.setting));
        // The setting takes effect when a field gains focus. From the second round on, edit
        // already has it, so the focus must go elsewhere first or nothing would be repainted.
        ASSERT_NO_FATAL_FAILURE(focus(form.plain));
        ASSERT_NO_FATAL_FAILURE(focus(form.edit));
        EXPECT_EQ(baseOf(form.edit), c.expected) << c.setting;
    }
}

TEST_F(FocusColouring, FreedFormIsNeverTouched)
{
    auto form = std::make_unique<Form>(u8("F1"));
    ASSERT_NO_FATAL_FAILURE(focus(form->edit));
    // A QPointer turns null when its object is destroyed, so it can be tested after the form is
    // gone.
    QPointer<TsEdit> edit = form->edit;
    // Freeing the form while its edit is painted moves the focus during destruction.
    form.reset();
    EXPECT_TRUE(edit.isNull());
    EXPECT_EQ(BasisDefs->HighlightedControl.data(), nullptr);

    // The next focus change is where the previous control would be restored, so a leftover pointer
    // to the freed edit would be used here.
    Form other(u8("F2"));
    ASSERT_NO_FATAL_FAILURE(focus(other.edit));
    ASSERT_NO_FATAL_FAILURE(focus(other.plain));
    EXPECT_EQ(BasisDefs->HighlightedControl.data(), nullptr);

    // A highlighted control freed on its own, while another form keeps the focus.
    ASSERT_NO_FATAL_FAILURE(focus(other.dateEdit));
    delete other.dateEdit;
    QCoreApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(focus(other.plain));
    EXPECT_EQ(BasisDefs->HighlightedControl.data(), nullptr);
}

TEST_F(FocusColouring, TellsTheControlFocusHook)
{
    Form form(u8("F1"));
    auto* helpHolder = new QWidget(form.window.get());
    helpHolder->setObjectName(u8("FContextHelp"));
    auto* helpEdit = new QLineEdit(helpHolder);
    form.window->layout()->addWidget(helpHolder);
    // A widget added to the layout of a visible window is shown by a queued call; until that has
    // run, helpEdit cannot take the focus.
    QCoreApplication::processEvents();

    QList<QPair<QObject*, QObject*>> calls;
    BasisDefs->OnControlFocus = [&](QObject* f, QObject* control) { calls.append(qMakePair(f, control)); };
    struct Case {
        QWidget* widget;
        bool told;
    };
    // The hook follows other rules than the colouring: the plain edit is reported although it is
    // never painted. helpEdit is also a QLineEdit, but sits inside the holder named FContextHelp
    // and is left out.
    const Case cases[] = {{form.edit, true}, {form.plain, true}, {form.tree, false}, {helpEdit, false}};
    for (const Case& c : cases) {
        calls.clear();
        ASSERT_NO_FATAL_FAILURE(focus(c.widget));
        ASSERT_EQ(calls.size(), c.told ? 1 : 0) << c.widget->metaObject()->className();
        if (c.told) {
            EXPECT_EQ(calls[0].first, form.window.get());
            EXPECT_EQ(calls[0].second, c.widget);
        }
    }
}

TEST_F(FocusColouring, ErrorsInTheHandlingAreShownNotThrown)
{
    Form form(u8("F1"));
    // Qt does not support exceptions leaving an event handler, so the focus handling has to catch
    // this one itself.
    BasisDefs->OnControlFocus = [](QObject*, QObject*) { throw Exception(u8("Hook kaputt")); };
    ScriptedMsgBox boxes;
    ASSERT_NO_FATAL_FAILURE(focus(form.edit));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().code, u8("!O"));
    EXPECT_EQ(boxes.last().title, u8("FOCUSControl"));
    EXPECT_EQ(boxes.last().text, u8("Hook kaputt"));
    EXPECT_EQ(boxes.last().id, u8("SBASIS_368"));
    // The highlight was made before the hook failed.
    EXPECT_EQ(baseOf(form.edit), QColor(0, 255, 0));
}

TEST(KeyState, FollowsPressesAndReleases)
{
    InstallKeyStateTracking();
    QLineEdit edit;
    edit.show();
    struct Case {
        Qt::Key key;
    };
    for (const Case c : {Case{Qt::Key_F5}, Case{Qt::Key_A}, Case{Qt::Key_Control}}) {
        EXPECT_FALSE(IsKeyDown(c.key)) << c.key;
        QTest::keyPress(&edit, c.key);
        EXPECT_TRUE(IsKeyDown(c.key)) << c.key;
        // Another key must stay up, which shows that the state is kept per key.
        EXPECT_FALSE(IsKeyDown(Qt::Key_F6));
        QTest::keyRelease(&edit, c.key);
        EXPECT_FALSE(IsKeyDown(c.key)) << c.key;
    }
    UninstallKeyStateTracking();
    EXPECT_FALSE(IsKeyDown(Qt::Key_F5));
}

} // namespace

#include "FocusColouringTest.moc"
