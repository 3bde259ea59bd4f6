#pragma once
// Scope guards of the selection model: they undo a temporary change of state on every
// path out, exceptions included.

#include "selection/NodeTable.h"

#include "platform/dataset/MemTable.h"
#include "platform/dataset/MemTableTree.h"

#include "basis/Exceptions.h"
#include "basis/FlagScope.h"

// Switches the tree view of the node table on again on every path out.
class TreeReactivation {
public:
    explicit TreeReactivation(ds::MemTable& table) : table_(table) {}
    ~TreeReactivation()
    {
        try {
            table_.Tree().Activate(NodeFields::ID, NodeFields::Parent);
        } catch (const Exception&) {
            // The fields are defined before anything can fail; nothing is left to do.
        }
    }
    TreeReactivation(const TreeReactivation&) = delete;
    TreeReactivation& operator=(const TreeReactivation&) = delete;

private:
    ds::MemTable& table_;
};

