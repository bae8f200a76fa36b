// The session and quote readers, the price pattern and the two rules on answers.
#include "features/checkins/domain/checkin_session.h"

#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// A valid draft whose currentRevision points at the second of two revisions. Tests take a fresh
// copy and alter one key, so a failure can be traced to that key.
Json sessionJson() {
    return Json{{"sessionId", "s-1"},
                {"checkinId", 7},
                {"checkinName", "Daily"},
                {"version", 3},
                {"status", "DRAFT"},
                {"formSnapshot", {{"schemaVersion", 1}, {"fields", Json::array({Json{{"fieldKey", "note"}, {"label", "Note"}, {"type", "LONG_TEXT"}}})}}},
                {"revisions", Json::array({Json{{"revisionNo", 1}, {"answers", {{"note", "a"}}}, {"createdAt", 1}},
                                           Json{{"revisionNo", 2}, {"answers", {{"note", "b"}}}, {"createdAt", 2}}})},
                {"currentRevision", 2},
                {"pendingAdviceRounds", 0},
                {"remainingAdviceRounds", 1},
                {"maxAdviceRounds", 2}};
}

TEST(CheckinPrice, AcceptsExactlyThePattern) {
    struct Case {
        const char* text;
        // An empty optional marks text that must be refused; the decimal column is then unused.
        std::optional<qint64> hundredths;
        const char* decimal;
    };
    // The integer part may have eight digits but not nine, and at most two decimals may follow. A
    // short fraction is padded, so 12.3 becomes 1230 hundredths and prints as 12.30. The "12\n"
    // row matters because a regular expression ended by a plain $ also matches just before a final
    // newline.
    const Case cases[] = {
        {"0", 0, "0.00"},         {"12.3", 1230, "12.30"},    {"12.34", 1234, "12.34"},
        {"0.5", 50, "0.50"},      {"0.05", 5, "0.05"},        {"12345678.99", 1234567899, "12345678.99"},
        {"123456789", {}, ""},    {"1.234", {}, ""},          {".5", {}, ""},
        {"-1", {}, ""},           {"1e3", {}, ""},            {" 1", {}, ""},
        {"1.", {}, ""},           {"", {}, ""},               {"12\n", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (!c.hundredths) {
            // A try block is used here because the message shown to the user is checked along with
            // the exception type.
            try {
                CheckinPrice::parse(QString::fromUtf8(c.text));
                ADD_FAILURE() << "accepted";
            } catch (const FormatException& error) {
                EXPECT_EQ(error.message(), QStringLiteral("建议报价金额无效，请刷新报价"));
            }
            // There is no parsed price to compare, and reading the empty optional below would be
            // undefined behaviour.
            continue;
        }
        const CheckinPrice price = CheckinPrice::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(price.hundredths(), *c.hundredths);
        EXPECT_EQ(price.decimal(), QString::fromUtf8(c.decimal));
    }
}

TEST(CheckinPrice, JsonNumberIsAReal) {
    const Json seven = CheckinPrice::parse(QStringLiteral("7")).jsonNumber();
    // A whole amount must stay a JSON real, written 7.0, since an integer type would be written as
    // 7.
    EXPECT_TRUE(seven.is_number_float());
    EXPECT_EQ(seven.dump(), "7.0");
    EXPECT_EQ(CheckinPrice::parse(QStringLiteral("12.3")).jsonNumber().dump(), "12.3");
}

TEST(CheckinSession, GettersReadTheObject) {
    const CheckinSession session = CheckinSession::fromJson(sessionJson());
    EXPECT_EQ(session.id(), QStringLiteral("s-1"));
    EXPECT_EQ(session.checkinId(), 7);
    EXPECT_EQ(session.version(), 3);
    EXPECT_TRUE(session.editable());
    // The answers come from the revision whose revisionNo equals currentRevision. That is 2 here,
    // hence "b" and not the "a" of revision 1.
    EXPECT_EQ(session.answers(), (Json{{"note", "b"}}));
    EXPECT_EQ(session.schema().fields().size(), 1);
    EXPECT_EQ(session.remainingRounds(), 1);
    EXPECT_TRUE(session.advices().empty());
    // The base object has no finalRecord key at all; the explicit null further down must read the
    // same way.
    EXPECT_FALSE(session.finalRecord());
    EXPECT_FALSE(session.finalRecordId());

    Json withNull = sessionJson();
    withNull["finalRecord"] = nullptr;
    EXPECT_FALSE(CheckinSession::fromJson(withNull).finalRecord());
    Json withRecord = sessionJson();
    withRecord["finalRecord"] = {{"recordId", "r-9"}, {"checkinId", 7}};
    EXPECT_EQ(CheckinSession::fromJson(withRecord).finalRecord()->recordId, QStringLiteral("r-9"));
}

TEST(CheckinSession, EditableOnlyForDraft) {
    // The status match is exact, so lower-case "draft" and an empty status are not editable
    // either.
    for (const char* status : {"FINALIZED", "CANCELED", "draft", ""}) {
        Json json = sessionJson();
        json["status"] = status;
        EXPECT_FALSE(CheckinSession::fromJson(json).editable()) << status;
    }
}

TEST(CheckinSession, BadShapesFailWhereRead) {
    // Construction refuses a value that is not an object, but leaves the fields inside it to the
    // getters, as the table below shows.
    EXPECT_THROW(CheckinSession::fromJson(Json::array()), DataFormatException);

    struct Case {
        const char* name;
        // damage spoils one field of a fresh session object, and read calls the getter that
        // depends on that field.
        std::function<void(Json&)> damage;
        std::function<void(const CheckinSession&)> read;
    };
    const std::vector<Case> cases = {
        {"missing version", [](Json& j) { j.erase("version"); }, [](const CheckinSession& s) { s.version(); }},
        {"version as text", [](Json& j) { j["version"] = "3"; }, [](const CheckinSession& s) { s.version(); }},
        {"id as number", [](Json& j) { j["sessionId"] = 1; }, [](const CheckinSession& s) { s.id(); }},
        {"record as text", [](Json& j) { j["finalRecord"] = "r"; }, [](const CheckinSession& s) { s.finalRecord(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json json = sessionJson();
        c.damage(json);
        // This must succeed although a field is already damaged. Only the getter for that field
        // throws, and status() on the same session still works, so one bad field does not make the
        // rest unreadable.
        const CheckinSession session = CheckinSession::fromJson(json);
        EXPECT_THROW(c.read(session), TypeError);
        EXPECT_NO_THROW(session.status());
    }

    // Both revisions now carry number 2, and further down currentRevision names a number that no
    // revision has. Either way there is no single match, and answers() throws rather than picking
    // one.
    Json twice = sessionJson();
    twice["revisions"][0]["revisionNo"] = 2;
    EXPECT_THROW(CheckinSession::fromJson(twice).answers(), StateError);
    Json none = sessionJson();
    none["currentRevision"] = 5;
    EXPECT_THROW(CheckinSession::fromJson(none).answers(), StateError);
    // Here the revision is found, but its answers are an array. That is a fault of format, so the
    // exception type differs from the two cases above.
    Json notObject = sessionJson();
    notObject["revisions"][1]["answers"] = Json::array();
    EXPECT_THROW(CheckinSession::fromJson(notObject).answers(), DataFormatException);
}

TEST(CheckinAdviceQuote, ChecksThePriceAndExpiry) {
    const Json json{{"quoteId", "q"},       {"sessionId", "s-1"},          {"revisionNo", 2}, {"expiresAt", 1000},
                    {"availableBalance", "5.00"}, {"maximumCharge", "1.5"}, {"sufficientBalance", true}};
    const CheckinAdviceQuote quote = CheckinAdviceQuote::fromJson(json);
    // The expiry limit is exclusive: with expiresAt 1000 the quote still holds at 999 and has
    // expired at 1000 itself.
    EXPECT_FALSE(quote.expired(999));
    EXPECT_TRUE(quote.expired(1000));
    EXPECT_EQ(quote.maximum().decimal(), QStringLiteral("1.50"));
    EXPECT_TRUE(quote.sufficient());

    Json truthy = json;
    // Only the JSON boolean true counts as sufficient; the text "true" reads as false and does not
    // throw.
    truthy["sufficientBalance"] = "true";
    EXPECT_FALSE(CheckinAdviceQuote::fromJson(truthy).sufficient());
    // Unlike the session getters, the quote checks its price while it is being built. The number
    // 1.5 is refused although the amount would be fine, because the price has to arrive as text.
    for (const Json& bad : {Json("1e3"), Json(1.5), Json()}) {
        Json broken = json;
        broken["maximumCharge"] = bad;
        EXPECT_THROW(CheckinAdviceQuote::fromJson(broken), FormatException) << bad.dump();
    }
}

TEST(CheckinAnswers, DeepEquality) {
    struct Case {
        Json a;
        Json b;
        bool same;
    };
    // Numbers compare by value at any depth, so 2 equals 2.0. Key order is ignored but array order
    // counts. A key holding null differs from a missing key, and an empty object differs from an
    // empty array.
    const std::vector<Case> cases = {
        {Json{{"a", {1, 2}}}, Json{{"a", {1, 2}}}, true},
        {Json::array({1, 2}), Json::array({2, 1}), false},
        {Json{{"a", 1}}, Json{{"a", 1}, {"b", nullptr}}, false},
        {Json(2), Json(2.0), true},
        {Json{{"a", 1}, {"b", 2}}, Json{{"b", 2}, {"a", 1}}, true},
        {Json::object(), Json::array(), false},
        {Json::array(), Json(nullptr), false},
        {Json("1"), Json(1), false},
        {Json{{"x", {{"y", 1.0}}}}, Json{{"x", {{"y", 1}}}}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sameCheckinAnswers(c.a, c.b), c.same) << c.a.dump() << " vs " << c.b.dump();
        // The swapped call catches a comparison that only looks for the left side's keys in the
        // right one, which would miss the extra "b" in one direction.
        EXPECT_EQ(sameCheckinAnswers(c.b, c.a), c.same) << c.b.dump() << " vs " << c.a.dump();
    }
}

// Builds a form from key and type pairs. sortOrder counts up from 1 in argument order, and the key
// doubles as the label.
TavixFormSchema schemaOf(std::initializer_list<std::pair<const char*, const char*>> fields) {
    Json list = Json::array();
    int order = 0;
    for (const auto& [key, type] : fields) {
        list.push_back(Json{{"fieldKey", key}, {"label", key}, {"type", type}, {"sortOrder", ++order}});
    }
    return TavixFormSchema::fromJson(Json{{"schemaVersion", 1}, {"fields", list}});
}

TEST(CheckinAnswers, CarriedToAnUpdatedForm) {
    // An answer is carried when its key is in both forms and its type still fits. "mood" only
    // moves and "title" goes from short to long text, so both stay. "hours" goes from INTEGER to
    // DECIMAL and is dropped, "old" has no field in the new form, and "stray" was in neither.
    const TavixFormSchema previous = schemaOf({{"title", "SHORT_TEXT"}, {"hours", "INTEGER"}, {"old", "BOOLEAN"}, {"mood", "SINGLE_CHOICE"}});
    const TavixFormSchema updated = schemaOf({{"mood", "SINGLE_CHOICE"}, {"title", "LONG_TEXT"}, {"hours", "DECIMAL"}, {"renamed", "BOOLEAN"}});
    const Json answers{{"title", "hello"}, {"hours", 3}, {"old", true}, {"mood", "good"}, {"stray", 1}};
    const Json kept = answersForUpdatedCheckin(previous, updated, answers);
    // Comparing the dumped text fixes the order of the keys as well as their values.
    EXPECT_EQ(kept.dump(), R"({"mood":"good","title":"hello"})");
    EXPECT_EQ(answers.size(), 5U);
}

}  // namespace
}  // namespace verdane
