// The support form of diagnostics reports: only filtered, anonymous fields,
// stable ids and the attachment's name.
#include "core/diagnostics/support_diagnostic.h"

#include "core/error/platform_errors.h"
#include "tests/support/diagnostic_store_fixture.h"
#include "tests/support/qt_printers.h"

#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Builds an event that passes the report's validation, so a test can break one field at a time or
// count how many survive. The route already has its wildcard, and the default code is the one
// referenceCode() gives back when an event names the report.
Json eventJson(const QString& id, const char* code = "NET_DNS_FAILED") {
    return Json{{"id", json::toStd(id)},
                {"at", "2026-12-15T03:00:00.000Z"},
                {"code", code},
                {"method", "GET"},
                {"route", "/api/goals/*"}};
}

// Lower case with hyphens and no braces, the same form reportId() returns, so the tests compare
// the two directly.
QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Dereferences the parse result unchecked: a report that is not valid JSON has no value here, so
// this is only for diagnostics that were built successfully.
Json parsed(const SupportDiagnostic& diagnostic) { return *json::parse(diagnostic.report()); }

QString text(const Json& value) { return json::toQt(value.dump()); }

class SupportDiagnosticTest : public DiagnosticStoreFixture {};

// Fixes the order of cutting and validating. The input holds 1 invalid and 449 valid events;
// reading the first 400 elements and then validating leaves 399. Validating first would leave 449
// to cut from and give 400.
TEST_F(SupportDiagnosticTest, KeepsOnlyTheFirst400EventsThatValidate) {
    Json events = Json::array();
    // Comes first so that it uses up one of the 400 places; at the end of the array it would fall
    // beyond the cut and prove nothing.
    events.push_back(Json{{"id", "not-a-uuid"}, {"at", "2026-12-15T03:00:00Z"}, {"code", "OK"}});
    for (int i = 0; i < 449; ++i) {
        events.push_back(eventJson(newId()));
    }
    const Json report{{"schemaVersion", 1}, {"events", events}};
    const Json support = parsed(SupportDiagnostic::fromReport(text(report)));
    // The first 400 elements are read; the invalid one among them is dropped.
    EXPECT_EQ(support["events"].size(), 399u);
    // The limit itself is written, not the number kept: 400 here beside 399 events.
    EXPECT_EQ(support["maximumEvents"], 400);
    EXPECT_EQ(support["retentionDays"], 7);
    // The input names no reportKind, so this is the value written by default.
    EXPECT_EQ(support["reportKind"], "diagnostic-report");
    // True because events survived the filter; the single error without events below gets false.
    EXPECT_TRUE(support["eventDetailsAvailable"].get<bool>());
}

// A single-error report takes its id and code from its reference while it has no events, and from
// the event once it has one. File name and draft id are both built from that report id.
TEST_F(SupportDiagnosticTest, ASingleErrorWithoutEventsKeepsItsReference) {
    const QString id = newId();
    // The id goes in as upper case and is expected back in lower case everywhere, in the accessors
    // as well as in the written reference.
    const Json report{{"schemaVersion", 1},
                      {"reportKind", "single-error"},
                      {"reference", {{"id", json::toStd(id.toUpper())}, {"code", "NET_CONNECT_TIMEOUT"}}},
                      {"events", Json::array()}};
    const SupportDiagnostic diagnostic = SupportDiagnostic::fromReport(text(report));
    const Json support = parsed(diagnostic);
    EXPECT_EQ(diagnostic.reportId(), id);
    EXPECT_EQ(diagnostic.referenceCode(), QStringLiteral("NET_CONNECT_TIMEOUT"));
    EXPECT_EQ(diagnostic.fileName(), QStringLiteral("verdane-diagnostic-") + id + QStringLiteral(".txt"));
    EXPECT_EQ(diagnostic.draftId(), QStringLiteral("diagnostic:") + id);
    EXPECT_FALSE(support["eventDetailsAvailable"].get<bool>());
    // Compares the whole object, so a further field inside the reference would fail the test too.
    EXPECT_EQ(support["reference"], (Json{{"id", json::toStd(id)}, {"code", "NET_CONNECT_TIMEOUT"}}));
    EXPECT_EQ(support["reportKind"], "single-error");

    // With an event, the event names the report and no reference is written.
    const QString eventId = newId();
    // Carries no reference at all, so the id and the code checked below can only come from the
    // event.
    const Json withEvent{{"schemaVersion", 1}, {"reportKind", "single-error"}, {"events", {eventJson(eventId)}}};
    const SupportDiagnostic fromEvent = SupportDiagnostic::fromReport(text(withEvent));
    EXPECT_EQ(fromEvent.reportId(), eventId);
    EXPECT_EQ(fromEvent.referenceCode(), QStringLiteral("NET_DNS_FAILED"));
    EXPECT_FALSE(parsed(fromEvent).contains("reference"));
}

// A whole-store export is named by a hash instead of a UUID. The store holds one event, and still
// the report does not take that event's id as a single-error report does.
TEST_F(SupportDiagnosticTest, AWholeStoreReportGetsAStableHashId) {
    auto store = initializedStore();
    store->add(NetworkDiagnostic{.id = newId(), .at = now, .code = QStringLiteral("NET_DNS_FAILED")});
    const QString exported = store->exportReport();
    // Both are built from the same exported text, so a random or time-based id would differ
    // between them.
    const SupportDiagnostic first = SupportDiagnostic::fromReport(exported);
    const SupportDiagnostic second = SupportDiagnostic::fromReport(exported);
    // Exactly 24 lower-case hex digits. A UUID could not match, being 36 characters long with
    // hyphens.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{24}$")).match(first.reportId()).hasMatch());
    EXPECT_EQ(first.reportId(), second.reportId());
    EXPECT_EQ(first.draftId(), second.draftId());
    EXPECT_EQ(first.bytes(), first.report().toUtf8());
    // recent() starts from the store instead of from exported text and has to arrive at the same
    // id, so both ways of making the diagnostic name one report alike.
    EXPECT_EQ(SupportDiagnostic::recent(*store).reportId(), first.reportId());
}

// Each row changes one top-level key of a minimal report and looks at that key in the output. The
// part after the table sends several environment fields together and varies the list of API
// addresses passed in.
TEST_F(SupportDiagnosticTest, FiltersTheEnvironmentTheTimesAndTheCheck) {
    struct Case {
        const char* name;
        Json input;
        const char* key;
        std::optional<Json> expected;  // nullopt: the key is left out
    };
    // The smallest report that is accepted: schema version 1 and an events array, which may be
    // empty.
    const Json base{{"schemaVersion", 1}, {"events", Json::array()}};
    // Works on a copy of base, so the rows cannot affect one another.
    const auto with = [&](Json change) {
        Json input = base;
        input.update(change);
        return input;
    };
    // A bad top-level value removes its key, while a bad field inside environment leaves an empty
    // object behind. An offset of 900 minutes is 15 hours and is dropped; -480 is kept. 11:00 at
    // +08:00 is rewritten as 03:00 UTC with milliseconds. The line-feed rows matter because in
    // Perl-style patterns $ also matches just before a final line feed, so a check ending in $
    // alone would let "10.0.22631\n" through.
    const QList<Case> cases = {
        {"timezone 900", with({{"timezoneOffsetMinutes", 900}}), "timezoneOffsetMinutes", std::nullopt},
        {"timezone -480", with({{"timezoneOffsetMinutes", -480}}), "timezoneOffsetMinutes", Json(-480)},
        {"exported at with an offset", with({{"exportedAt", "2026-12-15T11:00:00+08:00"}}), "exportedAt",
         Json("2026-12-15T03:00:00.000Z")},
        {"exported at not a time", with({{"exportedAt", "yesterday"}}), "exportedAt", std::nullopt},
        {"check state outside the list", with({{"connectionCheck", {{"state", "great"}}}}), "connectionCheck",
         std::nullopt},
        {"check state in the list", with({{"connectionCheck", {{"state", "partial"}}}}), "connectionCheck",
         Json{{"state", "partial"}}},
        {"flag that is not a boolean", with({{"persistentLogAvailable", "yes"}}), "persistentLogAvailable",
         std::nullopt},
        {"os version", with({{"environment", {{"osVersion", "10.0.22631"}}}}), "environment",
         Json{{"osVersion", "10.0.22631"}}},
        {"os version ending in a line feed", with({{"environment", {{"osVersion", "10.0.22631\n"}}}}), "environment",
         Json::object()},
        {"os version ending in CR LF", with({{"environment", {{"osVersion", "10.0.22631\r\n"}}}}), "environment",
         Json::object()},
        {"line feed inside the os version", with({{"environment", {{"osVersion", "10.0\n.22631"}}}}), "environment",
         Json::object()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json support = parsed(SupportDiagnostic::fromReport(text(c.input), QStringList{}));
        // Presence is checked separately from the value, so a key that should be left out fails
        // even if it holds null.
        EXPECT_EQ(support.contains(c.key), c.expected.has_value());
        // Asks for the key again since the expectation above does not stop the test; a missing key
        // must not be indexed.
        if (c.expected && support.contains(c.key)) {
            EXPECT_EQ(support[c.key], *c.expected);
        }
    }
    // Mixes fields to keep with fields to drop: the osVersion has text behind the number, and
    // hostname is not among the fields passed on. Neither may take the good fields down with it.
    const Json environment{{"osVersion", "6.1; rm -rf"},
                           {"runtimeVersion", "6.4.2 / 10.0.22631"},
                           {"platform", "windows"},
                           {"api", "https://api.verdane.app/api"},
                           {"hostname", "alice-laptop"}};
    // The api address stays because the list passed in contains exactly that address.
    const Json support = parsed(SupportDiagnostic::fromReport(text(with({{"environment", environment}})),
                                                              QStringList{"https://api.verdane.app/api"}));
    EXPECT_EQ(support["environment"], (Json{{"platform", "windows"},
                                            {"runtimeVersion", "6.4.2 / 10.0.22631"},
                                            {"api", "https://api.verdane.app/api"}}));
    // The same environment with an empty list: now the address is unknown and goes, which shows
    // that the list decides and not the form of the address.
    const Json unknownApi =
        parsed(SupportDiagnostic::fromReport(text(with({{"environment", environment}})), QStringList{}));
    EXPECT_FALSE(unknownApi["environment"].contains("api"));
}

// Plants the same three secrets under keys the report does not carry, such as authorization and
// phone, and inside values of fields with ordinary names, such as route and buildNumber. Dropping
// unknown keys alone would therefore not be enough.
TEST_F(SupportDiagnosticTest, TheReportHoldsNoTokenPhoneNumberOrUserId) {
    const QString token = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.secret-token");
    const QString phone = QStringLiteral("13800138000");
    const QString userId = QStringLiteral("user-7781");
    // Starts from a valid event, so it is kept and its fields have to be cleaned; an event dropped
    // as a whole would hide a leak in one of them.
    Json leaky = eventJson(newId());
    leaky["authorization"] = json::toStd("Bearer " + token);
    leaky["phone"] = json::toStd(phone);
    leaky["route"] = json::toStd("/api/goals/" + userId + "?phone=" + phone);
    leaky["errorType"] = json::toStd(token);
    leaky["frames"] = {json::toStd("verdane/core/a.cpp:1:2 " + userId)};
    // The same event sits in the main list and inside connectionCheck, whose state is a permitted
    // one, so the check cannot be thrown out merely for its state.
    const Json report{
        {"schemaVersion", 1},
        {"userId", json::toStd(userId)},
        {"environment",
         {{"hostname", json::toStd(phone)}, {"buildNumber", json::toStd(userId + ";")}, {"token", json::toStd(token)}}},
        {"connectionCheck", {{"state", "passed"}, {"events", {leaky}}, {"note", json::toStd(phone)}}},
        {"reference", {{"id", json::toStd(userId)}}},
        {"events", {leaky}}};
    // Searches the raw text instead of single fields, so a secret counts wherever it turns up,
    // including under a key nobody thought of.
    const QString support = SupportDiagnostic::fromReport(text(report)).report();
    // The second half of the token is searched for on its own, since a token cut at the dot would
    // no longer match as a whole.
    for (const QString& secret : {token, phone, userId, QStringLiteral("secret-token")}) {
        EXPECT_FALSE(support.contains(secret)) << secret.toStdString() << "\n" << support.toStdString();
    }
    // The events themselves survive in their sanitised form.
    EXPECT_EQ(parsed(SupportDiagnostic::fromReport(text(report)))["events"][0]["route"], "/api/goals/*");
}

TEST_F(SupportDiagnosticTest, RefusesLargeOrForeignReportsAndRestoresOnlySoundDrafts) {
    // 2097153 characters are 2 × 1024 × 1024 + 1, one more than 2 MiB.
    EXPECT_THROW(SupportDiagnostic::fromReport(QString(2097153, QLatin1Char(' '))), FormatException);
    // In turn: not an object, another schema version, no events array, not JSON. They share one
    // message, so a caller cannot tell the reasons apart.
    for (const char* bad : {"[]", R"({"schemaVersion":2,"events":[]})", R"({"schemaVersion":1})", "not json"}) {
        try {
            SupportDiagnostic::fromReport(QString::fromLatin1(bad));
            // Reached only when nothing was thrown. An exception of another type passes the
            // handler below and fails the test as well.
            ADD_FAILURE() << bad;
        } catch (const FormatException& failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("Invalid diagnostic report")) << bad;
        }
    }
    const SupportDiagnostic diagnostic = SupportDiagnostic::fromReport(R"({"schemaVersion":1,"events":[]})");
    const std::optional<SupportDiagnostic> restored = SupportDiagnostic::restore(diagnostic.toJson());
    // Stops the test here when nothing was restored, because the next line dereferences the
    // optional.
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->report(), diagnostic.report());
    // Unlike fromReport(), restore() answers a bad draft with an empty optional and does not
    // throw: first for report text that is not JSON, then for a report that is not a string, then
    // for a draft that is not an object.
    EXPECT_FALSE(SupportDiagnostic::restore(Json{{"report", "{broken"}}));
    EXPECT_FALSE(SupportDiagnostic::restore(Json{{"report", 3}}));
    EXPECT_FALSE(SupportDiagnostic::restore(Json::array()));
}

}  // namespace
}  // namespace verdane::test
