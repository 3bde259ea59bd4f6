#pragma once
// RawRowRing: rows kept as the bytes a source delivered them in, in a ring of equal
// slots numbered by a running sequence (appending takes the number after the last,
// prepending the one before the first), with the values decoded from each row
// cached beside it. Releasing at either end frees slots for reuse, so that a window
// moving through a large result keeps the same memory.

#include <QVariant>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace ds {

class RawRowRing {
public:
    // Empties the ring; rows of `rowBytes` bytes with `fieldCount` cached values each.
    void Reset(unsigned rowBytes, int fieldCount)
    {
        if (capacity_ > 0 && rowBytes == rowBytes_ && fieldCount == fieldCount_) {
            // Only the live slots can hold values; the ring keeps its size.
            Keep(tail_, tail_);
            head_ = tail_ = 0;
            return;
        }
        rowBytes_ = rowBytes;
        fieldCount_ = fieldCount;
        words_ = (static_cast<std::size_t>(fieldCount) + 63) / 64;
        head_ = tail_ = 0;
        capacity_ = 0;
        Grow(16);
    }
    bool Active() const { return rowBytes_ > 0; }
    unsigned RowBytes() const { return rowBytes_; }
    qint64 Head() const { return head_; }
    qint64 Tail() const { return tail_; }

    // The slot the next row behind the last (or before the first) is written into.
    unsigned char* BackSlot()
    {
        Reserve();
        return Bytes(tail_);
    }
    unsigned char* FrontSlot()
    {
        Reserve();
        return Bytes(head_ - 1);
    }
    // Takes the written slot into the ring; its sequence number.
    qint64 CommitBack(quint32 tag)
    {
        tags_[Index(tail_)] = tag;
        return tail_++;
    }
    qint64 CommitFront(quint32 tag)
    {
        --head_;
        tags_[Index(head_)] = tag;
        return head_;
    }

    // The full sequence number of a live slot from its low 32 bits.
    qint64 Sequence(quint32 low) const
    {
        return head_ + static_cast<qint64>(static_cast<quint32>(low - static_cast<quint32>(head_)));
    }

    unsigned char* Bytes(qint64 seq) { return bytes_.data() + Index(seq) * rowBytes_; }
    const unsigned char* Bytes(qint64 seq) const { return bytes_.data() + Index(seq) * rowBytes_; }
    quint32 Tag(qint64 seq) const { return tags_[Index(seq)]; }

    const QVariant* Cached(qint64 seq, int field) const
    {
        const std::size_t slot = Index(seq);
        const quint64 word = decoded_[slot * words_ + static_cast<std::size_t>(field) / 64];
        return (word >> (field % 64)) & 1 ? &cache_[slot * Fields() + static_cast<std::size_t>(field)] : nullptr;
    }
    const QVariant& Cache(qint64 seq, int field, QVariant&& value)
    {
        const std::size_t slot = Index(seq);
        decoded_[slot * words_ + static_cast<std::size_t>(field) / 64] |= quint64(1) << (field % 64);
        // The cell is empty (its bit was clear): taking the value over is a swap.
        QVariant& cell = cache_[slot * Fields() + static_cast<std::size_t>(field)];
        cell.swap(value);
        return cell;
    }

    // The live sequence range shrinks to [head, tail); the slots outside are freed.
    void Keep(qint64 head, qint64 tail)
    {
        for (qint64 seq = head_; seq < std::min(head, tail_); ++seq)
            Clear(seq);
        for (qint64 seq = std::max(tail, head_); seq < tail_; ++seq)
            Clear(seq);
        if (head >= tail)
            head = tail = std::max(head_, std::min(tail, tail_));
        head_ = head;
        tail_ = tail;
    }

private:
    std::size_t Fields() const { return static_cast<std::size_t>(fieldCount_); }
    std::size_t Index(qint64 seq) const { return static_cast<std::size_t>(static_cast<quint64>(seq) & (capacity_ - 1)); }

    void Clear(qint64 seq)
    {
        const std::size_t slot = Index(seq);
        for (std::size_t w = 0; w < words_; ++w) {
            quint64& word = decoded_[slot * words_ + w];
            while (word) {
                const int bit = __builtin_ctzll(word);
                cache_[slot * Fields() + w * 64 + static_cast<std::size_t>(bit)].clear();
                word &= word - 1;
            }
        }
    }

    void Reserve()
    {
        if (static_cast<std::size_t>(tail_ - head_) + 1 > capacity_)
            Grow(capacity_ * 2);
    }

    // Lays the live slots out again in a ring of the new size.
    void Grow(std::size_t capacity)
    {
        std::vector<unsigned char> bytes(capacity * rowBytes_);
        std::vector<QVariant> cache(capacity * Fields());
        std::vector<quint64> decoded(capacity * words_);
        std::vector<quint32> tags(capacity);
        const std::size_t mask = capacity - 1;
        for (qint64 seq = head_; seq < tail_; ++seq) {
            const std::size_t from = Index(seq);
            const std::size_t to = static_cast<std::size_t>(static_cast<quint64>(seq) & mask);
            std::memcpy(bytes.data() + to * rowBytes_, bytes_.data() + from * rowBytes_, rowBytes_);
            for (std::size_t f = 0; f < Fields(); ++f)
                cache[to * Fields() + f] = std::move(cache_[from * Fields() + f]);
            for (std::size_t w = 0; w < words_; ++w)
                decoded[to * words_ + w] = decoded_[from * words_ + w];
            tags[to] = tags_[from];
        }
        bytes_.swap(bytes);
        cache_.swap(cache);
        decoded_.swap(decoded);
        tags_.swap(tags);
        capacity_ = capacity;
    }

    unsigned rowBytes_ = 0;
    int fieldCount_ = 0;
    std::size_t words_ = 0;
    std::size_t capacity_ = 0; // a power of two
    qint64 head_ = 0;
    qint64 tail_ = 0;
    std::vector<unsigned char> bytes_;
    std::vector<QVariant> cache_;
    std::vector<quint64> decoded_; // a bit per cached value
    std::vector<quint32> tags_;
};

} // namespace ds
