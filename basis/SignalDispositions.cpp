#include "basis/SignalDispositions.h"

#include <iterator>

SignalDispositionsScope::SignalDispositionsScope()
{
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], nullptr, &saved_[i]);
}

SignalDispositionsScope::~SignalDispositionsScope()
{
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &saved_[i], nullptr);
}
