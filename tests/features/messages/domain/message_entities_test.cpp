// The conversation values over the service's records: what each reads from a
// full and from a bare record, that it writes back exactly what it was given,
// and that anything but an object is refused with the format error.
#include "features/messages/domain/message_entities.h"
#include "features/messages/domain/thread_paging.h"

#include "core/error/data_format_exception.h"

#include <gtest/gtest.h>

#include <functional>

namespace verdane {
namespace {

// Holds the awkward values on purpose: fractional numbers, a key no reader knows, a string among
// the attachments and an attachment with only an id. The raw string needs its j delimiter because
// the body text contains a bracket followed by a quote, which would end a plain one.
const Json kFullMessage = Json::parse(R"j({"sequence": 7, "createdAt": 1700000000123.9, "senderType": "SYSTEM",
    "senderName": "Support", "bodyMarkdown": "hi ![x](attachment:m1)", "extra": {"kept": true},
    "attachments": [{"mediaId": "m1", "type": "IMAGE", "filename": "a.png", "mimeType": "image/png", "byteSize": 2048.7},
                    "not an attachment", {"mediaId": "m2"}]})j");

// A missing field and one of the wrong type read alike, as zero, empty text or an empty list. A
// sequence of "7" is therefore 0 and is not parsed as a number.
TEST(MessageEntitiesTest, AMessageReadsItsFieldsAndKeepsTheRecord) {
    struct Case {
        const char* name;
        Json record;
        qint64 sequence;
        qint64 createdAt;
        QString senderType;
        QString senderName;
        QString body;
        // The full record lists three entries but yields m1 and m2, since the string between them
        // is dropped.
        std::vector<QString> attachmentIds;
    };
    const std::vector<Case> cases{
        {"full", kFullMessage, 7, 1700000000123, QStringLiteral("SYSTEM"), QStringLiteral("Support"),
         QStringLiteral("hi ![x](attachment:m1)"), {QStringLiteral("m1"), QStringLiteral("m2")}},
        {"minimal", Json::object(), 0, 0, QString(), QString(), QString(), {}},
        {"mistyped fields", Json{{"sequence", "7"}, {"senderType", 3}, {"bodyMarkdown", Json()}, {"attachments", "x"}},
         0, 0, QString(), QString(), QString(), {}},
    };
    for (const Case& c : cases) {
        const ThreadMessage message = ThreadMessage::fromJson(c.record);
        EXPECT_EQ(message.sequence(), c.sequence) << c.name;
        EXPECT_EQ(message.createdAt(), c.createdAt) << c.name;
        EXPECT_EQ(message.senderType(), c.senderType) << c.name;
        EXPECT_EQ(message.senderName(), c.senderName) << c.name;
        EXPECT_EQ(message.bodyMarkdown(), c.body) << c.name;
        // Gathered into one list so that the comparison covers count and order as well as the ids.
        std::vector<QString> ids;
        for (const MessageAttachment& attachment : message.attachments()) {
            ids.push_back(attachment.mediaId());
        }
        EXPECT_EQ(ids, c.attachmentIds) << c.name;
        // The accessors truncate, but the record does not change: createdAt() gives 1700000000123
        // while the written record still says 1700000000123.9, and the unknown "extra" key
        // survives.
        EXPECT_EQ(json::dump(message.toJson()), json::dump(c.record)) << c.name << ": written back unchanged";
    }
    EXPECT_TRUE(ThreadMessage::fromJson(kFullMessage).fromSystem());
    EXPECT_TRUE(ThreadMessage::fromJson(Json{{"senderType", "USER"}}).fromUser());
}

TEST(MessageEntitiesTest, AnAttachmentReadsWhatSavingAndShowingNeed) {
    struct Case {
        const char* name;
        Json record;
        QString mediaId;
        QString fileName;
        qint64 byteSize;
        bool image;
        // Needs both a file name and a media type as text. b.txt fails for want of a mimeType, and
        // the text/plain record fails because its filename is a number.
        bool savable;
    };
    // The byte size is cut and not rounded, so 2048.7 reads as 2048.
    const std::vector<Case> cases{
        {"full", kFullMessage["attachments"][0], QStringLiteral("m1"), QStringLiteral("a.png"), 2048, true, true},
        {"minimal", Json::object(), QString(), QString(), 0, false, false},
        {"no media type", Json{{"mediaId", "m3"}, {"type", "FILE"}, {"filename", "b.txt"}, {"byteSize", 3}},
         QStringLiteral("m3"), QStringLiteral("b.txt"), 3, false, false},
        {"mistyped name", Json{{"filename", 5}, {"mimeType", "text/plain"}}, QString(), QString(), 0, false, false},
    };
    for (const Case& c : cases) {
        const MessageAttachment attachment = MessageAttachment::fromJson(c.record);
        EXPECT_EQ(attachment.mediaId(), c.mediaId) << c.name;
        EXPECT_EQ(attachment.fileName(), c.fileName) << c.name;
        EXPECT_EQ(attachment.byteSize(), c.byteSize) << c.name;
        EXPECT_EQ(attachment.isImage(), c.image) << c.name;
        EXPECT_EQ(attachment.namesFileAndType(), c.savable) << c.name;
    }
    const std::vector<MessageAttachment> listed = MessageAttachment::listFromJson(kFullMessage["attachments"]);
    ASSERT_EQ(listed.size(), 2U) << "only the objects of the list";
    // The records come back as they were given, at indexes 0 and 2 of the source list; index 1 is
    // the string that was left out.
    EXPECT_EQ(attachmentRecords(listed), (std::vector<Json>{kFullMessage["attachments"][0], kFullMessage["attachments"][2]}));
}

TEST(MessageEntitiesTest, AThreadReadsItsFooterAndItsReadMark) {
    const MessageThread full = MessageThread::fromJson(Json::parse(
        R"({"threadId": "t1", "subject": "Help", "businessType": "SEED_PARTNER_REQUEST", "businessId": "r9",
            "canReply": true, "readSequence": 4, "lastSequence": 9})"));
    EXPECT_EQ(full.subject(), QStringLiteral("Help"));
    EXPECT_EQ(full.businessType(), QStringLiteral("SEED_PARTNER_REQUEST"));
    EXPECT_EQ(full.businessId(), QStringLiteral("r9"));
    EXPECT_TRUE(full.canReply());
    EXPECT_EQ(full.readSequence(), 4);

    const MessageThread minimal = MessageThread::fromJson(Json::object());
    EXPECT_EQ(minimal.subject(), QString());
    EXPECT_FALSE(minimal.canReply());
    // Only a real boolean allows replies; the text "yes" reads as false, like a missing field.
    EXPECT_FALSE(MessageThread::fromJson(Json{{"canReply", "yes"}}).canReply());
    EXPECT_EQ(minimal.readSequence(), 0);

    // The comparison looks at the last sequence alone: this other record has no id or subject, and
    // still matches because both say 9.
    EXPECT_TRUE(full.sameLastSequence(MessageThread::fromJson(Json{{"lastSequence", 9}})));
    EXPECT_FALSE(full.sameLastSequence(MessageThread::fromJson(Json{{"lastSequence", 10}})));
    // A missing last sequence does not match a present one, but two records that both lack it
    // match each other, even with different subjects.
    EXPECT_FALSE(full.sameLastSequence(minimal));
    EXPECT_TRUE(minimal.sameLastSequence(MessageThread::fromJson(Json{{"subject", "other"}})));
}

TEST(MessageEntitiesTest, AttachmentUsageSaysWhetherItTellsTheRoomLeft) {
    struct Case {
        const char* name;
        Json record;
        // Depends on the key being there and not on its value, so a null count still tells the
        // room left, and tells it as 0. Without the key the amount is 0 too, which is why callers
        // need this flag to tell the cases apart.
        bool tells;
        qint64 remaining;
    };
    const std::vector<Case> cases{
        {"full", Json{{"usedBytes", 10}, {"remainingBytes", 5242880}}, true, 5242880},
        {"minimal", Json::object(), false, 0},
        {"null room", Json{{"remainingBytes", Json()}}, true, 0},
    };
    for (const Case& c : cases) {
        const AttachmentUsage usage = AttachmentUsage::fromJson(c.record);
        EXPECT_EQ(usage.tellsRemaining(), c.tells) << c.name;
        EXPECT_EQ(usage.remainingBytes(), c.remaining) << c.name;
    }
}

TEST(MessageEntitiesTest, AnythingButAnObjectIsRefused) {
    // The readers return different types, so each is wrapped to share one signature, with the
    // result dropped because only the throw matters.
    const std::vector<std::pair<const char*, std::function<void(const Json&)>>> readers{
        {"message", [](const Json& value) { ThreadMessage::fromJson(value); }},
        {"thread", [](const Json& value) { MessageThread::fromJson(value); }},
        {"attachment", [](const Json& value) { MessageAttachment::fromJson(value); }},
        {"usage", [](const Json& value) { AttachmentUsage::fromJson(value); }},
    };
    for (const auto& [name, read] : readers) {
        // Null, an array, a text and a number go through each reader. The array holds a valid
        // object, which shows that a list of one is not unwrapped.
        for (const Json& malformed : {Json(), Json::array({Json::object()}), Json("text"), Json(3)}) {
            EXPECT_THROW(read(malformed), DataFormatException) << name << " of " << malformed.dump();
        }
    }
}

TEST(MessageEntitiesTest, AStoredThreadReadsBackWhatWasStored) {
    // Filled with 3 before 1 on purpose: the map orders by sequence, so the copy must come back as
    // "a" and then "c".
    std::map<qint64, ThreadMessage> messages;
    messages.insert_or_assign(3, ThreadMessage::fromJson(Json{{"sequence", 3}, {"bodyMarkdown", "c"}}));
    messages.insert_or_assign(1, ThreadMessage::fromJson(Json{{"sequence", 1}, {"bodyMarkdown", "a"}}));
    const MessageThread thread = MessageThread::fromJson(Json{{"threadId", "t"}, {"subject", "S"}});
    const std::optional<StoredThread> back = storedThreadFromJson(threadStoredCopy(thread, messages));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->thread, thread);
    ASSERT_EQ(back->messages.size(), 2U);
    EXPECT_EQ(back->messages[0].bodyMarkdown(), QStringLiteral("a"));
    EXPECT_EQ(back->messages[1].bodyMarkdown(), QStringLiteral("c"));
    // The oldest stored message has sequence 1, which lies on the first page.
    EXPECT_EQ(back->oldestPage, 1);

    Json damaged = threadStoredCopy(thread, messages);
    // A damaged message costs only itself, while the thread and the other two messages are still
    // read.
    damaged["messages"].push_back("not a message");
    EXPECT_EQ(storedThreadFromJson(damaged)->messages.size(), 2U) << "what is not a message is left out";
    // Without a thread object there is nothing to show, so the whole copy is refused. The last
    // value has a proper message list, so its thread, a text where an object belongs, is the only
    // reason left.
    for (const Json& copy : {Json(), Json::object(), Json{{"thread", "t"}, {"messages", Json::array()}}}) {
        EXPECT_FALSE(storedThreadFromJson(copy)) << copy.dump();
    }
}

}  // namespace
}  // namespace verdane
