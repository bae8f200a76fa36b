// The local rules of messages: what validateMessage refuses (and in which
// order), which failures of a journaled request are definite refusals, and the
// e-mail address, code and page-state rules.
#include "features/messages/domain/business_email_rules.h"
#include "features/messages/domain/message_validation.h"

#include <gtest/gtest.h>

#include <functional>

namespace verdane {
namespace {

// Runs the pure message and business e-mail rules over tables of cases, with no service, database
// or clock behind them. A row holds the input and the expected outcome, and the limits are tested
// on both sides, so a rule that shifts by one unit breaks a named row. The attachment helpers
// build the lists for the validateMessage rows, while the page-state rows go through fromJson
// first and so cover the reading of stored JSON too.
Json rulesAttachment(const char* id, qint64 size) { return Json{{"mediaId", id}, {"filename", "f"}, {"byteSize", size}}; }

// The ids run m0, m1 and so on, so these lists don't trip the duplicate-id rule and only count and
// size are under test.
std::vector<Json> rulesAttachments(int count, qint64 each) {
    std::vector<Json> list;
    for (int i = 0; i < count; ++i) {
        list.push_back(rulesAttachment(("m" + std::to_string(i)).c_str(), each));
    }
    return list;
}

// The name becomes the test's suffix, so it must be unique in the table and made of characters
// that a test name allows.
struct ValidationCase {
    const char* name;
    QString body;
    std::vector<Json> attachments;
    std::optional<QString> subject;
    const char* refusal;  // none: it passes
};

class MessageValidationTest : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(MessageValidationTest, RefusesTheFirstBrokenRule) {
    const ValidationCase& c = GetParam();
    try {
        validateMessage(c.body, c.attachments, c.subject);
        EXPECT_EQ(c.refusal, nullptr) << "passed";
    } catch (const UserApiException& refused) {
        // Stops here on an unexpected refusal, so that the next line has a text to compare with
        // and the message is printed.
        ASSERT_NE(c.refusal, nullptr) << refused.message().toStdString();
        EXPECT_EQ(refused.message(), QString::fromUtf8(c.refusal));
        // A local refusal has no answer from the service behind it, so it carries neither a status
        // nor an error code.
        EXPECT_FALSE(refused.statusCode().has_value());
        EXPECT_FALSE(refused.errorCode().has_value());
    }
}

// These must match the thrown messages character for character. kAttachments answers for three
// rules: the count, the total size and a repeated mediaId.
const char* const kBody = "正文需为 1～50000 字符";
const char* const kSubject = "主题需为 1～150 字符";
const char* const kHtml = "请使用 Markdown，不要使用 HTML 标签";
const char* const kAttachments = "最多 8 个附件，合计不超过 20 MiB";
const char* const kReference = "正文引用了未添加的附件";

// 2^21 surrogate pairs would count double: 25 000 emoji are 50 000 UTF-16 units.
QString rulesEmoji(int count) { return QString(QStringLiteral("😀")).repeated(count); }

// Where two rules are broken the order counts: an empty body with an empty subject reports the
// body. Whitespace alone is no content, though its length is in range. A "<" followed by a space
// and a digit is plain text, but "< /div >" is still a tag. An attachment that the body doesn't
// mention is fine; a mention without its attachment is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageValidationTest,
    ::testing::Values(
        ValidationCase{"exactly50000", QString(50000, u'a'), {}, std::nullopt, nullptr},
        ValidationCase{"over50000", QString(50001, u'a'), {}, std::nullopt, kBody},
        ValidationCase{"blank", QStringLiteral("   \n "), {}, std::nullopt, kBody},
        ValidationCase{"surrogatePairsCountTwice", rulesEmoji(25001), {}, std::nullopt, kBody},
        ValidationCase{"surrogatePairsAtTheLimit", rulesEmoji(25000), {}, std::nullopt, nullptr},
        ValidationCase{"subject150", QStringLiteral("hi"), {}, QString(150, u's'), nullptr},
        ValidationCase{"subject151", QStringLiteral("hi"), {}, QString(151, u's'), kSubject},
        ValidationCase{"blankSubject", QStringLiteral("hi"), {}, QStringLiteral("  "), kSubject},
        ValidationCase{"bodyBeforeSubject", QString(), {}, QString(), kBody},
        ValidationCase{"lessThanDigit", QStringLiteral("a < 3 and 5 > 2"), {}, std::nullopt, nullptr},
        ValidationCase{"closingTagWithSpaces", QStringLiteral("x < /div > y"), {}, std::nullopt, kHtml},
        ValidationCase{"openingTag", QStringLiteral("<b>bold</b>"), {}, std::nullopt, kHtml},
        ValidationCase{"eightAtTheTotal", QStringLiteral("hi"), rulesAttachments(8, 2621440), std::nullopt, nullptr},
        ValidationCase{"oneByteOver", QStringLiteral("hi"),
                       [] {
                           auto list = rulesAttachments(8, 2621440);
                           // Eight times 2621440 is 20971520 bytes, exactly 20 MiB, so this one
                           // extra byte puts the total over the limit.
                           list[0]["byteSize"] = 2621441;
                           return list;
                       }(),
                       std::nullopt, kAttachments},
        ValidationCase{"fractionalSizesTruncated", QStringLiteral("hi"),
                       [] {
                           auto list = rulesAttachments(8, 2621440);
                           // The fraction is dropped and the total stays at 20971520. Rounding up
                           // to 2621441 would refuse the message.
                           list[0]["byteSize"] = 2621440.9;
                           return list;
                       }(),
                       std::nullopt, nullptr},
        ValidationCase{"nine", QStringLiteral("hi"), rulesAttachments(9, 1), std::nullopt, kAttachments},
        ValidationCase{"duplicateMediaId", QStringLiteral("hi"), {rulesAttachment("a", 1), rulesAttachment("a", 1)},
                       std::nullopt, kAttachments},
        ValidationCase{"unknownReference", QStringLiteral("see attachment:zz-1"), {rulesAttachment("a1", 1)},
                       std::nullopt, kReference},
        ValidationCase{"knownReferenceAndUnmentioned", QStringLiteral("![x](attachment:a1)"),
                       {rulesAttachment("a1", 1), rulesAttachment("b2", 1)}, std::nullopt, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefinitelyRejectedTest, OnlyA4xxOutsideTheUndecidedCodes) {
    struct Case {
        std::optional<int> status;
        std::optional<QString> code;
        bool rejected;
    };
    // 399 and 500 mark the edges of the 4xx range. The two 409 codes and the record id conflict
    // are 4xx answers that still leave the outcome open, and so does a failure without a status.
    const std::vector<Case> cases{
        {400, QStringLiteral("MESSAGE_INVALID"), true},
        {404, std::nullopt, true},
        {499, QStringLiteral("X"), true},
        {409, QStringLiteral("CLIENT_REQUEST_CONFLICT"), false},
        {409, QStringLiteral("CLIENT_REQUEST_IN_PROGRESS"), false},
        {400, QStringLiteral("OFFLINE_RECORD_ID_CONFLICT"), false},
        {503, QStringLiteral("X"), false},
        {500, std::nullopt, false},
        {std::nullopt, QStringLiteral("NETWORK_UNAVAILABLE"), false},
        {399, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const UserApiException error(QStringLiteral("m"), {.errorCode = c.code, .statusCode = c.status});
        EXPECT_EQ(definitelyRejected(error), c.rejected) << c.status.value_or(0) << " " << c.code.value_or("-").toStdString();
    }
}

TEST(BusinessEmailRulesTest, AddressesAndCodes) {
    const QString local = QString(64, u'a') + u'@';
    // The local part and "@" take 65 characters and ".com" takes 4, which leaves 185 for the
    // filler and 254 in all. The added "m" below gives 255 with the shape still valid, so only the
    // length can refuse it.
    const QString at254 = local + QString(254 - local.size() - 4, u'b') + QStringLiteral(".com");
    ASSERT_EQ(at254.size(), 254);
    EXPECT_TRUE(validBusinessEmail(at254));
    EXPECT_FALSE(validBusinessEmail(at254 + u'm'));
    EXPECT_TRUE(validBusinessEmail(QStringLiteral("a@b.c")));
    // The shapes refused here are a domain without a dot, a space, a second "@", an empty local
    // part, and a dot with nothing before or after it.
    for (const char* bad : {"a@bc", "a b@c.d", "a@b@c.d", "@b.c", "a@.", "a@b.", "a@.c"}) {
        EXPECT_FALSE(validBusinessEmail(QString::fromLatin1(bad))) << bad;
    }
    EXPECT_TRUE(validVerificationCode(QStringLiteral("012345")));
    // The trailing newline catches a pattern ending in "$", which can match just before it. The
    // last entry is six Arabic-Indic digits, so a Unicode-wide digit class would wrongly accept
    // it.
    for (const char* bad : {"12345", "1234567", "12 345", "123456\n", "١٢٣٤٥٦"}) {
        EXPECT_FALSE(validVerificationCode(QString::fromUtf8(bad))) << bad;
    }
}

TEST(BusinessEmailRulesTest, DerivedPageValues) {
    const qint64 now = 1'000'000'000;
    const Json verifiedBox{{"email", "a@b.c"}, {"verifiedAt", 1}, {"enabled", true}, {"version", 2}};
    struct Case {
        const char* name;
        std::optional<Json> mailbox;
        std::optional<Json> record;
        std::function<void(const BusinessEmailView&)> check;
    };
    // The cooldown is 60 seconds less the age, rounded up and held between 0 and 60: an age of
    // 18001 ms leaves 41.999 s, shown as 42, and a request dated in the future gives 60. A record
    // with neither a challenge nor a rejection awaits its outcome. A challenge is closed from the
    // very millisecond of expiresAt, or by SUPERSEDED without any expiry; an expiry of 1.5 is long
    // past but not a whole number, so it is ignored.
    const std::vector<Case> cases{
        {"nothing", std::nullopt, std::nullopt,
         [](const BusinessEmailView& v) {
             EXPECT_FALSE(v.verified);
             EXPECT_EQ(v.cooldown, 0);
             EXPECT_FALSE(v.awaitingOutcome);
         }},
        {"verified", verifiedBox, std::nullopt, [](const BusinessEmailView& v) { EXPECT_TRUE(v.verified); }},
        {"verifiedAtNull", Json{{"email", "a@b.c"}, {"verifiedAt", nullptr}}, std::nullopt,
         [](const BusinessEmailView& v) { EXPECT_FALSE(v.verified); }},
        {"lostAnswer18sAgo", std::nullopt, Json{{"requestedAt", now - 18000}},
         [](const BusinessEmailView& v) {
             EXPECT_EQ(v.cooldown, 42);
             EXPECT_TRUE(v.awaitingOutcome);
             EXPECT_FALSE(v.challenge);
         }},
        {"partSecondRoundsUp", std::nullopt, Json{{"requestedAt", now - 18001}, {"rejected", true}},
         [](const BusinessEmailView& v) {
             EXPECT_EQ(v.cooldown, 42);
             EXPECT_FALSE(v.awaitingOutcome);
         }},
        {"longAgo", std::nullopt, Json{{"requestedAt", now - 600000}, {"rejected", true}},
         [](const BusinessEmailView& v) { EXPECT_EQ(v.cooldown, 0); }},
        {"clockBehind", std::nullopt, Json{{"requestedAt", now + 600000}, {"rejected", true}},
         [](const BusinessEmailView& v) { EXPECT_EQ(v.cooldown, 60); }},
        {"openChallenge", std::nullopt,
         Json{{"requestedAt", 0}, {"challenge", {{"status", "SENT"}, {"expiresAt", now + 1}}}},
         [](const BusinessEmailView& v) {
             ASSERT_TRUE(v.challenge);
             EXPECT_FALSE(v.challengeClosed);
             EXPECT_FALSE(v.awaitingOutcome);
         }},
        {"expiresNow", std::nullopt, Json{{"requestedAt", 0}, {"challenge", {{"status", "SENT"}, {"expiresAt", now}}}},
         [](const BusinessEmailView& v) { EXPECT_TRUE(v.challengeClosed); }},
        {"superseded", std::nullopt, Json{{"requestedAt", 0}, {"challenge", {{"status", "SUPERSEDED"}}}},
         [](const BusinessEmailView& v) { EXPECT_TRUE(v.challengeClosed); }},
        {"fractionalExpiryIgnored", std::nullopt,
         Json{{"requestedAt", 0}, {"challenge", {{"status", "SENT"}, {"expiresAt", 1.5}}}},
         [](const BusinessEmailView& v) { EXPECT_FALSE(v.challengeClosed); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<BusinessMailbox> mailbox =
            c.mailbox ? std::optional(BusinessMailbox::fromJson(*c.mailbox)) : std::nullopt;
        const std::optional<BusinessEmailRecord> record =
            c.record ? std::optional(BusinessEmailRecord::fromJson(*c.record)) : std::nullopt;
        // The time is passed in, which keeps the boundary rows exact.
        c.check(businessEmailView(mailbox, record, now));
    }
    EXPECT_EQ(challengeStatusSource(QStringLiteral("SENT")), QStringLiteral("邮件服务器已接受，等待验证"));
    // A status the rules don't know falls back to the text for an unconfirmed result.
    EXPECT_EQ(challengeStatusSource(QStringLiteral("WHATEVER")), QStringLiteral("发送结果待确认"));
}

}  // namespace
}  // namespace verdane
