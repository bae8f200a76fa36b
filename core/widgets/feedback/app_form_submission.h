#pragma once
// Hands the failure of a running dialog submission to that dialog: the dialog
// runs its write with its own error display registered under a key (the
// controller's provider); the page that watches the controller first offers
// the failure through `report` and shows its own message only when no dialog
// took it. Receivers are kept per root window, the most recent one wins.
#include "core/di/guard.h"
#include <QCoroTask>
#include <QWidget>

#include <exception>
#include <functional>

namespace verdane {

class AppFormSubmission {
public:
    using Receiver = std::function<void(std::exception_ptr)>;

    // Runs `action` with `receiver` registered under `key` on the root window
    // of `context`; the receiver is removed before the result or the error
    // reaches the caller.
    template <typename T>
    static QCoro::Task<T> run(QWidget* context, Receiver receiver, std::function<QCoro::Task<T>()> action,
                              const void* key) {
        QObject* navigator = rootNavigatorOf(context);
        auto running = runWithNavigator<T>(navigator, std::move(receiver), std::move(action), key);
        co_return co_await std::move(running);
    }

    template <typename T>
    static QCoro::Task<T> runWithNavigator(QObject* navigator, Receiver receiver,
                                           std::function<QCoro::Task<T>()> action, const void* key) {
        const auto guard = guardOf(navigator);
        const quint64 id = add(navigator, key, std::move(receiver));
        try {
            auto acting = action();
            if constexpr (std::is_void_v<T>) {
                co_await std::move(acting);
                remove(guard, key, id);
            } else {
                T result = co_await std::move(acting);
                remove(guard, key, id);
                co_return result;
            }
        } catch (...) {
            remove(guard, key, id);
            throw;
        }
    }

    // Gives `error` to the latest receiver under `key` on the root window of
    // `context`; false when no submission is running there under that key.
    static bool report(const QWidget* context, const void* key, std::exception_ptr error);

    // The outermost window above `context`: a dialog's page and the page
    // beneath it share the application window.
    static QWidget* rootNavigatorOf(const QWidget* context);

private:
    static quint64 add(QObject* navigator, const void* key, Receiver receiver);
    static void remove(const Guard<QObject>& navigator, const void* key, quint64 id);
};

}  // namespace verdane
