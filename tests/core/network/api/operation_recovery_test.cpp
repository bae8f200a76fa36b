/*
 * Checks how advice for the user is taken out of a failed operation's error. A JSON text is
 * wrapped in an exception, OperationFailureDetails::fromError reads it, and the result is compared
 * as a whole with the expected recovery, request id and field names. Data of the wrong shape gives
 * defaults and no new error, and the type of the exception decides whether its data is looked at.
 */
#include "core/error/app_exceptions.h"
#include "core/network/api/operation_recovery.h"
#include "core/network/api/user_api_exception.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

std::exception_ptr apiFailure(const char* data) {
    return std::make_exception_ptr(
        UserApiException(QStringLiteral("refused"), {.statusCode = 409, .data = Json::parse(data)}));
}

TEST(OperationFailureDetails, ReadsAdviceFromFailureData) {
    struct Case {
        const char* data;
        OperationFailureDetails expected;
    };
    // Values match exactly and are not converted: "edit_input" in small letters is unknown, and a
    // numeric requestId is dropped. From fieldErrors only objects with a text "field" count, so
    // five entries give "title" twice, with the duplicate kept.
    const std::vector<Case> cases = {
        {R"({"recovery":"EDIT_INPUT","requestId":"r-1"})", {OperationRecovery::editInput, QStringLiteral("r-1"), {}}},
        {R"({"recovery":"UPDATE_CLIENT"})", {OperationRecovery::updateClient, std::nullopt, {}}},
        {R"({"recovery":"RECOVER_ORIGINAL"})", {OperationRecovery::recoverOriginal, std::nullopt, {}}},
        {R"({"recovery":"edit_input"})", {OperationRecovery::unknown, std::nullopt, {}}},
        {R"({"recovery":7,"requestId":123})", {OperationRecovery::unknown, std::nullopt, {}}},
        {R"({"fieldErrors":[{"field":"title"},{"field":3},"text",{"name":"x"},{"field":"title","code":"DUP"}]})",
         {OperationRecovery::unknown, std::nullopt, {QStringLiteral("title"), QStringLiteral("title")}}},
        {R"({"fieldErrors":{"field":"title"}})", {OperationRecovery::unknown, std::nullopt, {}}},
        {R"(["EDIT_INPUT"])", {}},
        {"null", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OperationFailureDetails::fromError(apiFailure(c.data)), c.expected) << c.data;
    }
}

TEST(OperationFailureDetails, OnlyUserApiFailuresCarryAdvice) {
    const Json data = Json::parse(R"({"recovery":"EDIT_INPUT","requestId":"r"})");
    // Code and data would give advice in a UserApiException; as a ServerException they give the
    // empty result.
    EXPECT_EQ(OperationFailureDetails::fromError(
                  std::make_exception_ptr(ServerException(QStringLiteral("x"), {.code = 409, .data = data}))),
              OperationFailureDetails{});
    EXPECT_EQ(OperationFailureDetails::fromError(std::make_exception_ptr(NetworkException(QStringLiteral("x")))),
              OperationFailureDetails{});
    // A null pointer must be caught before any rethrow, since std::rethrow_exception does not
    // allow one.
    EXPECT_EQ(OperationFailureDetails::fromError(nullptr), OperationFailureDetails{});
    EXPECT_EQ(operationRecoveryText(OperationRecovery::reviewCost), QStringLiteral("OperationRecovery.reviewCost"));
}

}  // namespace
}  // namespace verdane
