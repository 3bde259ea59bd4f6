#include "basis/widgets/KeyState.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QSet>

namespace {

class KeyTracker;

// A plain pointer, cleared by the tracker itself: it dies with the application or
// on uninstall, and a pointer with a destructor of its own could be gone already
// when the library is unloaded at process exit.
KeyTracker* keyTracker = nullptr;

class KeyTracker : public QObject {
public:
    explicit KeyTracker(QObject* parent) : QObject(parent)
    {
        keyTracker = this;
        qApp->installEventFilter(this);
    }
    ~KeyTracker() override
    {
        if (keyTracker == this)
            keyTracker = nullptr;
    }

    bool isDown(int key) const { return down_.contains(key); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            down_.insert(static_cast<QKeyEvent*>(event)->key());
            break;
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat())
                down_.remove(key->key());
            break;
        }
        case QEvent::ApplicationDeactivate:
            // Releases while another program has the focus never reach us.
            down_.clear();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QSet<int> down_;
};

Qt::KeyboardModifier modifierOf(int key)
{
    switch (key) {
    case Qt::Key_Shift: return Qt::ShiftModifier;
    case Qt::Key_Control: return Qt::ControlModifier;
    case Qt::Key_Alt: return Qt::AltModifier;
    case Qt::Key_Meta: return Qt::MetaModifier;
    default: return Qt::NoModifier;
    }
}

} // namespace

void InstallKeyStateTracking()
{
    if (keyTracker == nullptr && qApp != nullptr)
        new KeyTracker(qApp); // owned by the application
}

void UninstallKeyStateTracking() { delete keyTracker; }

bool KeyStateTrackingInstalled() { return keyTracker != nullptr; }

bool IsKeyDown(int qtKey)
{
    const Qt::KeyboardModifier modifier = modifierOf(qtKey);
    if (modifier != Qt::NoModifier && QGuiApplication::queryKeyboardModifiers().testFlag(modifier))
        return true;
    return keyTracker && keyTracker->isDown(qtKey);
}
