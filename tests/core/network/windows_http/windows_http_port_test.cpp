// Messages between the main thread and a request's worker: in order, and the
// end of the sending side reaches a receiver that listens for it, even one
// that starts listening after the senders have gone.
#include "core/network/windows_http/windows_http_port.h"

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
        std::optional<QSignalSpy> gone;
        if (listensFirst) {
            gone.emplace(&port, &WindowsHttpReceivePort::sendersGone);
        }
        {
            const WindowsHttpPort sender = port.sendPort();
            const WindowsHttpPort copy = sender;
            sender.send({QStringLiteral("first")});
            copy.send({QStringLiteral("second"), 2});
        }
        test::runPendingEvents();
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
        port.close();
        sender.send({QStringLiteral("after the close")});
    }
    test::runPendingEvents();
    EXPECT_TRUE(port.isClosed());
    EXPECT_EQ(received.count(), 0);
    EXPECT_EQ(gone.count(), 0);
}

}  // namespace
}  // namespace verdane
