#pragma once
// Message boxes driven by a code string ("?_JN", "!O"). MsgBox decodes the code and
// hands a request to the installed presenter: the Qt presenter shows a QMessageBox,
// tests install a scripted one. The texts come through the text ids (TextIds).

#include "basis/Exceptions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

enum class MsgKind { Plain, Error, Information, Confirmation, Warning };

// Result numbers of the buttons.
enum MsgResult : int { mrOk = 1, mrCancel = 2, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7, mrAll = 8 };

struct MsgBoxRequest {
    QString code;          // as given by the caller
    MsgKind kind = MsgKind::Plain;
    QList<int> buttons;    // result numbers in the fixed order Yes, No, OK, Cancel, Retry, Ignore, All
    int defaultButton = 0; // result number of the default button
    int escapeButton = 0;  // result number that Escape answers (closing the box gives mrCancel)
    bool explicitDefault = false; // the code chose the default with "_"
    QString title;         // the caption actually shown
    QString text;          // looked up, escaped and formatted
    QString id;            // upper case; empty shows no id label
    QString detail;        // shown below the text, such as the database server's own message
};

// Decodes the code string and the texts; no window involved.
MsgBoxRequest BuildMsgBoxRequest(const QString& code, const QVariant& title, const QVariant& text,
                                 const QString& id, const QVariantList& args = {}, int argsHigh = -1);

class MsgBoxPresenter {
public:
    virtual ~MsgBoxPresenter() = default;
    // Shows the box and returns the result number of the button chosen.
    virtual int present(const MsgBoxRequest& request) = 0;
};

// The presenter is not owned; nullptr restores the default. Without any presenter
// installed MsgBox answers with the default button and shows nothing. A presenter set
// on a thread other than the application's serves that thread alone.
void SetMsgBoxPresenter(MsgBoxPresenter* presenter);
MsgBoxPresenter* CurrentMsgBoxPresenter();

int MsgBox(const QString& code, const QVariant& title, const QVariant& text, const QString& id = {},
           const QVariantList& args = {}, int argsHigh = -1);
// Shows a caught exception: its message as it stands (already translated), its id and
// its detail.
int ShowError(const QString& code, const QVariant& title, const Exception& error);
