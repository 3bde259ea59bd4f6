/*
 * Each scope copies the global pointer once, so an indicator must outlive every scope opened on
 * it; without one nothing is called.
 */
#include "basis/BusyIndicator.h"

namespace {

BusyIndicator* g_indicator = nullptr;

} // namespace

void SetBusyIndicator(BusyIndicator* indicator) { g_indicator = indicator; }

BusyIndicator* CurrentBusyIndicator() { return g_indicator; }

BusyScope::BusyScope() : indicator_(g_indicator)
{
    if (indicator_)
        indicator_->begin();
}

BusyScope::~BusyScope()
{
    if (indicator_)
        indicator_->end();
}
