/*
 * Sends method calls in both directions over named channels that share one messenger. Calls made
 * through a channel's invokeMethod go to the handler set with setMethodCallHandler, while calls
 * entering through the messenger's invokeApp go to the one set with setAppMethodCallHandler.
 * Either call yields a task, so the tests look at its readiness where timing matters and then
 * await it for the answer or the exception. Channel names alone separate the channels, and an
 * empty handler takes a registration back.
 */
#include "core/platform/platform_channel.h"

#include "tests/support/async.h"

#include <QDateTime>
#include <QPoint>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::await;

TEST(PlatformChannel, CallsReachTheHandlerRegisteredForTheirChannel) {
    auto messenger = std::make_shared<PlatformMessenger>();
    PlatformChannel updates(messenger, QStringLiteral("verdane/updates"));
    PlatformChannel push(messenger, QStringLiteral("verdane/push"));
    updates.setMethodCallHandler([](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
        co_return QVariantMap{{QStringLiteral("method"), method}, {QStringLiteral("args"), arguments}};
    });
    // Mixes an integer, a double, a string, a bool and a null inside a list inside a map, so that
    // the later comparison shows nested values coming back unchanged.
    const QVariantMap args{{QStringLiteral("list"), QVariantList{1, 2.5, QStringLiteral("x"), true, QVariant()}}};
    auto call = updates.invokeMethod(QStringLiteral("check"), args);
    // The handler itself never suspends, so a ready task here would mean that the call ran it
    // straight through.
    EXPECT_FALSE(call.isReady());  // answered asynchronously
    const QVariantMap answer = await(std::move(call)).toMap();
    EXPECT_EQ(answer[QStringLiteral("method")], QStringLiteral("check"));
    EXPECT_EQ(answer[QStringLiteral("args")].toMap(), args);

    try {
        // Same messenger, different channel name: the handler of the first channel must not pick
        // this up.
        await(push.invokeMethod(QStringLiteral("register")));
        ADD_FAILURE() << "a channel without handler answered";
    } catch (const MissingPluginException& e) {
        EXPECT_EQ(e.toString(),
                  QStringLiteral(
                      "MissingPluginException(No implementation found for method register on channel verdane/push)"));
    }
    updates.setMethodCallHandler({});
    EXPECT_THROW(await(updates.invokeMethod(QStringLiteral("check"))), MissingPluginException);
}

TEST(PlatformChannel, CallsOfTheNativeSideReachTheApplicationsHandlerOnly) {
    auto messenger = std::make_shared<PlatformMessenger>();
    PlatformChannel updates(messenger, QStringLiteral("verdane/updates"));
    updates.setMethodCallHandler([](QString, QVariant) -> QCoro::Task<QVariant> { co_return QStringLiteral("native"); });
    // Only the native handler is registered at this point, so a call towards the application has
    // to find none.
    EXPECT_THROW(await(messenger->invokeApp(QStringLiteral("verdane/updates"), QStringLiteral("updateError"), {})),
                 MissingPluginException)
        << "a call of the native side reached the native side's own handler";

    QVariantMap received;
    updates.setAppMethodCallHandler([&received](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
        received = arguments.toMap();
        received.insert(QStringLiteral("method"), method);
        // The outer lambda is a plain function that captures by reference and finishes its work
        // during the call. Only the inner one is a coroutine, and it gets its answer as a
        // parameter, which lives in the frame.
        return [](QString answer) -> QCoro::Task<QVariant> { co_return answer; }(QStringLiteral("app"));
    });
    const QVariantMap args{{QStringLiteral("code"), QStringLiteral("UPDATE_MACOS_FAILED")}};
    auto call = messenger->invokeApp(QStringLiteral("verdane/updates"), QStringLiteral("updateError"), args);
    EXPECT_FALSE(call.isReady());
    EXPECT_EQ(await(std::move(call)).toString(), QStringLiteral("app"));
    EXPECT_EQ(received.value(QStringLiteral("method")), QStringLiteral("updateError"));
    EXPECT_EQ(received.value(QStringLiteral("code")), QStringLiteral("UPDATE_MACOS_FAILED"));
    // Setting the application's handler has not replaced the native one on the same channel; the
    // two directions are kept apart.
    EXPECT_EQ(await(updates.invokeMethod(QStringLiteral("host"))).toString(), QStringLiteral("native"));

    updates.setAppMethodCallHandler({});
    EXPECT_THROW(await(messenger->invokeApp(QStringLiteral("verdane/updates"), QStringLiteral("updateError"), args)),
                 MissingPluginException);
}

TEST(PlatformChannel, ValuesOutsideTheChannelTypesAreRefused) {
    struct Case {
        QVariant value;
        bool accepted;
    };
    // The check has to descend into containers: a QPoint is refused inside a list, while an empty
    // map in a list in a map is accepted. The shifted value, 1099511627776, does not fit in 32
    // bits.
    for (const Case& c :
         {Case{QVariant(), true}, Case{QVariant(qint64(1) << 40), true}, Case{QStringLiteral("t"), true},
          Case{QVariantMap{{QStringLiteral("m"), QVariantList{QVariantMap{}}}}, true},
          Case{QDateTime::currentDateTime(), false}, Case{QVariantList{QPoint(1, 2)}, false},
          Case{QVariantMap{{QStringLiteral("k"), QByteArray("raw")}}, true}}) {
        EXPECT_EQ(isChannelValue(c.value), c.accepted) << c.value.typeName();
    }
    auto messenger = std::make_shared<PlatformMessenger>();
    PlatformChannel features(messenger, QStringLiteral("verdane/features"));
    features.setMethodCallHandler([](QString, QVariant) -> QCoro::Task<QVariant> { co_return QVariant(QPoint(1, 1)); });
    EXPECT_THROW(await(features.invokeMethod(QStringLiteral("get"), QVariantList{QPoint()})), ArgumentError);
    // No arguments are passed here, so the refusal comes from the handler's answer: results are
    // held to the same types as arguments.
    EXPECT_THROW(await(features.invokeMethod(QStringLiteral("get"))), ArgumentError);
}

TEST(PlatformChannel, HandlerFailuresReachTheCaller) {
    auto messenger = std::make_shared<PlatformMessenger>();
    PlatformChannel push(messenger, QStringLiteral("verdane/push"));
    push.setMethodCallHandler([](QString, QVariant) -> QCoro::Task<QVariant> {
        throw PlatformException(QStringLiteral("UNAVAILABLE"), QStringLiteral("No push service"));
        // Never reached, but it makes the lambda a coroutine, so the exception is stored in the
        // task and thrown again where it is awaited.
        co_return QVariant();
    });
    try {
        await(push.invokeMethod(QStringLiteral("register")));
        ADD_FAILURE() << "the failure was lost";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.code(), QStringLiteral("UNAVAILABLE"));
        // The third part prints as null because the exception was made from a code and a message
        // alone.
        EXPECT_EQ(e.toString(), QStringLiteral("PlatformException(UNAVAILABLE, No push service, null)"));
    }
}

}  // namespace
}  // namespace verdane
