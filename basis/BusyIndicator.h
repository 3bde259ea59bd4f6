#pragma once
// Shows that the program is busy (the hourglass) while long work runs. The layers
// without widgets mark such work with BusyScope; what the user sees comes from a
// replaceable indicator, as message boxes come from the MsgBox presenter: the Qt one
// sets the wait cursor, and without one nothing is shown.

class BusyIndicator {
public:
    virtual ~BusyIndicator() = default;
    virtual void begin() = 0;
    virtual void end() = 0;
};

// The indicator is not owned; nullptr removes it.
void SetBusyIndicator(BusyIndicator* indicator);
BusyIndicator* CurrentBusyIndicator();

// Busy for the scope; the end goes to the indicator the beginning went to.
class BusyScope {
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    BusyIndicator* indicator_;
};
