#pragma once

#include <stdexcept>
#include <string>

namespace segue {

// Bad usage or bad input: segue prints the message on one line and exits with 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs `work`; a UsageError it throws is thrown again with `where` ("LIST:LINE") in
// front, unless it names that place already.
template <typename Work>
void namingLine(const std::string& where, Work&& work) {
    if (where.empty()) return work();
    try {
        work();
    } catch (const UsageError& error) {
        const std::string message = error.what();
        if (message.compare(0, where.size() + 1, where + ":") == 0) throw;
        throw UsageError(where + ": " + message);
    }
}

}  // namespace segue
