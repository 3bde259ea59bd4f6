#pragma once
// A list of name=value lines with the rules of the platform's string lists:
// names compare without regard to case, the first "=" separates name and value,
// writing a non-empty value replaces the line in place (taking the letter case of
// the write) or appends it, writing the empty text removes the line.

#include <QString>
#include <QStringList>

class NameValueList {
public:
    NameValueList() = default;
    explicit NameValueList(QStringList lines) : lines_(std::move(lines)) {}

    QString value(const QString& name) const;
    void setValue(const QString& name, const QString& value);
    int indexOfName(const QString& name) const;

    const QStringList& lines() const { return lines_; }
    QStringList& lines() { return lines_; }
    int count() const { return int(lines_.size()); }
    void clear() { lines_.clear(); }
    // Every line followed by CR LF.
    QString text() const;

private:
    QStringList lines_;
};
