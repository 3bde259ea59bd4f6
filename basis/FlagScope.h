#pragma once
// Sets a flag for a scope and gives it back its previous value on every path out, so
// that a nested scope on the same flag leaves the outer one's value standing.

class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = old_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool old_;
};
