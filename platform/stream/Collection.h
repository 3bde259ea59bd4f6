#pragma once
// A collection: an ordered list of items that belong to a property of a
// component, like the columns of a grid. The stream writes it in place of the
// property's value as a list of item blocks,
//
//     Columns = <
//       item
//         Fieldname = 'KUNDENNR'
//         Title.Caption = 'Kunde'
//       end>
//
// and property paths reach its items by their Fieldname or position
// ("Columns[KUNDENNR].Title.Caption", "Columns[0].Width").
//
// How to build one (the grid's columns, for instance):
//   - derive from Collection and implement createItem(), returning a new item
//     whose parent is the collection. createItem() must do nothing else: the
//     writer also calls it for a throw-away item whose values are the defaults;
//     add() puts the item into the list and then calls itemAdded();
//   - give the items Q_PROPERTYs; a property named "Fieldname" (any case)
//     names the item in property paths; sub-objects such as a column title are
//     object-valued Q_PROPERTYs (QObject-derived pointers) whose own properties
//     are streamed as "Title.Caption";
//   - publish the collection on its owner as an object-valued Q_PROPERTY:
//         Q_PROPERTY(TDBGridColumnsEh* Columns READ Columns)
//     (register the pointer type with Q_DECLARE_METATYPE / qRegisterMetaType
//     if Qt needs it).
// Items belong to the collection: removing or clearing deletes them, and an item
// deleted from outside leaves the list.

#include <QList>
#include <QObject>

#include <memory>
#include <vector>

namespace stream {

class Collection : public QObject {
    Q_OBJECT
public:
    explicit Collection(QObject* parent = nullptr);
    ~Collection() override;

    int count() const { return int(items_.size()); }
    QObject* item(int index) const; // nullptr outside 0..count-1
    QList<QObject*> items() const;
    int indexOf(const QObject* item) const;

    // Appends a new item from createItem().
    QObject* add();
    // Inserts a new item at index (clamped to 0..count).
    QObject* insert(int index);
    void removeAt(int index);
    void move(int from, int to);
    void clear();

    // Makes this collection a copy of other: as many items, each with the
    // stored property values of its counterpart (sub-objects included).
    void assign(const Collection& other);

    // A throw-away item with default values, owned by the caller; not in the list.
    std::unique_ptr<QObject> createDefaultItem();

signals:
    void itemsChanged();

protected:
    // A new item with this collection as parent; nothing else.
    virtual QObject* createItem() = 0;
    virtual void itemAdded(QObject* item) { Q_UNUSED(item); }
    virtual void itemRemoving(QObject* item) { Q_UNUSED(item); }

private:
    void forget(QObject* item);
    void take(QObject* item, int index);
    std::vector<QObject*> items_;
};

} // namespace stream
