#include "host/HostEntry.h"

#include "basis/sBasis.h"
#include "basis/widgets/BasisWidgets.h"
#include "editor/sSelektion.h"
#include "forms/sQtLanguageScope.h"
#include "host/EndRequestWatch.h"
#include "host/HostParamsReading.h"
#include "host/WindowSystem.h"

#include "basis/SignalDispositions.h"
#include "basis/TextIds.h"

#include "host/LibraryApplication.h"

#include "platform/fbclient/Worker.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Count workers stop at once when their dialog closes; only one still attaching to a
// server that does not answer runs on, and that one has pinned the library in memory.
// The unload gives such a worker this long to end before the statics go.
constexpr std::chrono::seconds kWorkerEndBound{2};

// Plain pointers only: the unload at process exit runs after the exit handlers
// have destroyed the library's static objects, and must find these intact.
char* resultBuffer = nullptr;
std::uint32_t parentWindow = 0;
QApplication* ownedApplication = nullptr;

QString ResultFalse() { return QStringLiteral("False"); }

void FreeResultBuffer()
{
    delete[] resultBuffer;
    resultBuffer = nullptr;
}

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

// Each call, since a host may have replaced its application in between; the
// followers belong to the application and die with it.
void PrepareWidgetSupport()
{
    // A host that already shows message boxes its own way keeps its presenter.
    if (!CurrentMsgBoxPresenter())
        InstallQtMsgBoxPresenter();
    InstallQtBusyCursor();
    InstallFocusColouring();
    InstallKeyStateTracking();
}

// The followers' code goes away with the library, so they must not stay behind in
// an application that outlives it.
void ReleaseWidgetSupport()
{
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

QString RunDialog(const THostParams& params, std::uint32_t parent)
{
    const TsQtLanguageScope qtLanguage;
    const std::unique_ptr<TForm1> form = TsForm::Create<TForm1>(nullptr, params);
    form->ReturnValue = ResultFalse();
    const std::unique_ptr<QWindow> hostWindow = AttachToHostWindow(*form, parent);
    form->setWindowState(Qt::WindowNoState);
    form->hide();
    const EndRequestWatch endRequests(*form);
    form->exec();
    if (QWindow* own = form->windowHandle())
        own->setTransientParent(nullptr);
    return form->ReturnValue;
}

const char* StoreResult(const QString& text)
{
    const QByteArray bytes = StringToAnsi(text);
    resultBuffer = new char[std::size_t(bytes.size()) + 1](); // zero-filled
    std::memcpy(resultBuffer, bytes.constData(), std::size_t(bytes.size()));
    return resultBuffer;
}

// Forms scale by the zoom; beyond these bounds a window would be unusable or would
// need more memory than any screen can show.
constexpr int kSmallestZoom = 50;
constexpr int kLargestZoom = 400;
constexpr int kNormalZoom = 100;

// A missing zoom stays 0 (the forms keep their size); one out of bounds is normal size.
int boundedZoom(const QString& text)
{
    if (text.trimmed().isEmpty())
        return 0;
    const int zoom = TextToInt(text);
    if (zoom >= kSmallestZoom && zoom <= kLargestZoom)
        return zoom;
    const QString note = TextByIdArgs(QStringLiteral("Zoom %1 liegt nicht zwischen %2 und %3 Prozent; es gilt %4."),
                                      QStringLiteral("zaDuruvadev_1"),
                                      {text.trimmed().left(16), QString::number(kSmallestZoom), QString::number(kLargestZoom),
                                       QString::number(kNormalZoom)});
    std::fprintf(stderr, "zaDuruvadev: %s\n", note.toLocal8Bit().constData());
    return kNormalZoom;
}

// Clears the stored parent handle on every path out of the dialog.
struct ParentWindowScope {
    explicit ParentWindowScope(std::uint32_t parent) { parentWindow = parent; }
    ~ParentWindowScope() { parentWindow = 0; }
};

} // namespace

void CopyHostSettings(const THostParams& params)
{
    static const char* const texts[] = {"Design", "Zoom", "Sprache", "ProgTitle", "Bedname", "Mandname", "MandPfad", "Sprache"};
    for (const char* name : texts) {
        const QString key = QString::fromLatin1(name);
        if (key == QLatin1String("Zoom"))
            BasisDefs->SetInt(key, boundedZoom(params.Value(key)));
        else
            BasisDefs->SetValue(key, params.Value(key));
    }
}

const char* ShowFormEntry(std::uint32_t parent, const char* params)
{
    FreeResultBuffer();
    // Whatever the dialog's libraries did to them, the host gets its signals back.
    const SignalDispositionsScope hostSignals;
    QString result = ResultFalse();
    try {
        BasisInitialize();
        const ParentWindowScope scope(parent);
        const THostParams hostParams =
            params ? ReadHostParams(QByteArrayView(params, qsizetype(std::strlen(params)))) : THostParams();
        CopyHostSettings(hostParams);
        if (EnsureWidgetApplication()) {
            PrepareWidgetSupport();
            result = RunDialog(hostParams, parent);
        }
    } catch (...) {
        // Nothing may cross into the host.
        result = ResultFalse();
    }
    return StoreResult(result);
}

std::uint32_t HostParentWindow() { return parentWindow; }

void ReleaseHostEntry()
{
    fb::Worker::WaitForThreadsToEnd(kWorkerEndBound);
    fb::Database::WaitForDetachesToEnd(kWorkerEndBound);
    FreeResultBuffer();
    ReleaseWidgetSupport();
    delete ownedApplication;
    ownedApplication = nullptr;
}

void AbandonHostEntryAtExit()
{
    fb::Worker::WaitForThreadsToEnd(kWorkerEndBound);
    fb::Database::WaitForDetachesToEnd(kWorkerEndBound);
    FreeResultBuffer();
    // Qt's own exit handlers have run in part: no Qt object is touched any more. The
    // application and its followers end with the process.
    ownedApplication = nullptr;
}
