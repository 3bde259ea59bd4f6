#pragma once
// The settings of one call: the host's parameter text, read once into name=value pairs.
// Names compare without regard to case and the first line of a name wins; a name that
// does not occur reads as the empty text. The connection's credentials are read only
// through their own accessors: a lookup by name (a settings node's Feldname, say)
// never yields them, so they cannot reach a node, a result, a file or the screen.

#include "basis/SecretText.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <utility>

class THostParams {
public:
    THostParams() = default;
    // The one reading of a parameter text (lines end in CR LF, CR or LF).
    static THostParams FromText(const QString& text);

    // The call passed no text at all.
    bool IsEmpty() const { return pairs_.isEmpty() && !hadText_; }
    // The value of the first line of that name; empty for a credential's name.
    QString Value(QStringView name) const;

    QString DatabaseName() const { return databaseName_; }
    QString UserName() const { return userName_; }
    const TSecretText& Password() const { return password_; }

    // DatabaseName, DBUserName and DBpassword, without regard to case.
    static bool IsCredentialName(QStringView name);

private:
    QList<std::pair<QString, QString>> pairs_;
    QString databaseName_;
    QString userName_;
    TSecretText password_;
    bool hadText_ = false;
};
