/*
 * Checks how a failed request becomes something a person can act on: a cause, code and system
 * number, then a TLS reason, then a sentence in one of two languages. The first two tests are
 * tables whose rows wrap a nested error in an exception_ptr and compare the function's answer with
 * the expected one. The last test feeds code strings, some of them results of the first table, to
 * the text lookup. No state passes between the tests, so rows can be added or moved freely.
 */
#include "core/network/diagnostics/network_error_classification.h"

#include "core/diagnostics/diagnostic_explanation.h"
#include "core/error/data_format_exception.h"
#include "core/network/api/request_extra.h"
#include "core/network/diagnostics/socket_exception.h"
#include "core/network/windows_http/windows_http_error.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Writes the three parts with slashes between them, as in "socket/NET_CONNECTION_RESET/12030". A
// missing number is written as "none", which keeps it apart from a real 0.
inline void PrintTo(const NetworkErrorClassification& c, std::ostream* out) {
    *out << c.cause.toStdString() << '/' << c.code.toStdString() << '/'
         << (c.osCode ? std::to_string(*c.osCode) : std::string("none"));
}

// Wraps the exception without throwing it. Leaving out osCode gives an error with no number at
// all, so the "Failed host lookup" row can be recognised only by its message.
std::exception_ptr socket(const char* message, std::optional<qint64> osCode = std::nullopt) {
    return std::make_exception_ptr(SocketException(QString::fromLatin1(message), osCode));
}

// The stage is free text such as "connect" or "send". Flags default to 0, which the TLS rows use
// for cases where the code alone has to decide.
std::exception_ptr transport(qint64 code, const char* stage, qint64 flags = 0) {
    return std::make_exception_ptr(WindowsHttpError(code, QString::fromLatin1(stage), flags));
}

// One row: the inputs of a failure and the classification it must produce. A null error stands for
// a failure with no underlying exception, and a null localCode means the request carries no such
// entry.
struct ClassificationCase {
    const char* name;
    HttpFailureKind kind;
    std::exception_ptr error;
    QVariant localCode;
    NetworkErrorClassification expected;
};

// Several rows satisfy more than one rule, and the expected value shows which one ranks first.
// Cancellation beats a local code, and so does transport code 12029, but a local code beats a
// receive time-out: SESSION_EXPIRED wins there with cause "other".
TEST(ClassifyNetworkError, FirstMatchingRuleWins) {
    const QVariant none;
    const QVariant blocked = QStringLiteral("CLIENT_ENDPOINT_BLOCKED");
    using K = HttpFailureKind;
    // The system number survives whichever rule wins, so the SESSION_EXPIRED row still reports
    // 12002. A local code that is text but not shaped like a code ("blocked") becomes
    // CLIENT_LOCAL_FAILURE, while one that is not text (5) is ignored and the kind decides. With
    // K::unknown the nested error decides alone: socket number 10060 gives a time-out although the
    // kind names none.
    const std::vector<ClassificationCase> cases{
        {"cancel keeps the transport code",
         K::cancel,
         transport(12030, "receive"),
         blocked,
         {"cancel", "REQUEST_CANCELLED", 12030}},
        {"cancel without error", K::cancel, nullptr, none, {"cancel", "REQUEST_CANCELLED", std::nullopt}},
        {"name not resolved", K::connectionError, transport(12007, "connect"), none, {"dns", "NET_DNS_FAILED", 12007}},
        {"cannot connect beats a local code",
         K::connectionError,
         transport(12029, "connect"),
         blocked,
         {"socket", "NET_CONNECTION_FAILED", 12029}},
        {"connection error",
         K::connectionError,
         transport(12030, "send"),
         none,
         {"socket", "NET_CONNECTION_RESET", 12030}},
        {"library not loaded",
         K::connectionError,
         transport(-1000, "load"),
         none,
         {"other", "NET_TRANSPORT_UNAVAILABLE", -1000}},
        {"connect time-out falls through",
         K::connectionTimeout,
         transport(12002, "connect"),
         none,
         {"timeout", "NET_CONNECT_TIMEOUT", 12002}},
        {"send time-out", K::sendTimeout, transport(12002, "send"), none, {"timeout", "NET_SEND_TIMEOUT", 12002}},
        {"receive time-out, no error",
         K::receiveTimeout,
         nullptr,
         none,
         {"timeout", "NET_RECEIVE_TIMEOUT", std::nullopt}},
        {"endpoint guard",
         K::connectionError,
         std::make_exception_ptr(HttpErrorText(QStringLiteral("blocked"))),
         blocked,
         {"other", "CLIENT_ENDPOINT_BLOCKED", std::nullopt}},
        {"local code not a code",
         K::connectionError,
         nullptr,
         QVariant(QStringLiteral("blocked")),
         {"other", "CLIENT_LOCAL_FAILURE", std::nullopt}},
        {"local code not text",
         K::connectionError,
         nullptr,
         QVariant(5),
         {"other", "NET_CONNECTION_FAILED", std::nullopt}},
        {"time-out with a local code",
         K::receiveTimeout,
         transport(12002, "receive"),
         QVariant(QStringLiteral("SESSION_EXPIRED")),
         {"other", "SESSION_EXPIRED", 12002}},
        {"bad certificate",
         K::badCertificate,
         transport(12045, "connect", 0x08),
         none,
         {"certificate", "NET_CERTIFICATE_REJECTED", 12045}},
        {"bad response", K::badResponse, nullptr, none, {"other", "HTTP_ERROR", std::nullopt}},
        {"unreadable data",
         K::unknown,
         std::make_exception_ptr(DataFormatException(QStringLiteral("x"), DataOperation::windowsResponseLength)),
         none,
         {"format", "NET_RESPONSE_INVALID", std::nullopt}},
        {"damaged session",
         K::unknown,
         std::make_exception_ptr(AuthStorageCorruption()),
         none,
         {"format", "NET_RESPONSE_INVALID", std::nullopt}},
        {"plain format error",
         K::unknown,
         std::make_exception_ptr(FormatException(QStringLiteral("bad"))),
         none,
         {"format", "NET_RESPONSE_INVALID", std::nullopt}},
        {"other error",
         K::unknown,
         std::make_exception_ptr(StateError(QStringLiteral("HTTP adapter is closed"))),
         none,
         {"other", "NET_UNKNOWN", std::nullopt}},
        {"worker failure",
         K::connectionError,
         transport(-1001, "worker"),
         none,
         {"other", "NET_CONNECTION_FAILED", -1001}},
        {"cancelled socket keeps its number",
         K::cancel,
         socket("x", 10054),
         none,
         {"cancel", "REQUEST_CANCELLED", 10054}},
        {"socket name lookup", K::unknown, socket("Failed host lookup"), none, {"dns", "NET_DNS_FAILED", std::nullopt}},
        {"winsock name error", K::unknown, socket("x", 11001), none, {"dns", "NET_DNS_FAILED", 11001}},
        {"socket refused",
         K::unknown,
         socket("Connection refused", 111),
         none,
         {"socket", "NET_CONNECTION_REFUSED", 111}},
        {"socket reset", K::unknown, socket("x", 10054), none, {"socket", "NET_CONNECTION_RESET", 10054}},
        {"socket time-out number", K::unknown, socket("x", 10060), none, {"timeout", "NET_CONNECT_TIMEOUT", 10060}},
        {"untold socket failure", K::connectionError, socket("x", 5), none, {"socket", "NET_CONNECTION_FAILED", 5}},
    };
    for (const ClassificationCase& c : cases) {
        // A new request for each row keeps one row's local code from reaching the next.
        HttpRequestOptions request;
        // Only a null variant is left out. The integer 5 is not null, so it does reach the
        // classifier and exercises the wrong-type case.
        if (!c.localCode.isNull()) {
            request.extra.insert(requestExtra::localDiagnosticCode, c.localCode);
        }
        // The message is the same in every row, so differing results must come from the kind, the
        // local code or the nested error.
        const HttpClientException failure(c.kind, request, QStringLiteral("failed"), c.error);
        EXPECT_EQ(classifyNetworkError(failure), c.expected) << c.name;
    }
}

// Flags outrank codes, and among the flags 0x10 comes before 0x20, which comes before 0x08: 0x20 |
// 0x08 gives date_invalid, not issuer_missing. Code 12029 shows the effect of flags alone, giving
// verification_failed with 0x01 and no reason with 0.
TEST(TlsFailureReason, ReadsFlagsBeforeCodes) {
    // The last two rows must give no reason: an error of another type is not searched for words,
    // even when its text says "certificate expired", and a null pointer is accepted.
    const std::vector<std::pair<std::exception_ptr, std::optional<QString>>> cases{
        {transport(12175, "connect", 0x10 | 0x20), QStringLiteral("hostname_mismatch")},
        {transport(12038, "connect"), QStringLiteral("hostname_mismatch")},
        {transport(12175, "connect", 0x20 | 0x08), QStringLiteral("date_invalid")},
        {transport(12037, "connect"), QStringLiteral("date_invalid")},
        {transport(12175, "connect", 0x08), QStringLiteral("issuer_missing")},
        {transport(12045, "connect"), QStringLiteral("issuer_missing")},
        {transport(12175, "connect", 0x40), QStringLiteral("verification_failed")},
        {transport(12029, "connect", 0x01), QStringLiteral("verification_failed")},
        {transport(12057, "connect"), QStringLiteral("verification_failed")},
        {transport(12169, "connect"), QStringLiteral("verification_failed")},
        {transport(12170, "connect"), QStringLiteral("verification_failed")},
        {transport(12179, "connect"), QStringLiteral("verification_failed")},
        {transport(12029, "connect"), std::nullopt},
        {std::make_exception_ptr(StateError(QStringLiteral("certificate expired"))), std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& [error, expected] : cases) {
        EXPECT_EQ(tlsFailureReason(error), expected) << errorText(error).toStdString();
    }
}

// The second argument picks the language, true for English and false for Chinese.
TEST(DiagnosticExplanation, KnownCodesDefaultTextAndLanguage) {
    EXPECT_EQ(diagnosticExplanation(QStringLiteral("NET_DNS_FAILED"), false),
              QStringLiteral("未能找到服务器地址。请切换网络后重试。"));
    EXPECT_EQ(diagnosticExplanation(QStringLiteral("NET_DNS_FAILED"), true),
              QStringLiteral("The server address could not be resolved. Try another network."));
    EXPECT_EQ(diagnosticExplanation(QStringLiteral("REQUEST_CANCELLED"), true), QStringLiteral("Request cancelled"));
    const QString englishDefault = QStringLiteral(
        "The request failed for an undetermined reason. Run connection checks and share the diagnostic report; "
        "repeated restarts are not needed.");
    const QString chineseDefault =
        QStringLiteral("请求未完成，暂无法确定原因。请运行连接检查并提供诊断报告，不必反复重启。");
    // These codes share the default text, including NET_CONNECTION_FAILED and NET_UNKNOWN, which
    // the classifier does return. Giving one of them its own explanation means taking it out of
    // this list.
    for (const char* unexplained :
         {"NET_CONNECTION_FAILED", "NET_RESPONSE_TIMEOUT", "BUSINESS_ERROR", "NET_UNKNOWN", "OK", ""}) {
        EXPECT_EQ(diagnosticExplanation(QString::fromLatin1(unexplained), true), englishDefault) << unexplained;
        EXPECT_EQ(diagnosticExplanation(QString::fromLatin1(unexplained), false), chineseDefault) << unexplained;
    }
}

}  // namespace
}  // namespace verdane
