/*
 * Keeps an ordered list of items that are also QObject children of the collection. New items come
 * from the derived class through createItem(), enter the list in take() and are announced by
 * itemAdded() and then itemsChanged(). Deletion from outside is noticed through the destroyed
 * signal, while removeAt() cuts that connection first. Bulk operations block the collection's
 * signals and report once at the end.
 */
#include "platform/stream/Collection.h"

#include "platform/stream/ComponentStream.h"

#include <algorithm>

namespace stream {

Collection::Collection(QObject* parent) : QObject(parent) {}

Collection::~Collection()
{
    // The items are children and die with the collection; only the list's
    // watchers must not fire into a half-destroyed object.
    for (QObject* item : items_)
        disconnect(item, nullptr, this, nullptr);
}

QObject* Collection::item(int index) const
{
    return index >= 0 && index < count() ? items_[std::size_t(index)] : nullptr;
}

QList<QObject*> Collection::items() const { return QList<QObject*>(items_.begin(), items_.end()); }

int Collection::indexOf(const QObject* item) const
{
    const auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : int(it - items_.begin());
}

QObject* Collection::add() { return insert(count()); }

QObject* Collection::insert(int index)
{
    QObject* item = createItem();
    if (!item)
        return nullptr;
    // The item is in the list before itemAdded() runs, so the hook can already ask for its index.
    // When createItem() returns null, neither the hook nor the signal runs.
    take(item, std::clamp(index, 0, count()));
    itemAdded(item);
    emit itemsChanged();
    return item;
}

void Collection::take(QObject* item, int index)
{
    if (item->parent() != this)
        item->setParent(this);
    items_.insert(items_.begin() + index, item);
    connect(item, &QObject::destroyed, this, [this](QObject* gone) { forget(gone); });
}

// Runs while the item is being destroyed, so the pointer is only compared and never dereferenced.
void Collection::forget(QObject* item)
{
    const auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end())
        return;
    items_.erase(it);
    emit itemsChanged();
}

void Collection::removeAt(int index)
{
    QObject* gone = item(index);
    if (!gone)
        return;
    // The hook sees the item still alive and listed. It must not reorder the list, because index
    // is used again below.
    itemRemoving(gone);
    // Without this, the delete below would reach forget().
    disconnect(gone, nullptr, this, nullptr);
    items_.erase(items_.begin() + index);
    delete gone;
    emit itemsChanged();
}

void Collection::move(int from, int to)
{
    if (!item(from))
        return;
    // The target is the position after the move: with A B C D, move(0, 2) first leaves B C D and
    // then gives B C A D.
    to = std::clamp(to, 0, count() - 1);
    if (from == to)
        return;
    QObject* moving = items_[std::size_t(from)];
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, moving);
    emit itemsChanged();
}

void Collection::clear()
{
    if (items_.empty())
        return;
    const bool blocked = blockSignals(true);
    while (!items_.empty())
        removeAt(count() - 1);
    blockSignals(blocked);
    emit itemsChanged();
}

void Collection::assign(const Collection& other)
{
    if (&other == this)
        return;
    const bool blocked = blockSignals(true);
    // The signal at the end of clear() stays silent too, because clear() restores the blocked
    // state it found.
    clear();
    for (QObject* source : other.items_) {
        if (QObject* copy = add())
            AssignProperties(source, copy);
    }
    blockSignals(blocked);
    emit itemsChanged();
}

// The caller must destroy the item before the collection goes, since the collection would
// otherwise delete it as its child.
std::unique_ptr<QObject> Collection::createDefaultItem()
{
    // It keeps the collection as parent (its getters may rely on that) but stays
    // out of the list; deleting it takes it out of the children again.
    return std::unique_ptr<QObject>(createItem());
}

} // namespace stream
