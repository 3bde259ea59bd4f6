#include "host/HostEntry.h"

#include "basis/sBasis.h"
#include "basis/widgets/BasisWidgets.h"
#include "editor/sSelektion.h"
#include "host/WindowSystem.h"

#include "host/LibraryApplication.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <cstring>
#include <memory>

namespace {

std::unique_ptr<char[]> resultBuffer;
std::uint32_t parentWindow = 0;
QApplication* ownedApplication = nullptr;

const QString resultFalse = QStringLiteral("False");

// The host may be a program without Qt: then the library keeps its own
// application for the life of the module. A host with a Qt application that
// cannot show widgets (core or gui only) gets no dialog.
bool EnsureWidgetApplication()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true;
    if (QCoreApplication::instance() || !WindowSystemReachable())
        return false;
    static int argc = 1;
    static char name[] = "zaDuruvadev";
    static char* argv[] = {name, nullptr};
    ownedApplication = new LibraryApplication(argc, argv);
    return true;
}

bool widgetSupportInstalled = false;

void PrepareWidgetSupport()
{
    if (widgetSupportInstalled)
        return;
    widgetSupportInstalled = true;
    // A host that already shows message boxes its own way keeps its presenter.
    if (!CurrentMsgBoxPresenter())
        InstallQtMsgBoxPresenter();
    InstallQtBusyCursor();
    InstallFocusColouring();
    InstallKeyStateTracking();
}

void ReleaseWidgetSupport()
{
    if (!widgetSupportInstalled)
        return;
    widgetSupportInstalled = false;
    UninstallKeyStateTracking();
    UninstallFocusColouring();
    UninstallQtBusyCursor();
}

// The host window becomes the transient parent of the dialog, so the dialog stays
// above it. Only platforms with foreign native windows can do that.
std::unique_ptr<QWindow> AttachToHostWindow(QWidget& dialog, std::uint32_t parent)
{
    const QString platform = QGuiApplication::platformName();
    if (parent == 0 || (platform != QLatin1String("xcb") && platform != QLatin1String("windows")))
        return nullptr;
    std::unique_ptr<QWindow> host(QWindow::fromWinId(WId(parent)));
    if (!host)
        return nullptr;
    dialog.winId();
    if (QWindow* own = dialog.windowHandle())
        own->setTransientParent(host.get());
    return host;
}

QString RunDialog(const QString& params, std::uint32_t parent)
{
    TForm1 form;
    form.ReturnValue = resultFalse;
    form.HostParams = params;
    const std::unique_ptr<QWindow> hostWindow = AttachToHostWindow(form, parent);
    form.setWindowState(Qt::WindowNoState);
    form.hide();
    form.exec();
    if (QWindow* own = form.windowHandle())
        own->setTransientParent(nullptr);
    return form.ReturnValue;
}

const char* StoreResult(const QString& text)
{
    const QByteArray bytes = StringToAnsi(text);
    resultBuffer = std::make_unique<char[]>(std::size_t(bytes.size()) + 1); // zero-filled
    std::memcpy(resultBuffer.get(), bytes.constData(), std::size_t(bytes.size()));
    return resultBuffer.get();
}

// Clears the stored parent handle on every path out of the dialog.
struct ParentWindowScope {
    explicit ParentWindowScope(std::uint32_t parent) { parentWindow = parent; }
    ~ParentWindowScope() { parentWindow = 0; }
};

} // namespace

void CopyHostSettings(const QString& params)
{
    static const char* const texts[] = {"Design", "Zoom", "Sprache", "ProgTitle", "Bedname", "Mandname", "MandPfad", "Sprache"};
    for (const char* name : texts) {
        const QString key = QString::fromLatin1(name);
        if (key == QLatin1String("Zoom"))
            BasisDefs->SetInt(key, TextToInt(GetParamValue(params, key)));
        else
            BasisDefs->SetValue(key, GetParamValue(params, key));
    }
}

const char* ShowFormEntry(std::uint32_t parent, const char* params)
{
    resultBuffer.reset();
    QString result = resultFalse;
    try {
        BasisInitialize();
        const ParentWindowScope scope(parent);
        const QString text = params ? AnsiToString(QByteArrayView(params, qsizetype(std::strlen(params)))) : QString();
        CopyHostSettings(text);
        if (EnsureWidgetApplication()) {
            PrepareWidgetSupport();
            result = RunDialog(text, parent);
        }
    } catch (...) {
        // Nothing may cross into the host.
        result = resultFalse;
    }
    return StoreResult(result);
}

std::uint32_t HostParentWindow() { return parentWindow; }

void ReleaseHostEntry()
{
    resultBuffer.reset();
    ReleaseWidgetSupport();
    delete ownedApplication;
    ownedApplication = nullptr;
}
