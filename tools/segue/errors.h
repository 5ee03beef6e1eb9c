#pragma once

#include <stdexcept>
#include <string>

namespace segue {

// Bad usage or bad input: segue prints the message on one line and exits with 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace segue
