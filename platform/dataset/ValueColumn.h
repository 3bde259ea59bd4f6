#pragma once
// ValueColumn: the values of one field for every stored row of a MemTable, in stored
// order and in one contiguous block, so that a walk over many rows reads memory in
// sequence. Appending and prepending cost O(1) amortised (room is kept in front for
// prepends), removing at the front is O(1) amortised, inserting and removing in the
// middle O(n).

#include <QVariant>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace ds {

class ValueColumn {
public:
    ValueColumn() = default;
    explicit ValueColumn(std::size_t count) : values_(count) {}

    std::size_t size() const { return values_.size() - head_; }
    QVariant& operator[](std::size_t i) { return values_[head_ + i]; }
    const QVariant& operator[](std::size_t i) const { return values_[head_ + i]; }

    // The rvalue forms leave the source null (a moved-from QVariant is invalid).
    void push_back(QVariant&& value) { values_.push_back(std::move(value)); }
    void push_back(const QVariant& value) { values_.push_back(value); }
    void swap(ValueColumn& other) noexcept
    {
        values_.swap(other.values_);
        std::swap(head_, other.head_);
    }

    void push_front(QVariant&& value)
    {
        if (head_ == 0)
            MakeRoomInFront();
        values_[--head_] = std::move(value);
    }

    void insert(std::size_t position, QVariant&& value)
    {
        if (position == 0)
            push_front(std::move(value));
        else
            values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(head_ + position), std::move(value));
    }

    void erase(std::size_t position, std::size_t count)
    {
        if (position != 0) {
            const auto first = values_.begin() + static_cast<std::ptrdiff_t>(head_ + position);
            values_.erase(first, first + static_cast<std::ptrdiff_t>(count));
            return;
        }
        for (std::size_t i = head_; i < head_ + count; ++i)
            values_[i].clear();
        head_ += count;
        // A window moving forward must not leave an ever longer empty front behind.
        if (head_ > 64 && head_ > 2 * size())
            DropFront();
    }

private:
    void MakeRoomInFront()
    {
        const std::size_t room = std::max<std::size_t>(size(), 16);
        std::vector<QVariant> grown;
        grown.reserve(room + values_.size());
        grown.resize(room);
        std::move(values_.begin(), values_.end(), std::back_inserter(grown));
        values_.swap(grown);
        head_ = room;
    }

    void DropFront()
    {
        values_.erase(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }

    std::vector<QVariant> values_;
    std::size_t head_ = 0; // unused (null) slots before the first value
};

} // namespace ds
