#pragma once
// The message box presenter of the running program: a QMessageBox with the
// German captions, the icon of the kind, the decoded default and escape buttons
// and the text id in small letters at the bottom left.

#include "basis/MsgBox.h"

#include <QString>

class QMessageBox;
class QWidget;

// Object names by which the box's parts can be found.
inline const QString MsgBoxIdLabelName = QStringLiteral("LA_MsgBoxId");
inline const QString MsgBoxButtonPrefix = QStringLiteral("BT_MsgBox"); // + result number, "BT_MsgBox6"

// The caption of a button by its result number ("&Ja" for mrYes).
QString MsgBoxButtonCaption(int result);

// Builds the box of a request without showing it; the caller owns it.
QMessageBox* CreateMsgBoxDialog(const MsgBoxRequest& request, QWidget* parent = nullptr);

class QtMsgBoxPresenter : public MsgBoxPresenter {
public:
    int present(const MsgBoxRequest& request) override;
};

// Makes the Qt presenter the one MsgBox uses; the host calls this at start.
void InstallQtMsgBoxPresenter();
// Takes it back out when it is still the one installed.
void UninstallQtMsgBoxPresenter();
