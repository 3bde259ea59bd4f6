/*
 * Follows a message from its short code and text id to the box on screen. The first tests check
 * the decoded request and the presenter's answer, the next the translation of texts and errors,
 * and the last drive real Qt boxes with keys and read their widgets. The registry and the
 * presenter are shared state, so tests that change them put them back.
 */
#include "basis/TextHelpers.h"
#include "basis/BasisDefs.h"
#include "basis/Codec.h"
#include "basis/MsgBox.h"
#include "basis/widgets/QtMsgBoxPresenter.h"
#include "basis/TextIds.h"
#include "tests/support/ScriptedMsgBox.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/basis/BasisTestUtil.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Keeps the global registry as the other tests expect it.
class RegistryScope {
public:
    RegistryScope() : saved_(BasisDefs->SettingList.lines()) {}
    ~RegistryScope()
    {
        // The settings return to their saved lines, but the translation list is emptied, not
        // restored: tests are expected to start without translations.
        BasisDefs->SettingList.lines() = saved_;
        BasisDefs->NamedList(QStringLiteral("SprachDatei")).clear();
    }

private:
    QStringList saved_;
};

TEST(MsgBoxCode, DecodesKindButtonsDefaultAndEscape)
{
    struct Case {
        const char* code;
        MsgKind kind;
        QList<int> buttons;
        int defaultButton;
        int escapeButton;
    };
    // The underscore marks the default by its place among the letters: ?J_N stands before the
    // second button and picks no, ?_JN picks yes. Without a valid mark OK goes before yes, as LOJ
    // shows. Escape takes cancel, else no, else OK, and 0 means that no button answers it.
    const Case cases[] = {
        {"!O", MsgKind::Warning, {mrOk}, mrOk, mrOk},
        {"!o", MsgKind::Warning, {mrOk}, mrOk, mrOk},
        {"!", MsgKind::Warning, {mrOk}, mrOk, mrOk},
        {"*O", MsgKind::Information, {mrOk}, mrOk, mrOk},
        {"", MsgKind::Information, {mrOk}, mrOk, mrOk},
        {"!JN", MsgKind::Warning, {mrYes, mrNo}, mrYes, mrNo},
        {"?JN", MsgKind::Confirmation, {mrYes, mrNo}, mrYes, mrNo},
        {"?_JN", MsgKind::Confirmation, {mrYes, mrNo}, mrYes, mrNo},
        {"?J_N", MsgKind::Confirmation, {mrYes, mrNo}, mrNo, mrNo},
        {"_JN?", MsgKind::Plain, {mrYes, mrNo}, mrYes, mrNo},
        {"?_JNA", MsgKind::Confirmation, {mrYes, mrNo, mrCancel}, mrYes, mrCancel},
        {"?JN_A", MsgKind::Confirmation, {mrYes, mrNo, mrCancel}, mrCancel, mrCancel},
        {"XO", MsgKind::Error, {mrOk}, mrOk, mrOk},
        {"xwia", MsgKind::Error, {mrCancel, mrRetry, mrIgnore}, mrRetry, mrCancel},
        {"NJ", MsgKind::Plain, {mrYes, mrNo}, mrYes, mrNo},     // letters in any order, buttons in fixed order
        {"LOJ", MsgKind::Plain, {mrYes, mrOk, mrAll}, mrOk, mrOk},
        {"?", MsgKind::Confirmation, {mrOk}, mrOk, mrOk},
        {"IL", MsgKind::Plain, {mrIgnore, mrAll}, mrIgnore, 0}, // no standard default: the first has the focus
        {"?JN___", MsgKind::Confirmation, {mrYes, mrNo}, mrYes, mrNo},
        {"?JNA_", MsgKind::Confirmation, {mrYes, mrNo, mrCancel}, mrYes, mrCancel}, // past the last button
        {"Q#9", MsgKind::Plain, {mrOk}, mrOk, mrOk},
    };
    for (const Case& c : cases) {
        // Builds the request without showing it, so no presenter is involved.
        const MsgBoxRequest r = BuildMsgBoxRequest(u8(c.code), u8("T"), u8("Text"), {});
        EXPECT_EQ(r.code, u8(c.code));
        EXPECT_EQ(int(r.kind), int(c.kind)) << c.code;
        EXPECT_EQ(r.buttons, c.buttons) << c.code;
        EXPECT_EQ(r.defaultButton, c.defaultButton) << c.code;
        EXPECT_EQ(r.escapeButton, c.escapeButton) << c.code;
    }
}

TEST(MsgBoxCode, AsksThePresenterAndReturnsItsAnswer)
{
    RegistryScope registry;
    ScriptedMsgBox boxes;
    // Covers one box; the second call finds no scripted answer left and gets its default button.
    boxes.answer(mrNo);
    EXPECT_EQ(MsgBox(u8("?_JN"), u8("Frage"), u8("Wirklich löschen?"), u8("selektion_115")), mrNo);
    EXPECT_EQ(MsgBox(u8("?J_N"), u8("Frage"), u8("Noch einmal?"), u8("selektion_116")), mrNo); // the default
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.boxes()[0].id, u8("SELEKTION_115"));
    EXPECT_EQ(boxes.boxes()[0].text, u8("Wirklich löschen?"));
    // The flag records that the code contained a usable underscore, even though ?JN would have yes
    // as its default too.
    EXPECT_TRUE(boxes.boxes()[0].explicitDefault);

    // With no presenter set, MsgBox returns the default button and shows nothing.
    SetMsgBoxPresenter(nullptr);
    EXPECT_EQ(MsgBox(u8("?J_N"), {}, u8("ohne Anzeige"), {}), mrNo);
}

// Work on another thread that collects its boxes takes none of the windows' thread,
// and without a presenter of its own it shows nothing.
TEST(MsgBoxCode, APresenterSetOnAnotherThreadServesThatThreadAlone)
{
    RegistryScope registry;
    ScriptedMsgBox boxes;
    boxes.answer(mrNo);
    int unpresented = 0, collectedAnswer = 0;
    std::thread other([&] {
        // Asked before the thread has set a presenter, although one is set on the main thread.
        unpresented = MsgBox(u8("?J_N"), {}, u8("niemand sieht es"), {});
        ScriptedMsgBox collected;
        collected.answer(mrCancel);
        collectedAnswer = MsgBox(u8("?JN"), {}, u8("gesammelt"), {});
        EXPECT_EQ(collected.count(), 1);
    });
    // The results are written by the other thread and read only after the join, so they need no
    // lock.
    other.join();
    EXPECT_EQ(unpresented, mrNo) << "the default button, without a window";
    EXPECT_EQ(collectedAnswer, mrCancel);
    EXPECT_EQ(boxes.count(), 0);
    // The presenter set on the other thread has not replaced the one of this thread.
    EXPECT_EQ(CurrentMsgBoxPresenter(), &boxes);
    EXPECT_EQ(MsgBox(u8("?J_N"), {}, u8("hier"), {}), mrNo);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, u8("hier"));
}

TEST(MsgBoxCode, CaptionFallsBackToProgTitle)
{
    RegistryScope registry;
    struct Case {
        QVariant title;
        const char* progTitle;
        const char* expected;
    };
    // The title is a QVariant: an empty text and a null both fall back to ProgTitle, while the
    // number 42 is a title and becomes text.
    const Case cases[] = {
        {u8("Eigener Titel"), "Programm", "Eigener Titel"},
        {u8(""), "Programm", "Programm"},
        {QVariant(), "Programm", "Programm"},
        {u8(""), "", ""},
        {42, "Programm", "42"},
    };
    for (const Case& c : cases) {
        BasisDefs->SetValue(QStringLiteral("ProgTitle"), u8(c.progTitle));
        EXPECT_EQ(BuildMsgBoxRequest(u8("!O"), c.title, u8("x"), {}).title, u8(c.expected)) << c.expected;
    }
}

TEST(TextLookup, EscapesFormattingAndTranslations)
{
    RegistryScope registry;
    const QString mark(FieldMark), end(RecordMark);
    NameValueList& translations = BasisDefs->NamedList(QStringLiteral("SprachDatei"));
    // An entry holds the id, a text that is not compared here and the translation, separated by
    // field marks; what follows the record mark is ignored. The entry for sForm_320 ends before a
    // translation, so the standard text is used.
    translations.lines() = {
        u8("sForm_310") + mark + u8("any") + mark + u8("Translated\\nline") + end + u8("rest"),
        u8("sForm_317") + mark + u8("any") + mark + end,
        u8("sForm_317") + mark + u8("second") + mark + u8("never reached"),
        u8("sForm_320") + mark + u8("too short"),
    };
    struct Case {
        const char* text;
        const char* id;
        QVariantList args;
        int argsHigh;
        QString expected;
    };
    // The escapes stand as two characters in the text: \n becomes CR LF, \t a tab and \x the field
    // mark. The number is the index of the last argument, so 1 means two arguments and -1 none, in
    // which case a percent sign stays as it is. Ids match in any letter case.
    const Case cases[] = {
        {"Zeile 1\\nZeile 2", "", {}, -1, u8("Zeile 1\r\nZeile 2")},
        {"a\\tb\\xc", "", {}, -1, u8("a\tb") + mark + u8("c")},
        {"100% sicher", "", {}, -1, u8("100% sicher")},
        {"Satz %d von %d", "x_1", {3, 7}, 1, u8("Satz 3 von 7")},
        {"Standard", "SFORM_310", {}, -1, u8("Translated\r\nline")},
        {"Standard", "sform_317", {}, -1, u8("Standard")}, // the first line wins even when it is empty
        {"Standard", "sForm_320", {}, -1, u8("Standard")},
        {"Standard", "sForm_999", {}, -1, u8("Standard")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextByIdFmt(u8(c.text), u8(c.id), c.args, c.argsHigh), c.expected) << c.text << " " << c.id;

    // With an empty language the list is not consulted: sForm_310 keeps its standard text although
    // a translation is there.
    BasisDefs->SetValue(QStringLiteral("Sprache"), QString());
    EXPECT_EQ(TextById(u8("Standard"), u8("sForm_310")), u8("Standard"));
}

TEST(TextLookup, ErrorsCarryTheirTranslatedTextIdAndDetail)
{
    RegistryScope registry;
    BasisDefs->SetValue(QStringLiteral("Sprache"), QStringLiteral("ENG"));
    const QString mark(FieldMark);
    BasisDefs->NamedList(QStringLiteral("SprachDatei")).lines() = {
        u8("file_2") + mark + u8("any") + mark + u8("File \"%1\" cannot be written: %2"),
    };
    // Arguments go in once: a "%2" inside the first stays as it is.
    const Exception error = ErrorById(u8("Datei \"%1\" kann nicht geschrieben werden: %2"), u8("file_2"),
                                      {u8("a%2b.sel"), u8("Disk full")}, u8("Einzelheit"));
    // The translated text was filled in, and the %2 inside the file name did not take the second
    // argument.
    EXPECT_EQ(error.message(), u8("File \"a%2b.sel\" cannot be written: Disk full"));
    EXPECT_EQ(error.id(), u8("file_2"));
    EXPECT_EQ(error.detail(), u8("Einzelheit"));
    // what() gives the UTF-8 text with the detail on a second line, while message() leaves the
    // detail out.
    EXPECT_EQ(QString::fromUtf8(error.what()), error.message() + u8("\nEinzelheit"));
    // A placeholder without an argument and a lone percent sign both stay.
    EXPECT_EQ(TextByIdArgs(u8("%1 von %2, %3 fehlt, 100%"), u8("x_1"), {u8("3"), u8("7")}),
              u8("3 von 7, %3 fehlt, 100%"));

    // Shown as it stands: the id is not looked up again, which would lose the arguments.
    ScriptedMsgBox boxes;
    ShowError(u8("XO"), u8("Titel"), error);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().kind, MsgKind::Error);
    EXPECT_EQ(boxes.last().text, error.message());
    EXPECT_EQ(boxes.last().id, u8("FILE_2"));
    EXPECT_EQ(boxes.last().detail, u8("Einzelheit"));
    const EDatabaseError database(u8("Die SQL-Anweisung kann nicht ausgeführt werden"), u8("fbclient_23"),
                                  u8("violation of PRIMARY or UNIQUE KEY constraint \"PK_<K>\""), -803);
    ShowError(u8("XO"), u8("Titel"), database);
    EXPECT_EQ(boxes.last().text, database.message());
    // For a database error the server's own text is shown as the detail of the box, below the
    // translated message.
    EXPECT_EQ(boxes.last().detail, database.serverMessage());
    EXPECT_EQ(database.sqlCode(), -803);
}

// Runs check on the box the presenter shows, then lets finish end it.
int showRealBox(const QString& code, const QString& id, const std::function<void(QMessageBox&)>& check,
                const std::function<void(QMessageBox&)>& finish)
{
    QtMsgBoxPresenter presenter;
    MsgBoxPresenter* previous = CurrentMsgBoxPresenter();
    SetMsgBoxPresenter(&presenter);
    bool seen = false;
    // The box runs its own event loop inside MsgBox, which does not return until the box ends. The
    // check is therefore queued first and runs inside that loop once the box is up.
    QTimer::singleShot(0, [&] {
        // The box is created inside the presenter, so it can only be found as the active modal
        // widget.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            ADD_FAILURE() << "no message box shown for " << code.toStdString();
            return;
        }
        seen = true;
        check(*box);
        finish(*box);
        // Whatever finish did, the box must end so that the test goes on.
        if (box->isVisible())
            QTimer::singleShot(0, box, [box] { box->done(0); });
    });
    const int result = MsgBox(code, u8("Titel"), u8("Eine Meldung\\nmit zwei Zeilen"), id);
    SetMsgBoxPresenter(previous);
    // Without this a box that never appeared could pass, if the returned value happened to be the
    // expected one.
    EXPECT_TRUE(seen);
    return result;
}

QStringList captionsLeftToRight(QMessageBox& box)
{
    QList<QAbstractButton*> buttons = box.buttons();
    // buttons() does not promise the order on screen, which depends on the platform's layout, so
    // the captions are sorted by their x position in global coordinates.
    std::sort(buttons.begin(), buttons.end(),
              [](QAbstractButton* a, QAbstractButton* b) { return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x(); });
    QStringList captions;
    for (QAbstractButton* button : buttons)
        captions.append(button->text());
    return captions;
}

TEST(QtMsgBox, ShowsButtonsInOrderWithDefaultEscapeAndIdLabel)
{
    // The code names no before yes, yet the buttons must appear in the fixed order yes, no,
    // cancel.
    const int result = showRealBox(
        u8("?NJ_A"), u8("selektion_115"),
        [](QMessageBox& box) {
            EXPECT_EQ(box.windowTitle(), u8("Titel"));
            EXPECT_EQ(box.text(), u8("Eine Meldung\nmit zwei Zeilen"));
            EXPECT_EQ(box.icon(), QMessageBox::Question);
            EXPECT_EQ(captionsLeftToRight(box), (QStringList{u8("&Ja"), u8("&Nein"), u8("Abbrechen")}));
            // "_" at the third place of "NJ_A" picks the third button.
            ASSERT_NE(box.defaultButton(), nullptr);
            // A button's object name is the prefix followed by its result number, which ties the
            // widget to the value MsgBox returns.
            EXPECT_EQ(box.defaultButton()->objectName(), MsgBoxButtonPrefix + QString::number(mrCancel));
            ASSERT_NE(box.escapeButton(), nullptr);
            EXPECT_EQ(box.escapeButton()->objectName(), MsgBoxButtonPrefix + QString::number(mrCancel));

            auto* label = box.findChild<QLabel*>(MsgBoxIdLabelName);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), u8("SELEKTION_115"));
            EXPECT_TRUE(label->isVisible());
            EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0x4E, 0x76, 0x9E));
            const QFont normal = QApplication::font(label);
            // The id is set at 80 percent of the normal size, rounded and at least 1: 10 points
            // give 8, and 9 points give 7.2 and so 7.
            EXPECT_EQ(label->font().pointSize(), std::max(1, int(std::lround(normal.pointSizeF() * 0.8))));
            EXPECT_EQ(label->x(), 16);
            // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge,
            // which lies 4 pixels above the lower border of the box.
            EXPECT_EQ(label->geometry().bottom() + 1, box.height() - 4);
            for (QAbstractButton* button : box.buttons())
                EXPECT_FALSE(label->geometry().intersects(button->geometry())) << button->text().toStdString();
        },
        [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(result, mrCancel);
}

TEST(QtMsgBox, TheDetailStandsBelowTheTextAsPlainText)
{
    QtMsgBoxPresenter presenter;
    MsgBoxRequest request = BuildMsgBoxRequest(u8("XO"), u8("Titel"), u8("Die SQL-Anweisung kann nicht ausgeführt werden"), {});
    request.detail = u8("violation of constraint \"<b>PK</b>\"\r\nat line 2");
    // The dialog is created but never shown; its widgets can be read without an event loop.
    const std::unique_ptr<QMessageBox> box(CreateMsgBoxDialog(request, nullptr));
    // The CR LF of the server's text arrives as a single line feed.
    EXPECT_EQ(box->informativeText(), u8("violation of constraint \"<b>PK</b>\"\nat line 2"));
    // This is the object name that Qt itself gives the label, so a Qt that names it otherwise
    // would fail at the assertion below.
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(label, nullptr);
    // As plain text the <b> of a server message is displayed literally and not taken as markup.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST(QtMsgBox, KeysAndClosingGiveTheRuleResults)
{
    struct Case {
        const char* code;
        const char* action; // "escape", "enter", "close", "escape+close"
        int expected;
    };
    // Closing the window is not the same as Escape: for ?JN Escape answers no, but closing gives
    // cancel, which is not among the buttons. For W alone Enter gives retry, the first button.
    const Case cases[] = {
        {"?JN", "escape", mrNo},
        {"?J_N", "enter", mrNo},
        {"?JN", "enter", mrYes},
        {"?JN", "close", mrCancel},
        {"*O", "escape", mrOk},
        {"IL", "escape+close", mrCancel}, // Escape has no button to answer
        {"W", "enter", mrRetry},
    };
    for (const Case& c : cases) {
        const QString action = u8(c.action);
        const int result = showRealBox(
            u8(c.code), {},
            [](QMessageBox& box) { EXPECT_EQ(box.findChild<QLabel*>(MsgBoxIdLabelName), nullptr); },
            [action](QMessageBox& box) {
                // The action is matched by its start and its end, so escape+close sends the key
                // first and then closes the box.
                if (action.startsWith(u8("escape")))
                    QTest::keyClick(&box, Qt::Key_Escape);
                if (action == u8("enter"))
                    QTest::keyClick(&box, Qt::Key_Return);
                if (action.endsWith(u8("close"))) {
                    // For escape+close this proves that Escape left the box open, so the result
                    // comes from closing it.
                    EXPECT_TRUE(box.isVisible());
                    box.close();
                }
            });
        EXPECT_EQ(result, c.expected) << c.code << " " << c.action;
    }
}

} // namespace
