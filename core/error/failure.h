#pragma once
// Failure values that controllers keep in their state and pages show.
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <variant>

namespace verdane {

class AppException;

// The caught error attached to an unexpected failure: plain data compares by
// content (lists and maps deeply), an exception object by identity.
using FailureCause = std::variant<std::monostate, QVariant, std::shared_ptr<const std::exception>>;

struct ServerFailure {
    QString message;
    std::optional<QString> code;
    bool operator==(const ServerFailure&) const = default;
};

struct CacheFailure {
    QString message;
    bool operator==(const CacheFailure&) const = default;
};

struct NetworkFailure {
    QString message;
    bool operator==(const NetworkFailure&) const = default;
};

struct UnexpectedFailure {
    QString message;
    FailureCause exception;
    bool operator==(const UnexpectedFailure& other) const;
};

class Failure {
public:
    using Case = std::variant<ServerFailure, CacheFailure, NetworkFailure, UnexpectedFailure>;

    template <typename C>
    requires std::is_constructible_v<Case, C> Failure(C value)
        : value_(std::move(value)) {}  // NOLINT: implicit from each case

    // The common mapping of a caught error: ServerException -> server failure with
    // its code as text, NetworkException -> network failure, other errors -> unexpected.
    static Failure from(const std::exception_ptr& error);

    const Case& value() const { return value_; }
    template <typename T>
    bool is() const {
        return std::holds_alternative<T>(value_);
    }
    template <typename T>
    const T* as() const {
        return std::get_if<T>(&value_);
    }
    QString message() const;
    QString toString() const;
    size_t hash() const;
    bool operator==(const Failure&) const = default;

private:
    Case value_;
};

}  // namespace verdane

template <>
struct std::hash<verdane::Failure> {
    size_t operator()(const verdane::Failure& failure) const { return failure.hash(); }
};
