// Language files of a form: names, loading, saving, merging.

#include "forms/sProper.h"

#include "basis/BasisDefs.h"
#include "basis/Codec.h"
#include "basis/Exceptions.h"
#include "platform/stream/Components.h"
#include "platform/stream/TextFile.h"
#include "tests/support/StreamTestForm.h"
#include "tests/support/ScriptedMsgBox.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs language files through their whole life in a temporary directory: finding the name,
// loading, translating, saving and merging. Each test works on the global BasisDefs settings,
// which SetUp redirects and TearDown puts back, so no test leaves its language or path behind. The
// usual course is to load first, which collects the layout's texts, then change a text on the form
// and save. Saving compares the form with those collected texts, and a second form then shows
// whether the file carries the change.
class LanguageFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestClasses();
        // The old values are saved before the assertion on the directory, because TearDown also
        // runs after a failed SetUp and needs one saved value for each name.
        for (const char* name : kSettings)
            saved_.append(BasisDefs->GetValue(QString::fromLatin1(name)));
        ASSERT_TRUE(dir_.isValid());
        // The slash at the end is needed because path() simply appends the relative name.
        exePath_ = dir_.path() + u'/';
        BasisDefs->SetValue(QStringLiteral("ExePath"), exePath_);
        BasisDefs->SetValue(QStringLiteral("Sprache"), QStringLiteral("DEU"));
        BasisDefs->SetValue(QStringLiteral("CanLoadSprache"), QString());
    }

    void TearDown() override
    {
        // Relies on saved_ being in the order of kSettings.
        for (int i = 0; i < int(std::size(kSettings)); ++i)
            BasisDefs->SetValue(QString::fromLatin1(kSettings[i]), saved_[i]);
    }

    QString path(const QString& relative) const { return exePath_ + relative; }

    void writeBytes(const QString& relative, const QByteArray& bytes) const
    {
        // Creates the subdirectory first, since opening a file for writing does not create missing
        // directories.
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        // A failed assertion leaves this helper but not the test that called it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A file that cannot be opened gives an empty array, so a missing file shows up as a failed
    // content check.
    QByteArray bytesOf(const QString& relative) const
    {
        QFile file(path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A setting that a test changes has to be listed here, or its value stays changed for the
    // tests that follow.
    static constexpr const char* kSettings[] = {"ExePath", "Sprache", "CanLoadSprache"};
    QStringList saved_;
    // Deletes the directory and its files when the fixture object is destroyed.
    QTemporaryDir dir_;
    QString exePath_;
};

QPushButton* okButton(QObject* form) { return qobject_cast<QPushButton*>(stream::FindComponent(form, u"BT_OK")); }

} // namespace

TEST_F(LanguageFileTest, FileNamesFollowTheMaskOrTheClass)
{
    writeBytes(QStringLiteral("Masken/KUNDE.txt"), "object");
    writeBytes(QStringLiteral("Masken/LISTE.GBTN"), "object");
    struct Case {
        QString source;
        QString expected;
    };
    // An existing mask file lends its base name and extension, with the language put between them:
    // LISTE.GBTN becomes LISTE.DEU.GBTN. With no source, or with one that does not exist such as
    // FEHLT.txt, the class name and .txt are used.
    const std::vector<Case> cases = {
        {QString(), QStringLiteral("Sprachen/TForm1.DEU.txt")},
        {path(QStringLiteral("Masken/KUNDE.txt")), QStringLiteral("Sprachen/KUNDE.DEU.txt")},
        {path(QStringLiteral("Masken/LISTE.GBTN")), QStringLiteral("Sprachen/LISTE.DEU.GBTN")},
        {path(QStringLiteral("Masken/FEHLT.txt")), QStringLiteral("Sprachen/TForm1.DEU.txt")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageFileName(c.source, QStringLiteral("TForm1")), path(c.expected)) << c.source.toStdString();
}

TEST_F(LanguageFileTest, LoadingAppliesTranslationsAndKeepsTheLayoutTexts)
{
    // The lines cover a normal translation, an empty one that leaves the label as it is, a blank
    // line, a remark after the end mark, and a component the form does not have. The literal is
    // split after \xA6 where an a follows, because the compiler would read that letter as a
    // further hex digit.
    writeBytes(QStringLiteral("Sprachen/TestForm.DEU.txt"),
               "BT_OK.Caption\xA6OK\xA6Okay\xFF\r\n"
               "LA_Name.Caption\xA6Name:\xA6\xFF\r\n"
               "\r\n"
               "ME_Notiz.Lines.Text\xA6" "a\\nb\xA6" "eins\\nzwei\xFF" "Kommentar\r\n"
               "XX_Weg.Caption\xA6x\xA6y\xFF\r\n");
    TestForm form;
    QStringList layoutTexts;
    LoadFormLanguage(&form, layoutTexts, QString(), QStringLiteral("TestForm"));

    EXPECT_EQ(okButton(&form)->text(), QStringLiteral("Okay"));
    EXPECT_EQ(qobject_cast<QLabel*>(stream::FindComponent(&form, u"LA_Name"))->text(), QStringLiteral("Name:"));
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(stream::FindComponent(&form, u"ME_Notiz"))->toPlainText(),
              QStringLiteral("eins\nzwei"));
    // Collected before translating: the layout's own texts.
    EXPECT_TRUE(layoutTexts.contains(MakeLanguageLine(QStringLiteral("BT_OK.Caption"), QStringLiteral("OK"), QString())));

    // Filled only once: a second load keeps them.
    LoadFormLanguage(&form, layoutTexts, QString(), QStringLiteral("TestForm"));
    // The button shows Okay by now. Collecting afresh would record that as the layout text, and
    // this line with OK would be gone.
    EXPECT_TRUE(layoutTexts.contains(MakeLanguageLine(QStringLiteral("BT_OK.Caption"), QStringLiteral("OK"), QString())));
}

TEST_F(LanguageFileTest, SettingsSwitchLanguagesOff)
{
    // The file offers a translation, so a button still reading OK shows that the setting held it
    // back.
    writeBytes(QStringLiteral("Sprachen/TestForm.DEU.txt"), "BT_OK.Caption\xA6OK\xA6Okay\xFF\r\n");
    {
        // Switches off collecting as well as translating, so the list stays empty.
        BasisDefs->SetValue(QStringLiteral("CanLoadSprache"), QStringLiteral("0"));
        TestForm form;
        QStringList layoutTexts;
        LoadFormLanguage(&form, layoutTexts, QString(), QStringLiteral("TestForm"));
        EXPECT_TRUE(layoutTexts.isEmpty());
        EXPECT_EQ(okButton(&form)->text(), QStringLiteral("OK"));
    }
    {
        BasisDefs->SetValue(QStringLiteral("CanLoadSprache"), QStringLiteral("1"));
        // Without a language the texts are still collected, but no translation is applied.
        BasisDefs->SetValue(QStringLiteral("Sprache"), QString());
        TestForm form;
        QStringList layoutTexts;
        LoadFormLanguage(&form, layoutTexts, QString(), QStringLiteral("TestForm"));
        EXPECT_FALSE(layoutTexts.isEmpty());
        EXPECT_EQ(okButton(&form)->text(), QStringLiteral("OK"));
    }
}

TEST_F(LanguageFileTest, AFileThatCannotBeReadIsAnErrorForTheCaller)
{
    // Makes a directory with the name of the language file.
    QDir().mkpath(path(QStringLiteral("Sprachen/TestForm.DEU.txt/kein-file")));
    TestForm form;
    QStringList layoutTexts;
    // A directory in the file's place: nothing to read, nothing changed.
    EXPECT_NO_THROW(LoadFormLanguage(&form, layoutTexts, QString(), QStringLiteral("TestForm")));
    // The direct read reports the same path as an error that loading the form got past.
    EXPECT_THROW(ReadLanguageFile(path(QStringLiteral("Sprachen/TestForm.DEU.txt"))), Exception);
}

TEST_F(LanguageFileTest, SavingWritesChangedTextsAsTranslations)
{
    TestForm form;
    QStringList layoutTexts;
    // No file exists yet, so this call just collects. It must come before the button is changed,
    // or Weiter would count as the layout text.
    LoadFormLanguage(&form, layoutTexts, QString(), QStringLiteral("TestForm"));
    okButton(&form)->setText(QStringLiteral("Weiter"));
    const QString file = path(QStringLiteral("Sprachen/TestForm.DEU.txt"));
    // The first flag asks the user and the second merges. With both off the file is written
    // without a question.
    SaveFormLanguage(&form, layoutTexts, file, false, false);

    const QByteArray bytes = bytesOf(QStringLiteral("Sprachen/TestForm.DEU.txt"));
    EXPECT_TRUE(bytes.startsWith("Caption\xA6Selektion\xA6\xFF\r\n"));
    // A text that differs from the layout goes into the translation field, and an unchanged one,
    // like the memo below, leaves that field empty.
    EXPECT_TRUE(bytes.contains("\r\nBT_OK.Caption\xA6OK\xA6Weiter\xFF\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nME_Notiz.Lines.Text\xA6" "a\\nb\xA6\xFF\r\n"));
    EXPECT_TRUE(bytes.endsWith("\xFF\r\n"));

    // A fresh form with that file shows the changed text.
    TestForm again;
    QStringList againTexts;
    LoadFormLanguage(&again, againTexts, QString(), QStringLiteral("TestForm"));
    EXPECT_EQ(okButton(&again)->text(), QStringLiteral("Weiter"));
}

TEST_F(LanguageFileTest, MergeKeepsLinesNoLongerCollected)
{
    const QString file = path(QStringLiteral("Sprachen/TestForm.DEU.txt"));
    // BT_Alt is not on the form, and the translation of LA_Name equals its layout text. Both lines
    // must survive the merge.
    writeBytes(QStringLiteral("Sprachen/TestForm.DEU.txt"),
               "BT_Alt.Caption\xA6" "Alt\xA6Old\xFF\r\n"
               "LA_Name.Caption\xA6Name:\xA6Name:\xFF\r\n");
    TestForm form;
    QStringList layoutTexts;
    BasisDefs->SetValue(QStringLiteral("Sprache"), QString()); // collect, but apply nothing yet
    LoadFormLanguage(&form, layoutTexts, QString(), QStringLiteral("TestForm"));
    BasisDefs->SetValue(QStringLiteral("Sprache"), QStringLiteral("DEU"));
    okButton(&form)->setText(QStringLiteral("Weiter"));
    SaveFormLanguage(&form, layoutTexts, file, false, true);

    const QStringList lines = ReadLanguageFile(file);
    EXPECT_EQ(lines.value(0), MakeLanguageLine(QStringLiteral("BT_Alt.Caption"), QStringLiteral("Alt"), QStringLiteral("Old")));
    // The label is unchanged on the form and so brings no translation of its own. The merge then
    // keeps the one from the file.
    EXPECT_EQ(lines.value(1),
              MakeLanguageLine(QStringLiteral("LA_Name.Caption"), QStringLiteral("Name:"), QStringLiteral("Name:")));
    EXPECT_TRUE(lines.contains(
        MakeLanguageLine(QStringLiteral("BT_OK.Caption"), QStringLiteral("OK"), QStringLiteral("Weiter"))));
}

TEST_F(LanguageFileTest, AskingChoosesBetweenMergeAndOverwrite)
{
    const QString file = path(QStringLiteral("Sprachen/TestForm.DEU.txt"));
    const QString kept = MakeLanguageLine(QStringLiteral("BT_Alt.Caption"), QStringLiteral("Alt"), QStringLiteral("Old"));
    for (const int answer : {int(mrYes), int(mrNo)}) {
        SCOPED_TRACE(answer);
        // Written anew for each answer, so the second round does not start from the result of the
        // first.
        stream::WriteAnsiTextFile(file, kept + QStringLiteral("\r\n"));
        TestForm form;
        QStringList layoutTexts;
        LoadFormLanguage(&form, layoutTexts, QString(), QStringLiteral("TestForm"));
        ScriptedMsgBox boxes;
        boxes.answer(answer);
        SaveFormLanguage(&form, layoutTexts, file, true, false);

        // Stops before last() is used if no box came up.
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().code, QStringLiteral("?JN"));
        EXPECT_EQ(boxes.last().title, QStringLiteral("Fremdsprachen speichern"));
        EXPECT_EQ(boxes.last().text, QStringLiteral("Möchten Sie die Sprachdatei '%1' aktualisieren ?").arg(file));
        EXPECT_EQ(boxes.last().id.toUpper(), QStringLiteral("SFORM_310"));
        // Yes merges and keeps the line of the component no longer on the form, while No
        // overwrites the file and drops it.
        EXPECT_EQ(ReadLanguageFile(file).contains(kept), answer == mrYes);
        EXPECT_TRUE(ReadLanguageFile(file).contains(
            MakeLanguageLine(QStringLiteral("BT_OK.Caption"), QStringLiteral("OK"), QString())));
    }
    // A new file needs no question.
    QFile::remove(file);
    TestForm form;
    QStringList layoutTexts;
    ScriptedMsgBox boxes;
    // Asking is on, yet no box may appear because the file was removed. Nothing was collected
    // before this call either, and the file is written all the same.
    SaveFormLanguage(&form, layoutTexts, file, true, false);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST_F(LanguageFileTest, BackslashesSurviveAFileAndOldFilesKeepTheirMeaning)
{
    // Read as a file holds it: a doubled backslash is one, a single one before
    // any other character stays as files written before the doubling have it.
    struct Case {
        QString inFile;
        QString read;
    };
    // Pairs are taken from left to right, so three backslashes and an n give one backslash and a
    // line break. A single backslash before D or K has no meaning of its own and stays, as does
    // one at the very end. Before n, t or x it is still an escape, which is why an undoubled
    // C:\neu turns into a line break.
    const Case cases[] = {
        {QStringLiteral("C:\\\\neu\\\\table"), QStringLiteral("C:\\neu\\table")},
        {QStringLiteral("C:\\neu"), QStringLiteral("C:\r\neu")},
        {QStringLiteral("a\\tb\\xc"), QStringLiteral("a\tb\u00A6c")},
        {QStringLiteral("D:\\Daten\\Kunde"), QStringLiteral("D:\\Daten\\Kunde")},
        {QStringLiteral("\\\\\\n"), QStringLiteral("\\\r\n")},
        {QStringLiteral("Ende\\"), QStringLiteral("Ende\\")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnescapeLanguageText(c.inFile), c.read) << c.inFile.toStdString();
    EXPECT_EQ(EscapeLanguageText(QStringLiteral("C:\\neu\\table\r\n")), QStringLiteral("C:\\\\neu\\\\table\\n"));

    // Saved from the screen and loaded into a fresh form.
    TestForm form;
    QStringList layoutTexts;
    LoadFormLanguage(&form, layoutTexts, QString(), QStringLiteral("TestForm"));
    // Holds \n, \t and \x as plain characters and ends in two backslashes, so a missing doubling
    // on saving would alter the text on the way back.
    const QString shown = QStringLiteral("C:\\neu\\table\\x\\\\");
    okButton(&form)->setText(shown);
    const QString file = path(QStringLiteral("Sprachen/TestForm.DEU.txt"));
    SaveFormLanguage(&form, layoutTexts, file, false, false);
    // Each backslash is doubled in the file, so the two at the end become four.
    EXPECT_TRUE(bytesOf(QStringLiteral("Sprachen/TestForm.DEU.txt"))
                    .contains("\r\nBT_OK.Caption\xA6OK\xA6" "C:\\\\neu\\\\table\\\\x\\\\\\\\\xFF\r\n"));
    TestForm again;
    QStringList againTexts;
    LoadFormLanguage(&again, againTexts, QString(), QStringLiteral("TestForm"));
    EXPECT_EQ(okButton(&again)->text(), shown);
}
