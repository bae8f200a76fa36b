#pragma once
// A private session bus for tests of desktop notifications (a dbus-daemon of
// the test's own, ended with it) and a stand-in notification service on it
// that records what it is asked to show and can report a click.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStringList>

#include <memory>

namespace verdane::test {

class FakeNotificationServer : public QDBusVirtualObject {
public:
    struct Shown {
        uint id = 0;
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
    };

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QLatin1String("Notify")) {
            const QList<QVariant> args = message.arguments();
            const uint id = ++lastId_;
            shown.push_back(Shown{id, args.value(0).toString(), args.value(3).toString(), args.value(4).toString(),
                                  args.value(5).toStringList()});
            connection.send(message.createReply(QVariant::fromValue(id)));
            return true;
        }
        if (message.member() == QLatin1String("GetServerInformation")) {
            connection.send(message.createReply(QList<QVariant>{QStringLiteral("fake"), QStringLiteral("verdane-tests"),
                                                                QStringLiteral("1"), QStringLiteral("1.2")}));
            return true;
        }
        return false;
    }

    std::vector<Shown> shown;

private:
    uint lastId_ = 0;
};

class PrivateNotificationBus {
public:
    // Starts the bus; `ok()` tells whether it came up.
    PrivateNotificationBus() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000)) {
            return;
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateNotificationBus() {
        if (serving_) {
            QDBusConnection::disconnectFromBus(QStringLiteral("verdane-test-server"));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("verdane-test-client"));
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    bool ok() const { return !address_.isEmpty(); }

    // The connection the facility under test uses.
    QDBusConnection client() { return QDBusConnection::connectToBus(address_, QStringLiteral("verdane-test-client")); }

    // Puts the stand-in notification service on the bus.
    bool serve() {
        QDBusConnection server = QDBusConnection::connectToBus(address_, QStringLiteral("verdane-test-server"));
        serving_ = server.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &server_) &&
                   server.registerService(QStringLiteral("org.freedesktop.Notifications"));
        return serving_;
    }
    FakeNotificationServer& server() { return server_; }

    // The service reports a click on the notification `id`.
    void click(uint id) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        QDBusConnection(QStringLiteral("verdane-test-server")).send(signal);
    }

private:
    QProcess daemon_;
    QString address_;
    FakeNotificationServer server_;
    bool serving_ = false;
};

}  // namespace verdane::test
