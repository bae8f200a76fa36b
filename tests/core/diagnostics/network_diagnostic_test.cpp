/*
 * Exercises the life of a network event record: reading it from JSON, cleaning it in memory and
 * writing it back out. Hand-written tables first fix what fromJson keeps, replaces or refuses.
 * Those rules then serve as the yardstick for sanitized(), which must agree with a trip through
 * toJson and fromJson. In the same way toJson is the yardstick for toJsonText, and Qt's own
 * formatting is the one for isoUtc. The later tests start from one fully populated event and
 * change it case by case, and two of them share the same case list.
 */
#include "core/diagnostics/network_diagnostic.h"

#include "tests/support/qt_printers.h"
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace verdane {
namespace {

// The smallest starting point the field tables need: id, at and code must be acceptable, or
// fromJson returns nothing and no field can be checked. It has no cause key, so the case that
// erases cause leaves the record as it was and checks the default.
Json validRecord() {
    return Json{{"id", "3f2504e0-4f89-41d3-9a0c-0305e82c3301"},
                {"at", "2026-12-15T03:00:00.000Z"},
                {"code", "NET_DNS_FAILED"},
                {"method", "GET"},
                {"route", "/api/goals/*"},
                {"elapsedMs", 120}};
}

// One row of the field table. change edits the JSON before parsing and check looks at the parsed
// event, so a row states both the bad input and the value that takes its place.
struct FieldCase {
    const char* name;
    std::function<void(Json&)> change;
    std::function<void(const NetworkDiagnostic&)> check;
};

TEST(NetworkDiagnosticFromJson, AppliesTheFieldRules) {
    // A bad value here costs the field, not the record. Fields with a default fall back to it
    // (elapsedMs to 0, method to OTHER, cause to other, responseSource to none, route to <other>),
    // while optional ones become nullopt. Values are not coerced: 12.5 ms gives 0 rather than 12,
    // and the text "500" is no status. Limits are tested on both sides: a day is 24 * 60 * 60 *
    // 1000 = 86400000 ms and is kept, one more gives 0.
    const std::vector<FieldCase> cases{
        {"upper-case id is lowered", [](Json& j) { j["id"] = "3F2504E0-4F89-41D3-9A0C-0305E82C3301"; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.id, QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301")); }},
        {"negative elapsed", [](Json& j) { j["elapsedMs"] = -1; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.elapsedMs, 0); }},
        {"elapsed above a day", [](Json& j) { j["elapsedMs"] = 86400001; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.elapsedMs, 0); }},
        {"elapsed of a day", [](Json& j) { j["elapsedMs"] = 86400000; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.elapsedMs, 86400000); }},
        {"elapsed as real", [](Json& j) { j["elapsedMs"] = 12.5; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.elapsedMs, 0); }},
        {"status 99", [](Json& j) { j["status"] = 99; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.status, std::nullopt); }},
        {"status 600", [](Json& j) { j["status"] = 600; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.status, std::nullopt); }},
        {"status 599", [](Json& j) { j["status"] = 599; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.status, 599); }},
        {"status as text", [](Json& j) { j["status"] = "500"; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.status, std::nullopt); }},
        {"unknown method", [](Json& j) { j["method"] = "BREW"; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.method, QStringLiteral("OTHER")); }},
        {"method not text", [](Json& j) { j["method"] = 7; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.method, QStringLiteral("OTHER")); }},
        {"unknown cause", [](Json& j) { j["cause"] = "gremlins"; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.cause, QStringLiteral("other")); }},
        {"missing cause", [](Json& j) { j.erase("cause"); },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.cause, QStringLiteral("other")); }},
        {"unknown source", [](Json& j) { j["responseSource"] = "proxy"; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.responseSource, QStringLiteral("none")); }},
        {"stored URL with query",
         [](Json& j) { j["route"] = "https://api.example.com/api/users/42?phone=13800138000"; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.route, QStringLiteral("/api/users/*")); }},
        {"route not text", [](Json& j) { j["route"] = Json::array({"api"}); },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.route, QStringLiteral("<other>")); }},
        {"frames filtered",
         [](Json& j) {
             // Entries are judged one by one. The text that is not a source position and the
             // number are both dropped, and the good frame beside them stays.
             j["frames"] = Json::array({"verdane/core/a.cpp:1:2", "password=hunter2", 5});
         },
         [](const NetworkDiagnostic& e) {
             EXPECT_EQ(e.frames, QStringList{QStringLiteral("verdane/core/a.cpp:1:2")});
         }},
        {"frames not a list", [](Json& j) { j["frames"] = "verdane/core/a.cpp:1:2"; },
         [](const NetworkDiagnostic& e) { EXPECT_TRUE(e.frames.isEmpty()); }},
        {"seven frames",
         [](Json& j) {
             // Seven well-formed frames numbered 1 to 7, so that only the length limit can remove
             // one. The first six are kept in order, which makes the last one end in :6:1.
             j["frames"] = Json::array();
             for (int i = 1; i <= 7; ++i)
                 j["frames"].push_back("verdane/a.cpp:" + std::to_string(i) + ":1");
         },
         [](const NetworkDiagnostic& e) {
             // Must be the fatal form, because last() needs a list that is not empty. ASSERT_EQ
             // returns from this lambda only, which is allowed because the lambda returns void.
             ASSERT_EQ(e.frames.size(), 6);
             EXPECT_EQ(e.frames.last(), QStringLiteral("verdane/a.cpp:6:1"));
         }},
        {"server id not uuid", [](Json& j) { j["serverId"] = "req-123"; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.serverId, std::nullopt); }},
        {"os code in range", [](Json& j) { j["osCode"] = -2147483648LL; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.osCode, -2147483648LL); }},
        {"os code beyond 32 bits", [](Json& j) { j["osCode"] = 2147483648LL; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.osCode, std::nullopt); }},
        {"tls reason", [](Json& j) { j["tlsReason"] = "expired"; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.tlsReason, QStringLiteral("expired")); }},
        {"tls reason free text", [](Json& j) { j["tlsReason"] = "CN=alice"; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.tlsReason, std::nullopt); }},
        {"os version with words", [](Json& j) { j["osVersion"] = "Debian alice-laptop 12"; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.osVersion, std::nullopt); }},
        {"os version numbers", [](Json& j) { j["osVersion"] = "6.1.0 / 12.5"; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.osVersion, QStringLiteral("6.1.0 / 12.5")); }},
        {"error type", [](Json& j) { j["errorType"] = "WindowsHttpError"; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.errorType, QStringLiteral("WindowsHttpError")); }},
        {"error type with message", [](Json& j) { j["errorType"] = "Bearer eyJ.abc"; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.errorType, std::nullopt); }},
        {"local operation", [](Json& j) { j["localOperation"] = "readAuthSession"; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.localOperation, DataOperation::readAuthSession); }},
        {"unknown local operation", [](Json& j) { j["localOperation"] = "dropTables"; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.localOperation, std::nullopt); }},
        {"display section", [](Json& j) { j["displaySection"] = "reset-password"; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.displaySection, QStringLiteral("reset-password")); }},
        {"platform", [](Json& j) { j["platform"] = "beos"; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.platform, std::nullopt); }},
        {"app version", [](Json& j) { j["appVersion"] = "1.0.0"; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.appVersion, QStringLiteral("1.0.0")); }},
        {"time with offset", [](Json& j) { j["at"] = "2026-12-15T05:00:00+02:00"; },
         [](const NetworkDiagnostic& e) {
             // 05:00 at two hours ahead of UTC is 03:00 UTC. Converting first makes the check
             // about the instant, whatever zone the parsed value is held in.
             EXPECT_EQ(e.at.toUTC(), QDateTime(QDate(2026, 12, 15), QTime(3, 0), Qt::UTC));
         }},
        {"time with microseconds", [](Json& j) { j["at"] = "2026-12-15T03:00:00.123456Z"; },
         [](const NetworkDiagnostic& e) { EXPECT_EQ(e.at.toUTC().time().msec(), 123); }},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each row, so one row's edit cannot leak into the next.
        Json record = validRecord();
        c.change(record);
        const std::optional<NetworkDiagnostic> event = NetworkDiagnostic::fromJson(record);
        // Guards the dereference below, and also states the rule of the table: none of these edits
        // may make fromJson refuse the whole record. A failure ends the test, so later rows are
        // not run.
        ASSERT_TRUE(event.has_value());
        c.check(*event);
    }
}

TEST(NetworkDiagnosticFromJson, RejectsRecordsWithoutIdCodeOrTime) {
    // These three fields have no fallback: without a valid id, code and time the whole record is
    // refused. The rows with a trailing newline demand a match of the entire text, since a regular
    // expression ending in $ would also match just before a final newline. The time must be ISO
    // text, so a number is refused too.
    const std::vector<std::pair<const char*, std::function<void(Json&)>>> cases{
        {"id not uuid", [](Json& j) { j["id"] = "42"; }},
        {"id with trailing newline", [](Json& j) { j["id"] = "3f2504e0-4f89-41d3-9a0c-0305e82c3301\n"; }},
        {"id missing", [](Json& j) { j.erase("id"); }},
        {"code lower case", [](Json& j) { j["code"] = "ok"; }},
        {"code with newline", [](Json& j) { j["code"] = "OK\n"; }},
        {"code missing", [](Json& j) { j.erase("code"); }},
        {"time not iso", [](Json& j) { j["at"] = "yesterday"; }},
        {"time as number", [](Json& j) { j["at"] = 1765767600000LL; }},
    };
    for (const auto& [name, change] : cases) {
        Json record = validRecord();
        change(record);
        // Not fatal, so each row is tried even after one fails, and the name tells which row it
        // was.
        EXPECT_FALSE(NetworkDiagnostic::fromJson(record).has_value()) << name;
    }
    // Input that is not an object must give an empty result instead of throwing. The array holds a
    // perfectly good record, which shows that fromJson does not look inside a wrapper for one.
    for (const Json& notObject : {Json(nullptr), Json::array({validRecord()}), Json("x")}) {
        EXPECT_FALSE(NetworkDiagnostic::fromJson(notObject).has_value()) << notObject.dump();
    }
}

TEST(NetworkDiagnosticToJson, WritesKeysInOrderAndOmitsAbsentOptionals) {
    // Only the three required fields are set, so whatever else appears in the output comes from
    // defaults. The time is 05:00 in a zone 7200 seconds ahead of UTC and therefore has to be
    // written as 03:00 with a Z.
    NetworkDiagnostic event{.id = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301"),
                            .at = QDateTime(QDate(2026, 12, 15), QTime(5, 0), QTimeZone(7200)),
                            .code = QStringLiteral("OK")};
    Json written = event.toJson();
    std::vector<std::string> keys;
    // Walks the object in its own order. The expected list is not alphabetical, so this holds only
    // while Json keeps insertion order; a type that sorts its keys would fail here.
    for (auto it = written.begin(); it != written.end(); ++it) {
        keys.push_back(it.key());
    }
    // Absent optionals come in two kinds. status and its like keep their key even when unset,
    // whereas transportPhase, localOperation and displaySection are missing from this list because
    // they are left out until they have a value.
    const std::vector<std::string> expected{"id",        "at",         "code",        "method",        "route",
                                            "elapsedMs", "serverId",   "status",      "businessCode",  "osCode",
                                            "tlsReason", "appVersion", "buildNumber", "platform",      "osVersion",
                                            "errorType", "frames",     "cause",       "responseSource"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(written["at"], "2026-12-15T03:00:00.000Z");
    EXPECT_TRUE(written["status"].is_null());

    // Sets the three fields that were left out above, to see that they now appear and where they
    // are placed.
    event.transportPhase = QStringLiteral("receive");
    event.localOperation = DataOperation::windowsResponseLength;
    event.displaySection = QStringLiteral("goals");
    written = event.toJson();
    EXPECT_EQ(written["transportPhase"], "receive");
    EXPECT_EQ(written["localOperation"], "windowsResponseLength");
    EXPECT_EQ(written["displaySection"], "goals");
    // Index of a key in written order. find() gives end() for a missing key, which would count as
    // later than any real one, so the value checks above are needed to show that the keys exist.
    const auto position = [&](const char* key) { return std::distance(written.begin(), written.find(key)); };
    EXPECT_LT(position("errorType"), position("transportPhase"));
    EXPECT_LT(position("displaySection"), position("frames"));
}

TEST(NetworkDiagnostic, RoundTripKeepsEveryAllowedValue) {
    // Each field holds a value the rules accept, so cleaning has nothing to change and any
    // difference in the copy is a loss. A field added to the event needs an accepted value here,
    // or its round trip goes untested.
    const NetworkDiagnostic event{.id = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301"),
                                  .at = QDateTime(QDate(2026, 12, 15), QTime(3, 0, 0, 250), Qt::UTC),
                                  .code = QStringLiteral("BUSINESS_ERROR"),
                                  .method = QStringLiteral("POST"),
                                  .route = QStringLiteral("/api/auth/login"),
                                  .elapsedMs = 350,
                                  .serverId = QStringLiteral("9b2f6e1c-0d5e-4c7a-8b1f-2a3c4d5e6f70"),
                                  .status = 200,
                                  .businessCode = QStringLiteral("SMS_RATE_LIMITED"),
                                  .osCode = 12029,
                                  .tlsReason = QStringLiteral("issuer_missing"),
                                  .appVersion = QStringLiteral("1.0.0"),
                                  .buildNumber = QStringLiteral("7"),
                                  .platform = QStringLiteral("linux"),
                                  .osVersion = QStringLiteral("6.1.0"),
                                  .errorType = QStringLiteral("WindowsHttpError"),
                                  .transportPhase = QStringLiteral("connect"),
                                  .localOperation = DataOperation::apiObject,
                                  .displaySection = QStringLiteral("login"),
                                  .frames = {QStringLiteral("verdane/core/a.cpp:1:2")},
                                  .cause = QStringLiteral("socket"),
                                  .responseSource = QStringLiteral("backend")};
    const std::optional<NetworkDiagnostic> copy = event.sanitized();
    ASSERT_TRUE(copy.has_value());
    // Comparing the JSON covers the fields in one step and prints both records when they differ.
    EXPECT_EQ(copy->toJson(), event.toJson());
    // The code decides this, not the HTTP status: the event carries status 200 and still counts as
    // failed because its code is BUSINESS_ERROR. A cancelled request is not a failure either, as
    // the next check shows.
    EXPECT_TRUE(copy->failed());
    EXPECT_FALSE(NetworkDiagnostic{.code = QStringLiteral("REQUEST_CANCELLED")}.failed());
    EXPECT_FALSE(NetworkDiagnostic{.code = QStringLiteral("OK")}.failed());
}

// Base event for the table tests. Every optional is filled with an acceptable value, so a case
// that spoils one field also shows whether its neighbours survive. Cases about absent values have
// to clear fields themselves.
NetworkDiagnostic fullEvent() {
    return NetworkDiagnostic{.id = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301"),
                             .at = QDateTime(QDate(2026, 12, 15), QTime(3, 0, 0, 250), Qt::UTC),
                             .code = QStringLiteral("NET_DNS_FAILED"),
                             .method = QStringLiteral("GET"),
                             .route = QStringLiteral("/api/goals/*"),
                             .elapsedMs = 120,
                             .serverId = QStringLiteral("9b2f6e1c-0d5e-4c7a-8b1f-2a3c4d5e6f70"),
                             .status = 503,
                             .businessCode = QStringLiteral("SMS_RATE_LIMITED"),
                             .osCode = -2,
                             .tlsReason = QStringLiteral("expired"),
                             .appVersion = QStringLiteral("1.0.0+4"),
                             .buildNumber = QStringLiteral("7"),
                             .platform = QStringLiteral("linux"),
                             .osVersion = QStringLiteral("6.1.0"),
                             .errorType = QStringLiteral("WindowsHttpError"),
                             .transportPhase = QStringLiteral("receive"),
                             .localOperation = DataOperation::offlineSync,
                             .displaySection = QStringLiteral("goals"),
                             .frames = {QStringLiteral("verdane/core/a.cpp:1:2")},
                             .cause = QStringLiteral("dns"),
                             .responseSource = QStringLiteral("http")};
}

// One change to an event, with no expected result: the tests that use it compare two ways of
// computing the same thing. Since it edits the struct and not JSON, it can also set an invalid
// time or text that has no UTF-8 form.
struct EventCase {
    const char* name;
    std::function<void(NetworkDiagnostic&)> change;
};

// The direct sanitiser must keep, drop and rewrite exactly what the JSON
// round trip does, including for texts that UTF-8 conversion alters.
std::vector<EventCase> eventCases() {
    // Half of a surrogate pair, which is legal in a QString but cannot be encoded as UTF-8, so the
    // trip through JSON has to alter it. The lambdas capture it by value because the returned
    // cases outlive this function.
    const QString loneSurrogate(QChar(0xD800));
    // A case may spoil id, code or time as well, since both paths returning nothing counts as
    // agreement. Numeric limits come in pairs around the edge, such as status 99 and 100, 599 and
    // 600. The case with defaults only builds a new event from the old id, at and code before
    // assigning it, so those three survive. Add a case here when a field rule changes; it then
    // runs in the sanitiser test and in the text test.
    return {
        {"every field allowed", [](NetworkDiagnostic&) {}},
        {"defaults only", [](NetworkDiagnostic& e) { e = NetworkDiagnostic{.id = e.id, .at = e.at, .code = e.code}; }},
        {"upper-case id", [](NetworkDiagnostic& e) { e.id = QStringLiteral("3F2504E0-4F89-41D3-9A0C-0305E82C3301"); }},
        {"id with a trailing line feed", [](NetworkDiagnostic& e) { e.id += QLatin1Char('\n'); }},
        {"empty id", [](NetworkDiagnostic& e) { e.id.clear(); }},
        {"lower-case code", [](NetworkDiagnostic& e) { e.code = QStringLiteral("net_dns"); }},
        {"one-letter code", [](NetworkDiagnostic& e) { e.code = QStringLiteral("N"); }},
        {"code with a non-ASCII letter", [](NetworkDiagnostic& e) { e.code = QStringLiteral("NET_\u00c4"); }},
        {"invalid time", [](NetworkDiagnostic& e) { e.at = QDateTime(); }},
        {"local time with an offset",
         [](NetworkDiagnostic& e) { e.at = QDateTime(QDate(2026, 3, 1), QTime(23, 30), QTimeZone(-18000)); }},
        {"local zone time", [](NetworkDiagnostic& e) { e.at = QDateTime(QDate(2026, 6, 1), QTime(12, 0)); }},
        {"year 999", [](NetworkDiagnostic& e) { e.at = QDateTime(QDate(999, 1, 2), QTime(3, 4), Qt::UTC); }},
        {"year 10000", [](NetworkDiagnostic& e) { e.at = QDateTime(QDate(10000, 1, 2), QTime(3, 4), Qt::UTC); }},
        {"year before the era", [](NetworkDiagnostic& e) { e.at = QDateTime(QDate(-5, 1, 2), QTime(3, 4), Qt::UTC); }},
        {"unknown method", [](NetworkDiagnostic& e) { e.method = QStringLiteral("BREW"); }},
        {"lower-case method", [](NetworkDiagnostic& e) { e.method = QStringLiteral("get"); }},
        {"URL with query as route",
         [](NetworkDiagnostic& e) { e.route = QStringLiteral("https://h.example/api/users/42?phone=13800138000"); }},
        {"sign-in route", [](NetworkDiagnostic& e) { e.route = QStringLiteral("/api/auth/login"); }},
        {"session route", [](NetworkDiagnostic& e) { e.route = QStringLiteral("/api/auth/sessions/logout-all"); }},
        {"ping route", [](NetworkDiagnostic& e) { e.route = QStringLiteral("/api/diagnostics/ping"); }},
        {"other route", [](NetworkDiagnostic& e) { e.route = QStringLiteral("<other>"); }},
        {"unknown family", [](NetworkDiagnostic& e) { e.route = QStringLiteral("/api/secrets/*"); }},
        {"route of non-ASCII text", [](NetworkDiagnostic& e) { e.route = QStringLiteral("/api/goals/\u4f60\u597d"); }},
        {"route with a lone surrogate", [loneSurrogate](NetworkDiagnostic& e) { e.route = "/api/goals/" + loneSurrogate; }},
        {"empty route", [](NetworkDiagnostic& e) { e.route.clear(); }},
        {"elapsed below zero", [](NetworkDiagnostic& e) { e.elapsedMs = -1; }},
        {"elapsed of a day", [](NetworkDiagnostic& e) { e.elapsedMs = 86400000; }},
        {"elapsed above a day", [](NetworkDiagnostic& e) { e.elapsedMs = 86400001; }},
        {"server id not a UUID", [](NetworkDiagnostic& e) { e.serverId = QStringLiteral("user-13800138000"); }},
        {"upper-case server id", [](NetworkDiagnostic& e) { e.serverId = QStringLiteral("9B2F6E1C-0D5E-4C7A-8B1F-2A3C4D5E6F70"); }},
        {"status 99", [](NetworkDiagnostic& e) { e.status = 99; }},
        {"status 100", [](NetworkDiagnostic& e) { e.status = 100; }},
        {"status 599", [](NetworkDiagnostic& e) { e.status = 599; }},
        {"status 600", [](NetworkDiagnostic& e) { e.status = 600; }},
        {"business code of a message", [](NetworkDiagnostic& e) { e.businessCode = QStringLiteral("Wrong password"); }},
        {"os code at the 32-bit minimum", [](NetworkDiagnostic& e) { e.osCode = std::numeric_limits<qint32>::min(); }},
        {"os code past 32 bits", [](NetworkDiagnostic& e) { e.osCode = qint64(std::numeric_limits<qint32>::max()) + 1; }},
        {"unknown TLS reason", [](NetworkDiagnostic& e) { e.tlsReason = QStringLiteral("bad luck"); }},
        {"version led by a letter", [](NetworkDiagnostic& e) { e.appVersion = QStringLiteral("v1.0"); }},
        {"version unavailable", [](NetworkDiagnostic& e) { e.buildNumber = QStringLiteral("unavailable"); }},
        {"version of 51 characters", [](NetworkDiagnostic& e) { e.appVersion = QString(51, QLatin1Char('1')); }},
        {"unknown platform", [](NetworkDiagnostic& e) { e.platform = QStringLiteral("amiga"); }},
        {"os version with a name", [](NetworkDiagnostic& e) { e.osVersion = QStringLiteral("Debian 12"); }},
        {"error type with a question mark", [](NetworkDiagnostic& e) { e.errorType = QStringLiteral("Result<int?>"); }},
        {"error type with a lone surrogate", [loneSurrogate](NetworkDiagnostic& e) { e.errorType = "Error" + loneSurrogate; }},
        {"error type with an address", [](NetworkDiagnostic& e) { e.errorType = QStringLiteral("a@b.example"); }},
        {"unknown phase", [](NetworkDiagnostic& e) { e.transportPhase = QStringLiteral("wait"); }},
        {"no local operation", [](NetworkDiagnostic& e) { e.localOperation.reset(); }},
        {"unknown section", [](NetworkDiagnostic& e) { e.displaySection = QStringLiteral("secret-page"); }},
        {"frames past the limit and foreign ones",
         [](NetworkDiagnostic& e) {
             // Removes the frame that fullEvent() supplies, so the list holds just the nine added
             // here.
             e.frames.clear();
             // Placed first because it makes the order of filtering and cutting visible. If this
             // frame were dropped after a cut to six, five would remain; dropped before the cut,
             // six would. Both paths have to settle on the same list.
             e.frames << QStringLiteral("/home/me/verdane/core/a.cpp:1:2");
             for (int i = 1; i <= 8; ++i) {
                 // arg() fills both %1 markers with the same number, so i = 3 gives
                 // verdane/core/f3.g.cpp:3:3 and each frame can be told apart.
                 e.frames << QStringLiteral("verdane/core/f%1.g.cpp:%1:3").arg(i);
             }
         }},
        {"frame with non-ASCII path", [](NetworkDiagnostic& e) { e.frames = {QStringLiteral("verdane/\u00e9.cpp:1:2")}; }},
        {"unknown cause", [](NetworkDiagnostic& e) { e.cause = QStringLiteral("gremlins"); }},
        {"unknown source", [](NetworkDiagnostic& e) { e.responseSource = QStringLiteral("proxy"); }},
    };
}

TEST(NetworkDiagnosticSanitized, GivesWhatTheJsonRoundTripGives) {
    for (const EventCase& c : eventCases()) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that changes do not add up.
        NetworkDiagnostic event = fullEvent();
        c.change(event);
        const std::optional<NetworkDiagnostic> direct = event.sanitized();
        // The reference result. toJson is called on the raw event, which leaves the cleaning to
        // fromJson, whose rules are pinned by the tables above.
        const std::optional<NetworkDiagnostic> roundTrip = NetworkDiagnostic::fromJson(event.toJson());
        // Fatal because the block below tests only direct before it dereferences both. Once this
        // holds, a value in one means a value in the other.
        ASSERT_EQ(direct.has_value(), roundTrip.has_value());
        if (direct) {
            EXPECT_EQ(direct->toJson(), roundTrip->toJson());
            // The JSON comparison cannot see how the time is held, as toJson writes it in UTC.
            // Equal instants are checked here and the time spec next, because QDateTime's equality
            // ignores the spec: 12:00 UTC and the same moment in local time compare equal.
            EXPECT_EQ(direct->at, roundTrip->at);
            EXPECT_EQ(direct->at.timeSpec(), roundTrip->at.timeSpec());
            EXPECT_EQ(direct->displaySection, roundTrip->displaySection);
        }
    }
}

// The log's text of an event is written field by field; it must be byte for
// byte the dump of its JSON, for kept events and for raw ones whose texts
// need escaping or carry characters the dump writes as they are.
TEST(NetworkDiagnosticToJsonText, IsTheCompactDumpOfToJson) {
    // Starts from the sanitiser's cases and adds ones that are awkward to write rather than to
    // validate: characters that need escapes, broken surrogates and numbers at the ends of their
    // types.
    std::vector<EventCase> cases = eventCases();
    const std::vector<EventCase> texts{
        {"quote and backslash", [](NetworkDiagnostic& e) { e.route = QStringLiteral("/api/\"quoted\"\\path"); }},
        {"every control character",
         [](NetworkDiagnostic& e) {
             // Assigns an empty text instead of calling reset(), as the optional must hold a
             // string for the appends below.
             e.errorType = QString();
             // Covers 0x00 to 0x1F, the range JSON requires to be escaped, including NUL, which
             // would cut the text short wherever it is handled as a C string.
             for (char16_t c = 0; c < 0x20; ++c) {
                 e.errorType->append(QChar(c));
             }
             // DEL lies just outside that range. The reference dump writes it as it is, so
             // escaping it would break the byte comparison.
             e.errorType->append(QChar(0x7F));
         }},
        {"line and paragraph separators", [](NetworkDiagnostic& e) { e.cause = QStringLiteral("a\u2028b\u2029c"); }},
        {"character beyond the basic plane", [](NetworkDiagnostic& e) { e.code = QStringLiteral("NET_\U0001F600"); }},
        {"lone low surrogate at the end", [](NetworkDiagnostic& e) { e.frames = {QStringLiteral("f"), QString(QChar(0xDC00))}; }},
        {"extreme numbers",
         [](NetworkDiagnostic& e) {
             // The 64-bit minimum has no positive counterpart, so a writer that negates first
             // would overflow. Its text is also the longest such number, 20 characters with the
             // sign.
             e.elapsedMs = std::numeric_limits<qint64>::min();
             e.osCode = std::numeric_limits<qint64>::max();
             e.status = std::numeric_limits<int>::min();
         }},
        {"no frames", [](NetworkDiagnostic& e) { e.frames.clear(); }},
        {"no optional texts",
         [](NetworkDiagnostic& e) {
             // Covers both kinds of absence in one event: the first three lose their keys, which
             // must leave no stray comma behind, while serverId and osCode keep theirs.
             e.transportPhase.reset();
             e.displaySection.reset();
             e.localOperation.reset();
             e.serverId.reset();
             e.osCode.reset();
         }},
    };
    cases.insert(cases.end(), texts.begin(), texts.end());
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkDiagnostic event = fullEvent();
        c.change(event);
        // The reference text. Indent -1 gives the compact form on one line, and false for
        // ensure_ascii leaves characters outside ASCII as plain UTF-8. The replace handler
        // substitutes invalid UTF-8, where the default one would throw.
        const auto dump = [](const NetworkDiagnostic& e) {
            return e.toJson().dump(-1, ' ', false, Json::error_handler_t::replace);
        };
        // Checks the event before any cleaning, so toJsonText must cope with values that
        // sanitized() would drop or refuse.
        EXPECT_EQ(event.toJsonText().toStdString(), dump(event));
        // Repeats the check on the cleaned event. Where sanitized() refuses the event there is
        // nothing more to compare, and the raw check above is the whole case.
        if (const std::optional<NetworkDiagnostic> kept = event.sanitized()) {
            EXPECT_EQ(kept->toJsonText().toStdString(), dump(*kept));
        }
    }
}

// The event's time is written without Qt's formatting for the usual years:
// the text must be what Qt's ISO form with milliseconds gives, in UTC.
TEST(NetworkDiagnosticIsoUtc, WritesQtsIsoTextOfTheTimeInUtc) {
    // Eight hours ahead of UTC, given in seconds.
    const QTimeZone east(8 * 3600);
    // The rows sit where hand-written date code tends to slip: a leap day, a conversion that moves
    // back into the previous year, and milliseconds that need padding, such as 1 written as 001.
    // Years 1 and 9999 bound the four-digit range. For the five-digit year, the negative year and
    // the invalid time, Qt's ISO form is an empty string, and isoUtc has to return the same.
    const std::vector<std::pair<const char*, QDateTime>> times{
        {"the epoch", QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)},
        {"the last millisecond of a leap day", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC)},
        {"a zone ahead of UTC, the day before there",
         QDateTime(QDate(2026, 1, 1), QTime(3, 4, 5, 60), east)},
        {"the first year", QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)},
        {"the last four-digit year", QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 1), Qt::UTC)},
        {"a five-digit year", QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC)},
        {"a year before the first", QDateTime(QDate(-1, 6, 15), QTime(12, 0), Qt::UTC)},
        {"no time", QDateTime()},
    };
    for (const auto& [name, time] : times) {
        SCOPED_TRACE(name);
        // toUTC() comes before the formatting because Qt writes the suffix of the zone the value
        // is held in; only a UTC value ends in Z.
        EXPECT_EQ(isoUtc(time), time.toUTC().toString(Qt::ISODateWithMs));
    }
    // A literal beside the comparison with Qt, so the exact format is pinned as well. 03:04:05.060
    // on 1 January, less eight hours, is 19:04:05.060 on 31 December of the year before.
    EXPECT_EQ(isoUtc(QDateTime(QDate(2026, 1, 1), QTime(3, 4, 5, 60), east)), QStringLiteral("2025-12-31T19:04:05.060Z"));
}

}  // namespace
}  // namespace verdane
