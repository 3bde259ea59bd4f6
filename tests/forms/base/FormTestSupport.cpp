/*
 * Supplies the form that the tests load and save, the settings it runs under and the text by which
 * two forms are compared. The form gets its controls either from BuildLayout or from a mask, and
 * after a mask Loaded finds them again by object name, so the names given in BuildLayout tie the
 * two ways together. SetUp registers the stream classes and redirects the settings before a test
 * creates a form, and TearDown writes back the values that setSetting remembered. Load state and
 * call counts are kept in public members for the tests to read.
 */
#include "tests/forms/base/FormTestSupport.h"
#include "tests/support/ScriptedMsgBox.h"

#include "basis/BasisDefs.h"
#include "basis/Codec.h"
#include "platform/stream/ClassRegistry.h"
#include "platform/stream/widgets/StandardClasses.h"
#include "platform/stream/Components.h"
#include "platform/stream/TextFile.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// The image is returned whether or not it was saved. With the variable unset, or a directory that
// cannot be created, saving is skipped and the test goes on; a failed write into an existing
// directory counts as a test failure.
QImage SaveScreenshot(QWidget* widget, const QString& fileName)
{
    const QImage image = widget->grab().toImage();
    EXPECT_FALSE(image.isNull());
    const QString directory = qEnvironmentVariable("ZADU_SCREENSHOT_DIR");
    if (!directory.isEmpty() && QDir().mkpath(directory)) {
        EXPECT_TRUE(image.save(QDir(directory).filePath(fileName)));
    }
    return image;
}

// Each object name equals the name of its member, which Loaded relies on, so rename both together.
// Positions are relative to the parent: PA_Buttons ends at 200 + 196 = 396 inside the 400 wide
// PA_Top, and BT_Cancel at 100 + 80 = 180 inside the 196 of PA_Buttons.
void TTestForm::BuildLayout()
{
    ++buildLayoutCalls;
    setObjectName(QStringLiteral("TestForm"));
    setWindowTitle(QStringLiteral("Testmaske"));
    resize(400, 260);

    PA_Top = new QFrame(this);
    PA_Top->setObjectName(QStringLiteral("PA_Top"));
    PA_Top->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PA_Top->setGeometry(0, 0, 400, 48);
    PA_Buttons = new QFrame(PA_Top);
    PA_Buttons->setObjectName(QStringLiteral("PA_Buttons"));
    PA_Buttons->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PA_Buttons->setGeometry(200, 4, 196, 40);
    BT_OK = new QPushButton(QStringLiteral("OK"), PA_Buttons);
    BT_OK->setObjectName(QStringLiteral("BT_OK"));
    BT_OK->setGeometry(8, 8, 80, 25);
    // Below the button's real size of 80 by 25, so it changes nothing on screen but gives the mask
    // a limit that differs from the default. The maximum width of ED_Name does the same.
    BT_OK->setMinimumSize(40, 20);
    BT_Cancel = new QPushButton(QStringLiteral("Abbruch"), PA_Buttons);
    BT_Cancel->setObjectName(QStringLiteral("BT_Cancel"));
    BT_Cancel->setGeometry(100, 8, 80, 25);
    BT_Cancel->setToolTip(QStringLiteral("Ohne Speichern schließen"));

    auto* label = new QLabel(QStringLiteral("Name:"), this);
    label->setObjectName(QStringLiteral("LA_Name"));
    label->setGeometry(8, 60, 60, 20);
    ED_Name = new QLineEdit(this);
    ED_Name->setObjectName(QStringLiteral("ED_Name"));
    ED_Name->setGeometry(72, 58, 200, 22);
    ED_Name->setMaximumWidth(300);
    ME_Notiz = new QPlainTextEdit(this);
    ME_Notiz->setObjectName(QStringLiteral("ME_Notiz"));
    ME_Notiz->setGeometry(8, 90, 384, 160);
    ME_Notiz->setPlainText(QStringLiteral("a\nb"));
}

void TTestForm::Loaded()
{
    // After a mask the members are found by name, as a form built from a mask
    // has none of the built-in objects.
    PA_Top = findChild<QFrame*>(QStringLiteral("PA_Top"));
    // The search goes through all levels and needs both name and class to match. A mask without
    // such a control leaves the pointer null.
    PA_Buttons = findChild<QFrame*>(QStringLiteral("PA_Buttons"));
    BT_OK = findChild<QPushButton*>(QStringLiteral("BT_OK"));
    BT_Cancel = findChild<QPushButton*>(QStringLiteral("BT_Cancel"));
    ED_Name = findChild<QLineEdit*>(QStringLiteral("ED_Name"));
    ME_Notiz = findChild<QPlainTextEdit*>(QStringLiteral("ME_Notiz"));
    // Taken before the base class runs, so it records the flag as it was on entry.
    loadingMaskInLoaded = LoadingMask;
    TsForm::Loaded();
}

// Walks up to the top without stopping at the first form, so with nested forms the outermost one
// decides. Without a form above it formLoadingMask stays false, and loadedCalled tells that apart
// from a call that never came.
void TLoadProbe::loaded()
{
    loadedCalled = true;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* form = qobject_cast<TsForm*>(w))
            formLoadingMask = form->LoadingMask;
    }
}

void TTestForm::AfterFirstShow()
{
    ++afterFirstShowCalls;
    TsForm::AfterFirstShow();
}

QStringList BoxIds(const ScriptedMsgBox& boxes)
{
    QStringList ids;
    for (const MsgBoxRequest& box : boxes.boxes())
        ids << box.id;
    return ids;
}

// A button of the test form gives "BT_OK: QPushButton in PA_Buttons at 8,8 80x25 'OK'". Comparing
// such lists shows a missing, doubled, moved or reordered component at once.
QStringList DescribeComponents(const QWidget* form)
{
    QStringList lines;
    for (QObject* component : stream::Components(form)) {
        auto* widget = qobject_cast<QWidget*>(component);
        // A component without this property gives an empty text. QPlainTextEdit has none of that
        // name, so its content is fetched separately.
        QString text = component->property("text").toString();
        if (auto* memo = qobject_cast<QPlainTextEdit*>(component))
            text = memo->toPlainText();
        const QRect g = widget ? widget->geometry() : QRect();
        // The text is filled in last, so a percent sign with a digit in it is not taken for a
        // place still to be filled.
        lines << QStringLiteral("%1: %2 in %3 at %4,%5 %6x%7 '%8'")
                     .arg(component->objectName(), QString::fromLatin1(component->metaObject()->className()),
                          component->parent() ? component->parent()->objectName() : QString())
                     .arg(g.x())
                     .arg(g.y())
                     .arg(g.width())
                     .arg(g.height())
                     .arg(text);
    }
    return lines;
}

void FormTest::SetUp()
{
    ASSERT_TRUE(exeDir.isValid());
    ASSERT_TRUE(mandDir.isValid());
    stream::RegisterStandardClasses();
    stream::RegisterClass<TLoadProbe>();
    setSetting(QStringLiteral("ExePath"), exePath());
    setSetting(QStringLiteral("MandPfad"), mandPfad());
    setSetting(QStringLiteral("Sprache"), QStringLiteral("DEU"));
    setSetting(QStringLiteral("Zoom"), QStringLiteral("100"));
    setSetting(QStringLiteral("ProgTitle"), QStringLiteral("Testprogramm"));
    // Emptied so that values left in the process do not change how the forms behave.
    for (const char* name : {"Designer", "Designmodus", "CanLoadSprache"})
        setSetting(QString::fromLatin1(name), {});
}

void FormTest::TearDown()
{
    for (const auto& [name, value] : saved_)
        BasisDefs->SetValue(name, value);
    // The handlers are global and may refer to variables of the test that set them, so none may
    // outlive it.
    BasisDefs->OnService = nullptr;
    OnFormDestroyed = nullptr;
    OnFormFirstShown = nullptr;
    OnMaskChanged = nullptr;
}

// Only the first call for a name remembers the old value. If a test sets Zoom to 150 after SetUp
// made it 100, TearDown still restores what was there before SetUp.
void FormTest::setSetting(const QString& name, const QString& value)
{
    if (!saved_.count(name))
        saved_[name] = BasisDefs->GetValue(name);
    BasisDefs->SetValue(name, value);
}

QString FormTest::readAnsi(const QString& fileName) { return stream::ReadAnsiTextFile(fileName); }

void FormTest::writeAnsi(const QString& fileName, const QString& text) { stream::WriteAnsiTextFile(fileName, text); }

// An empty translation keeps its field mark, so a line has two field marks in either case.
QString FormTest::line(const QString& path, const QString& layout, const QString& translation)
{
    return path + FieldMark + layout + FieldMark + translation + RecordMark;
}
