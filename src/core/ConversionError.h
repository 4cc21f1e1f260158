#pragma once

#include <stdexcept>
#include <string>

// The one exception type of the core library: a text that should have been a
// number is not one. The message is UTF-8 and is shown to the user as it is;
// message() keeps all of it, while what() ends at a NUL the text may hold.
class ConversionError : public std::runtime_error
{
public:
    explicit ConversionError(const std::string &message) : std::runtime_error(message), m_message(message) {}

    const std::string &message() const { return m_message; }

private:
    std::string m_message;
};
