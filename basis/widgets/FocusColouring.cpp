#include "basis/widgets/FocusColouring.h"

#include "basis/BasisDefs.h"
#include "basis/widgets/QtColor.h"
#include "basis/Exceptions.h"
#include "basis/MsgBox.h"
#include "basis/TextHelpers.h"
#include "basis/Names.h"

#include <QApplication>
#include <QMetaObject>
#include <QPalette>
#include <QWidget>

#include <exception>

namespace {

// The classes of the highlighted control and its form when they were painted. A
// widget whose destruction has begun reports a base class instead (its derived
// part is gone), so a mismatch means: being destroyed, do not touch.
const QMetaObject* focusControlClass = nullptr;
const QMetaObject* focusFormClass = nullptr;

class FocusFollower;

// A plain pointer, cleared by the follower itself (see the key tracking).
FocusFollower* focusFollower = nullptr;

class FocusFollower : public QObject {
public:
    explicit FocusFollower(QObject* parent) : QObject(parent)
    {
        focusFollower = this;
        connect(qApp, &QApplication::focusChanged, this, [](QWidget*, QWidget* now) { ActiveControlChanged(now); });
    }
    ~FocusFollower() override
    {
        if (focusFollower == this)
            focusFollower = nullptr;
    }
};

// Base classes count too: for a class derived from TsEdit the first step fails and a later one
// matches.
bool isHighlightedClass(const QMetaObject* meta)
{
    // The walk ends below QObject, the common base of everything that has a class name.
    for (; meta != nullptr && meta != &QObject::staticMetaObject; meta = meta->superClass()) {
        const QLatin1String name(meta->className());
        if (SameName(name, QLatin1String("TsEdit"))
            || SameName(name, QLatin1String("TsMemo")))
            return true;
    }
    return false;
}

void paintBase(QWidget* widget, TColor color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, ToQColor(color));
    widget->setPalette(palette);
}

void restoreHighlighted()
{
    QWidget* control = qobject_cast<QWidget*>(BasisDefs->HighlightedControl.data());
    QObject* form = BasisDefs->HighlightedForm.data();
    if (control != nullptr && form != nullptr && control->metaObject() == focusControlClass
        && form->metaObject() == focusFormClass)
        paintBase(control, BasisDefs->SavedColor);
    BasisDefs->HighlightedControl = nullptr;
    BasisDefs->HighlightedForm = nullptr;
    focusControlClass = nullptr;
    focusFormClass = nullptr;
}

void highlight(QWidget* control, QWidget* form)
{
    BasisDefs->HighlightedControl = control;
    BasisDefs->HighlightedForm = form;
    BasisDefs->SavedColor = FromQColor(control->palette().color(QPalette::Base));
    focusControlClass = control->metaObject();
    focusFormClass = form->metaObject();
    paintBase(control, TextToColor(BasisDefs->GetValue(QStringLiteral("StdHighColor")), clLime));
}

// A control without a parent is not reported.
void tellControlFocus(QWidget* control, QWidget* form)
{
    QObject* owner = control->parent();
    if (owner == nullptr || owner->objectName() == QLatin1String("FContextHelp")
        || QLatin1String(control->metaObject()->className()) == QLatin1String("TsTreeView"))
        return;
    if (!BasisDefs->OnControlFocus)
        return;
    const QWidget* ownerWidget = qobject_cast<QWidget*>(owner);
    // An edit placed directly on a dialog reports that dialog; one inside a panel reports the
    // surrounding form, not the panel.
    BasisDefs->OnControlFocus(ownerWidget != nullptr && ownerWidget->isWindow() ? owner : form, control);
}

} // namespace

void ActiveControlChanged(QWidget* focused)
{
    if (BasisDefs == nullptr)
        return;
    // Errors, including those thrown by the hook, end in a message box here instead of passing
    // through Qt's signal delivery.
    try {
        restoreHighlighted();
        QWidget* form = focused != nullptr ? focused->window() : nullptr;
        if (focused == nullptr || form == nullptr)
            return;
        if (isHighlightedClass(focused->metaObject()))
            highlight(focused, form);
        tellControlFocus(focused, form);
    } catch (const Exception& error) {
        MsgBox(QStringLiteral("!O"), QStringLiteral("FOCUSControl"), error.message(), QStringLiteral("sbasis_368"));
    } catch (const std::exception& error) {
        MsgBox(QStringLiteral("!O"), QStringLiteral("FOCUSControl"), QString::fromLocal8Bit(error.what()),
               QStringLiteral("sbasis_368"));
    }
}

void InstallFocusColouring()
{
    if (focusFollower != nullptr || qApp == nullptr)
        return;
    new FocusFollower(qApp); // owned by the application
    ActiveControlChanged(QApplication::focusWidget());
}

void UninstallFocusColouring()
{
    delete focusFollower;
    if (BasisDefs != nullptr)
        restoreHighlighted();
}

bool FocusColouringInstalled() { return focusFollower != nullptr; }
