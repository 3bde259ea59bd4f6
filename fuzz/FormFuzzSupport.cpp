#include "fuzz/FormFuzzSupport.h"

#include "basis/BasisDefs.h"
#include "forms/FormClasses.h"
#include "platform/stream/widgets/StandardClasses.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QTemporaryDir* scratch = nullptr;

} // namespace

void StartFormFuzzing()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;qt.*=false");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // Lives as long as the fuzzer's process and is never destroyed: a form scaled under
    // the pointer makes Qt create its pointing device, whose registry is gone before a
    // static application would be destroyed at exit.
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
    BasisInitialize();
    stream::RegisterStandardClasses();
    RegisterFormClasses();
    // In memory where the system has it: every save syncs its file to the disk.
    static QTemporaryDir directory(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                       ? QStringLiteral("/dev/shm/zadu-fuzz-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/zadu-fuzz-XXXXXX"));
    scratch = &directory;
    const QString path = FuzzDirectory();
    for (const char* sub : {"Masken", "Sprachen", "Grids"})
        QDir().mkpath(path + QLatin1String(sub));
    BasisDefs->SetValue(QStringLiteral("ExePath"), path);
    BasisDefs->SetValue(QStringLiteral("MandPfad"), path);
    BasisDefs->SetValue(QStringLiteral("ProgTitle"), QStringLiteral("Fuzz"));
    BasisDefs->SetValue(QStringLiteral("Sprache"), QStringLiteral("DEU"));
    BasisDefs->SetValue(QStringLiteral("Zoom"), QStringLiteral("150"));
}

QString FuzzDirectory() { return scratch ? scratch->path() + QLatin1Char('/') : QString(); }

QString WriteFuzzFile(const QString& relative, const uint8_t* data, size_t size)
{
    const QString path = FuzzDirectory() + relative;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

void SettleEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int FuzzAnswers::present(const MsgBoxRequest& request)
{
    ++count;
    if (request.id.compare(QLatin1String("SFORM_99"), Qt::CaseInsensitive) == 0)
        return stepOver_ ? mrNo : mrYes;
    return mrYes;
}
