// Which errors get details, which event they show, and that a local error
// object gets one event however often it is shown.
#include "core/widgets/diagnostics/error_details_snapshot.h"
#include "core/error/app_exceptions.h"
#include "core/error/data_format_exception.h"
#include "core/network/http/http_client_exception.h"
#include "core/network/api/request_extra.h"
#include "core/network/api/user_api_exception.h"
#include "tests/core/widgets/diagnostics/error_details_fixture.h"

#include <functional>

namespace verdane {
namespace {

using test::ErrorDetailsFixture;

// Goes through the report's text, so the checks see what a user would copy and not an inner
// structure.
Json reportOf(const ErrorDetailsSnapshot& snapshot) { return Json::parse(snapshot.report().toStdString()); }

// What a case expects; an empty code means no snapshot at all.
struct Expected {
    QString code;
    // False means that only the reference is known: its event can't be found in the store.
    bool available = true;
    QString method;
    // Empty also stands for an event without an error type, because the check reads a missing
    // value as an empty string.
    QString errorType;
    QString cause;
};

struct SnapshotCase {
    const char* name;
    // Builds the error, and may store an event through the fixture first. A case that writes
    // `storedId` also has the id of the snapshot checked; one that leaves it empty does not.
    std::function<ErrorObject(ErrorDetailsFixture&, QString& storedId)> make;
    Expected expected;
};

class ErrorDetailsSnapshotTest : public ErrorDetailsFixture {};

// Runs a table of errors through fromError() and checks three outcomes: an event looked up by
// reference, a new local event, or no snapshot. The cases share one store, so event counts are
// compared with the count just before each call and not with fixed numbers.
TEST_F(ErrorDetailsSnapshotTest, KindsOfError) {
    const SnapshotCase cases[] = {
        {"reference of a stored event",
         [](ErrorDetailsFixture& f, QString& id) {
             id = f.storedFailure().id;
             return ErrorObject(std::make_exception_ptr(
                 NetworkException(withReference(QStringLiteral("请求超时"), QStringLiteral("NET_TIMEOUT"), id))));
         },
         {"NET_TIMEOUT", true, "GET", "", "timeout"}},
        {"text ending in a reference of a stored event",
         [](ErrorDetailsFixture& f, QString& id) {
             // The stored event and the text disagree on the code on purpose. BUSINESS_ERROR is
             // expected, so the event found by id decides and the GOAL_EXISTS in the text does
             // not.
             id = f.storedFailure(QStringLiteral("BUSINESS_ERROR")).id;
             return ErrorObject(withReference(QStringLiteral("名称已存在"), QStringLiteral("GOAL_EXISTS"), id));
         },
         {"BUSINESS_ERROR", true, "GET", "", "timeout"}},
        {"text with a line feed after the reference",
         [](ErrorDetailsFixture& f, QString&) {
             // The event exists, but the reference has to be the very end of the text: one line
             // feed after the bracket is enough to get no snapshot. The id stays local because
             // there is no snapshot to compare it with.
             const QString id = f.storedFailure(QStringLiteral("BUSINESS_ERROR")).id;
             return ErrorObject(withReference(QStringLiteral("名称已存在"), QStringLiteral("GOAL_EXISTS"), id) +
                                QStringLiteral("\n"));
         },
         {}},
        {"reference whose event is gone",
         [](ErrorDetailsFixture&, QString& id) {
             // This id is never stored. The snapshot is then made from the reference alone: its
             // code is kept, the method reads OTHER, the cause reads none, and the details count
             // as unavailable.
             id = newId();
             return ErrorObject(std::make_exception_ptr(ServerException(
                 withReference(QStringLiteral("服务器错误"), QStringLiteral("HTTP_ERROR"), id), {.code = 500})));
         },
         {"HTTP_ERROR", false, "OTHER", "", "none"}},
        {"reference with a one-letter code",
         [](ErrorDetailsFixture&, QString&) {
             // An UnexpectedFailure with ordinary text gets a local event, as the "boom" case
             // shows. Text that ends in a malformed reference gets neither a lookup nor a local
             // event.
             return ErrorObject(
                 Failure(UnexpectedFailure{withReference(QStringLiteral("x"), QStringLiteral("A"), newId()), {}}));
         },
         {}},
        {"reference with an id that is no UUID",
         [](ErrorDetailsFixture&, QString&) {
             // The 36 dashes have the length of a UUID without braces, so a check of the length
             // alone would let this id through.
             return ErrorObject(std::make_exception_ptr(NetworkException(
                 withReference(QStringLiteral("x"), QStringLiteral("NET_TIMEOUT"), QString(36, QLatin1Char('-'))))));
         },
         {}},
        {"unexpected failure",
         [](ErrorDetailsFixture&, QString&) {
             return ErrorObject(Failure(UnexpectedFailure{QStringLiteral("boom"), {}}));
         },
         {"CLIENT_LOCAL_ERROR", true, "LOCAL", "UnexpectedFailure", "other"}},
        {"unexpected failure wrapping a cache exception",
         [](ErrorDetailsFixture&, QString&) {
             // The error type names the wrapped exception and not the UnexpectedFailure around it,
             // so the cause stays visible in the report.
             return ErrorObject(Failure::from(std::make_exception_ptr(CacheException(QStringLiteral("disk full")))));
         },
         {"CLIENT_LOCAL_ERROR", true, "LOCAL", "CacheException", "other"}},
        {"network failure",
         [](ErrorDetailsFixture&, QString&) { return ErrorObject(Failure(NetworkFailure{QStringLiteral("offline")})); },
         {"NET_UNKNOWN", true, "LOCAL", "NetworkFailure", "other"}},
        {"network exception",
         [](ErrorDetailsFixture&, QString&) {
             // Without a reference, a network exception and a network failure both become a local
             // event with the code NET_UNKNOWN, not CLIENT_LOCAL_ERROR.
             return ErrorObject(std::make_exception_ptr(NetworkException(QStringLiteral("offline"))));
         },
         {"NET_UNKNOWN", true, "LOCAL", "NetworkException", "other"}},
        {"format exception",
         [](ErrorDetailsFixture&, QString&) {
             // The one case in this table whose cause is "format"; the other local errors here
             // report "other".
             return ErrorObject(std::make_exception_ptr(FormatException(QStringLiteral("bad"))));
         },
         {"CLIENT_LOCAL_ERROR", true, "LOCAL", "FormatException", "format"}},
        {"processing exception",
         [](ErrorDetailsFixture&, QString&) {
             return ErrorObject(std::make_exception_ptr(ProcessingException(QStringLiteral("resize"))));
         },
         {"CLIENT_LOCAL_ERROR", true, "LOCAL", "ProcessingException", "other"}},
        {"standard library fault",
         [](ErrorDetailsFixture&, QString&) {
             // The expected name is the bare class name, without its std:: namespace.
             return ErrorObject(std::make_exception_ptr(std::out_of_range("index")));
         },
         {"CLIENT_LOCAL_ERROR", true, "LOCAL", "out_of_range", "other"}},
        {"business exception",
         [](ErrorDetailsFixture&, QString&) {
             // From here to the end of the table the errors get no snapshot. They must leave the
             // store alone too, which the count check in the loop confirms.
             return ErrorObject(std::make_exception_ptr(BusinessException(QStringLiteral("积分不足"))));
         },
         {}},
        {"validation exception",
         [](ErrorDetailsFixture&, QString&) {
             return ErrorObject(std::make_exception_ptr(ValidationException(QStringLiteral("too long"))));
         },
         {}},
        {"service failure",
         [](ErrorDetailsFixture&, QString&) {
             // The status code 503 does not help: a server failure needs a reference in its
             // message to have details.
             return ErrorObject(Failure(ServerFailure{QStringLiteral("busy"), QStringLiteral("503")}));
         },
         {}},
        {"user API failure without a reference",
         [](ErrorDetailsFixture&, QString&) {
             return ErrorObject(
                 std::make_exception_ptr(UserApiException(QStringLiteral("denied"), {.statusCode = 403})));
         },
         {}},
        {"plain text", [](ErrorDetailsFixture&, QString&) { return ErrorObject(QStringLiteral("保存失败")); }, {}},
        {"no error", [](ErrorDetailsFixture&, QString&) { return ErrorObject(); }, {}},
    };
    for (const SnapshotCase& c : cases) {
        QString storedId;
        const ErrorObject error = c.make(*this, storedId);
        // Taken after make(), which may store an event itself, so that the difference measures
        // only what fromError() adds.
        const qsizetype before = store->events().size();
        const auto snapshot = ErrorDetailsSnapshot::fromError(error, {}, store);
        if (c.expected.code.isEmpty()) {
            EXPECT_FALSE(snapshot.has_value()) << c.name;
            EXPECT_EQ(store->events().size(), before) << c.name;
            continue;
        }
        // Ends the whole test at the first missing snapshot, as the lines below read it; the cases
        // after it are then not run.
        ASSERT_TRUE(snapshot.has_value()) << c.name;
        const NetworkDiagnostic& event = snapshot->event();
        EXPECT_EQ(event.code, c.expected.code) << c.name;
        EXPECT_EQ(event.method, c.expected.method) << c.name;
        EXPECT_EQ(event.cause, c.expected.cause) << c.name;
        EXPECT_EQ(snapshot->available(), c.expected.available) << c.name;
        EXPECT_EQ(event.errorType.value_or(QString()), c.expected.errorType) << c.name;
        // Shows that the snapshot refers to the very event the case named, not to another one with
        // the same code.
        if (!storedId.isEmpty()) {
            EXPECT_EQ(event.id, storedId) << c.name;
        }
        const Json report = reportOf(*snapshot);
        EXPECT_EQ(report["reportKind"], "single-error") << c.name;
        EXPECT_EQ(report["eventDetailsAvailable"], c.expected.available) << c.name;
        if (c.expected.available) {
            ASSERT_EQ(report["events"].size(), 1u) << c.name;
            EXPECT_EQ(report["events"][0]["id"], event.id.toStdString()) << c.name;
        } else {
            EXPECT_TRUE(report["events"].empty()) << c.name;
            // With the event gone, the report still carries the id and code from the text, so the
            // occurrence can be named even though the event list is empty.
            EXPECT_EQ(report["reference"]["id"], storedId.toStdString()) << c.name;
            EXPECT_EQ(report["reference"]["code"], c.expected.code.toStdString()) << c.name;
        }
        // LOCAL marks an event that fromError() made itself, so exactly one is added and can be
        // found by its id. For events found by reference, or gone, the count must not move.
        if (c.expected.method == QLatin1String("LOCAL")) {
            EXPECT_EQ(event.responseSource, QStringLiteral("local")) << c.name;
            EXPECT_EQ(store->events().size(), before + 1) << c.name;
            EXPECT_TRUE(store->findById(event.id).has_value()) << c.name;
        } else {
            EXPECT_EQ(store->events().size(), before) << c.name;
        }
    }
}

// Identity decides whether an error is a new occurrence. The test shows four distinct errors, some
// of them twice, and counts the events at the end.
TEST_F(ErrorDetailsSnapshotTest, OneLocalEventPerErrorObject) {
    const std::exception_ptr thrown = std::make_exception_ptr(StateError(QStringLiteral("not ready")));
    const ErrorObject shown(thrown);
    const auto first = ErrorDetailsSnapshot::fromError(shown, {}, store);
    // A second ErrorObject around the same exception pointer. The event belongs to the exception
    // and not to the wrapper, so the id must repeat.
    const auto again = ErrorDetailsSnapshot::fromError(ErrorObject(thrown), {}, store);
    ASSERT_TRUE(first && again);
    EXPECT_EQ(again->event().id, first->event().id);

    // The same failure value shown in a snack bar and in a message: copies
    // of one controller state.
    const Failure failure = Failure::from(std::make_exception_ptr(StateError(QStringLiteral("bad state"))));
    // The failure is turned into an ErrorObject separately in each call, so the match has to come
    // from something that copies of the Failure share.
    const auto inBar = ErrorDetailsSnapshot::fromError(failure, {}, store);
    const Failure copy = failure;
    const auto inMessage = ErrorDetailsSnapshot::fromError(copy, {}, store);
    ASSERT_TRUE(inBar && inMessage);
    EXPECT_EQ(inMessage->event().id, inBar->event().id);

    const ErrorObject network = Failure(NetworkFailure{QStringLiteral("offline")});
    const auto networkFirst = ErrorDetailsSnapshot::fromError(network, {}, store);
    // This failure is built anew, with no object in common with the first, and still gets the
    // first one's event: network failures with the same message count as the same error. Thrown
    // exceptions differ, as the StateError below shows.
    const auto networkAgain =
        ErrorDetailsSnapshot::fromError(Failure(NetworkFailure{QStringLiteral("offline")}), {}, store);
    ASSERT_TRUE(networkFirst && networkAgain);
    EXPECT_EQ(networkAgain->event().id, networkFirst->event().id);

    // A different object of the same kind is another occurrence.
    const auto other =
        ErrorDetailsSnapshot::fromError(std::make_exception_ptr(StateError(QStringLiteral("not ready"))), {}, store);
    ASSERT_TRUE(other);
    EXPECT_NE(other->event().id, first->event().id);
    // One event each for the first StateError, the wrapped "bad state" failure, the network
    // failure and the second "not ready" error: 1 + 1 + 1 + 1 = 4. The repeated displays add none.
    EXPECT_EQ(store->events().size(), 4);
}

// Remembering which event belongs to which error must not own the error, or shown errors would
// pile up in memory for as long as the association lasts.
TEST_F(ErrorDetailsSnapshotTest, TheAssociationDoesNotKeepErrorsAlive) {
    std::weak_ptr<const std::exception> watched;
    QString firstId;
    {
        auto error = std::make_shared<const StateError>(QStringLiteral("gone soon"));
        // Only a weak pointer leaves the block. The owning pointer, the ErrorObject and the
        // snapshot all end with it, so a live object afterwards would mean that the store or the
        // association still holds it.
        watched = error;
        const auto snapshot =
            ErrorDetailsSnapshot::fromError(ErrorObject(std::shared_ptr<const std::exception>(error)), {}, store);
        ASSERT_TRUE(snapshot);
        firstId = snapshot->event().id;
    }
    EXPECT_TRUE(watched.expired());

    std::weak_ptr<const std::exception> thrownWatch;
    {
        const ErrorObject shown(std::make_exception_ptr(CacheException(QStringLiteral("x"))));
        // A std::exception_ptr has no weak form, so the test watches the shared holder that the
        // ErrorObject exposes instead.
        thrownWatch = *shown.exceptionHolder();
        ASSERT_TRUE(ErrorDetailsSnapshot::fromError(shown, {}, store));
    }
    EXPECT_TRUE(thrownWatch.expired());
}

TEST_F(ErrorDetailsSnapshotTest, LocalEventCarriesOperationSectionAndFrames) {
    const ErrorObject unreadable =
        std::make_exception_ptr(DataFormatException(QStringLiteral("bad goal"), DataOperation::apiObject));
    // The context offers localDocument while the exception itself carries apiObject. The checks
    // below expect apiObject, so the context's operation is only a fallback.
    const auto snapshot = ErrorDetailsSnapshot::fromError(
        unreadable, {.displaySection = QStringLiteral("goals"), .operation = DataOperation::localDocument}, store);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->event().code, QStringLiteral("CLIENT_LOCAL_ERROR"));
    EXPECT_EQ(snapshot->event().cause, QStringLiteral("format"));
    // A DataFormatException is reported under the name FormatException, not under its own class
    // name.
    EXPECT_EQ(snapshot->event().errorType, QStringLiteral("FormatException"));
    EXPECT_EQ(snapshot->event().localOperation, DataOperation::apiObject);
    EXPECT_EQ(snapshot->event().displaySection, QStringLiteral("goals"));

    const auto corrupt = ErrorDetailsSnapshot::fromError(std::make_exception_ptr(AuthStorageCorruption()), {}, store);
    ASSERT_TRUE(corrupt);
    // No context was given, so the operation follows from the kind of exception alone.
    EXPECT_EQ(corrupt->event().localOperation, DataOperation::readAuthSession);

    // A CacheFailure brings no operation of its own, so the one from the context is used. Of the
    // two trace lines, only the project's own is kept, without its "#0 " prefix; the system
    // library line is dropped, which leaves a single frame.
    const auto given = ErrorDetailsSnapshot::fromError(
        Failure(CacheFailure{QStringLiteral("locked")}),
        {.displaySection = QStringLiteral("nowhere"),
         .operation = DataOperation::pendingRecord,
         .stackTrace = QStringLiteral("#0 verdane/core/storage/cache.cpp:12:3\n#1 /usr/lib/libc.so.6")},
        store);
    ASSERT_TRUE(given);
    EXPECT_EQ(given->event().localOperation, DataOperation::pendingRecord);
    EXPECT_EQ(given->event().frames, QStringList{QStringLiteral("verdane/core/storage/cache.cpp:12:3")});
    // A section outside the known ones is not kept.
    EXPECT_FALSE(given->event().displaySection.has_value());
    EXPECT_EQ(given->event().errorType, QStringLiteral("CacheFailure"));
}

HttpClientException clientFailure(HttpFailureKind kind) {
    HttpRequestOptions request;
    request.baseUrl = QStringLiteral("https://api.example.com/api");
    request.path = QStringLiteral("/goals/7");
    return HttpClientException(kind, request, QStringLiteral("failed"));
}

// Covers client exceptions that reach a view before an event was recorded for them: the first
// display records one, later displays reuse it, and a cancelled request gets none.
TEST_F(ErrorDetailsSnapshotTest, ClientFailuresAreRecordedOnFirstDisplay) {
    auto thrown = std::make_exception_ptr(clientFailure(HttpFailureKind::connectionTimeout));
    const ErrorObject failure(thrown);
    const auto snapshot = ErrorDetailsSnapshot::fromError(failure, {}, store);
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(snapshot->event().failed());
    EXPECT_EQ(snapshot->event().route, QStringLiteral("/api/goals/*"));
    // The snapshot's event must be in the store as well, or a reference to its id could not be
    // looked up later.
    EXPECT_TRUE(store->findById(snapshot->event().id).has_value());
    // The event now travels with the request; showing it again records nothing new.
    const auto again = ErrorDetailsSnapshot::fromError(failure, {}, store);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->event().id, snapshot->event().id);
    // The store started empty, so a count of 1 after two displays proves that the second one
    // reused the event.
    EXPECT_EQ(store->events().size(), 1);

    // The request already carries a diagnostic with the code OK, as after a successful answer, and
    // then fails. That event describes no failure, so reusing it would show a success as the
    // details of an error; another code is expected.
    HttpClientException afterOk = clientFailure(HttpFailureKind::badResponse);
    afterOk.requestOptions().extra.insert(
        requestExtra::networkDiagnostic,
        QVariant::fromValue(
            NetworkDiagnostic{.id = newId(), .at = QDateTime::currentDateTime(), .code = QStringLiteral("OK")}));
    const auto recorded = ErrorDetailsSnapshot::fromError(std::make_exception_ptr(afterOk), {}, store);
    ASSERT_TRUE(recorded);
    EXPECT_NE(recorded->event().code, QStringLiteral("OK"));

    // A cancelled request is not an error to explain, so it yields no snapshot.
    const auto cancelled = ErrorDetailsSnapshot::fromError(
        std::make_exception_ptr(
            HttpClientException::cancelled(clientFailure(HttpFailureKind::cancel).requestOptions())),
        {}, store);
    EXPECT_FALSE(cancelled.has_value());
}

// Here the event itself is passed in place of an error. The snapshot keeps its id, and the report
// names "offline-operation" as its source.
TEST_F(ErrorDetailsSnapshotTest, StoredOperationEventKeepsItsOwnReport) {
    const NetworkDiagnostic event = storedFailure(QStringLiteral("NET_CONNECTION_REFUSED"));
    const auto snapshot = ErrorDetailsSnapshot::fromError(event, {}, store);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->event().id, event.id);
    const Json report = reportOf(*snapshot);
    EXPECT_EQ(report["reportSource"], "offline-operation");
    EXPECT_EQ(report["events"][0]["code"], "NET_CONNECTION_REFUSED");

    // Even an event that is already at hand gives no snapshot when there is no store.
    EXPECT_FALSE(ErrorDetailsSnapshot::fromError(event, {}, nullptr).has_value());
}

// Needs no fixture, because displayError() only converts its argument. A failure becomes an error
// holding its message as text, while a thrown exception comes back as the same object.
TEST(ErrorDetailsDisplayErrorTest, FailuresShowTheirMessage) {
    const ErrorObject failure =
        ErrorDetailsSnapshot::displayError(Failure(ServerFailure{QStringLiteral("busy"), std::nullopt}));
    ASSERT_NE(failure.text(), nullptr);
    EXPECT_EQ(*failure.text(), QStringLiteral("busy"));
    const ErrorObject thrown(std::make_exception_ptr(BusinessException(QStringLiteral("no"))));
    EXPECT_TRUE(ErrorDetailsSnapshot::displayError(thrown).sameAs(thrown));
}

}  // namespace
}  // namespace verdane
