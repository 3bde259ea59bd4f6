/*
 * Takes over as the message box presenter on construction and puts back the one it replaced, so
 * nested instances must end in reverse order.
 */
#include "tests/support/ScriptedMsgBox.h"

ScriptedMsgBox::ScriptedMsgBox() : previous_(CurrentMsgBoxPresenter()) { SetMsgBoxPresenter(this); }

ScriptedMsgBox::~ScriptedMsgBox() { SetMsgBoxPresenter(previous_); }

int ScriptedMsgBox::present(const MsgBoxRequest& request)
{
    boxes_.append(request);
    return answers_.isEmpty() ? request.defaultButton : answers_.dequeue();
}
