#include "core/network/windows_http/windows_http_port.h"

#include <QMetaObject>

#include <mutex>

namespace verdane {

struct WindowsHttpPort::Core {
    std::mutex mutex;
    WindowsHttpReceivePort* receiver = nullptr;  // null once closed

    // Queues `delivery(receiver)` on the receiver's thread, unless closed.
    template <typename Delivery>
    void post(Delivery delivery) {
        std::lock_guard lock(mutex);
        if (receiver != nullptr) {
            QMetaObject::invokeMethod(
                receiver, [target = receiver, delivery = std::move(delivery)] { delivery(target); },
                Qt::QueuedConnection);
        }
    }
};

struct WindowsHttpPort::Sender {
    explicit Sender(std::shared_ptr<Core> core) : core(std::move(core)) {}
    ~Sender() {
        core->post([](WindowsHttpReceivePort* receiver) { Q_EMIT receiver->sendersGone(); });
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
    }
    return WindowsHttpPort(std::move(sender));
}

void WindowsHttpReceivePort::close() {
    std::lock_guard lock(core_->mutex);
    core_->receiver = nullptr;
}

bool WindowsHttpReceivePort::isClosed() const {
    std::lock_guard lock(core_->mutex);
    return core_->receiver == nullptr;
}

}  // namespace verdane
