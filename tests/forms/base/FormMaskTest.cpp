// Mask files: round trip, where a mask is looked for, the "Version" line, and
// masks that cannot be read, answered every way.

#include "tests/forms/base/FormTestSupport.h"
#include "tests/support/ScriptedMsgBox.h"

#include "basis/MsgBox.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Builds the smallest text that still counts as a mask: the object line, a Caption and the closing
// end, each ended by CR LF. The caption is put between single quotes as it is, so it must not
// contain one itself. An extra line is indented by two spaces and lands inside the object. The
// mask holds no components, so tests that use it can look only at properties of the form, not at
// its buttons or edits.
QString minimalMask(const QString& caption, const QString& extraLine = {})
{
    QString text = QStringLiteral("object TestForm: TTestForm\r\n  Caption = '%1'\r\n").arg(caption);
    if (!extraLine.isEmpty())
        text += QStringLiteral("  ") + extraLine + QStringLiteral("\r\n");
    return text + QStringLiteral("end\r\n");
}

TEST_F(FormTest, MaskRoundTripRebuildsTheSameForm)
{
    // Create runs BuildLayout once, so the form already has its built-in controls when the mask is
    // written from it.
    auto original = TsForm::Create<TTestForm>(nullptr);
    ASSERT_EQ(original->buildLayoutCalls, 1);
    const QString path = exeMask(QStringLiteral("TEST.txt"));
    ASSERT_TRUE(original->SaveMask(path));
    EXPECT_EQ(original->MaskName, QFileInfo(path).absoluteFilePath());
    EXPECT_TRUE(readAnsi(path).contains(QStringLiteral("object BT_OK: QPushButton")));

    // The bare name is enough: ".txt" and the Masken directory are added by the lookup. Zero
    // BuildLayout calls prove that the controls below came out of the file and not from the code.
    auto rebuilt = TsForm::CreateFromMask<TTestForm>(nullptr, QStringLiteral("TEST"));
    EXPECT_EQ(rebuilt->buildLayoutCalls, 0);
    EXPECT_EQ(rebuilt->MaskName, QFileInfo(path).absoluteFilePath());
    EXPECT_FALSE(rebuilt->LoadingMask);
    // The description covers name, class, parent, geometry and text. Size limits and tool tips are
    // not part of it, so they are compared one by one below; the tool tip also carries a letter
    // outside ASCII through the ANSI file, and the memo a line break.
    EXPECT_EQ(DescribeComponents(rebuilt.get()), DescribeComponents(original.get()));
    EXPECT_EQ(rebuilt->windowTitle(), QStringLiteral("Testmaske"));
    EXPECT_EQ(rebuilt->size(), original->size());
    ASSERT_NE(rebuilt->BT_OK, nullptr);
    EXPECT_EQ(rebuilt->BT_OK->minimumSize(), QSize(40, 20));
    EXPECT_EQ(rebuilt->ED_Name->maximumWidth(), 300);
    EXPECT_EQ(rebuilt->BT_Cancel->toolTip(), original->BT_Cancel->toolTip());
    EXPECT_EQ(rebuilt->ME_Notiz->toPlainText(), QStringLiteral("a\nb"));

    // What the file says wins over the built-in layout.
    writeAnsi(path, readAnsi(path).replace(QStringLiteral("'OK'"), QStringLiteral("'Los'")));
    // The replaced text includes its quotes, so only the value 'OK' changes and the object name
    // BT_OK stays as it was; otherwise Loaded would no longer find the button.
    auto edited = TsForm::CreateFromMask<TTestForm>(nullptr, path);
    EXPECT_EQ(edited->BT_OK->text(), QStringLiteral("Los"));
}

TEST_F(FormTest, MaskIsLookedForUnderTheClientThenTheProgram)
{
    struct Case {
        const char* name;
        bool inClient;
        bool inProgram;
        QString maskName;
        QString expectedCaption;
    };
    // The file name is KUNDE.txt here too, so the check of MaskName at the end of the loop holds
    // for every case. In the case that uses this path both other files exist as well, and the
    // caption shows that neither was preferred to it.
    const QString elsewhere = exeDir.filePath(QStringLiteral("anders/KUNDE.txt"));
    const Case cases[] = {
        {"both: the client's", true, true, QStringLiteral("KUNDE"), QStringLiteral("Mandant")},
        {"only the program's", false, true, QStringLiteral("KUNDE"), QStringLiteral("Programm")},
        {"with extension", true, true, QStringLiteral("KUNDE.txt"), QStringLiteral("Mandant")},
        {"with directory: as given", true, true, elsewhere, QStringLiteral("Anders")},
    };
    writeAnsi(elsewhere, minimalMask(QStringLiteral("Anders")));
    for (const Case& c : cases) {
        // The directories live as long as the test, so each case starts by removing both files.
        // Without this the client's file from the first case would still be there in the second,
        // which would then show "Mandant" instead of "Programm".
        QFile::remove(mandMask(QStringLiteral("KUNDE.txt")));
        QFile::remove(exeMask(QStringLiteral("KUNDE.txt")));
        if (c.inClient)
            writeAnsi(mandMask(QStringLiteral("KUNDE.txt")), minimalMask(QStringLiteral("Mandant")));
        if (c.inProgram)
            writeAnsi(exeMask(QStringLiteral("KUNDE.txt")), minimalMask(QStringLiteral("Programm")));
        auto form = TsForm::CreateFromMask<TTestForm>(nullptr, c.maskName);
        EXPECT_EQ(form->windowTitle(), c.expectedCaption) << c.name;
        // A mask without a single component still takes the place of the built-in layout.
        EXPECT_EQ(form->buildLayoutCalls, 0) << c.name;
        EXPECT_TRUE(form->MaskName.endsWith(QStringLiteral("KUNDE.txt"))) << c.name;
    }
}

TEST_F(FormTest, MissingMaskIsAMessageAndTheBuiltInLayout)
{
    // Has to exist before the form is created, as the box appears during that call.
    ScriptedMsgBox boxes;
    auto form = TsForm::CreateFromMask<TTestForm>(nullptr, QStringLiteral("FEHLT"));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().id, QStringLiteral("SFORM_365"));
    EXPECT_EQ(boxes.last().kind, MsgKind::Warning);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Testprogramm"));
    // The message names the full path under the program's directory, extension included, although
    // the client's directory comes first in the search.
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("Maskendatei \"%1\" wurde nicht gefunden.").arg(exeMask(QStringLiteral("FEHLT.txt"))));
    EXPECT_EQ(form->buildLayoutCalls, 1);
    EXPECT_EQ(form->BT_OK->text(), QStringLiteral("OK"));
}

TEST_F(FormTest, VersionLineGivesTheFormItsVersion)
{
    const QString path = exeMask(QStringLiteral("V.txt"));
    writeAnsi(path, minimalMask(QStringLiteral("Versioniert"), QStringLiteral("Version = '1.2'")));
    // The mask is given by its full path, so the search through the directories plays no part
    // here.
    auto form = TsForm::CreateFromMask<TTestForm>(nullptr, path);
    EXPECT_EQ(form->Version, QStringLiteral("1.2"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Versioniert"));
}

TEST_F(FormTest, UnreadableMaskAsksAndEndsInOneBuiltInLayout)
{
    // Serves twice: its saved mask is the source of the damaged one, and its components are what
    // every case below must end up with.
    auto plain = TsForm::Create<TTestForm>(nullptr);
    const QString good = exeMask(QStringLiteral("GUT.txt"));
    ASSERT_TRUE(plain->SaveMask(good));
    QString withUnknown = readAnsi(good);
    // The unknown property goes right after the object line of a button two panels deep. The
    // reader therefore meets it with outer objects still open and has to carry on with the
    // button's real properties and the remaining components.
    withUnknown.replace(QStringLiteral("object BT_OK: QPushButton\r\n"),
                        QStringLiteral("object BT_OK: QPushButton\r\n      Farbe = 5\r\n"));
    // Guards the replacement above. If the object line were written differently, nothing would be
    // inserted and the mask would load without any question.
    ASSERT_TRUE(withUnknown.contains(QStringLiteral("Farbe")));
    writeAnsi(exeMask(QStringLiteral("UNBEKANNT.txt")), withUnknown);
    // Caption has no value and the closing end is absent, so this is an error of syntax that
    // cannot be stepped over like an unknown property.
    writeAnsi(exeMask(QStringLiteral("KAPUTT.txt")), QStringLiteral("object TestForm: TTestForm\r\n  Caption = \r\n"));

    struct Case {
        const char* name;
        QString mask;
        QList<int> answers;
        QStringList expectedIds;
        bool builtIn;
    };
    // The answers are used in the order of the questions. SFORM_99 asks whether to abort, so mrNo
    // reads on and the mask is used, while mrYes leads to SFORM_440. Both answers to that second
    // question are expected to give the built-in layout.
    const Case cases[] = {
        {"unknown property stepped over", QStringLiteral("UNBEKANNT"), {mrNo}, {QStringLiteral("SFORM_99")}, false},
        {"unknown property, abort, standard layout", QStringLiteral("UNBEKANNT"), {mrYes, mrYes},
         {QStringLiteral("SFORM_99"), QStringLiteral("SFORM_440")}, true},
        {"unknown property, abort, no standard layout", QStringLiteral("UNBEKANNT"), {mrYes, mrNo},
         {QStringLiteral("SFORM_99"), QStringLiteral("SFORM_440")}, true},
        {"syntax error", QStringLiteral("KAPUTT"), {mrYes}, {QStringLiteral("SFORM_440")}, true},
    };
    const QStringList expectedComponents = DescribeComponents(plain.get());
    for (const Case& c : cases) {
        // A new list for each case, so answers and boxes of one case cannot reach the next.
        ScriptedMsgBox boxes;
        for (int answer : c.answers)
            boxes.answer(answer);
        auto form = TsForm::CreateFromMask<TTestForm>(nullptr, c.mask);
        EXPECT_EQ(BoxIds(boxes), c.expectedIds) << c.name;
        EXPECT_EQ(form->buildLayoutCalls, c.builtIn ? 1 : 0) << c.name;
        // An aborted read may already have created the panels and BT_OK. If they stayed when
        // BuildLayout ran, they would be listed twice and the lists would differ.
        EXPECT_EQ(DescribeComponents(form.get()), expectedComponents) << c.name << ": every component once";
        EXPECT_FALSE(form->LoadingMask) << c.name;
        // The form keeps the path of the mask it was asked to load, even when it ended in the
        // built-in layout.
        EXPECT_EQ(form->MaskName, QFileInfo(exeMask(c.mask + QStringLiteral(".txt"))).absoluteFilePath()) << c.name;
        if (c.expectedIds.contains(QStringLiteral("SFORM_99"))) {
            // When both questions were asked, the one about the property is the first and the one
            // about the mask the last. With a single box, first and last are the same.
            const MsgBoxRequest& question = boxes.boxes().first();
            EXPECT_EQ(question.title, QStringLiteral("READER")) << c.name;
            EXPECT_EQ(question.code, QStringLiteral("!JN")) << c.name;
            EXPECT_TRUE(question.text.contains(QStringLiteral("Farbe"))) << c.name;
            EXPECT_TRUE(question.text.endsWith(QStringLiteral(".\r\n\r\nAbbrechen?"))) << c.name;
        }
        if (c.expectedIds.contains(QStringLiteral("SFORM_440"))) {
            const MsgBoxRequest& question = boxes.last();
            EXPECT_TRUE(question.text.startsWith(QStringLiteral("Maskendatei \"%1\" kann nicht geladen werden!\r\nFehlerText : ")
                                                     .arg(form->MaskName)))
                << c.name;
            EXPECT_TRUE(question.text.endsWith(QStringLiteral("\r\nStandardmaske starten?"))) << c.name;
        }
    }
}

} // namespace
