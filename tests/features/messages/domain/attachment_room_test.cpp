// Whether one more file fits a message: the room the service says is left,
// the 20 MiB of one message, and at most 8 files with a diagnostic report.
#include "features/messages/domain/message_validation.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Typed as qint64 so that sizes such as 30 * kMiB are worked out in 64 bits.
constexpr qint64 kMiB = 1048576;

// Numbers the files m1, m2 and so on, giving each record its own id beside the size that the room
// checks add up.
std::vector<Json> filesOf(std::initializer_list<qint64> sizes) {
    std::vector<Json> files;
    int index = 0;
    for (const qint64 size : sizes) {
        files.push_back(Json{{"mediaId", "m" + std::to_string(++index)}, {"byteSize", size}});
    }
    return files;
}

// Turns a check into a comparable text: the refusal's message, or an empty string if it passed.
// Only UserApiException is caught, so any other exception fails the test instead of passing for a
// refusal.
QString refusalOf(const std::function<void()>& check) {
    try {
        check();
    } catch (const UserApiException& refusal) {
        return refusal.message();
    }
    return {};
}

TEST(AttachmentRoomTest, AFileFitsWithinTheRoomLeftAndTheMessageTotal) {
    struct Case {
        const char* name;
        qint64 size;
        std::vector<Json> listed;
        // With no usage, or usage lacking remainingBytes, the room left is unknown and only the
        // message total can refuse.
        std::optional<Json> usage;
        QString refusal;
    };
    const QString noRoom = QStringLiteral("附件空间不足，请先清理未使用的附件");
    const QString tooLarge = QStringLiteral("附件总计不能超过 20 MiB");
    // Both limits are inclusive: 10 MiB beside 6 and 4 makes exactly 20 and fits, and one byte
    // more does not. The 30 MiB file breaks both limits, so its message shows which is tested
    // first.
    const std::vector<Case> cases{
        {"no usage read yet", 5 * kMiB, {}, std::nullopt, {}},
        {"usage without a remaining count", 5 * kMiB, {}, Json{{"usedBytes", 3}}, {}},
        {"exactly the room left", 4 * kMiB, {}, Json{{"remainingBytes", 4 * kMiB}}, {}},
        {"a byte over the room left", 4 * kMiB + 1, {}, Json{{"remainingBytes", 4 * kMiB}}, noRoom},
        {"a real remaining count counts whole bytes", 10, {}, Json{{"remainingBytes", 9.9}}, noRoom},
        {"exactly 20 MiB with the listed", 10 * kMiB, filesOf({6 * kMiB, 4 * kMiB}), std::nullopt, {}},
        {"a byte over 20 MiB with the listed", 10 * kMiB + 1, filesOf({6 * kMiB, 4 * kMiB}), std::nullopt, tooLarge},
        {"the room left is checked first", 30 * kMiB, filesOf({}), Json{{"remainingBytes", kMiB}}, noRoom},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusalOf([&] { checkAttachmentRoom(c.size, c.listed, c.usage); }), c.refusal) << c.name;
    }
}

TEST(AttachmentRoomTest, AReportNeedsAFreePlaceAndRoomWithinTheTotal) {
    const QString refusal = QStringLiteral("最多 8 个附件，合计不超过 20 MiB");
    // Seven listed files and the report make eight, the most allowed. The sizes are tiny so that
    // only the count can decide.
    EXPECT_EQ(refusalOf([] { checkReportRoom(kMiB, filesOf({1, 1, 1, 1, 1, 1, 1})); }), QString()) << "the eighth";
    EXPECT_EQ(refusalOf([] { checkReportRoom(1, filesOf({1, 1, 1, 1, 1, 1, 1, 1})); }), refusal) << "a ninth";
    // Here the count is far from its limit, and 19 + 1 MiB meets the total exactly.
    EXPECT_EQ(refusalOf([] { checkReportRoom(kMiB, filesOf({19 * kMiB})); }), QString()) << "exactly 20 MiB";
    EXPECT_EQ(refusalOf([] { checkReportRoom(kMiB + 1, filesOf({19 * kMiB})); }), refusal) << "a byte over";
}

TEST(AttachmentRoomTest, AnAttachmentIsFoundByItsFileName) {
    // The search for b.txt has to pass the numeric filename and the array, so it shows that such
    // entries are skipped without an error.
    const std::vector<Json> files{Json{{"filename", "a.txt"}}, Json{{"filename", 3}}, Json::array()};
    EXPECT_TRUE(listsAttachmentNamed(files, QStringLiteral("a.txt")));
    EXPECT_FALSE(listsAttachmentNamed(files, QStringLiteral("b.txt")));
    EXPECT_FALSE(listsAttachmentNamed({}, QStringLiteral("a.txt")));
}

}  // namespace
}  // namespace verdane
