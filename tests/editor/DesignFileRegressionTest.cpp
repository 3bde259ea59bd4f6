// Design files that a reader must survive, replayed from fuzz/regressions/design:
// the bytes up to the first NUL are the host's design file, the rest the skin it
// names. Whatever they hold, the dialog opens without a message, carries the
// named skin or none, and still confirms a selection.

#include "tests/editor/EditorFixture.h"

#include "basis/BasisDefs.h"
#include "editor/sSelektionSkin.h"
#include "tests/support/SettingsGuard.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

namespace edtest {
namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteBytes(path, bytes);
}

TEST_F(EditorTest, DesignFilesThatOnceBrokeTheReaderLeaveTheDialogUsable)
{
    const SettingsGuard settings({u("Design"), u("ExePath"), u("ProgName")});
    const QStringList files = RegressionInputs("design");
    ASSERT_FALSE(files.isEmpty());
    BasisDefs->SetValue(u("Design"), QString());
    BasisDefs->SetValue(u("ExePath"), dir.path() + QDir::separator());
    BasisDefs->SetValue(u("ProgName"), u("KUNDEN"));
    const QString skinDir = QDir(dir.filePath(u("Design/Skin"))).absolutePath();
    for (const QString& regression : files) {
        SCOPED_TRACE(regression.toStdString());
        QDir(dir.filePath(u("Design"))).removeRecursively();
        QDir().mkpath(skinDir);
        const QByteArray bytes = ::ReadBytes(regression);
        const qsizetype nul = bytes.indexOf('\0');
        ASSERT_NO_FATAL_FAILURE(writeFile(dir.filePath(u("Design/KUNDEN_Design.txt")), nul < 0 ? bytes : bytes.left(nul)));
        const QFileInfo skin(TForm1::SkinFileFor(QString()));
        if (nul >= 0 && skin.absolutePath() == skinDir && !skin.fileName().isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(writeFile(skin.filePath(), bytes.mid(nul + 1)));
        }
        QByteArray sheet;
        if (QFile named(skin.filePath()); skin.isFile() && named.open(QIODevice::ReadOnly))
            sheet = named.readAll();

        Open();
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->styleSheet(), QString::fromUtf8(sheet));
        EXPECT_EQ(ListedNames(), QStringList{u("Alle Adressen")});
        form->BT_OK->click();
        EXPECT_EQ(form->ReturnValue, u("ModalResult=True\r\nSelektion_Bezeichnung=Alle Adressen\r\n"));
        form.reset();
    }
}

} // namespace
} // namespace edtest
