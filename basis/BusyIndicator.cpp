#include "basis/BusyIndicator.h"

namespace {

BusyIndicator* installedIndicator = nullptr;

} // namespace

void SetBusyIndicator(BusyIndicator* indicator) { installedIndicator = indicator; }

BusyIndicator* CurrentBusyIndicator() { return installedIndicator; }

BusyScope::BusyScope() : indicator_(installedIndicator)
{
    if (indicator_)
        indicator_->begin();
}

BusyScope::~BusyScope()
{
    if (indicator_)
        indicator_->end();
}
