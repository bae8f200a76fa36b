/*
 * Checks how errors print, how they are caught and compared, and how a caught exception turns into
 * a Failure. Exceptions fall into two separate families, those caught as AppException and the
 * format errors caught as FormatException. Failure::from() takes an exception pointer and picks
 * the kind by the exception's type, with UnexpectedFailure, which holds on to the exception, for a
 * validation error. The last test judges that mapping with the equality the test before it
 * establishes.
 */
#include "core/error/app_exceptions.h"
#include "core/error/data_format_exception.h"
#include "core/error/failure.h"

#include <QVariantList>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// The text is a fixed prefix and the message, whichever subclass prints it; the 409 and CONFLICT
// given here must not show up. what() returns the same text for code that only knows
// std::exception.
TEST(AppExceptions, TextFormIgnoresCodeAndClass) {
    ServerException server(QStringLiteral("服务器错误"), {.code = 409, .errorCode = QStringLiteral("CONFLICT")});
    EXPECT_EQ(server.toString(), QStringLiteral("AppException: 服务器错误"));
    EXPECT_EQ(NetworkException(QStringLiteral("x")).toString(), QStringLiteral("AppException: x"));
    EXPECT_STREQ(CacheException(QStringLiteral("y")).what(), "AppException: y");
}

TEST(AppExceptions, FormatErrorsAreNotAppExceptions) {
    auto throwCorruption = [] { throw AuthStorageCorruption(); };
    // Shows that the outer handler really ran. If nothing were thrown, the checks inside it would
    // be skipped in silence.
    bool caughtAsFormat = false;
    try {
        try {
            // Tried before the format handler, so a change that made the class an AppException
            // would end up here.
            throwCorruption();
        } catch (const AppException&) {
            FAIL() << "AuthStorageCorruption must not be an AppException";
        }
    } catch (const FormatException& e) {
        caughtAsFormat = true;
        EXPECT_EQ(e.message(), QStringLiteral("本机登录信息无法读取"));
        // The cast to a reference throws std::bad_cast if the object is not a DataFormatException,
        // so this line checks the type as well as the operation.
        EXPECT_EQ(dynamic_cast<const DataFormatException&>(e).operation(), DataOperation::readAuthSession);
    }
    EXPECT_TRUE(caughtAsFormat);
    DataFormatException plain(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
    // The trace is there although this object is never thrown, so it is taken on construction.
    EXPECT_FALSE(plain.stackTrace().isEmpty());
    EXPECT_EQ(dataOperationName(DataOperation::windowsResponseLength), QStringLiteral("windowsResponseLength"));
}

TEST(Failure, TextForms) {
    struct Case {
        Failure failure;
        QString text;
    };
    // A missing code or exception prints as null. In the last row the values are themselves "%2"
    // and "%1": filling a template with one arg() call after another would substitute inside the
    // message already inserted.
    const std::vector<Case> cases = {
        {ServerFailure{QStringLiteral("m"), std::nullopt},
         QStringLiteral("Failure.serverFailure(message: m, code: null)")},
        {ServerFailure{QStringLiteral("m"), QStringLiteral("409")},
         QStringLiteral("Failure.serverFailure(message: m, code: 409)")},
        {CacheFailure{QStringLiteral("c")}, QStringLiteral("Failure.cacheFailure(message: c)")},
        {NetworkFailure{QStringLiteral("n")}, QStringLiteral("Failure.networkFailure(message: n)")},
        {UnexpectedFailure{QStringLiteral("u"), {}},
         QStringLiteral("Failure.unexpectedFailure(message: u, exception: null)")},
        {UnexpectedFailure{QStringLiteral("%2"), QVariant(QStringLiteral("%1"))},
         QStringLiteral("Failure.unexpectedFailure(message: %2, exception: %1)")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.failure.toString(), c.text);
    }
}

// Lists are compared element by element, exceptions by pointer. Two exceptions with the same
// message are therefore different, while two lists built separately are equal.
TEST(Failure, EqualityIsByValueWithDeepListsAndIdentityOfExceptions) {
    const QVariant list = QVariantList{1, QStringLiteral("a")};
    EXPECT_EQ(Failure(UnexpectedFailure{QStringLiteral("m"), list}),
              Failure(UnexpectedFailure{QStringLiteral("m"), QVariant(QVariantList{1, QStringLiteral("a")})}));
    // Equal failures must hash alike, or an unordered container would keep both.
    EXPECT_EQ(
        std::hash<Failure>{}(UnexpectedFailure{QStringLiteral("m"), list}),
        std::hash<Failure>{}(UnexpectedFailure{QStringLiteral("m"), QVariant(QVariantList{1, QStringLiteral("a")})}));
    auto first = std::make_shared<const AppException>(QStringLiteral("same"));
    auto second = std::make_shared<const AppException>(QStringLiteral("same"));
    EXPECT_NE(Failure(UnexpectedFailure{QStringLiteral("m"), first}),
              Failure(UnexpectedFailure{QStringLiteral("m"), second}));
    // The kind counts too: the message is "m" on both sides.
    EXPECT_NE(Failure(ServerFailure{QStringLiteral("m"), std::nullopt}), Failure(NetworkFailure{QStringLiteral("m")}));
    EXPECT_EQ(Failure(CacheFailure{QStringLiteral("m")}), Failure(CacheFailure{QStringLiteral("m")}));
}

TEST(Failure, FromCaughtErrors) {
    // The generic parameter keeps the concrete type, which make_exception_ptr stores. With a base
    // class parameter the error would be sliced and always look the same to Failure::from().
    auto from = [](auto error) { return Failure::from(std::make_exception_ptr(error)); };
    // The numeric code 503 becomes the text "503"; without a code the field stays empty, as the
    // next check shows.
    EXPECT_EQ(from(ServerException(QStringLiteral("s"), {.code = 503})),
              Failure(ServerFailure{QStringLiteral("s"), QStringLiteral("503")}));
    EXPECT_EQ(from(ServerException(QStringLiteral("s"))), Failure(ServerFailure{QStringLiteral("s"), std::nullopt}));
    EXPECT_EQ(from(NetworkException(QStringLiteral("n"))), Failure(NetworkFailure{QStringLiteral("n")}));
    // A ValidationException has no kind of its own here. Its bare message is kept, and the
    // exception prints with its own prefix.
    const Failure unexpected = from(ValidationException(QStringLiteral("v")));
    ASSERT_TRUE(unexpected.is<UnexpectedFailure>());
    EXPECT_EQ(unexpected.message(), QStringLiteral("v"));
    EXPECT_EQ(unexpected.toString(),
              QStringLiteral("Failure.unexpectedFailure(message: v, exception: AppException: v)"));
}

}  // namespace
}  // namespace verdane
