#pragma once
// Shared pieces of the navigator bar and grid tests: a small in-memory table of
// customers, settings that are put back after each test, and the left-to-right
// order of the widgets a bar shows.

#include "basis/BasisDefs.h"
#include "tests/support/SettingsGuard.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/MemTable.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

// Remembers settings and restores them (an absent one is removed again).

// KUNDENNR, NAME, STATUS with the given number of rows.
inline std::unique_ptr<ds::MemTable> MakeCustomers(int rows, QObject* parent = nullptr)
{
    auto table = std::make_unique<ds::MemTable>(parent);
    table->setObjectName(QStringLiteral("TA_Kunden"));
    table->FieldDefs().Add(QStringLiteral("KUNDENNR"), ds::FieldType::Integer);
    table->FieldDefs().Add(QStringLiteral("NAME"), ds::FieldType::String, 30);
    table->FieldDefs().Add(QStringLiteral("STATUS"), ds::FieldType::String, 1);
    table->CreateTable();
    table->Open();
    static const char* names[] = {"Albers", "Brandt", "Claasen", "Dietz", "Ebert", "Fischer"};
    for (int i = 0; i < rows; ++i)
        table->AppendRow({QVariant(1000 + i), QVariant(QString::fromLatin1(names[i % 6])), QVariant(QStringLiteral("K"))});
    table->First();
    return table;
}

// Object names of the visible widgets of a kind below root, from left to right.
template <class Widget>
QStringList VisibleLeftToRight(QWidget* root)
{
    std::vector<Widget*> shown;
    for (Widget* widget : root->findChildren<Widget*>())
        if (widget->isVisible() && !widget->objectName().isEmpty())
            shown.push_back(widget);
    std::sort(shown.begin(), shown.end(), [root](QWidget* a, QWidget* b) {
        return a->mapTo(root, QPoint(0, 0)).x() < b->mapTo(root, QPoint(0, 0)).x();
    });
    QStringList names;
    for (Widget* widget : shown)
        names.append(widget->objectName());
    return names;
}

// Screenshots go to ZADU_SCREENSHOT_DIR when it is set.
inline QString ScreenshotPath(const QString& name)
{
    const QString dir = qEnvironmentVariable("ZADU_SCREENSHOT_DIR");
    return dir.isEmpty() ? QString() : QDir(dir).filePath(name);
}
