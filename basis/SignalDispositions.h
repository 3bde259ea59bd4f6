#pragma once
// The host's signal dispositions. The library lives in the host's process, and a
// library it loads may take signals over (the embedded Firebird engine installs
// handlers for SIGINT and SIGTERM at the first attachment that keep the process
// alive). A scope keeps what the host had for SIGINT, SIGTERM, SIGHUP and SIGPIPE
// and puts it back when it ends.

#include <csignal>
#include <iterator>

class SignalDispositionsScope {
public:
    SignalDispositionsScope();
    ~SignalDispositionsScope();
    SignalDispositionsScope(const SignalDispositionsScope&) = delete;
    SignalDispositionsScope& operator=(const SignalDispositionsScope&) = delete;

    // The signals kept.
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

private:
    struct sigaction saved_[std::size(kSignals)];
};
