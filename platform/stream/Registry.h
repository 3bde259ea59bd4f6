#pragma once
// Internal: what the property model needs to see of the class registry.

#include "platform/stream/ClassRegistry.h"

namespace stream {

class Registry {
public:
    // Changes whenever a class or a trait is registered, so cached property lists know to rebuild.
    static unsigned generation();
    static const ClassTraits* find(const QMetaObject* meta);

    static const std::vector<std::unique_ptr<ExtraProperty>>& extras(const ClassTraits& t) { return t.extras_; }
    static const std::vector<std::unique_ptr<EventInfo>>& events(const ClassTraits& t) { return t.events_; }
    static const QStringList& hidden(const ClassTraits& t) { return t.hidden_; }
    static const auto& storedIf(const ClassTraits& t) { return t.storedIf_; }
    static const QStringList& afterChildren(const ClassTraits& t) { return t.afterChildren_; }
    static const auto& childLister(const ClassTraits& t) { return t.children_; }
    static const auto& childInserter(const ClassTraits& t) { return t.insertChild_; }

    // Events declared with Q_CLASSINFO("event:OnX", "signal()") in the class itself.
    static void adoptClassInfoEvents(const QMetaObject* meta);
    static void touch();
};

// The values of every Q_CLASSINFO of that name in the class and its ancestors, split at ",".
QStringList ClassInfoList(const QMetaObject* meta, const char* name);

} // namespace stream

namespace stream {
// The reader marks the objects it is reading (IsLoading).
void SetLoading(const QObject* object, bool loading);
} // namespace stream
