#pragma once
#include <stdexcept>
#include <string>

namespace platform {
// A platform service failed in a way its caller must hear of (a file that could not be written).
class Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
} // namespace platform
