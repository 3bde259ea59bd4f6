#include "basis/SecretText.h"

#include <cstring>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// A write the compiler may not drop although the memory is freed right after.
void wipe(void* data, std::size_t bytes)
{
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (bytes--)
        *p++ = 0;
}

} // namespace

TSecretText::TSecretText(QStringView text) { assign(text); }

TSecretText::~TSecretText() { release(); }

TSecretText::TSecretText(const TSecretText& other) { assign(QStringView(other.chars_, qsizetype(other.length_))); }

TSecretText& TSecretText::operator=(const TSecretText& other)
{
    if (this != &other) {
        release();
        assign(QStringView(other.chars_, qsizetype(other.length_)));
    }
    return *this;
}

TSecretText::TSecretText(TSecretText&& other) noexcept
    : chars_(std::exchange(other.chars_, nullptr)), length_(std::exchange(other.length_, 0)),
      mapped_(std::exchange(other.mapped_, 0)), dontDump_(std::exchange(other.dontDump_, false))
{
}

TSecretText& TSecretText::operator=(TSecretText&& other) noexcept
{
    if (this != &other) {
        release();
        chars_ = std::exchange(other.chars_, nullptr);
        length_ = std::exchange(other.length_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
        dontDump_ = std::exchange(other.dontDump_, false);
    }
    return *this;
}

QString TSecretText::Text() const { return QStringView(chars_, qsizetype(length_)).toString(); }

void TSecretText::assign(QStringView text)
{
    if (text.isEmpty())
        return;
    const std::size_t bytes = std::size_t(text.size()) * sizeof(char16_t);
#if defined(__linux__)
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t size = (bytes + page - 1) / page * page;
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages != MAP_FAILED) {
        chars_ = static_cast<char16_t*>(pages);
        mapped_ = size;
        dontDump_ = madvise(pages, size, MADV_DONTDUMP) == 0;
    }
#endif
    if (!chars_)
        chars_ = new char16_t[std::size_t(text.size())];
    std::memcpy(chars_, text.utf16(), bytes);
    length_ = std::size_t(text.size());
}

void TSecretText::release() noexcept
{
    if (!chars_)
        return;
    wipe(chars_, length_ * sizeof(char16_t));
#if defined(__linux__)
    if (mapped_ != 0)
        munmap(chars_, mapped_);
    else
#endif
        delete[] chars_;
    chars_ = nullptr;
    length_ = 0;
    mapped_ = 0;
    dontDump_ = false;
}

void WipeText(QString& text)
{
    // Only a text of our own is overwritten: a shared one still serves its other owners.
    if (text.isDetached() && !text.isEmpty())
        wipe(text.data(), std::size_t(text.size()) * sizeof(QChar));
    text.clear();
}
