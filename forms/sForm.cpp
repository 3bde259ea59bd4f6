// TsForm: construction, the deferred first show, Escape and the hooks.

#include "forms/sForm.h"

#include "basis/BasisDefs.h"
#include "basis/CallbackGuard.h"
#include "forms/FormClasses.h"
#include "forms/sFormLocale.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

QFont ArialPixels(int pixels, bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFrame* NewPanel(QWidget* parent, const QString& name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    return frame;
}

TsFormHook OnFormDestroyed;
TsFormHook OnFormFirstShown;
TsFormHook OnMaskChanged;

TsForm::TsForm(QWidget* owner) : QDialog(owner), formMenu_(std::make_unique<QMenu>())
{
    // Masks and language files see the widgets through the stream's class traits.
    RegisterFormClasses();
    // Month and day names in the library's language, whatever the host's locale.
    setLocale(LibraryLocale());
    formMenu_->setObjectName(QStringLiteral("FormMenu"));
    connect(formMenu_.get(), &QMenu::triggered, this, [this](QAction* action) { SysCommand(action->data().toInt()); });

    menuShortcut_ = std::make_unique<QAction>();
    menuShortcut_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F10));
    menuShortcut_->setShortcutContext(Qt::WindowShortcut);
    connect(menuShortcut_.get(), &QAction::triggered, this, [this] { popupFormMenu(mapToGlobal(rect().center())); });
#ifndef Q_OS_WIN
    addAction(menuShortcut_.get());
#endif
}

TsForm::~TsForm()
{
    if (OnFormDestroyed)
        OnFormDestroyed(this);
}

void TsForm::construct(QWidget* owner, const QString& maskName)
{
    FirstShowPending = true;
    FirstWindowShow = true;
    MaskName = maskName;
    Zoom = 100;
    FormClassName = QString::fromLatin1(metaObject()->className());
    LayoutTexts.clear();

    const bool fromMask = !maskName.isEmpty() && LoadMask(owner, maskName);
    if (!fromMask) {
        BuildLayout();
        Loaded();
    }
    applyZoomSetting();
}

void TsForm::applyZoomSetting()
{
    const int wanted = BasisDefs->GetInt(QStringLiteral("Zoom"));
    // The layout's own sizes were made for its zoom.
    pixelScale_ = Zoom > 0 ? Zoom / 100.0 : 1.0;
    if (!Scaled && wanted != 0 && wanted != Zoom)
        ScaleForm(wanted, Zoom);
    Zoom = wanted;
}

void TsForm::Loaded() { LoadLanguage(MaskName); }

void TsForm::AfterFirstShow() { QCoreApplication::processEvents(); }

bool TsForm::event(QEvent* event)
{
    if (event->type() == QEvent::Show && FirstWindowShow) {
        FirstWindowShow = false;
        if (OnFormFirstShown)
            OnFormFirstShown(this);
        // The menu commands and AfterFirstShow wait until the form is on screen.
        QMetaObject::invokeMethod(this, [this] { RunUserCommand([this] { postFirstShow(); }); }, Qt::QueuedConnection);
    }
    return QDialog::event(event);
}

void TsForm::postFirstShow()
{
    // The step turns the event loop; it is pending until it has ended, also when it
    // failed, so that whoever drives the form from outside can wait for its end.
    struct MarkDone {
        TsForm* form;
        ~MarkDone() { form->FirstShowPending = false; }
    } markDone{this};
    BuildSystemMenu();
    AfterFirstShow();
}

void TsForm::keyPressEvent(QKeyEvent* event)
{
    // QDialog would close on the first Escape; here the first one only brings the
    // focus back to the first control.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        focusFirstOrClose();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TsForm::focusFirstOrClose()
{
    QWidget* first = firstTabStop();
    if (!first) {
        close();
        return;
    }
    QWidget* target = first;
    while (target->focusProxy())
        target = target->focusProxy();
    if (focusWidget() != target) {
        first->setFocus(Qt::TabFocusReason);
        return;
    }
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

QWidget* TsForm::firstTabStop() const
{
    for (QWidget* widget = nextInFocusChain(); widget && widget != this; widget = widget->nextInFocusChain()) {
        if (widget->window() == this && widget->isEnabled() && widget->isVisibleTo(this)
            && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
            return widget;
    }
    return nullptr;
}

void TsForm::freeOwnedComponents()
{
    // Last to first, as the components were made; the form menu is no child.
    const QObjectList children = this->children();
    QList<QPointer<QObject>> alive(children.begin(), children.end());
    for (auto it = alive.rbegin(); it != alive.rend(); ++it)
        delete it->data();
}

void TsForm::freeOwnedForms()
{
    const QObjectList children = this->children();
    QList<QPointer<QObject>> alive(children.begin(), children.end());
    for (auto it = alive.rbegin(); it != alive.rend(); ++it) {
        if (qobject_cast<QDialog*>(it->data()))
            delete it->data();
    }
}
