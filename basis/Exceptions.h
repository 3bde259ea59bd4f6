#pragma once
// The one exception family of the library. Forms catch per command and show
// the message with MsgBox; nothing crosses showform into the host.

#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// The silent exception: it ends the current operation and no one shows it.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

[[noreturn]] inline void Abort() { throw EAbort(); }

// A failure reported by the database server, with its SQL code (-803 for a duplicate key).
class EDatabaseError : public Exception {
public:
    EDatabaseError(QString message, int sqlCode = 0) : Exception(std::move(message)), sqlCode_(sqlCode) {}
    int sqlCode() const noexcept { return sqlCode_; }

private:
    int sqlCode_;
};
