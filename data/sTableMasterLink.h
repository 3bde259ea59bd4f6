#pragma once
// The table's link to its master data set: every change of the master row runs the
// table's master-changed step, which decides by the master values whether to refetch.

#include "data/sTable.h"

class TsCustomTable::MasterLink : public ds::DataLink {
public:
    explicit MasterLink(TsCustomTable& table) : table_(table) {}

protected:
    void ActiveChanged() override;
    void RecordChanged(ds::Field* field) override;

private:
    TsCustomTable& table_;
};
