// What a hand-edited mask holds reaches the form whole: components without a
// name, values that do not fit, a name given twice, a bar that keeps its own
// scale, the bar's stored flags, what editors leave after the last "end", and a
// grid whose layout file is broken.

#include "tests/forms/base/FormTestSupport.h"
#include "tests/support/ScriptedMsgBox.h"

#include "basis/MsgBox.h"
#include "forms/sNavBar.h"
#include "platform/stream/Components.h"

#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>

#include <functional>

namespace {

// These tests write masks as text, load them into forms and check what arrives, often by saving
// and loading once more. The helper wraps a body in the form's own object, so a body must consist
// of whole, indented lines ending in CRLF, and the title "Probe" shows that the mask was used. Two
// signs tell the outcomes apart: the number of calls that build the built-in layout, and the
// scripted message boxes, which supply answers in order and record each question. SFORM_99 asks
// about a single value or name, SFORM_440 whether to start the built-in layout after the mask has
// failed.
QString maskWith(const QString& body)
{
    return QStringLiteral("object TestForm: TTestForm\r\n  Caption = 'Probe'\r\n") + body + QStringLiteral("end\r\n");
}

TEST_F(FormTest, ComponentsWithoutANameAreKeptAndTheirNamedChildrenFound)
{
    const QString path = exeMask(QStringLiteral("OHNENAME.txt"));
    writeAnsi(path, maskWith(QStringLiteral("  object QLabel\r\n"
                                            "    geometry = (8, 8, 120, 20)\r\n"
                                            "    Caption = 'Nur ein Text'\r\n"
                                            "  end\r\n"
                                            "  object QFrame\r\n"
                                            "    geometry = (8, 40, 300, 100)\r\n"
                                            "    object BT_UNTER: QPushButton\r\n"
                                            "      geometry = (10, 10, 80, 25)\r\n"
                                            "      Caption = 'Unten'\r\n"
                                            "    end\r\n"
                                            "  end\r\n")));
    ScriptedMsgBox boxes;
    auto form = TsForm::CreateFromMask<TTestForm>(nullptr, path);
    EXPECT_EQ(boxes.count(), 0);
    // The built-in layout was not run, so the components found below come from the mask alone.
    EXPECT_EQ(form->buildLayoutCalls, 0);

    auto* button = qobject_cast<QPushButton*>(stream::FindComponent(form.get(), u"BT_UNTER"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Unten"));
    // The button sits at (10, 10) in a frame at (8, 40), which makes (18, 50) on the form. A
    // button attached to the form instead of the unnamed frame would be at (10, 10).
    EXPECT_EQ(button->mapTo(form.get(), QPoint(0, 0)), QPoint(18, 50));
    const QList<QObject*> components = stream::Components(form.get());
    // Label, frame and the button inside the frame: nested components are counted as well, and the
    // label comes first as in the mask.
    ASSERT_EQ(components.size(), 3);
    EXPECT_EQ(qobject_cast<QLabel*>(components[0])->text(), QStringLiteral("Nur ein Text"));

    const QString copy = exeMask(QStringLiteral("KOPIE.txt"));
    ASSERT_TRUE(form->SaveMask(copy));
    const QString written = readAnsi(copy);
    // Without a name the line holds just the class, with no colon. Writing an invented name here
    // would change the mask on each save.
    EXPECT_TRUE(written.contains(QStringLiteral("\r\n  object QLabel\r\n")));
    EXPECT_TRUE(written.contains(QStringLiteral("\r\n  object QFrame\r\n")));
    EXPECT_TRUE(written.contains(QStringLiteral("\r\n    object BT_UNTER: QPushButton\r\n")));

    auto again = TsForm::CreateFromMask<TTestForm>(nullptr, copy);
    // The same script has watched both loads, so the count of zero covers the copy as well.
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(DescribeComponents(again.get()), DescribeComponents(form.get()));
    EXPECT_NE(stream::FindComponent(again.get(), u"BT_UNTER"), nullptr);
    SaveScreenshot(again.get(), QStringLiteral("unnamed-components-read-back.png"));
}

// Every value that the property cannot hold unchanged is asked about. No steps
// over the line and leaves the property as a new component has it; Yes fails
// the mask, which then asks whether to start the built-in layout.
TEST_F(FormTest, ValuesThatDoNotFitAndNamesGivenTwiceAreQuestioned)
{
    struct Case {
        const char* name;
        QString body;
        QString inQuestion;
        // Runs on the form that was loaded after answering No. An ASSERT inside it leaves only
        // this function, and the loop goes on with the Yes part.
        std::function<void(TTestForm&)> afterNo;
    };
    // The line in question takes the place of %1 and stands before the caption, so a reader that
    // gave up on the object at that line would lose the caption too.
    const QString button = QStringLiteral("  object BT_OK: QPushButton\r\n    %1\r\n    Caption = 'Weiter'\r\n  end\r\n");
    const QString edit = QStringLiteral("  object ED_Name: QLineEdit\r\n    %1\r\n    Caption = 'x'\r\n  end\r\n");
    // The numbers are chosen so that cutting them to 32 bits would give a believable value. For
    // example, 4294967306 is 2^32 + 10 and would pass as a maxLength of 10, where the test expects
    // the default of a new QLineEdit.
    const Case cases[] = {
        {"an integer property beyond 32 bits", edit.arg(QStringLiteral("maxLength = 4294967306")),
         QStringLiteral("ED_Name.maxLength"),
         [](TTestForm& form) { EXPECT_EQ(form.ED_Name->maxLength(), QLineEdit().maxLength()); }},
        {"a number beyond 64 bits", edit.arg(QStringLiteral("maxLength = 99999999999999999999")),
         QStringLiteral("ED_Name.maxLength"),
         [](TTestForm& form) { EXPECT_EQ(form.ED_Name->maxLength(), QLineEdit().maxLength()); }},
        {"a hexadecimal number beyond 64 bits", edit.arg(QStringLiteral("maxLength = $1000000000000000A")),
         QStringLiteral("ED_Name.maxLength"),
         [](TTestForm& form) { EXPECT_EQ(form.ED_Name->maxLength(), QLineEdit().maxLength()); }},
        {"a geometry beyond 32 bits", button.arg(QStringLiteral("geometry = (8, 8, 4294967496, 25)")),
         QStringLiteral("BT_OK.geometry"),
         [](TTestForm& form) {
             // 4294967496 is 2^32 + 200, so a width of 200 would mean that the upper bits were
             // dropped silently.
             EXPECT_NE(form.BT_OK->width(), 200);
             EXPECT_EQ(form.BT_OK->text(), QStringLiteral("Weiter")) << "the lines after it are read";
         }},
        {"a list beyond 32 bits",
         QStringLiteral("  object SP_1: QSplitter\r\n    geometry = (0, 0, 300, 100)\r\n"
                        "    Sizes = (99999999999, 100)\r\n"
                        "    object QLabel\r\n    end\r\n    object QLabel\r\n    end\r\n  end\r\n"),
         QStringLiteral("SP_1.Sizes"),
         [](TTestForm& form) {
             auto* splitter = qobject_cast<QSplitter*>(stream::FindComponent(&form, u"SP_1"));
             ASSERT_NE(splitter, nullptr);
             // Sizes stands before the two labels in the mask, so both being there shows that
             // reading went on after the refused list.
             EXPECT_EQ(splitter->count(), 2);
             // 99999999999 less 23 times 2^32 is 1215752191, the value that cutting to 32 bits
             // would leave.
             EXPECT_FALSE(splitter->sizes().contains(1215752191));
         }},
        {"an integer for an enumeration", edit.arg(QStringLiteral("echoMode = 2")), QStringLiteral("ED_Name.echoMode"),
         [](TTestForm& form) { EXPECT_EQ(form.ED_Name->echoMode(), QLineEdit::Normal); }},
        {"a name given twice",
         QStringLiteral("  object BT_OK: QPushButton\r\n    Caption = 'Erster'\r\n  end\r\n"
                        "  object bt_ok: QPushButton\r\n    Caption = 'Zweiter'\r\n  end\r\n"),
         QStringLiteral("bt_ok"),
         [](TTestForm& form) {
             // The second is kept without its name: found by no lookup, lost by no save.
             EXPECT_EQ(form.BT_OK->text(), QStringLiteral("Erster"));
             // The two names differ only in case and still count as the same one. The list reaches
             // the second button, which has no name left to look it up by.
             const QList<QObject*> components = stream::Components(&form);
             ASSERT_EQ(components.size(), 2);
             EXPECT_EQ(components[1]->objectName(), QString());
             EXPECT_EQ(qobject_cast<QPushButton*>(components[1])->text(), QStringLiteral("Zweiter"));
         }},
    };
    for (const Case& c : cases) {
        const QString path = exeMask(QStringLiteral("WERT.txt"));
        writeAnsi(path, maskWith(c.body));
        {
            // Each load gets its own script in its own block, so the boxes and answers of the No
            // run cannot mix with those of the Yes run.
            ScriptedMsgBox boxes;
            boxes.answer(mrNo);
            auto form = TsForm::CreateFromMask<TTestForm>(nullptr, path);
            ASSERT_EQ(BoxIds(boxes), QStringList{QStringLiteral("SFORM_99")}) << c.name;
            EXPECT_EQ(boxes.last().title, QStringLiteral("READER")) << c.name;
            EXPECT_TRUE(boxes.last().text.contains(c.inQuestion)) << c.name << ": " << boxes.last().text.toStdString();
            EXPECT_EQ(form->buildLayoutCalls, 0) << c.name;
            // The title comes from the mask, so the form was really loaded from it and only the
            // one value was left out.
            EXPECT_EQ(form->windowTitle(), QStringLiteral("Probe")) << c.name;
            c.afterNo(*form);
        }
        {
            ScriptedMsgBox boxes;
            // The first Yes stops the mask at the value, the second accepts the built-in layout.
            // The order of the answers must match the order of the questions.
            boxes.answer(mrYes);
            boxes.answer(mrYes);
            auto form = TsForm::CreateFromMask<TTestForm>(nullptr, path);
            EXPECT_EQ(BoxIds(boxes), (QStringList{QStringLiteral("SFORM_99"), QStringLiteral("SFORM_440")})) << c.name;
            // The last box is now SFORM_440, and it still names the property or component that
            // stopped the mask.
            EXPECT_TRUE(boxes.last().text.contains(c.inQuestion)) << c.name;
            EXPECT_EQ(form->buildLayoutCalls, 1) << c.name;
            // "OK" is the built-in caption. "Weiter" or "Erster" here would mean that parts of the
            // failed mask were left on the form.
            EXPECT_EQ(form->BT_OK->text(), QStringLiteral("OK")) << c.name;
        }
    }

    // The largest values that fit are no problem.
    writeAnsi(exeMask(QStringLiteral("PASST.txt")),
              maskWith(edit.arg(QStringLiteral("maxLength = 2147483647")) +
                       QStringLiteral("  object QLabel\r\n    geometry = (-2147483648, 0, 20, 20)\r\n  end\r\n")));
    // No answer is scripted, as no question may come. 2147483647 and -2147483648 are the two ends
    // of a signed 32-bit integer, so a range check that is off by one would show up here.
    ScriptedMsgBox boxes;
    auto form = TsForm::CreateFromMask<TTestForm>(nullptr, QStringLiteral("PASST"));
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(form->buildLayoutCalls, 0);
}

TEST_F(FormTest, ABarThatDoesNotScaleStaysOutOfTheZoom)
{
    // Set before the form is created, since the form takes its zoom while it is made.
    setSetting(QStringLiteral("Zoom"), QStringLiteral("150"));
    writeAnsi(exeMask(QStringLiteral("LEISTE.txt")),
              maskWith(QStringLiteral("  geometry = (0, 0, 400, 200)\r\n"
                                      "  object NB_Fest: TsNavBar\r\n"
                                      "    geometry = (10, 100, 300, 34)\r\n"
                                      "    CanScale = False\r\n"
                                      "  end\r\n"
                                      "  object NB_Mit: TsNavBar\r\n"
                                      "    geometry = (10, 140, 300, 34)\r\n"
                                      "  end\r\n"
                                      "  object BT_OK: QPushButton\r\n"
                                      "    geometry = (8, 8, 80, 24)\r\n"
                                      "  end\r\n")));
    auto form = TsForm::CreateFromMask<TTestForm>(nullptr, QStringLiteral("LEISTE"));
    EXPECT_EQ(form->Zoom, 150);
    // At 150 percent, 8 becomes 12, 80 becomes 120 and 24 becomes 36. Without this check the fixed
    // bar would also pass on a form that was never zoomed.
    EXPECT_EQ(form->BT_OK->geometry(), QRect(12, 12, 120, 36)) << "the form was zoomed";

    auto* fixed = qobject_cast<TsNavBar*>(stream::FindComponent(form.get(), u"NB_Fest"));
    auto* scaling = qobject_cast<TsNavBar*>(stream::FindComponent(form.get(), u"NB_Mit"));
    ASSERT_NE(fixed, nullptr);
    ASSERT_NE(scaling, nullptr);
    // Position as well as size stay as written in the mask, and the tool bar's buttons keep their
    // height of 28.
    EXPECT_EQ(fixed->geometry(), QRect(10, 100, 300, 34));
    EXPECT_EQ(fixed->ToolBar()->ButtonHeight, 28);
    // This bar has no CanScale line and scales, so scaling is what a bar does by default: 140
    // becomes 210, 34 becomes 51, and the button height goes from 28 to 42.
    EXPECT_EQ(scaling->geometry(), QRect(15, 210, 450, 51));
    EXPECT_EQ(scaling->ToolBar()->ButtonHeight, 42);
    SaveScreenshot(form.get(), QStringLiteral("fixed-bar-at-zoom-150.png"));
}

TEST_F(FormTest, LoadingMaskHoldsWhileTheMasksComponentsAreLoaded)
{
    writeAnsi(exeMask(QStringLiteral("PROBE.txt")),
              maskWith(QStringLiteral("  object PR_1: TLoadProbe\r\n    geometry = (0, 0, 10, 10)\r\n  end\r\n")));
    auto fromMask = TsForm::CreateFromMask<TTestForm>(nullptr, QStringLiteral("PROBE"));
    auto* probe = qobject_cast<TLoadProbe*>(stream::FindComponent(fromMask.get(), u"PR_1"));
    ASSERT_NE(probe, nullptr);
    EXPECT_TRUE(probe->loadedCalled);
    // The probe notes the form's flag at the moment its own loaded step runs. Looking at the flag
    // after creation would be too late, as it is already cleared by then.
    EXPECT_TRUE(probe->formLoadingMask);
    EXPECT_TRUE(fromMask->loadingMaskInLoaded);
    EXPECT_FALSE(fromMask->LoadingMask);

    auto builtIn = TsForm::Create<TTestForm>(nullptr);
    // The built-in layout does not raise the flag, so code that runs on loading can tell the two
    // origins apart.
    EXPECT_FALSE(builtIn->loadingMaskInLoaded);
}

TEST_F(FormTest, DialogFromFormIsWrittenAndReadBack)
{
    writeAnsi(exeMask(QStringLiteral("BAR.txt")), maskWith(QStringLiteral("  object NB_1: TsNavBar\r\n  end\r\n")));
    auto form = TsForm::CreateFromMask<TTestForm>(nullptr, QStringLiteral("BAR"));
    auto* bar = qobject_cast<TsNavBar*>(stream::FindComponent(form.get(), u"NB_1"));
    ASSERT_NE(bar, nullptr);
    // The mask does not mention the property, so this is the value a new bar starts with.
    ASSERT_TRUE(bar->DialogfromForm);
    const QString path = exeMask(QStringLiteral("BAR2.txt"));
    ASSERT_TRUE(form->SaveMask(path));
    // The value is written even though it equals the default, so the mask states it either way.
    EXPECT_TRUE(readAnsi(path).contains(QStringLiteral("\r\n    DialogfromForm = True\r\n")));

    bar->DialogfromForm = false;
    ASSERT_TRUE(form->SaveMask(path));
    EXPECT_TRUE(readAnsi(path).contains(QStringLiteral("\r\n    DialogfromForm = False\r\n")));
    auto again = TsForm::CreateFromMask<TTestForm>(nullptr, path);
    auto* readBar = qobject_cast<TsNavBar*>(stream::FindComponent(again.get(), u"NB_1"));
    ASSERT_NE(readBar, nullptr);
    // A new bar starts with True, so False can only have come from the saved line.
    EXPECT_FALSE(readBar->DialogfromForm);
}

TEST_F(FormTest, BlanksAndControlCharactersAfterTheLastEndAreIgnored)
{
    struct Case {
        const char* name;
        // Appended directly after the form's closing "end" and its line break.
        QString tail;
        bool loads;
    };
    // Blanks, tabs, the mark and a zero byte may follow the last "end" in any mixture shown here.
    // A visible word may not, and neither may another "end", which would hint at an object closed
    // twice.
    const Case cases[] = {
        {"DOS end-of-file mark", QStringLiteral("\x1A"), true},
        {"blank lines", QStringLiteral("\r\n\r\n   \r\n"), true},
        {"blank lines, tab, mark and a zero byte", QStringLiteral("\r\n\t\r\n\x1A") + QChar(0), true},
        {"a word", QStringLiteral("\r\nx\r\n"), false},
        {"a second end", QStringLiteral("end\r\n"), false},
    };
    for (const Case& c : cases) {
        writeAnsi(exeMask(QStringLiteral("ENDE.txt")),
                  maskWith(QStringLiteral("  object BT_OK: QPushButton\r\n    Caption = 'Aus der Maske'\r\n  end\r\n"))
                      + c.tail);
        ScriptedMsgBox boxes;
        // Scripted for every case but used only by those that fail. Where the mask loads, the
        // count of zero shows that the answer was not needed.
        boxes.answer(mrYes);
        auto form = TsForm::CreateFromMask<TTestForm>(nullptr, QStringLiteral("ENDE"));
        if (c.loads) {
            EXPECT_EQ(boxes.count(), 0) << c.name;
            EXPECT_EQ(form->BT_OK->text(), QStringLiteral("Aus der Maske")) << c.name;
        } else {
            EXPECT_EQ(BoxIds(boxes), QStringList{QStringLiteral("SFORM_440")}) << c.name;
            EXPECT_EQ(form->BT_OK->text(), QStringLiteral("OK")) << c.name;
        }
    }
}

// A grid layout is read while the mask is: its error is the mask's, and the
// form falls back to what it can show.
TEST_F(FormTest, ABrokenGridLayoutInAMaskIsTheMasksQuestion)
{
    // The text breaks off after "Width = " on its fourth line, so the missing value is noticed on
    // the fifth, which is empty. That is where the line number expected below comes from.
    writeAnsi(exeDir.filePath(QStringLiteral("Grids/KAPUTT.GDEF")),
              QStringLiteral("object Layout: TColumnsWrapper\r\n  Columns = <\r\n    item\r\n      Width = \r\n"));
    writeAnsi(exeMask(QStringLiteral("GITTER.txt")),
              maskWith(QStringLiteral("  object GR_1: TsGrid\r\n    LoadDefs = 'KAPUTT'\r\n  end\r\n")));
    ScriptedMsgBox boxes;
    boxes.answer(mrYes);
    auto form = TsForm::CreateFromMask<TTestForm>(nullptr, QStringLiteral("GITTER"));
    // One question only: the broken layout fails the mask at once, without an SFORM_99 about the
    // LoadDefs value first.
    ASSERT_EQ(BoxIds(boxes), QStringList{QStringLiteral("SFORM_440")});
    // The line is the layout file's, so the message names that file with it.
    const QString layout = QFileInfo(exeDir.filePath(QStringLiteral("Grids/KAPUTT.GDEF"))).absoluteFilePath();
    // The mask has a fifth line of its own, so the number without the file name would send the
    // reader to the wrong place.
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("FehlerText : ") + layout + QStringLiteral(", Zeile 5")))
        << boxes.last().text.toStdString();
    EXPECT_EQ(form->buildLayoutCalls, 1);
    // The grid from the failed mask is gone before the built-in layout is set up, so the form does
    // not end up as a mixture of both.
    EXPECT_EQ(stream::FindComponent(form.get(), u"GR_1"), nullptr);
    EXPECT_EQ(form->BT_OK->text(), QStringLiteral("OK"));
}

} // namespace
