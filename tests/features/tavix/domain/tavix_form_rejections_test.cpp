// The service's refusals of form answers: which are definitive, and which
// become an issue on a field of the form.
#include "features/tavix/domain/tavix_form_rejections.h"

#include "core/error/app_exceptions.h"
#include "core/network/api/user_api_exception.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Hands refusals of the service, wrapped as exception pointers, to isDefinitiveTavixFormRejection
// and tavixIssueFromServer. The first decides from the error alone; the second also needs this
// schema to find the refused field. The two results are independent: a refusal may be definitive
// and still give no issue. The schema has one field for each of four types, because the same type
// error turns into a different issue depending on the field it names.
const TavixFormSchema kSchema = TavixFormSchema::fromJson(Json{
    {"fields", Json::array({Json{{"fieldKey", "text"}, {"label", "Text"}, {"type", "SHORT_TEXT"}},
                            Json{{"fieldKey", "amount"}, {"label", "Amount"}, {"type", "DECIMAL"}},
                            Json{{"fieldKey", "flag"}, {"label", "Flag"}, {"type", "BOOLEAN"}},
                            Json{{"fieldKey", "goal"}, {"label", "Goal"}, {"type", "GOAL"}}})}});

// Wrapping the exception without throwing it lets a table row store errors of unrelated classes in
// one member.
std::exception_ptr userApiFailure(int status, const char* code, Json data) {
    return std::make_exception_ptr(
        UserApiException(QStringLiteral("refused"), {.errorCode = QString::fromLatin1(code), .statusCode = status, .data = data}));
}

// The same kind of refusal carried by the other exception class, whose status sits in "code"; both
// classes have to be understood.
std::exception_ptr serverFailure(int status, const char* code, Json data) {
    ServerExceptionFields fields;
    fields.code = status;
    fields.errorCode = QString::fromLatin1(code);
    fields.data = data;
    return std::make_exception_ptr(ServerException(QStringLiteral("refused"), fields));
}

// Without a kind no issue is expected, and then the field and limit of the row aren't looked at.
struct RejectionCase {
    const char* name;
    std::exception_ptr error;
    bool definitive;
    std::optional<TavixFieldIssueKind> kind;
    QString field;
    std::optional<double> limit;
};

class TavixRejectionCases : public ::testing::TestWithParam<RejectionCase> {};

TEST_P(TavixRejectionCases, DefinitiveAndPlaced) {
    const RejectionCase& c = GetParam();
    EXPECT_EQ(isDefinitiveTavixFormRejection(c.error), c.definitive);
    // The schema goes in as a pointer, since null is an allowed argument, as the last test shows.
    const auto issue = tavixIssueFromServer(c.error, &kSchema);
    // Asserted so that the optional kind below is opened only when issue and row agree that there
    // is one.
    ASSERT_EQ(issue.has_value(), c.kind.has_value());
    if (issue) {
        EXPECT_EQ(issue->kind, *c.kind);
        EXPECT_EQ(issue->field.fieldKey, c.field);
        // An issue without a bound must not carry a limit, so presence is compared before the
        // number.
        EXPECT_EQ(issue->limit.has_value(), c.limit.has_value());
        if (c.limit) {
            EXPECT_EQ(issue->limit->toDouble(), *c.limit);
        }
    }
}

using K = TavixFieldIssueKind;

// A status of 400 with a known form code is definitive; a 409 with such a code, a code outside the
// table and a network failure are not. An issue needs more: a field the schema knows and, for a
// bound, a number. A maxLength of 200 gives the limit 200.0, while the text "200" gives no issue
// at all, though the refusal stays definitive. An invalid type follows the field: choice for
// BOOLEAN and GOAL, number for DECIMAL, invalidText for SHORT_TEXT. An unknown-field code places
// no issue, even when the schema has that field.
INSTANTIATE_TEST_SUITE_P(
    Codes, TavixRejectionCases,
    ::testing::Values(
        RejectionCase{"too_long", userApiFailure(400, "TAVIX_FORM_TEXT_TOO_LONG", {{"fieldKey", "text"}, {"maxLength", 200}}),
                      true, K::maxLength, "text", 200.0},
        RejectionCase{"too_long_text_bound",
                      userApiFailure(400, "TAVIX_FORM_TEXT_TOO_LONG", {{"fieldKey", "text"}, {"maxLength", "200"}}), true,
                      std::nullopt, {}, std::nullopt},
        RejectionCase{"server_exception_small",
                      serverFailure(400, "TAVIX_FORM_NUMBER_TOO_SMALL", {{"fieldKey", "amount"}, {"minimum", 0.5}}), true,
                      K::minimum, "amount", 0.5},
        RejectionCase{"conflict_is_not_definitive", userApiFailure(409, "TAVIX_FORM_REQUIRED", {{"fieldKey", "text"}}),
                      false, std::nullopt, {}, std::nullopt},
        RejectionCase{"field_unknown", userApiFailure(400, "TAVIX_FORM_FIELD_UNKNOWN", {{"fieldKey", "text"}}), true,
                      std::nullopt, {}, std::nullopt},
        RejectionCase{"type_on_boolean", userApiFailure(400, "TAVIX_FORM_TYPE_INVALID", {{"fieldKey", "flag"}}), true,
                      K::choice, "flag", std::nullopt},
        RejectionCase{"type_on_goal", userApiFailure(400, "TAVIX_FORM_TYPE_INVALID", {{"fieldKey", "goal"}}), true,
                      K::choice, "goal", std::nullopt},
        RejectionCase{"type_on_decimal", userApiFailure(400, "TAVIX_FORM_TYPE_INVALID", {{"fieldKey", "amount"}}), true,
                      K::number, "amount", std::nullopt},
        RejectionCase{"type_on_text", userApiFailure(400, "TAVIX_FORM_TYPE_INVALID", {{"fieldKey", "text"}}), true,
                      K::invalidText, "text", std::nullopt},
        RejectionCase{"missing_field", userApiFailure(400, "TAVIX_FORM_REQUIRED", {{"fieldKey", "other"}}), true,
                      std::nullopt, {}, std::nullopt},
        RejectionCase{"data_not_object", userApiFailure(400, "TAVIX_FORM_REQUIRED", Json::array()), true, std::nullopt,
                      {}, std::nullopt},
        RejectionCase{"code_outside_table", userApiFailure(400, "TAVIX_OTHER", {{"fieldKey", "text"}}), false,
                      std::nullopt, {}, std::nullopt},
        RejectionCase{"network_failure", std::make_exception_ptr(NetworkException(QStringLiteral("offline"))), false,
                      std::nullopt, {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Both cases return nothing instead of throwing, so a caller may ask before a form is loaded or
// when its version isn't supported.
TEST(TavixFormRejections, NoIssueWithoutAUsableSchema) {
    const auto error = userApiFailure(400, "TAVIX_FORM_REQUIRED", {{"fieldKey", "text"}});
    EXPECT_FALSE(tavixIssueFromServer(error, nullptr));
    // The version makes the schema unusable but the reader still returns an object, so a pointer
    // that isn't null says nothing about whether fields can be found.
    const TavixFormSchema unusable = TavixFormSchema::fromJson(Json{{"schemaVersion", 9}});
    EXPECT_FALSE(tavixIssueFromServer(error, &unusable));
}

}  // namespace
}  // namespace verdane
