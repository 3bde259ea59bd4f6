// Files that once broke a reader, replayed: mask files, language files and grid
// layouts under fuzz/regressions. Each must end in the reader's own questions
// (or none) and leave a form or grid that can be used and written.

#include "tests/forms/base/FormTestSupport.h"
#include "tests/support/ScriptedMsgBox.h"
#include "tests/support/TestFiles.h"

#include "basis/Exceptions.h"
#include "basis/MsgBox.h"
#include "forms/sGrid.h"
#include "forms/sGridColumns.h"
#include "forms/sProper.h"
#include "platform/stream/ComponentStream.h"
#include "platform/stream/Components.h"

#include <QDir>
#include <QFile>

namespace {

// QFile::copy refuses to overwrite, so the file of the previous round is removed first. The
// directory is created because the temporary one starts out empty.
void copyFile(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
}

// Every box was one of the reader's questions.
void expectOnlyReaderQuestions(const ScriptedMsgBox& boxes, const QString& file)
{
    // No box at all passes as well. A message that the mask was not found, SFORM_365, would fail
    // here, so a misplaced copy cannot go unnoticed.
    for (const MsgBoxRequest& box : boxes.boxes())
        EXPECT_TRUE(box.id == QStringLiteral("SFORM_99") || box.id == QStringLiteral("SFORM_440"))
            << file.toStdString() << ": " << box.id.toStdString() << " " << box.text.toStdString();
}

TEST_F(FormTest, MasksThatOnceBrokeTheReaderLoadOrAreRefused)
{
    const QStringList files = RegressionInputs("mask");
    // With an empty list the loop would not run and the test would pass without reading anything.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        const QString mask = exeMask(QStringLiteral("REGRESSION.txt"));
        copyFile(file, mask);
        // Every file is read twice: mrNo steps over what is unknown and reads as far as possible,
        // mrYes aborts at the first question and goes on to the built-in layout.
        for (const int stepOver : {int(mrNo), int(mrYes)}) {
            ScriptedMsgBox boxes;
            // How many questions a file raises is not known beforehand, so there is a large stock
            // of the same answer; what is left over does not matter.
            for (int i = 0; i < 200; ++i)
                boxes.answer(stepOver);
            auto form = TsForm::CreateFromMask<TTestForm>(nullptr, QStringLiteral("REGRESSION"));
            expectOnlyReaderQuestions(boxes, file);
            // What was read is a form that writes a mask which reads back without a question.
            const QString written = stream::WriteComponent(form.get());
            // This form already has its built-in controls, and the written text is read over them
            // directly, without a file or the search for one.
            auto copy = TsForm::Create<TTestForm>(nullptr);
            // Kept apart from the first list: questions about the damaged file are allowed, but
            // the text the form has written itself may not raise even one.
            ScriptedMsgBox none;
            EXPECT_NO_THROW(TsReader(copy.get()).read(written)) << file.toStdString();
            EXPECT_EQ(none.count(), 0) << file.toStdString() << "\n" << written.toStdString();
        }
    }
}

TEST_F(FormTest, LanguageFilesThatOnceBrokeTheReaderLeaveTheFormWhole)
{
    const QStringList files = RegressionInputs("language");
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        // Named after the form's class and the language DEU that SetUp has set, so creating the
        // form is enough to have the file read.
        copyFile(file, languageFile(QStringLiteral("TTestForm.DEU.txt")));
        ScriptedMsgBox boxes;
        auto form = TsForm::Create<TTestForm>(nullptr);
        EXPECT_EQ(boxes.count(), 0) << file.toStdString();
        // Looked up in the component tree by name, because the form's own pointers would not show
        // whether a name had been changed.
        for (const char* name : {"PA_Top", "PA_Buttons", "BT_OK", "BT_Cancel", "ED_Name", "ME_Notiz"})
            EXPECT_NE(stream::FindComponent(form.get(), QString::fromLatin1(name)), nullptr) << file.toStdString() << name;
        QStringList collected;
        CollectFormTexts(form.get(), collected);
        EXPECT_FALSE(collected.isEmpty());
        EXPECT_FALSE(stream::WriteComponent(form.get()).isEmpty());
    }
}

TEST_F(FormTest, GridLayoutsThatOnceBrokeTheReaderLeaveTheGridUsable)
{
    const QStringList files = RegressionInputs("grid_layout");
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        copyFile(file, exeDir.filePath(QStringLiteral("Grids/REGRESSION.GDEF")));
        QWidget form;
        // The form owns the grid and deletes it at the end of each round.
        auto* grid = new TsGrid(&form);
        auto* column = qobject_cast<TsGridColumn*>(grid->Columns()->add());
        // One known column before loading serves as a marker: if the layout is refused, exactly
        // this column must still be there.
        column->SetFieldName(QStringLiteral("KUNDENNR"));
        bool loaded = false;
        try {
            loaded = grid->LoadLayout(QStringLiteral("REGRESSION"));
        } catch (const stream::ReadError&) {
            // Reported to the form being loaded; the grid keeps its columns.
        }
        // Covers both ways of refusing, a return value of false and a ReadError, which leaves the
        // variable at its initial value. An exception of another type is not caught and fails the
        // test.
        if (!loaded) {
            ASSERT_EQ(grid->Columns()->count(), 1) << file.toStdString();
            EXPECT_EQ(grid->Column(0)->FieldName(), QStringLiteral("KUNDENNR")) << file.toStdString();
        }
        for (int i = 0; i < grid->Columns()->count(); ++i)
            EXPECT_GE(grid->Column(i)->Width(), 0) << file.toStdString();
        // Scaling by 150 to 100 and writing the grid have to work with whatever columns the file
        // has left, even with none.
        grid->ChangeScale(150, 100);
        EXPECT_FALSE(stream::WriteComponent(grid).isEmpty());
    }
}

} // namespace
