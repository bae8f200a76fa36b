#include "core/network/windows_http/windows_http_port.h"

#include "core/network/windows_http/delivery_scope.h"

#include <QMetaMethod>
#include <QMetaObject>

#include <mutex>

namespace verdane {

struct WindowsHttpPort::Core {
    std::mutex mutex;
    WindowsHttpReceivePort* receiver = nullptr;  // null once closed
    // Something listens for sendersGone. A receiver that does not is spared
    // the notice, since each queued call costs its thread a wake-up; when it
    // connects after the senders have gone, it is told then.
    bool sendersWatched = false;
    bool sendersLeft = false;

    // Queues `delivery(receiver)` on the receiver's thread, unless closed.
    // What the delivery lets go of is deleted once it has returned.
    template <typename Delivery>
    void post(Delivery delivery) {
        std::lock_guard lock(mutex);
        postLocked(std::move(delivery));
    }

    template <typename Delivery>
    void postLocked(Delivery delivery) {
        if (receiver != nullptr) {
            QMetaObject::invokeMethod(
                receiver,
                [target = receiver, delivery = std::move(delivery)] {
                    const DeliveryScope scope;
                    delivery(target);
                },
                Qt::QueuedConnection);
        }
    }

    void postSendersGone() {
        postLocked([](WindowsHttpReceivePort* target) { Q_EMIT target->sendersGone(); });
    }
};

struct WindowsHttpPort::Sender {
    explicit Sender(std::shared_ptr<Core> core) : core(std::move(core)) {}
    ~Sender() {
        std::lock_guard lock(core->mutex);
        core->sendersLeft = true;
        if (core->sendersWatched) {
            core->postSendersGone();
        }
    }
    std::shared_ptr<Core> core;
};

void WindowsHttpPort::send(const QVariantList& message) const {
    if (sender_ != nullptr) {
        sender_->core->post([message](WindowsHttpReceivePort* receiver) { Q_EMIT receiver->received(message); });
    }
}

WindowsHttpReceivePort::WindowsHttpReceivePort(QObject* parent)
    : QObject(parent), core_(std::make_shared<WindowsHttpPort::Core>()) {
    core_->receiver = this;
}

WindowsHttpReceivePort::~WindowsHttpReceivePort() { close(); }

WindowsHttpPort WindowsHttpReceivePort::sendPort() {
    auto sender = sender_.lock();
    if (!sender) {
        sender = std::make_shared<WindowsHttpPort::Sender>(core_);
        sender_ = sender;
        std::lock_guard lock(core_->mutex);
        core_->sendersLeft = false;
    }
    return WindowsHttpPort(std::move(sender));
}

void WindowsHttpReceivePort::close() {
    std::lock_guard lock(core_->mutex);
    core_->receiver = nullptr;
}

void WindowsHttpReceivePort::connectNotify(const QMetaMethod& signal) {
    if (signal == QMetaMethod::fromSignal(&WindowsHttpReceivePort::sendersGone)) {
        std::lock_guard lock(core_->mutex);
        if (!core_->sendersWatched && core_->sendersLeft) {
            core_->postSendersGone();
        }
        core_->sendersWatched = true;
    }
}

bool WindowsHttpReceivePort::isClosed() const {
    std::lock_guard lock(core_->mutex);
    return core_->receiver == nullptr;
}

}  // namespace verdane
