#pragma once
// The one exception family of the library. Forms catch per command and show the
// message with ShowError; nothing crosses showform into the host.
//
// A message is the system's own German text, already translated and formatted, with
// the text id it was looked up by; a detail (such as the database server's own
// message) is shown below it.

#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message, QString id = {}, QString detail = {})
        : message_(std::move(message)), id_(std::move(id)), detail_(std::move(detail)),
          utf8_((detail_.isEmpty() ? message_ : message_ + QLatin1Char('\n') + detail_).toUtf8())
    {
    }
    const QString& message() const noexcept { return message_; }
    // The text id of the message; empty for texts without one.
    const QString& id() const noexcept { return id_; }
    const QString& detail() const noexcept { return detail_; }
    // The message and its detail, for logs.
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QString id_;
    QString detail_;
    QByteArray utf8_;
};

// The silent exception: it ends the current operation and no one shows it.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

[[noreturn]] inline void Abort() { throw EAbort(); }

// A failure of the database layer: our text and its id, the server's own message
// (empty when the failure is ours) as the detail, the server's SQL code (-803
// for a duplicate key; 0 when the server was not asked) and the server's own code
// of the failure (its first status code; 0 when the server was not asked).
class EDatabaseError : public Exception {
public:
    EDatabaseError(QString message, QString id, QString serverMessage = {}, int sqlCode = 0, long serverCode = 0)
        : Exception(std::move(message), std::move(id), std::move(serverMessage)), sqlCode_(sqlCode),
          serverCode_(serverCode)
    {
    }
    const QString& serverMessage() const noexcept { return detail(); }
    int sqlCode() const noexcept { return sqlCode_; }
    long serverCode() const noexcept { return serverCode_; }

private:
    int sqlCode_;
    long serverCode_;
};
