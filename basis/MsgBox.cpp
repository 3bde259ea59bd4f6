#include "basis/MsgBox.h"

#include "basis/BasisDefs.h"
#include "basis/TextHelpers.h"

#include <QCoreApplication>
#include <QThread>

#include <array>

// ---------------------------------------------------------------- message box codes

namespace {

struct ButtonLetter {
    QChar letter;
    int result;
};

// The fixed order in which buttons appear, whatever the order of the letters.
constexpr std::array<ButtonLetter, 7> kButtonOrder = {{
    {QLatin1Char('J'), mrYes},
    {QLatin1Char('N'), mrNo},
    {QLatin1Char('O'), mrOk},
    {QLatin1Char('A'), mrCancel},
    {QLatin1Char('W'), mrRetry},
    {QLatin1Char('I'), mrIgnore},
    {QLatin1Char('L'), mrAll},
}};

MsgKind takeKind(QString& code)
{
    if (code.isEmpty())
        return MsgKind::Plain;
    MsgKind kind = MsgKind::Plain;
    switch (code[0].unicode()) {
    case 'X': kind = MsgKind::Error; break;
    case '*': kind = MsgKind::Information; break;
    case '?': kind = MsgKind::Confirmation; break;
    case '!': kind = MsgKind::Warning; break;
    default: return MsgKind::Plain;
    }
    code.remove(0, 1);
    return kind;
}

QList<int> buttonsOf(const QString& letters)
{
    QList<int> buttons;
    for (const ButtonLetter& b : kButtonOrder) {
        if (letters.contains(b.letter))
            buttons.append(b.result);
    }
    if (buttons.isEmpty())
        buttons.append(mrOk);
    return buttons;
}

// The dialog's own choice: OK, else Yes, else Retry. With none of them the
// focus starts on the first button, so Enter answers that one.
int standardDefault(const QList<int>& buttons)
{
    for (const int candidate : {int(mrOk), int(mrYes), int(mrRetry)}) {
        if (buttons.contains(candidate))
            return candidate;
    }
    return buttons.first();
}

// Cancel, else No, else OK; 0 when Escape has no button to answer.
int standardEscape(const QList<int>& buttons)
{
    for (const int candidate : {int(mrCancel), int(mrNo), int(mrOk)}) {
        if (buttons.contains(candidate))
            return candidate;
    }
    return 0;
}

} // namespace

MsgBoxRequest BuildMsgBoxRequest(const QString& code, const QVariant& title, const QVariant& text, const QString& id,
                                 const QVariantList& args, int argsHigh)
{
    MsgBoxRequest request;
    request.code = code;
    QString rest = code.isEmpty() ? QStringLiteral("*O") : code.toUpper();
    request.kind = takeKind(rest);
    const qsizetype underscore = rest.indexOf(QLatin1Char('_'));
    if (underscore >= 0)
        rest.remove(underscore, 1);
    request.buttons = buttonsOf(rest);
    request.defaultButton = standardDefault(request.buttons);
    request.escapeButton = standardEscape(request.buttons);
    // "_" counts characters, and the count picks a button: with the letters in
    // button order it stands right before the default one. A count past the last
    // button keeps the dialog's own default rather than leaving none.
    if (underscore >= 0 && underscore < request.buttons.size()) {
        request.defaultButton = request.buttons[underscore];
        request.explicitDefault = true;
    }
    request.id = id.toUpper();
    request.text = TextByIdFmt(VarToStr(text), request.id, args, argsHigh);
    const QString titleText = VarToStr(title);
    if (!titleText.isEmpty())
        request.title = titleText;
    else if (BasisDefs != nullptr)
        request.title = BasisDefs->GetValue(QStringLiteral("ProgTitle"));
    return request;
}

// ---------------------------------------------------------------- presenter

namespace {

// Boxes are the windows' thread's. Work that runs on another thread (a check on the
// background worker that collects its messages) installs a presenter for its own
// thread only, so that it neither takes the boxes of the windows' thread nor opens a
// window itself; such a thread has none unless it installs one.
MsgBoxPresenter* installedPresenter = nullptr;
thread_local MsgBoxPresenter* threadPresenter = nullptr;

MsgBoxPresenter*& presenterOfThisThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return installedPresenter;
    return threadPresenter;
}

} // namespace

void SetMsgBoxPresenter(MsgBoxPresenter* presenter) { presenterOfThisThread() = presenter; }

MsgBoxPresenter* CurrentMsgBoxPresenter() { return presenterOfThisThread(); }

int MsgBox(const QString& code, const QVariant& title, const QVariant& text, const QString& id, const QVariantList& args,
           int argsHigh)
{
    const MsgBoxRequest request = BuildMsgBoxRequest(code, title, text, id, args, argsHigh);
    MsgBoxPresenter* presenter = CurrentMsgBoxPresenter();
    if (presenter == nullptr)
        return request.defaultButton;
    return presenter->present(request);
}

int ShowError(const QString& code, const QVariant& title, const Exception& error)
{
    // The message was looked up when it was thrown; looking it up again by its id
    // would lose its arguments, so the id is only shown.
    MsgBoxRequest request = BuildMsgBoxRequest(code, title, QString(), {});
    request.text = error.message();
    request.id = error.id().toUpper();
    request.detail = error.detail();
    MsgBoxPresenter* presenter = CurrentMsgBoxPresenter();
    if (presenter == nullptr)
        return request.defaultButton;
    return presenter->present(request);
}
