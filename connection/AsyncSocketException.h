#pragma once

#include <stdexcept>

// Misuse of an AsyncSocket (connecting without a delegate or while connected); nothing is changed by it.
class AsyncSocketException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};
