/*
 * Runs commands through RunUserCommand and checks the outcome it returns together with the message
 * box it shows. A scripted presenter records the boxes, so no window opens. The second test uses a
 * presenter that itself throws, to show that the caller still gets a plain result.
 */
#include "basis/CallbackGuard.h"
#include "basis/Exceptions.h"
#include "basis/MsgBox.h"
#include "basis/TextIds.h"
#include "tests/support/ScriptedMsgBox.h"

#include <gtest/gtest.h>

#include "tests/basis/BasisTestUtil.h"

#include <functional>
#include <stdexcept>

namespace {

TEST(CommandBarrier, ACommandEndsDoneAbortedOrFailedWithItsErrorShown)
{
    struct Case {
        const char* what;
        std::function<void()> command;
        CommandOutcome outcome;
        const char* text; // the box shown; nullptr: none
        const char* id;
    };
    const Case cases[] = {
        {"done", [] {}, CommandOutcome::Done, nullptr, ""},
        {"silent abort", [] { Abort(); }, CommandOutcome::Aborted, nullptr, ""},
        {"translated error", [] { throw ErrorById(u8("Kein Einfügen möglich"), u8("sTable_1078")); },
         CommandOutcome::Failed, "Kein Einfügen möglich", "STABLE_1078"},
        {"standard exception", [] { throw std::runtime_error("kaputt"); }, CommandOutcome::Failed, "kaputt", ""},
        {"anything else", [] { throw 42; }, CommandOutcome::Failed, "Unknown error", ""},
    };
    // Each case has a fresh ScriptedMsgBox, so the counts start at 0 and a box of one case cannot
    // satisfy the next.
    for (const Case& c : cases) {
        ScriptedMsgBox boxes;
        EXPECT_EQ(RunUserCommand(c.command), c.outcome) << c.what;
        if (!c.text) {
            EXPECT_EQ(boxes.count(), 0) << c.what;
            continue;
        }
        ASSERT_EQ(boxes.count(), 1) << c.what;
        EXPECT_EQ(boxes.last().kind, MsgKind::Error) << c.what;
        EXPECT_EQ(boxes.last().text, u8(c.text)) << c.what;
        // The box carries the id in upper case: sTable_1078 arrives as STABLE_1078.
        EXPECT_EQ(boxes.last().id, u8(c.id)) << c.what;
    }
}

// A presenter that cannot show anything.
class FailingPresenter : public MsgBoxPresenter {
public:
    int present(const MsgBoxRequest&) override { throw std::runtime_error("no screen"); }
};

TEST(CommandBarrier, NothingLeavesItEvenWhenTheBoxCannotBeShown)
{
    FailingPresenter presenter;
    MsgBoxPresenter* previous = CurrentMsgBoxPresenter();
    SetMsgBoxPresenter(&presenter);
    // A failing EXPECT goes on, so the previous presenter is put back below; the local one must
    // not stay registered after the test.
    EXPECT_EQ(RunUserCommand([] { throw ErrorById(u8("Fehler"), u8("x_1")); }), CommandOutcome::Failed);
    SetMsgBoxPresenter(previous);
}

} // namespace
