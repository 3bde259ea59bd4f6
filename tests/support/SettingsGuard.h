#pragma once
// Remembers settings of the registry and restores them when the test ends (an absent
// one is removed again).

#include "basis/BasisDefs.h"

#include <QString>
#include <QStringList>

#include <map>

class SettingsGuard {
public:
    explicit SettingsGuard(QStringList names) : names_(std::move(names))
    {
        for (const QString& name : names_)
            saved_[name] = BasisDefs->GetValue(name);
    }
    ~SettingsGuard()
    {
        for (const QString& name : names_)
            BasisDefs->SetValue(name, saved_[name]);
    }
    SettingsGuard(const SettingsGuard&) = delete;
    SettingsGuard& operator=(const SettingsGuard&) = delete;

private:
    QStringList names_;
    std::map<QString, QString> saved_;
};
