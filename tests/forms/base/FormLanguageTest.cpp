// The form's language file: the layout texts, applying a file when the form is
// made, saving what is on screen (also as part of saving a mask), merging, and
// switching language files off.

#include "tests/forms/base/FormTestSupport.h"
#include "tests/support/ScriptedMsgBox.h"

#include "basis/MsgBox.h"
#include "platform/stream/TextFile.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// These tests follow a form's texts between layout, language file and screen. Creating a form
// collects the layout's texts and then applies the language file, whose lines pair a component's
// property and layout text with a translation; saving compares the collected texts with what the
// screen shows and writes the differences as translations. Because the file is read during
// creation, the tests write it and set the options before they make the form. The cases share the
// fixture's settings and folders, so the later ones depend on what is removed or rewritten between
// forms.
QStringList fileLines(const QString& fileName) { return stream::SplitLines(stream::ReadAnsiTextFile(fileName)); }

TEST_F(FormTest, LayoutTextsAreCollectedBeforeTranslating)
{
    writeAnsi(languageFile(QStringLiteral("TTestForm.DEU.txt")),
              stream::JoinLinesCrLf({line(QStringLiteral("BT_OK.Caption"), QStringLiteral("OK"), QStringLiteral("Okay"))}));
    auto form = TsForm::Create<TTestForm>(nullptr);
    EXPECT_EQ(form->BT_OK->text(), QStringLiteral("Okay"));
    const QStringList expected = {
        line(QStringLiteral("Caption"), QStringLiteral("Testmaske")),
        line(QStringLiteral("BT_OK.Caption"), QStringLiteral("OK")),
        line(QStringLiteral("BT_Cancel.Hint"), QStringLiteral("Ohne Speichern schließen")),
        line(QStringLiteral("ME_Notiz.Lines.Text"), QStringLiteral("a\\nb")),
    };
    // The button already shows "Okay", yet the collected line holds "OK" and no translation, so
    // collecting has to come before applying. The memo's line break is kept as a backslash and an
    // n, which leaves one text on one line.
    for (const QString& text : expected)
        EXPECT_TRUE(form->LayoutTexts.contains(text)) << text.toStdString();
}

TEST_F(FormTest, LanguageFileIsAppliedWhenTheFormIsMade)
{
    struct Case {
        const char* name;
        QString maskName;     // empty: the built-in layout
        QString languageFile; // relative to Sprachen
    };
    const Case cases[] = {
        {"built-in layout", {}, QStringLiteral("TTestForm.DEU.txt")},
        {"mask", QStringLiteral("KUNDE"), QStringLiteral("KUNDE.DEU.txt")},
    };
    {
        // The mask is saved with language files switched off, so the translation the mask case
        // sees is the one the loop writes. Setting the value back to empty turns them on again
        // before the loop creates its forms.
        auto source = TsForm::Create<TTestForm>(nullptr);
        setSetting(QStringLiteral("CanLoadSprache"), QStringLiteral("0"));
        ASSERT_TRUE(source->SaveMask(exeMask(QStringLiteral("KUNDE.txt"))));
        setSetting(QStringLiteral("CanLoadSprache"), {});
    }
    const QStringList translation = {
        line(QStringLiteral("Caption"), QStringLiteral("Testmaske"), QStringLiteral("Test form")),
        line(QStringLiteral("BT_OK.Caption"), QStringLiteral("OK"), QStringLiteral("Okay")),
        line(QStringLiteral("BT_Cancel.Caption"), QStringLiteral("Abbruch")),
        line(QStringLiteral("ME_Notiz.Lines.Text"), QStringLiteral("a\\nb"), QStringLiteral("x\\ny")),
    };
    for (const Case& c : cases) {
        // The file's name follows the form class for the built-in layout and the mask name for a
        // form made from a mask. It must exist before the form is created.
        writeAnsi(languageFile(c.languageFile), stream::JoinLinesCrLf(translation));
        auto form = c.maskName.isEmpty() ? TsForm::Create<TTestForm>(nullptr)
                                         : TsForm::CreateFromMask<TTestForm>(nullptr, c.maskName);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Test form")) << c.name;
        EXPECT_EQ(form->BT_OK->text(), QStringLiteral("Okay")) << c.name;
        // A line without a third part has no translation, and the layout's text stays instead of
        // the button going blank.
        EXPECT_EQ(form->BT_Cancel->text(), QStringLiteral("Abbruch")) << c.name << ": empty translation";
        EXPECT_EQ(form->ME_Notiz->toPlainText(), QStringLiteral("x\ny")) << c.name;
        // Removed so that the mask case cannot get its texts from the file of the built-in layout.
        QFile::remove(languageFile(c.languageFile));
    }
}

TEST_F(FormTest, SavingTheLanguageFileTurnsChangedTextsIntoTranslations)
{
    auto form = TsForm::Create<TTestForm>(nullptr);
    form->BT_Cancel->setText(QStringLiteral("Zurück"));
    const QString file = languageFile(QStringLiteral("Neu.DEU.txt"));
    // The two flags are ask and merge, in that order. With both off the file is written without a
    // question.
    form->SaveLanguage(file, false, false);
    const QStringList lines = fileLines(file);
    EXPECT_TRUE(lines.contains(line(QStringLiteral("BT_Cancel.Caption"), QStringLiteral("Abbruch"), QStringLiteral("Zurück"))));
    // An unchanged text is written too, with no translation, so the file lists what is still to be
    // translated.
    EXPECT_TRUE(lines.contains(line(QStringLiteral("BT_OK.Caption"), QStringLiteral("OK"))));
}

TEST_F(FormTest, SavingAgainMergesOrOverwritesAsAsked)
{
    const QString file = languageFile(QStringLiteral("Alt.DEU.txt"));
    // The form writes no line for BT_Weg itself, so this one survives only if the old file is
    // merged in.
    const QString gone = line(QStringLiteral("BT_Weg.Caption"), QStringLiteral("Alt"), QStringLiteral("Old"));
    const QString okayBefore = line(QStringLiteral("BT_OK.Caption"), QStringLiteral("OK"), QStringLiteral("Okay"));
    struct Case {
        const char* name;
        bool ask;
        bool merge;
        int answer; // 0: no question expected
        bool keepsOldLines;
    };
    const Case cases[] = {
        {"merge", false, true, 0, true},
        {"ask, Ja merges", true, false, mrYes, true},
        {"ask, Nein overwrites", true, false, mrNo, false},
        {"neither overwrites", false, false, 0, false},
    };
    for (const Case& c : cases) {
        // Written anew for each case, since the save before it has changed the file. Its name is
        // not the form's own, so the form below still shows "OK" and the old "Okay" is known only
        // to the file.
        writeAnsi(file, stream::JoinLinesCrLf({gone, okayBefore}));
        auto form = TsForm::Create<TTestForm>(nullptr);
        ScriptedMsgBox boxes;
        if (c.answer)
            boxes.answer(c.answer);
        form->SaveLanguage(file, c.ask, c.merge);
        // Checked with ASSERT because the lines below read the last box, which must exist.
        ASSERT_EQ(boxes.count(), c.answer ? 1 : 0) << c.name;
        if (c.answer) {
            EXPECT_EQ(boxes.last().id, QStringLiteral("SFORM_310")) << c.name;
            EXPECT_TRUE(boxes.last().text.contains(file)) << c.name;
        }
        const QStringList lines = fileLines(file);
        EXPECT_EQ(lines.contains(gone), c.keepsOldLines) << c.name;
        EXPECT_EQ(lines.contains(okayBefore), c.keepsOldLines) << c.name << ": the translation survives a merge";
        // Neither old line mentions the caption, so finding it proves that the form's own texts
        // were written in each case.
        EXPECT_TRUE(lines.contains(line(QStringLiteral("Caption"), QStringLiteral("Testmaske")))) << c.name;
    }
}

TEST_F(FormTest, SavingAMaskKeepsLayoutTextsInTheMaskAndScreenTextsInTheLanguageFile)
{
    auto form = TsForm::Create<TTestForm>(nullptr);
    int maskChanges = 0;
    // The handler stays set while the mask is reopened below, where a call for that other form
    // would fail the comparison.
    OnMaskChanged = [&](TsForm* changed) {
        EXPECT_EQ(changed, form.get());
        ++maskChanges;
    };
    form->BT_OK->setText(QStringLiteral("Weiter"));
    const QString mask = exeMask(QStringLiteral("KUNDE.txt"));
    ASSERT_TRUE(form->SaveMask(mask));

    EXPECT_TRUE(fileLines(languageFile(QStringLiteral("KUNDE.DEU.txt")))
                    .contains(line(QStringLiteral("BT_OK.Caption"), QStringLiteral("OK"), QStringLiteral("Weiter"))));
    const QString maskText = readAnsi(mask);
    // The mask gets the collected layout text, not the one on screen. Otherwise "Weiter" would
    // become the layout text at the next load and the translation would lose its key.
    EXPECT_TRUE(maskText.contains(QStringLiteral("'OK'")));
    EXPECT_FALSE(maskText.contains(QStringLiteral("Weiter")));
    EXPECT_EQ(form->BT_OK->text(), QStringLiteral("Weiter")) << "the language is applied again";
    EXPECT_EQ(form->MaskName, QFileInfo(mask).absoluteFilePath());
    // Counted before the mask is reopened, so the one call belongs to SaveMask.
    EXPECT_EQ(maskChanges, 1);

    auto reopened = TsForm::CreateFromMask<TTestForm>(nullptr, QStringLiteral("KUNDE"));
    EXPECT_EQ(reopened->BT_OK->text(), QStringLiteral("Weiter"));
    EXPECT_TRUE(reopened->LayoutTexts.contains(line(QStringLiteral("BT_OK.Caption"), QStringLiteral("OK"))));
}

TEST_F(FormTest, CanLoadSpracheZeroSwitchesLanguageFilesOff)
{
    setSetting(QStringLiteral("CanLoadSprache"), QStringLiteral("0"));
    writeAnsi(languageFile(QStringLiteral("TTestForm.DEU.txt")),
              stream::JoinLinesCrLf({line(QStringLiteral("BT_OK.Caption"), QStringLiteral("OK"), QStringLiteral("Okay"))}));
    auto form = TsForm::Create<TTestForm>(nullptr);
    EXPECT_EQ(form->BT_OK->text(), QStringLiteral("OK"));
    // Switched off, the form does not even collect its layout texts, and the save below has none
    // to write beside the mask.
    EXPECT_TRUE(form->LayoutTexts.isEmpty());

    ASSERT_TRUE(form->SaveMask(exeMask(QStringLiteral("OHNE.txt"))));
    EXPECT_FALSE(QFileInfo::exists(languageFile(QStringLiteral("OHNE.DEU.txt"))));
}

TEST_F(FormTest, UnreadableLanguageFileIsAMessageAndTheLayoutsTexts)
{
    const QString file = languageFile(QStringLiteral("TTestForm.DEU.txt"));
    writeAnsi(file, stream::JoinLinesCrLf({line(QStringLiteral("BT_OK.Caption"), QStringLiteral("OK"), QStringLiteral("Okay"))}));
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions()));
    // Some users, such as root, can read a file whatever its permissions are. For them the error
    // cannot be produced, so the test is skipped rather than failed.
    if (QFile probe(file); probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "this user reads files without read permission";
    // The script must be in place before the form is created, because the message appears during
    // creation. The form is made all the same, with the layout's "OK".
    ScriptedMsgBox boxes;
    auto form = TsForm::Create<TTestForm>(nullptr);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().text.contains(file));
    EXPECT_EQ(form->BT_OK->text(), QStringLiteral("OK"));
}

} // namespace
