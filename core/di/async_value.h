/*
 * Keeps a loading flag, an optional value and an exception pointer together, and lets them be set
 * only through the factories, since the default constructor is private. A loading or error state
 * may still carry the previous value, so hasValue can be true along with isLoading or hasError.
 */
#pragma once
// The loading / data / error value that views render for asynchronous work.
#include "core/error/platform_errors.h"

#include <QCoroTask>

#include <exception>
#include <optional>

namespace verdane {

template <typename T>
class AsyncValue {
public:
    static AsyncValue loading(std::optional<T> previous = std::nullopt) {
        AsyncValue v;
        v.loading_ = true;
        v.value_ = std::move(previous);
        return v;
    }
    static AsyncValue data(T value) {
        AsyncValue v;
        v.value_ = std::move(value);
        return v;
    }
    static AsyncValue error(std::exception_ptr error, std::optional<T> previous = std::nullopt) {
        AsyncValue v;
        v.error_ = std::move(error);
        v.value_ = std::move(previous);
        return v;
    }

    // Runs the task and captures its outcome.
    static QCoro::Task<AsyncValue> guard(QCoro::Task<T> task) {
        // A failure of the task becomes an error state instead of leaving the coroutine; it
        // carries no previous value.
        try {
            co_return data(co_await std::move(task));
        } catch (...) {
            co_return error(std::current_exception());
        }
    }

    bool isLoading() const { return loading_; }
    bool hasError() const { return static_cast<bool>(error_); }
    bool hasValue() const { return value_.has_value(); }
    // The pointer leads into this object and is good only while the object lives unchanged.
    const T* valueOrNull() const { return value_ ? &*value_ : nullptr; }
    const T& value() const {
        // A kept value comes first here, unlike in when: after error(e, 5), value() returns 5
        // while when calls onError.
        if (!value_) {
            if (error_) {
                std::rethrow_exception(error_);
            }
            throw StateError(QStringLiteral("AsyncValue has no value yet"));
        }
        return *value_;
    }
    std::exception_ptr error() const { return error_; }
    QString errorMessage() const { return errorText(error_); }

    // Loading wins over a previous value; an error wins over a previous value.
    template <typename OnData, typename OnError, typename OnLoading>
    auto when(OnData&& onData, OnError&& onError, OnLoading&& onLoading) const {
        // The return type is deduced, so all three callbacks must return the same type.
        if (loading_) {
            return onLoading();
        }
        if (error_) {
            return onError(error_);
        }
        // Neither loading nor failed means built by data, which always sets the value.
        return onData(*value_);
    }

private:
    AsyncValue() = default;
    bool loading_ = false;
    std::optional<T> value_;
    std::exception_ptr error_;
};

}  // namespace verdane
