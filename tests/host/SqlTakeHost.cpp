// A host that takes its own filter into the selection tree: it calls showform with
// Filter and FilterSQL and, from the library's event loop, runs "SQL übernehmen" from
// the navigator's popup menu, confirms the condition it offers, presses OK and gives
// the save question its default answer. The result text goes to standard output.
//   sqltake_host LIBRARY PARAMSFILE

#include "host/zaDuruvadev.h"

#include <QAction>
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

enum class Stage { Editor, TakeDialog, BackInEditor, Saving };
Stage stage = Stage::Editor;

// Clicks run from the loop: a click that opens a dialog returns only when it closes.
void click(QPushButton* button)
{
    QTimer::singleShot(0, button, &QPushButton::click);
}

void clickChild(QWidget* window, const char* name)
{
    if (auto* button = window->findChild<QPushButton*>(QString::fromLatin1(name)))
        click(button);
}

void step()
{
    QWidget* modal = QApplication::activeModalWidget();
    const QString name = modal ? modal->objectName() : QString();
    if (stage == Stage::Editor && name == QLatin1String("Form1")) {
        if (auto* take = modal->findChild<QAction*>(QStringLiteral("SQLuebernehmen1"))) {
            stage = Stage::TakeDialog;
            QTimer::singleShot(0, take, &QAction::trigger); // runs the dialog's own loop
        }
    } else if (stage == Stage::TakeDialog && name == QLatin1String("FSqlUebernehmen")) {
        stage = Stage::BackInEditor;
        clickChild(modal, "BT_OK");
    } else if (stage == Stage::BackInEditor && name == QLatin1String("Form1")) {
        stage = Stage::Saving;
        clickChild(modal, "BT_OK");
    } else if (stage == Stage::Saving && modal && name != QLatin1String("Form1")) {
        // The question's box: its default button.
        for (QPushButton* button : modal->findChildren<QPushButton*>())
            if (button->isDefault()) {
                click(button);
                break;
            }
    }
    QTimer::singleShot(50, step);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    std::ifstream in(argv[2], std::ios::binary);
    const std::string params((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    void* lib = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return 2;
    auto entry = reinterpret_cast<showform_fn>(::dlsym(lib, "showform"));
    if (!entry)
        return 2;
    std::thread starter([] {
        while (!QCoreApplication::instance())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QMetaObject::invokeMethod(QCoreApplication::instance(), step, Qt::QueuedConnection);
    });
    const std::string result = entry(0, params.c_str());
    starter.join();
    std::fwrite(result.data(), 1, result.size(), stdout);
    ::dlclose(lib);
    return 0;
}
