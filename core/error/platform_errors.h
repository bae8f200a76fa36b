#pragma once
// General-purpose error types whose text forms other messages embed
// ("... Error: " + text form). Application errors live in app_exceptions.h.
#include <QString>

#include <exception>
#include <string>

namespace verdane {

class TextFormError : public std::exception {
public:
    explicit TextFormError(QString message) : message_(std::move(message)) {}
    const QString& message() const { return message_; }
    virtual QString toString() const = 0;
    const char* what() const noexcept override;

private:
    QString message_;
    mutable std::string what_;
};

// An operation a type or value does not support.
class UnsupportedError : public TextFormError {
public:
    using TextFormError::TextFormError;
    QString toString() const override { return QStringLiteral("Unsupported operation: ") + message(); }
};

// A feature that has not been provided (for example a container entry without its start value).
class UnimplementedError : public TextFormError {
public:
    using TextFormError::TextFormError;
    QString toString() const override { return QStringLiteral("UnimplementedError: ") + message(); }
};

// An object used in a state that does not allow the call.
class StateError : public TextFormError {
public:
    using TextFormError::TextFormError;
    QString toString() const override { return QStringLiteral("Bad state: ") + message(); }
};

// A value of the wrong kind where a reader accepts only one (a number where a text must be).
class TypeError : public TextFormError {
public:
    using TextFormError::TextFormError;
    QString toString() const override { return QStringLiteral("TypeError: ") + message(); }
};

class ArgumentError : public TextFormError {
public:
    using TextFormError::TextFormError;
    QString toString() const override { return QStringLiteral("Invalid argument(s): ") + message(); }
};

// Input that does not have the expected format. Catching FormatException also
// catches DataFormatException and AuthStorageCorruption.
class FormatException : public TextFormError {
public:
    using TextFormError::TextFormError;
    QString toString() const override { return QStringLiteral("FormatException: ") + message(); }
};

// The text form of any caught error, as messages embed it.
QString errorText(const std::exception& error);
QString errorText(const std::exception_ptr& error);

}  // namespace verdane
