// Pin, delete and tag writes through the journal against the test service.
#include "tests/features/inspirations/inspiration_fixture.h"

namespace verdane::test {
namespace {

using InspirationWritesTest = InspirationTest;

// Follows one record's version: seeded at 1, pinned to 2, unpinned to 3 with the answer lost, then
// pinned to 4. The replay in between does not raise it again.
TEST_F(InspirationWritesTest, PinningAfterAPendingUnpinReplaysItThenPinsTheFreshVersion) {
    const InspirationRecord record = seedRecord(QStringLiteral("pin me"));
    const InspirationRecord pinned = await(writes()->setPinned(record.id(), record.version(), true));
    EXPECT_TRUE(pinned.pinned());
    const QString path = QStringLiteral("/api/inspirations/") + record.id() + QStringLiteral("/pin");
    // The unpin's answer is lost: it stays pending although the service applied it.
    service().script({.method = QStringLiteral("PUT"),
                      .path = path + "?version=2",
                      .times = 1,
                      .body = QByteArray("x"),
                      .dropAfterBytes = 0});
    EXPECT_FALSE(failureMessage([&] { await(writes()->setPinned(record.id(), 2, false)); }).isEmpty());
    ASSERT_TRUE(entry(QStringLiteral("pin:") + record.id()));

    // The caller still passes version 2. The pending unpin is sent again first, and the new pin
    // then takes version 3 from that answer; sent with 2, it would name a version the service has
    // moved past.
    const InspirationRecord again = await(writes()->setPinned(record.id(), 2, true));
    EXPECT_TRUE(again.pinned());
    const QList<RecordedRequest> sent = service().requests(QStringLiteral("PUT"), path);
    // Four requests: the first pin, the lost unpin, its replay and the final pin.
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent[2].json(), sent[1].json());  // the replay: same request id, same body
    EXPECT_EQ(sent[3].query, QStringLiteral("version=3"));
    EXPECT_EQ(sent[3].json()["pinned"], true);
    EXPECT_FALSE(entry(QStringLiteral("pin:") + record.id()));
    EXPECT_EQ(serviceRecords()[0]["version"], 4);
}

// An answer that fails its check leaves the journal entry pending, so the operation can still be
// recovered; a valid answer removes the entry.
TEST_F(InspirationWritesTest, AnswersAreCheckedBeforeTheEntryCompletes) {
    const InspirationRecord record = seedRecord(QStringLiteral("check"));
    const QString path = QStringLiteral("/api/inspirations/") + record.id();
    struct Case {
        const char* name;
        Json answer;
        QString failure;
    };
    Json unpinned = record.json();
    unpinned["version"] = 2;
    // A missing pinnedAt and a null one are different: null says the record is not pinned, while a
    // missing field makes the answer malformed.
    Json withoutPin = unpinned;
    withoutPin.erase("pinnedAt");
    Json removed = unpinned;
    removed["deletedAt"] = 5;
    const Case cases[] = {
        {"no pinnedAt", withoutPin, QStringLiteral("服务器响应格式不正确")},
        {"deleted", removed, QStringLiteral("服务器响应格式不正确")},
        {"pinnedAt null", unpinned, {}},
    };
    // The cases build on each other, so their order matters. The first sends the unpin and leaves
    // its entry pending, the second recovers that entry and fails again, and the third recovers it
    // with a valid answer and clears it.
    for (const Case& c : cases) {
        service().script({.method = QStringLiteral("PUT"),
                          .path = path + "/pin",
                          .times = 1,
                          .envelope = Envelope{.data = c.answer}});
        const QString key = QStringLiteral("pin:") + record.id();
        const QString failure = failureMessage([&] {
            const std::optional<Json> pending = entry(key);
            if (pending) {
                await(writes()->recoverSimple(key));
            } else {
                await(writes()->setPinned(record.id(), record.version(), false));
            }
        });
        EXPECT_EQ(failure, c.failure) << c.name;
        // The entry must exist exactly when the case expects a failure.
        EXPECT_EQ(entry(key).has_value(), !c.failure.isEmpty()) << c.name;
    }

    // A delete answered with a record that still lives stays pending.
    Json alive = unpinned;
    service().script(
        {.method = QStringLiteral("DELETE"), .path = path, .times = 1, .envelope = Envelope{.data = alive}});
    EXPECT_EQ(failureMessage([&] { await(writes()->deleteRecord(record)); }),
              QStringLiteral("服务器响应格式不正确"));
    // The delete has a key of its own, apart from the pin's, and its entry counts the one attempt
    // that was sent.
    EXPECT_EQ((*entry(QStringLiteral("delete:") + record.id()))["attempts"], 1);
    // Recovering a key with no entry is a failure, not a silent success.
    EXPECT_EQ(failureMessage([&] { await(writes()->recoverSimple(QStringLiteral("pin:none"))); }),
              QStringLiteral("没有待恢复操作"));
}

// An existing tag's writes are kept under "tag:" and its id, so a rename and a delete of it share
// one entry. New tags have no id yet and share "tag:new", whatever their names.
TEST_F(InspirationWritesTest, TagWritesShareTheirKeyAndARefusedNewTagWaitsForRelease) {
    await(writes()->saveTag(QStringLiteral("Work"), std::nullopt));
    std::vector<InspirationTag> tags = await(reads()->tags());
    // The two built-in tags come first, so the new one is at index 2.
    ASSERT_EQ(tags.size(), 3u);
    const InspirationTag work = tags[2];
    EXPECT_EQ(failureMessage([&] { await(writes()->saveTag(QStringLiteral("x"), tags[0])); }),
              QStringLiteral("内置标签不可修改"));
    EXPECT_EQ(failureMessage([&] { await(writes()->deleteTag(tags[1])); }), QStringLiteral("内置标签不可删除"));

    // A delete lost on the way blocks a rename of the same tag.
    service().script({.method = QStringLiteral("DELETE"),
                      .path = QStringLiteral("/api/inspirations/tags/") + work.id() + "?version=1",
                      .times = 1,
                      .body = QByteArray("x"),
                      .dropAfterBytes = 0});
    EXPECT_FALSE(failureMessage([&] { await(writes()->deleteTag(work)); }).isEmpty());
    // Unlike a pin, which replays a pending unpin by itself, a rename does not settle the pending
    // delete; the caller has to recover it first.
    EXPECT_EQ(failureMessage([&] { await(writes()->saveTag(QStringLiteral("Job"), work)); }),
              QStringLiteral("请先恢复上次操作结果"));
    // Recovery finishes the delete, which takes the tags from three back to two.
    await(writes()->recoverSimple(QStringLiteral("tag:") + work.id()));
    EXPECT_EQ(await(reads()->tags()).size(), 2u);

    // A duplicate name is refused for good on its first attempt and kept until released.
    EXPECT_FALSE(failureMessage([&] { await(writes()->saveTag(QStringLiteral("重要"), std::nullopt)); }).isEmpty());
    // The refusal's error code stays in the entry, which sets it apart from an operation whose
    // answer was lost.
    EXPECT_EQ((*entry(QStringLiteral("tag:new")))["errorCode"], "INSPIRATION_TAG_NAME_EXISTS");
    // A different name does not help, because the refused entry still holds "tag:new".
    EXPECT_EQ(failureMessage([&] { await(writes()->saveTag(QStringLiteral("Other"), std::nullopt)); }),
              QStringLiteral("请先恢复上次操作结果"));
    // A refused operation cannot be recovered, just released. The release removes the entry, and
    // the same "Other" that was blocked above is then saved.
    EXPECT_EQ(failureMessage([&] { await(writes()->recoverSimple(QStringLiteral("tag:new"))); }),
              QStringLiteral("操作已被拒绝，请先核对最新状态"));
    await(writes()->releaseRejectedSimple(QStringLiteral("tag:new")));
    EXPECT_FALSE(entry(QStringLiteral("tag:new")));
    await(writes()->saveTag(QStringLiteral("Other"), std::nullopt));
}

// A second write to a key whose first write is still running is neither queued nor replayed; it
// fails at once, and the first goes on to succeed.
TEST_F(InspirationWritesTest, ABusyKeyFailsAtOnce) {
    const InspirationRecord record = seedRecord(QStringLiteral("busy"));
    // The 300 ms delay keeps the first request unanswered while the second call is made.
    service().script({.method = QStringLiteral("PUT"),
                      .path = QStringLiteral("/api/inspirations/") + record.id() + "/pin",
                      .times = 1,
                      .envelope = Envelope{.data =
                                               [&] {
                                                   // The answer must be a believable pinned record,
                                                   // with the next version and a pinnedAt, because the
                                                   // first write has to end without an error.
                                                   Json pinned = record.json();
                                                   pinned["version"] = 2;
                                                   pinned["pinnedAt"] = 9;
                                                   return pinned;
                                               }()},
                      .delayMs = 300});
    // Started but not awaited, so its key is still busy on the next line. finish() then waits for
    // it, before the test ends.
    auto first = startTask(writes()->setPinned(record.id(), record.version(), true));
    EXPECT_EQ(failureMessage([&] { await(writes()->setPinned(record.id(), record.version(), false)); }),
              QStringLiteral("上次操作正在处理中，请稍候"));
    finish(first);
    EXPECT_FALSE(first.error());
}

}  // namespace
}  // namespace verdane::test
