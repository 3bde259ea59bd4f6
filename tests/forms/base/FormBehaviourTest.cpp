// The base form's behaviour around its layout: zoom scaling, the form menu and
// its commands, the deferred first show, Escape, the hooks and printing.

#include "tests/forms/base/FormTestSupport.h"
#include "tests/support/ScriptedMsgBox.h"

#include "basis/BasisDefs.h"
#include "basis/MsgBox.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QClipboard>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Drives TsForm through small subclasses and checks what the zoom setting, the form menu, its
// commands and the keyboard do to it. The zoom applies while Create builds the form, so tests set
// it beforehand. Commands are sent through SysCommand or read back by the id kept in each menu
// action's data. Those that open a modal dialog block, so WhenModal is armed first and answers
// from inside the dialog's loop. The hooks are global variables whose lambdas capture a test's
// locals.
QList<int> menuIds(const TsForm& form)
{
    QList<int> ids;
    // An action without a number in its data would count as 0 and so still show up in a
    // comparison.
    for (const QAction* action : form.FormMenu()->actions())
        ids << action->data().toInt();
    return ids;
}

QString menuText(const TsForm& form, int id)
{
    for (const QAction* action : form.FormMenu()->actions()) {
        if (action->data().toInt() == id)
            return action->text();
    }
    // Empty when the menu has no such command, which matches none of the expected captions.
    return {};
}

// Runs action on the next modal dialog of that class as soon as it is open; a
// dialog that never comes ends the wait after a few seconds.
template <class Dialog>
void WhenModal(std::function<void(Dialog*)> action, int triesLeft = 500)
{
    // Polls every 10 ms. The lambda is mutable so that the action can be moved on into the next
    // try instead of being copied.
    QTimer::singleShot(10, qApp, [action = std::move(action), triesLeft]() mutable {
        // The cast fails for no dialog and for a dialog of another class alike; in both cases the
        // wait goes on.
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            action(dialog);
            return;
        }
        // Each try hands on one less: starting from 500 gives 501 polls, about five seconds.
        if (triesLeft > 0)
            WhenModal<Dialog>(std::move(action), triesLeft - 1);
        else
            ADD_FAILURE() << "no modal " << Dialog::staticMetaObject.className();
    });
}

// A font sized in points reports -1 as its pixel size, so the point size is used then. Two results
// compare only if both fonts use the same unit.
double fontSize(const QFont& font) { return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF(); }

// A form that scales itself says so in its layout; zoom scaling leaves it alone.
class TSelfScalingForm : public TTestForm {
public:
    using TTestForm::TTestForm;

protected:
    void BuildLayout() override
    {
        TTestForm::BuildLayout();
        // Set once the base layout stands. The form then keeps its sizes at zoom 125, although its
        // Zoom still reads 125.
        Scaled = true;
    }
};

TEST_F(FormTest, ZoomSettingScalesTheFormOnce)
{
    struct Case {
        const char* name;
        QString zoomSetting;
        bool selfScaling;
        int zoomAfter;
        bool scaled;
    };
    // Only 125 on an ordinary form changes anything. Zoom 0 and a missing setting both leave the
    // form unscaled and read back as 0, not as 100.
    const Case cases[] = {
        {"125", QStringLiteral("125"), false, 125, true},
        {"0: not scaled", QStringLiteral("0"), false, 0, false},
        {"none: as 0", {}, false, 0, false},
        {"100", QStringLiteral("100"), false, 100, false},
        {"form scales itself", QStringLiteral("125"), true, 125, false},
    };
    // The yardstick for the unscaled sizes and fonts, created before the first case changes the
    // setting.
    auto reference = TsForm::Create<TTestForm>(nullptr);
    for (const Case& c : cases) {
        setSetting(QStringLiteral("Zoom"), c.zoomSetting);
        QStringList requests;
        // Records each service call as one string, such as "BeforeScaleForm 125/100", so that
        // number, order and values are checked in a single comparison.
        BasisDefs->OnService = [&](const ServiceRequest& request, QString&) {
            EXPECT_TRUE(request.flag);
            EXPECT_NE(request.component, nullptr);
            requests << request.name + QLatin1Char(' ') + request.start + QLatin1Char('/') + request.defaultValue;
        };
        std::unique_ptr<TTestForm> form;
        if (c.selfScaling)
            form = TsForm::Create<TSelfScalingForm>(nullptr);
        else
            form = TsForm::Create<TTestForm>(nullptr);
        // The hook refers to the list of this pass, so it is removed before that list goes out of
        // scope.
        BasisDefs->OnService = nullptr;

        EXPECT_EQ(form->Zoom, c.zoomAfter) << c.name;
        if (c.scaled) {
            EXPECT_EQ(form->size(), QSize(500, 325)) << c.name;
            // The expected values are the unscaled ones times 1.25 in whole pixels; a height of
            // 25, for instance, gives 31.25 and so 31.
            EXPECT_EQ(form->BT_OK->geometry(), QRect(10, 10, 100, 31)) << c.name;
            EXPECT_EQ(form->PA_Buttons->geometry(), QRect(250, 5, 245, 50)) << c.name << ": nested panels";
            EXPECT_EQ(form->BT_OK->minimumSize(), QSize(50, 25)) << c.name;
            EXPECT_EQ(form->ED_Name->maximumWidth(), 375) << c.name;
            // QWIDGETSIZE_MAX is Qt's way of saying that there is no maximum; multiplied, it would
            // no longer mean that.
            EXPECT_EQ(form->ED_Name->maximumHeight(), QWIDGETSIZE_MAX) << c.name << ": no limit stays no limit";
            // Half a unit of tolerance, since a pixel size is a whole number and may have been
            // rounded.
            EXPECT_NEAR(fontSize(form->BT_OK->font()), fontSize(reference->BT_OK->font()) * 1.25, 0.5) << c.name;
            EXPECT_NEAR(fontSize(form->font()), fontSize(reference->font()) * 1.25, 0.5) << c.name;
            // Exactly one call before and one after; a second scaling would add two more entries.
            EXPECT_EQ(requests, QStringList({QStringLiteral("BeforeScaleForm 125/100"),
                                             QStringLiteral("AfterScaleForm 125/100")}))
                << c.name;
        } else {
            EXPECT_EQ(form->size(), reference->size()) << c.name;
            EXPECT_EQ(form->BT_OK->geometry(), reference->BT_OK->geometry()) << c.name;
            EXPECT_EQ(fontSize(form->BT_OK->font()), fontSize(reference->BT_OK->font())) << c.name;
            EXPECT_TRUE(requests.isEmpty()) << c.name;
        }
    }
}

// Panes docked in a splitter (the middle one hidden), a tree with sized columns,
// and a table in a nested splitter whose header inherits its font.
class TDockedForm : public TsForm {
public:
    explicit TDockedForm(QWidget* owner = nullptr) : TsForm(owner) {}
    // These pointers are filled by BuildLayout and belong to their Qt parents, not to this class.
    QSplitter* splitter = nullptr;
    QFrame* middle = nullptr;
    QTreeView* tree = nullptr;
    QTableView* table = nullptr;

protected:
    void BuildLayout() override
    {
        QFont font = this->font();
        // A size in pixels, so that the font does not depend on the desktop's default.
        font.setPixelSize(12);
        setFont(font);
        resize(600, 300);
        auto* layout = new QVBoxLayout(this);
        splitter = new QSplitter(Qt::Horizontal, this);
        layout->addWidget(splitter);
        // The left pane. The splitter owns it, and the tests need only its width.
        new QFrame(splitter);
        middle = new QFrame(splitter);
        auto* right = new QSplitter(Qt::Vertical, splitter);
        tree = new QTreeView(right);
        auto* model = new QStandardItemModel(2, 2, tree);
        tree->setModel(model);
        // With a stretched last section the second column would fill the tree instead of keeping
        // its 90 pixels.
        tree->header()->setStretchLastSection(false);
        tree->header()->resizeSection(0, 120);
        tree->header()->resizeSection(1, 90);
        table = new QTableView(right);
        table->setModel(new QStandardItemModel(2, 2, table));
        splitter->setSizes({100, 80, 400});
        // The right pane takes up the spare width, so that the left and middle ones keep 100 and
        // 80 when the form is laid out.
        splitter->setStretchFactor(2, 1);
        // Hidden only after setSizes, so that the splitter has a width to remember for it.
        middle->hide();
    }
};

TEST_F(FormTest, ZoomScalesDockedPanesAndColumnsAndLaterSizesOnce)
{
    struct Case {
        const char* zoom;
        int left, middle, section0, section1, fifty;
    };
    // At 150 each length grows by half: 100 to 150, 80 to 120, 120 to 180, 90 to 135 and 50 to 75.
    // Zoom 0 gives the same numbers as 100.
    const Case cases[] = {
        {"100", 100, 80, 120, 90, 50},
        {"150", 150, 120, 180, 135, 75},
        {"0", 100, 80, 120, 90, 50},
    };
    for (const Case& c : cases) {
        setSetting(QStringLiteral("Zoom"), QString::fromLatin1(c.zoom));
        auto form = TsForm::Create<TDockedForm>(nullptr);
        // The splitter spreads its panes when it is laid out, so the sizes are read after showing
        // and after pending events.
        form->show();
        QApplication::processEvents();
        EXPECT_EQ(form->splitter->sizes().value(0), c.left) << c.zoom;
        EXPECT_EQ(form->tree->header()->sectionSize(0), c.section0) << c.zoom;
        EXPECT_EQ(form->tree->header()->sectionSize(1), c.section1) << c.zoom;
        EXPECT_EQ(form->ZoomedPixels(50), c.fifty) << c.zoom << ": a size set after construction";
        EXPECT_EQ(form->table->horizontalHeader()->font().pixelSize(), form->table->font().pixelSize())
            << c.zoom << ": the header follows its grid's font";
        // A splitter reports 0 for a hidden pane; the scaled width can be read only when it is
        // visible again.
        form->middle->show();
        QApplication::processEvents();
        EXPECT_EQ(form->splitter->sizes().value(1), c.middle) << c.zoom << ": a pane hidden while scaled";
    }
}

TEST_F(FormTest, MaskMadeAtAnotherZoomIsScaledToTheSetting)
{
    auto source = TsForm::Create<TTestForm>(nullptr);
    const QString path = exeMask(QStringLiteral("ZOOM80.txt"));
    ASSERT_TRUE(source->SaveMask(path));
    QString text = readAnsi(path);
    // Checked first, because replace() silently does nothing when the text is not there. The line
    // breaks and the indent pin the match to one whole line.
    ASSERT_TRUE(text.contains(QStringLiteral("\r\n  Zoom = 100\r\n")));
    text.replace(QStringLiteral("\r\n  Zoom = 100\r\n"), QStringLiteral("\r\n  Zoom = 80\r\n"));
    ASSERT_TRUE(text.contains(QStringLiteral("Zoom = 80")));
    writeAnsi(path, text);

    // A mask saved at 80 and opened at 100 grows by 100/80 = 1.25, which gives the same button
    // rectangle as zoom 125 on the built-in layout.
    auto form = TsForm::CreateFromMask<TTestForm>(nullptr, path);
    EXPECT_EQ(form->BT_OK->geometry(), QRect(10, 10, 100, 31)) << "scaled by 100/80";
    EXPECT_EQ(form->Zoom, 100);
}

TEST_F(FormTest, DesignAndSaveAreRefusedAtAnotherZoomOrInDesignMode)
{
    struct Case {
        const char* name;
        QString zoom;
        QString designMode;
        int command;
        QString id;
        QString text;
    };
    // Zoom 0 is refused like 125, even though it leaves the form unscaled. The design mode cases
    // run at zoom 100, so that the zoom check cannot answer first.
    const Case cases[] = {
        {"design at zoom 0", QStringLiteral("0"), {}, cmdDesignForm, QStringLiteral("SFORM_390"),
         QStringLiteral("Die Masken können nur mit Zoom 100 % designed werden!")},
        {"save at zoom 125", QStringLiteral("125"), {}, cmdSaveMask, QStringLiteral("SFORM_390"),
         QStringLiteral("Die Masken können nur mit Zoom 100 % gespeichert werden!")},
        {"design in design mode", QStringLiteral("100"), QStringLiteral("1"), cmdDesignForm, QStringLiteral("SFORM_306"),
         QStringLiteral("Die Masken können nur bei ausgeschaltetem Designmodus designed werden!")},
        {"save in design mode", QStringLiteral("100"), QStringLiteral("1"), cmdSaveMask, QStringLiteral("SFORM_317"),
         QStringLiteral("Die Masken können nur bei ausgeschaltetem Designmodus gespeichert werden!")},
    };
    for (const Case& c : cases) {
        setSetting(QStringLiteral("Zoom"), c.zoom);
        setSetting(QStringLiteral("Designmodus"), c.designMode);
        auto form = TsForm::Create<TTestForm>(nullptr);
        // A new recorder for each case, so that the count starts at zero.
        ScriptedMsgBox boxes;
        form->SysCommand(c.command); // a save dialog would block the test: the refusal must come first
        ASSERT_EQ(boxes.count(), 1) << c.name;
        EXPECT_EQ(boxes.last().id, c.id) << c.name;
        EXPECT_EQ(boxes.last().text, c.text) << c.name;
        EXPECT_EQ(boxes.last().kind, MsgKind::Warning) << c.name;
        EXPECT_EQ(boxes.last().title, QStringLiteral("Testprogramm")) << c.name;
    }
}

TEST_F(FormTest, FormMenuHoldsOneSetOfCommandsHoweverOftenItIsBuilt)
{
    struct Case {
        const char* name;
        QString designer;
        QString maskName;
        QList<int> ids;
        QString saveCaption;
    };
    // Designer 0 drops command 2, and a mask name adds 73 and 5 at the end. The save caption uses
    // the mask's file name without its extension, with -DB appended when the mask lies in the
    // client's directory.
    const Case cases[] = {
        {"built-in layout", {}, {}, {71, 1, 2, 72, 3, 4}, QStringLiteral("Bildschirm speichern")},
        {"Designer 0", QStringLiteral("0"), {}, {71, 1, 72, 3, 4}, QStringLiteral("Bildschirm speichern")},
        {"program's mask", {}, exeMask(QStringLiteral("KUNDE.txt")), {71, 1, 2, 72, 3, 4, 73, 5},
         QStringLiteral("Bildschirm \"KUNDE\" speichern")},
        {"client's mask", {}, mandMask(QStringLiteral("KUNDE.txt")), {71, 1, 2, 72, 3, 4, 73, 5},
         QStringLiteral("Bildschirm \"KUNDE-DB\" speichern")},
    };
    for (const Case& c : cases) {
        setSetting(QStringLiteral("Designer"), c.designer);
        auto form = TsForm::Create<TTestForm>(nullptr);
        // Only the name is set; no mask file is loaded here.
        form->MaskName = c.maskName;
        form->BuildSystemMenu();
        // The second build must replace the entries of the first; appended ones would double the
        // ids.
        form->BuildSystemMenu();
        EXPECT_EQ(menuIds(*form), c.ids) << c.name;
        EXPECT_EQ(menuText(*form, cmdSaveMask), c.saveCaption) << c.name;
        EXPECT_EQ(menuText(*form, cmdPrintForm), QStringLiteral("Bildschirm ausdrucken")) << c.name;
        EXPECT_EQ(menuText(*form, cmdSaveLanguage), QStringLiteral("Fremdsprache speichern")) << c.name;
    }
}

TEST_F(FormTest, StandardMaskCommandForgetsTheMaskOnlyAfterJa)
{
    for (int answer : {mrNo, mrYes}) {
        auto form = TsForm::Create<TTestForm>(nullptr);
        form->MaskName = exeMask(QStringLiteral("KUNDE.txt"));
        form->BuildSystemMenu();
        int changes = 0;
        // Counts the notifications. It refers to a local of this pass and is therefore reset at
        // the end of it.
        OnMaskChanged = [&](TsForm*) { ++changes; };
        ScriptedMsgBox boxes;
        // The answer has to be ready before the command, which asks its question at once.
        boxes.answer(answer);
        form->SysCommand(cmdBuiltInLayout);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().id, QStringLiteral("SFORM_401"));
        EXPECT_EQ(boxes.last().defaultButton, mrNo);
        // The entries follow the mask name at the time of building, so the menu is built again
        // before it is compared.
        form->BuildSystemMenu();
        if (answer == mrYes) {
            EXPECT_TRUE(form->MaskName.isEmpty());
            EXPECT_EQ(changes, 1);
            EXPECT_EQ(menuIds(*form), QList<int>({71, 1, 2, 72, 3, 4}));
            EXPECT_EQ(menuText(*form, cmdSaveMask), QStringLiteral("Bildschirm speichern"));
        } else {
            EXPECT_FALSE(form->MaskName.isEmpty());
            // After a no, neither the name nor the hook may show any trace of the command.
            EXPECT_EQ(changes, 0);
            EXPECT_TRUE(menuIds(*form).contains(cmdBuiltInLayout));
        }
        OnMaskChanged = nullptr;
    }
}

TEST_F(FormTest, FirstShowBuildsTheMenuLaterAndOnce)
{
    QList<TsForm*> firstShown;
    OnFormFirstShown = [&](TsForm* form) { firstShown << form; };
    auto form = TsForm::Create<TTestForm>(nullptr);
    form->show();
    EXPECT_TRUE(form->FormMenu()->actions().isEmpty()) << "the menu waits until the form is on screen";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Gives the queued work of the first show its turn: building the menu and calling the form's
    // own hook.
    QCoreApplication::processEvents();
    EXPECT_EQ(menuIds(*form), QList<int>({71, 1, 2, 72, 3, 4}));
    EXPECT_EQ(form->afterFirstShowCalls, 1);

    form->hide();
    // A second show must repeat nothing: the call count stays at 1, the print command appears
    // once, and the global hook has seen the form once.
    form->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->afterFirstShowCalls, 1);
    EXPECT_EQ(menuIds(*form).count(cmdPrintForm), 1);
    EXPECT_EQ(firstShown, QList<TsForm*>({form.get()}));
}

TEST_F(FormTest, FormMenuOpensOnARightClickOutsideControlsAndOnCtrlShiftF10)
{
    auto form = TsForm::Create<TTestForm>(nullptr);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The menu is filled only after the first show, so pending events are handled before it is
    // used.
    QCoreApplication::processEvents();
    QMenu* menu = form->FormMenu();

    const QPoint onButton(5, 5); // in the button's own coordinates
    const QPoint onForm(300, 70);
    // Makes sure that the point really is bare form; over a control, the second case would test
    // the same as the first.
    ASSERT_EQ(form->childAt(onForm), nullptr);

    struct Case {
        const char* name;
        std::function<void()> act;
        bool opens;
    };
    const Case cases[] = {
        {"right click on a control", [&] {
             // The event is built by hand and sent directly, so the menu's state is settled when
             // sendEvent returns. It carries the position in the control's own and in screen
             // coordinates.
             QContextMenuEvent event(QContextMenuEvent::Mouse, onButton, form->BT_OK->mapToGlobal(onButton));
             QApplication::sendEvent(form->BT_OK, &event);
         }, false},
        {"right click on the form", [&] {
             QContextMenuEvent event(QContextMenuEvent::Mouse, onForm, form->mapToGlobal(onForm));
             QApplication::sendEvent(form.get(), &event);
         }, true},
        {"Ctrl+Shift+F10", [&] { QTest::keyClick(form->ED_Name, Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier); },
         true},
    };
    for (const Case& c : cases) {
        // Each case starts with the focus in the same control, from which the key combination must
        // reach the form.
        form->ED_Name->setFocus();
        c.act();
        EXPECT_EQ(menu->isVisible(), c.opens) << c.name;
        // Closed again, so that the next case does not find the menu still open.
        menu->hide();
    }
}

TEST_F(FormTest, FirstEscapeFocusesTheFirstControlAndTheSecondCloses)
{
    auto form = TsForm::Create<TTestForm>(nullptr);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Keyboard focus needs an active window, which showing the form alone does not promise in a
    // test run.
    QApplication::setActiveWindow(form.get());
    // Starts on a control other than the first in tab order; from the first one, Escape would
    // close at once.
    form->ED_Name->setFocus();
    ASSERT_EQ(form->focusWidget(), form->ED_Name);

    QTest::keyClick(form->ED_Name, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->focusWidget(), form->BT_OK) << "BT_OK comes first in tab order";

    QTest::keyClick(form->BT_OK, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

TEST_F(FormTest, EscapeClosesAtOnceWithoutAControlThatTakesTheFocus)
{
    // A form without any controls, so there is nothing for a first Escape to focus.
    struct Empty : TsForm {
        Empty(QWidget* owner) : TsForm(owner) {}
    };
    auto form = TsForm::Create<Empty>(nullptr);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::keyClick(form.get(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(FormTest, FormDestroyedHookSeesEveryForm)
{
    QList<TsForm*> destroyed;
    OnFormDestroyed = [&](TsForm* form) { destroyed << form; };
    auto form = TsForm::Create<TTestForm>(nullptr);
    // Kept for the comparison only; after reset() the pointer must not be dereferenced.
    TsForm* address = form.get();
    form.reset();
    EXPECT_EQ(destroyed, QList<TsForm*>({address}));
}

TEST(FormPrinting, ImageIsConvertedToPrinterPixelsAndFittedToThePage)
{
    struct Case {
        const char* name;
        QSize image;
        QSize page;
        QSize expected;
    };
    // Screen pixels become printer pixels by 600/96 = 6.25, so 400 x 300 gives 2500 x 1875. An
    // image of 1000 x 2000 gives 6250 x 12500, shrinks to 4800 x 9600 for the width and then to
    // 3000 x 6000 for the height. Both steps keep the proportions, and an image that fits is not
    // enlarged.
    const Case cases[] = {
        {"fits", {400, 300}, {4800, 6000}, {2500, 1875}},
        {"too wide", {1000, 100}, {4800, 6000}, {4800, 480}},
        {"too tall", {100, 1000}, {4800, 6000}, {600, 6000}},
        {"too wide, then still too tall", {1000, 2000}, {4800, 6000}, {3000, 6000}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TsForm::PrintSizeOnPage(c.image, {96, 96}, {600, 600}, c.page), c.expected) << c.name;
    // Here 100 pixels give 625 across at 600 dots per inch, but 312.5 down at 300, and the
    // fraction is dropped.
    EXPECT_EQ(TsForm::PrintSizeOnPage({100, 100}, {96, 96}, {600, 300}, {10000, 10000}), QSize(625, 312))
        << "each direction by its own resolution";
}

TEST_F(FormTest, FormImageIsPrintedOnOnePage)
{
    auto form = TsForm::Create<TTestForm>(nullptr);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QImage image = form->CaptureWindow();
    ASSERT_FALSE(image.isNull());
    // The captured image must cover at least the form's client area, whose size width() and
    // height() give.
    EXPECT_GE(image.width(), form->width());
    EXPECT_GE(image.height(), form->height());
    SaveScreenshot(form.get(), QStringLiteral("test-form.png"));

    const QString pdf = exeDir.filePath(QStringLiteral("form.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    // Writing to a PDF file takes the same path through QPrinter without needing a printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    TsForm::PrintImage(printer, image, {96, 96});
    // A file that was only created, with nothing drawn into it, stays below this size.
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
}

TEST_F(FormTest, PrintCommandCopiesTheImageAndAsksForThePrinter)
{
    auto form = TsForm::Create<TTestForm>(nullptr);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Emptied first, so that an image found afterwards can only come from the command.
    QGuiApplication::clipboard()->clear();
    bool asked = false;
    WhenModal<QPrintDialog>([&](QPrintDialog* dialog) {
        asked = true;
        EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintToFile));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "no hourglass over the dialog";
        // Ends the modal loop; until then the print command does not return.
        dialog->reject();
    });
    form->SysCommand(cmdPrintForm);
    EXPECT_TRUE(asked);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The image is on the clipboard even though printing was cancelled.
    EXPECT_GE(QGuiApplication::clipboard()->image().width(), form->width());
}

TEST_F(FormTest, SaveCommandsAskForTheFileAndWriteIt)
{
    struct Case {
        const char* name;
        int command;
        QString directory;
        QString proposed;
        QString title;
        QString chosen;
    };
    // The proposed name is the form's class name, with .DEU added before the extension for a
    // language file. Each command starts in its own directory, and the chosen name differs from
    // the proposed one, so that the typed path is what counts.
    const Case cases[] = {
        {"save mask", cmdSaveMask, mandDir.filePath(QStringLiteral("Masken")), QStringLiteral("TTestForm.txt"),
         QStringLiteral("Maske speichern unter..."), mandMask(QStringLiteral("NEU.txt"))},
        {"save language file", cmdSaveLanguage, exeDir.filePath(QStringLiteral("Sprachen")),
         QStringLiteral("TTestForm.DEU.txt"), QStringLiteral("Fremdsprache speichern unter..."),
         languageFile(QStringLiteral("NEU.ENG.txt"))},
    };
    for (const Case& c : cases) {
        // The dialog can open in the directory only if it exists.
        ASSERT_TRUE(QDir().mkpath(c.directory));
        auto form = TsForm::Create<TTestForm>(nullptr);
        bool asked = false;
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            asked = true;
            EXPECT_EQ(dialog->windowTitle(), c.title) << c.name;
            // Canonical paths resolve symbolic links, which a temporary directory may contain.
            EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(c.directory).canonicalPath()) << c.name;
            EXPECT_EQ(QFileInfo(dialog->selectedFiles().value(0)).fileName(), c.proposed) << c.name;
            // As the user types a path into the name field and presses Enter.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // Leaves only this callback, not the test around it.
            ASSERT_NE(name, nullptr);
            name->setText(c.chosen);
            QTest::keyClick(name, Qt::Key_Return);
        });
        form->SysCommand(c.command);
        EXPECT_TRUE(asked) << c.name;
        EXPECT_TRUE(QFileInfo::exists(c.chosen)) << c.name;
        // Saving a mask also makes it the form's current mask, held as an absolute path. For the
        // language file, only its existence is checked.
        if (c.command == cmdSaveMask) {
            EXPECT_EQ(form->MaskName, QFileInfo(c.chosen).absoluteFilePath()) << c.name;
        }
    }
}

} // namespace
