/*
 * Passing a null new action reads the four dispositions without changing them; the destructor
 * writes them back by index.
 */
#include "basis/SignalDispositions.h"

#include <iterator>

SignalDispositionsScope::SignalDispositionsScope()
{
    for (std::size_t i = 0; i < std::size(Signals); ++i)
        ::sigaction(Signals[i], nullptr, &saved_[i]);
}

SignalDispositionsScope::~SignalDispositionsScope()
{
    for (std::size_t i = 0; i < std::size(Signals); ++i)
        ::sigaction(Signals[i], &saved_[i], nullptr);
}
