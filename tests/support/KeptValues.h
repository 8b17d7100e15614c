// Globals a test or a suite changes, kept as they stood when the guard was made and put back as it goes, whatever
// the test did in between: the next test finds them as this one found them.
#pragma once

#include <functional>
#include <vector>

class TKeptValues {
public:
    template <class... T> explicit TKeptValues(T&... globals) { (Keep(globals), ...); }
    ~TKeptValues()
    {
        for (const std::function<void()>& putBack : FPutBack) putBack();
    }
    TKeptValues(const TKeptValues&) = delete;
    TKeptValues& operator=(const TKeptValues&) = delete;

private:
    template <class T> void Keep(T& global)
    {
        FPutBack.push_back([&global, value = global] { global = value; });
    }

    std::vector<std::function<void()>> FPutBack;
};
