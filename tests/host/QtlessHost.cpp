// A host that has the Qt libraries in its process but no Qt application: it loads
// the library, and once the library has created its application, presses a
// button of the dialog from the library's own event loop.
//   qtless_host LIBRARY BUTTON PARAMSFILE [never]
// With "never" it ends without dlclose, the library's application still alive.
// BUTTON "END" asks the application to end instead of pressing a button, then calls
// again and presses BT_OK; both results are written, one a line.

#include "host/zaDuruvadev.h"

#include "basis/ApplicationEnd.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

QString buttonName;

void pressWhenShown()
{
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) {
        QTimer::singleShot(20, pressWhenShown);
        return;
    }
    if (buttonName == QLatin1String("END")) {
        RequestApplicationEnd();
        return;
    }
    if (auto* button = dialog->findChild<QPushButton*>(buttonName))
        button->click();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5)
        return 2;
    const bool unload = argc == 4 || std::string(argv[4]) != "never";
    buttonName = QString::fromLocal8Bit(argv[2]);
    std::ifstream in(argv[3], std::ios::binary);
    const std::string params((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    void* lib = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return 2;
    auto entry = reinterpret_cast<showform_fn>(::dlsym(lib, "showform"));
    if (!entry)
        return 2;
    if (QCoreApplication::instance())
        return 3; // the host must start without an application

    std::thread presser([] {
        while (!QCoreApplication::instance())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QMetaObject::invokeMethod(QCoreApplication::instance(), pressWhenShown, Qt::QueuedConnection);
    });
    const std::string first = entry(0, params.c_str());
    presser.join();
    std::fwrite(first.data(), 1, first.size(), stdout);
    if (buttonName == QLatin1String("END")) {
        buttonName = QStringLiteral("BT_OK");
        QMetaObject::invokeMethod(QCoreApplication::instance(), pressWhenShown, Qt::QueuedConnection);
        const std::string second = entry(0, params.c_str());
        std::printf("\n%s", second.c_str());
    }
    if (unload)
        ::dlclose(lib);
    return 0;
}
