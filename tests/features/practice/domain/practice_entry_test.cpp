// The practice entry values over stored and served entries: what each reads
// from a full and a minimal object, that what is not an object is refused with
// the format error, and that members the client does not know stay with the value.
#include "core/error/data_format_exception.h"
#include "features/practice/domain/practice_entry.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace verdane {
namespace {

QString entryFlag(bool value, const char* word) { return value ? QString::fromLatin1(word) : QStringLiteral("-"); }
QString entryNumber(std::optional<qint64> value) { return value ? QString::number(*value) : QStringLiteral("none"); }
QString entryText(const std::optional<QString>& value) { return value.value_or(QStringLiteral("none")); }

// Flattens an entry into one '|' separated line so that a single string comparison covers all the
// getters at once. Unset flags show as "-" and absent values as "none", while a missing id leaves
// an empty slot. The expected strings below depend on this order of parts.
QString readEntry(const Json& value) {
    const PracticeEntry entry = PracticeEntry::fromJson(value);
    QStringList parts{entry.id(), entry.key(), entryFlag(entry.localPending(), "pending"),
                      entryFlag(entry.voided(), "void"), entryNumber(entry.createdAt()), entryNumber(entry.seedId()),
                      entryText(entry.itemName()), entryText(entry.itemVersionId()), entryText(entry.preview()),
                      entryText(entry.text("note")), entryNumber(entry.roundNo())};
    for (const char* list : {"actions", "commitments"}) {
        for (const PracticeEntryRecord& record : entry.records(list)) {
            // The first letter of the list name selects the member names, since actions carry
            // actionId and title but commitments carry commitmentId and content.
            parts << record.id(list[0] == 'a' ? "actionId" : "commitmentId") + u'=' +
                         entryText(record.text(list[0] == 'a' ? "title" : "content"));
        }
    }
    return parts.join(u'|');
}

// A page counts as the last one unless its "last" member is a real false: a missing member and the
// text "no" both read as last.
QString readMissedPage(const Json& value) { return entryFlag(PracticeMissedPage::fromJson(value).last(), "last"); }

struct EntryCase {
    const char* name;
    std::function<QString(const Json&)> read;
    Json value;
    // The values read, or the error kind of a refusal.
    QString expected;
};

TEST(PracticeEntryTest, ReadsFullAndMinimalAnswersAndRefusesMalformedOnes) {
    // The values are chosen to show precedence and tolerance. The fraction of createdAt is cut
    // off, plannedSeedId 3 wins over seedId 7, and the note keeps its spaces. In the actions list
    // the bare 5 is dropped, while the object with the numeric id 9 stays as a record with an
    // empty id and no title, which gives "=none".
    const Json full = Json::parse(R"({
        "entryId": "e1", "localPending": true, "status": "VOID", "createdAt": 1700000000000.9,
        "plannedSeedId": 3, "seedId": 7, "item": {"name": "呼吸", "itemVersionId": "v2"},
        "note": "  早起  ", "roundNo": 2,
        "actions": [{"actionId": "a1", "title": "散步"}, 5, {"actionId": 9}],
        "commitments": [{"commitmentId": "c1", "content": "早睡"}]})");
    // In the mistyped row the numeric entryId 42 leaves id() empty but still supplies key(), and
    // seedId 4 is used because plannedSeedId is absent. A member of the wrong type therefore costs
    // only its own value, whereas a value that is no object is refused as a whole.
    const std::vector<EntryCase> cases{
        {"full entry", readEntry, full,
         "e1|e1|pending|void|1700000000000|3|呼吸|v2|散步|  早起  |2|a1=散步|=none|c1=早睡"},
        {"minimal entry", readEntry, Json::object(), "||-|-|none|none|none|none|none|none|none"},
        {"mistyped members read as none", readEntry,
         Json{{"entryId", 42}, {"localPending", "yes"}, {"status", "ACTIVE"}, {"createdAt", "x"}, {"seedId", 4},
              {"item", "name"}, {"actions", Json::object()}},
         "|42|-|-|none|4|none|none|none|none|none"},
        {"entry that is a list", readEntry, Json::array(), "apiObject"},
        {"entry that is a text", readEntry, Json("e1"), "apiObject"},
        {"missed page without last", readMissedPage, Json{{"content", Json::array()}}, "last"},
        {"missed page with more", readMissedPage, Json{{"last", false}}, "-"},
        {"missed page with a mistyped last", readMissedPage, Json{{"last", "no"}}, "last"},
        {"missed page that is null", readMissedPage, Json(), "apiObject"},
        {"record that is a number",
         [](const Json& value) { return PracticeEntryRecord::fromJson(value).id("actionId"); }, Json(3), "apiObject"},
    };
    for (const EntryCase& c : cases) {
        QString read;
        // A refusal is turned into the name of its failed operation, so accepted and refused input
        // share one expected column. An exception of another type is not caught here and fails the
        // test.
        try {
            read = c.read(c.value);
        } catch (const DataFormatException& e) {
            read = dataOperationName(e.operation());
        }
        EXPECT_EQ(read, c.expected) << c.name;
    }
}

TEST(PracticeEntryTest, KeepsTheObjectItCameAs) {
    // The object holds a member with no getter here and a createdAt written as 2.0. Comparing
    // dumps shows up a rewrite of 2.0 to 2, which a comparison of numbers would let pass.
    const Json stored = Json::parse(R"({"entryId":"e1","futureKey":{"b":1,"a":2},"createdAt":2.0})");
    const PracticeEntry entry = PracticeEntry::fromJson(stored);
    EXPECT_EQ(entry.toJson().dump(), stored.dump());
    // The same object serves as a page and as a record although it has neither page nor record
    // members, because being an object is enough for both.
    EXPECT_EQ(PracticeMissedPage::fromJson(stored).toJson().dump(), stored.dump());
    EXPECT_EQ(PracticeEntryRecord::fromJson(stored).toJson().dump(), stored.dump());
    // Equality goes by content: a separately parsed copy is equal, and an entry sharing just the
    // entryId is not.
    EXPECT_EQ(entry, PracticeEntry::fromJson(Json::parse(stored.dump())));
    EXPECT_FALSE(entry == PracticeEntry::fromJson(Json{{"entryId", "e1"}}));
}

}  // namespace
}  // namespace verdane
