#pragma once
// Message ports between the main thread and a request's worker. A message is
// a list whose first element is a text tag (the worker's exit notice is the
// empty list). Messages are copied and arrive in order, as queued calls on
// the thread of the receiving port; nothing else is shared.
#include <QMetaType>
#include <QObject>
#include <QVariantList>

#include <memory>

namespace verdane {

class WindowsHttpReceivePort;

// The sending end of a receive port; copies share one end. Sending to a closed
// or destroyed port drops the message. When the last copy of the sending end
// is gone, the receiving port is told that no more messages can come.
class WindowsHttpPort {
public:
    WindowsHttpPort() = default;
    void send(const QVariantList& message) const;
    bool isValid() const { return sender_ != nullptr; }

private:
    friend class WindowsHttpReceivePort;
    struct Core;
    struct Sender;
    explicit WindowsHttpPort(std::shared_ptr<Sender> sender) : sender_(std::move(sender)) {}

    std::shared_ptr<Sender> sender_;
};

class WindowsHttpReceivePort : public QObject {
    Q_OBJECT
public:
    explicit WindowsHttpReceivePort(QObject* parent = nullptr);
    ~WindowsHttpReceivePort() override;

    WindowsHttpPort sendPort();
    // Later messages are dropped; idempotent.
    void close();
    bool isClosed() const;

Q_SIGNALS:
    void received(const QVariantList& message);
    // Every copy of the sending end is gone; sent only once something has connected to it.
    void sendersGone();

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    std::shared_ptr<WindowsHttpPort::Core> core_;
    std::weak_ptr<WindowsHttpPort::Sender> sender_;
};

}  // namespace verdane

Q_DECLARE_METATYPE(verdane::WindowsHttpPort)
