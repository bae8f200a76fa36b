// Messages between the main thread and a request's worker: in order, and the
// end of the sending side reaches a receiver that listens for it, even one
// that starts listening after the senders have gone. What a delivery lets go
// of is deleted as soon as the delivery has returned, before the next one.
#include "core/network/windows_http/windows_http_port.h"

#include "core/network/windows_http/delivery_scope.h"

#include "tests/support/async.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

namespace verdane {
namespace {

TEST(WindowsHttpPort, MessagesKeepTheirOrderAndTheSendersEndIsToldOnce) {
    for (const bool listensFirst : {true, false}) {
        SCOPED_TRACE(listensFirst ? "listening before the senders go" : "listening after they have gone");
        WindowsHttpReceivePort port;
        QList<QVariantList> received;
        QObject::connect(&port, &WindowsHttpReceivePort::received,
                         [&received](const QVariantList& message) { received.append(message); });
        // A QSignalSpy connects in its constructor, so the optional puts off the listening until
        // emplace is called.
        std::optional<QSignalSpy> gone;
        if (listensFirst) {
            gone.emplace(&port, &WindowsHttpReceivePort::sendersGone);
        }
        {
            // Both handles end with this block. The copy counts as a sender too, yet the two ends
            // together must give one sendersGone.
            const WindowsHttpPort sender = port.sendPort();
            const WindowsHttpPort copy = sender;
            sender.send({QStringLiteral("first")});
            copy.send({QStringLiteral("second"), 2});
        }
        test::runPendingEvents();
        // In the second pass the messages have been delivered by now with nobody connected to
        // sendersGone. Connecting must itself bring the signal, and it takes another run of the
        // events to arrive.
        if (!listensFirst) {
            gone.emplace(&port, &WindowsHttpReceivePort::sendersGone);
            test::runPendingEvents();
        }
        EXPECT_EQ(gone->count(), 1);
        EXPECT_EQ(received, (QList<QVariantList>{{QStringLiteral("first")}, {QStringLiteral("second"), 2}}));
    }
}

TEST(WindowsHttpPort, AClosedPortHearsNothingMore) {
    WindowsHttpReceivePort port;
    QSignalSpy received(&port, &WindowsHttpReceivePort::received);
    QSignalSpy gone(&port, &WindowsHttpReceivePort::sendersGone);
    {
        const WindowsHttpPort sender = port.sendPort();
        // The sender is still alive here, so both its message and its end come after the close,
        // and neither may be reported.
        port.close();
        sender.send({QStringLiteral("after the close")});
    }
    test::runPendingEvents();
    EXPECT_TRUE(port.isClosed());
    EXPECT_EQ(received.count(), 0);
    EXPECT_EQ(gone.count(), 0);
}

TEST(WindowsHttpPort, WhatADeliveryLetsGoIsDeletedOnceTheDeliveryHasReturned) {
    WindowsHttpReceivePort port;
    QStringList steps;
    QObject::connect(&port, &WindowsHttpReceivePort::received, [&steps](const QVariantList& message) {
        const QString tag = message.first().toString();
        // Registered before "delivered" is noted, so a deletion run on the spot would put "first
        // deleted" ahead of "first delivered". The tag is captured by value because the handler
        // has returned when the deletion runs.
        DeliveryScope::deleteLater([&steps, tag] { steps.append(tag + QStringLiteral(" deleted")); });
        steps.append(tag + QStringLiteral(" delivered"));
    });
    const WindowsHttpPort sender = port.sendPort();
    sender.send({QStringLiteral("first")});
    sender.send({QStringLiteral("second")});
    // Both messages are already waiting, so a deletion left to a later turn of the loop could land
    // after "second delivered".
    test::runPendingEvents();
    EXPECT_EQ(steps, (QStringList{"first delivered", "first deleted", "second delivered", "second deleted"}));
}

TEST(WindowsHttpPort, WhatIsLetGoOutsideADeliveryIsDeletedFromTheEventLoop) {
    bool deleted = false;
    DeliveryScope::deleteLater([&deleted] { deleted = true; });
    // With no delivery running there is no return to wait for: the call itself must not delete,
    // and the next run of events must.
    EXPECT_FALSE(deleted);
    test::runPendingEvents();
    EXPECT_TRUE(deleted);
}

}  // namespace
}  // namespace verdane
