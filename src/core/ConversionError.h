#pragma once

#include <stdexcept>
#include <string>

// The one exception type of the core library: a text that should have been a
// number is not one. The message is UTF-8 and is shown to the user as it is.
class ConversionError : public std::runtime_error
{
public:
    explicit ConversionError(const std::string &message) : std::runtime_error(message) {}
};
