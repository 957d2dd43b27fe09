// The program's one exception and the one way to raise it.
#pragma once

#include <exception>
#include <string>

class CZorException : public std::exception {
public:
    explicit CZorException(std::string message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

// Formats the message (bounded: at most 511 characters), logs it as an Error event with
// the source file, line and Class::Method, then throws CZorException. Outside text goes
// in as an argument of "%s", never as the format.
[[noreturn]] void RaiseError(const char* file, int line, const char* function, const char* format,
                             ...) __attribute__((format(printf, 4, 5)));

#define ZOR_RAISE(function, ...) RaiseError(__FILE__, __LINE__, function, __VA_ARGS__)
