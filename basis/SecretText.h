#pragma once
// A text that must not outlive its use in readable memory: the host's password. It is
// kept in pages of its own that a core dump leaves out (where the platform can mark
// pages so) and that are wiped before they are given back. Only these pages are
// marked: the library lives in the host's process and leaves the host's own dump
// settings alone.

#include <QString>

#include <cstddef>

class TSecretText {
public:
    TSecretText() = default;
    explicit TSecretText(QStringView text);
    ~TSecretText();
    TSecretText(const TSecretText& other);
    TSecretText& operator=(const TSecretText& other);
    TSecretText(TSecretText&& other) noexcept;
    TSecretText& operator=(TSecretText&& other) noexcept;

    bool IsEmpty() const { return length_ == 0; }
    // A copy for the moment of use (handing it to the client library).
    QString Text() const;
    // Whether the pages are left out of core dumps on this platform.
    bool KeptOutOfCoreDumps() const { return dontDump_; }

private:
    void assign(QStringView text);
    void release() noexcept;

    char16_t* chars_ = nullptr;
    std::size_t length_ = 0;
    std::size_t mapped_ = 0; // bytes of the pages; 0 for plain heap memory
    bool dontDump_ = false;
};

// Overwrites a text's characters before its memory is given back (the parameter text
// of a call, which held the password for a moment).
void WipeText(QString& text);
