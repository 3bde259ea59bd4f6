#pragma once
// The application the library creates for a host without Qt. What no form's
// handler catches is shown here, inside the modal loop, and never reaches the host.

#include <QApplication>

class LibraryApplication : public QApplication {
public:
    LibraryApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};
