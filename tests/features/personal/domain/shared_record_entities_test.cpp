// A shared record over the service's answer: what it reads from a full, a
// bare and a mistyped record, that a name list or an image count of the wrong
// shape is refused when read, and that anything but an object is refused.
#include "features/personal/domain/shared_record_entities.h"

#include "core/error/data_format_exception.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Builds records from hand-made JSON through SharedSeedRecord::fromJson and compares what the
// getters give back. Parsing looks only at the outer value, which has to be an object; a member's
// shape is judged when its getter runs, so one bad member leaves the others readable. Texts and
// times of the wrong type read as empty, while a wrongly shaped list or count throws
// DataFormatException.
TEST(SharedRecordEntitiesTest, ARecordReadsWhatItsPageShows) {
    struct Case {
        const char* name;
        Json record;
        QString title;
        QString description;
        std::optional<qint64> timestamp;
        QString seeds;
        QStringList goals;
        qint64 images;
    };
    // In the full case the time loses its fraction (1765000000000.7 reads as 1765000000000) and
    // the count 2.0 reads as 2. The names from seedNames come first, then customSeedNames, joined
    // by "、", with the number 7 turned into text.
    const std::vector<Case> cases{
        {"full",
         Json{{"title", "Helped"}, {"description", "With the shopping"}, {"timestamp", 1765000000000.7},
              {"seedNames", Json::array({"Care", 7})}, {"customSeedNames", Json::array({"Mine"})},
              {"goalTitles", Json::array({"Kindness"})}, {"imageCount", 2.0}, {"extra", {{"kept", true}}}},
         QStringLiteral("Helped"), QStringLiteral("With the shopping"), 1765000000000, QStringLiteral("Care、7、Mine"),
         QStringList{QStringLiteral("Kindness")}, 2},
        {"minimal", Json::object(), QString(), QString(), std::nullopt, QString(), QStringList{}, 0},
        {"mistyped texts and nulls",
         Json{{"title", 3}, {"description", Json()}, {"timestamp", "now"}, {"seedNames", Json()},
              {"goalTitles", Json()}, {"imageCount", Json()}},
         QString(), QString(), std::nullopt, QString(), QStringList{}, 0},
    };
    for (const Case& c : cases) {
        const SharedSeedRecord record = SharedSeedRecord::fromJson(c.record);
        EXPECT_EQ(record.title(), c.title) << c.name;
        EXPECT_EQ(record.description(), c.description) << c.name;
        EXPECT_EQ(record.timestamp(), c.timestamp) << c.name;
        EXPECT_EQ(record.seedNames(), c.seeds) << c.name;
        EXPECT_EQ(record.goalTitles(), c.goals) << c.name;
        EXPECT_EQ(record.imageCount(), c.images) << c.name;
        // Holds for "extra", which no getter here reads, and for mistyped members too, so the
        // record has to carry the JSON it was given and not rebuild it from its getters.
        EXPECT_EQ(json::dump(record.toJson()), json::dump(c.record)) << c.name << ": written back unchanged";
    }
}

TEST(SharedRecordEntitiesTest, MalformedMembersAndRecordsAreRefused) {
    const SharedSeedRecord seeds = SharedSeedRecord::fromJson(Json{{"title", "t"}, {"customSeedNames", "Mine"}});
    EXPECT_EQ(seeds.title(), "t") << "what can be read still reads";
    EXPECT_THROW(seeds.seedNames(), DataFormatException);
    // The inner braces make the object {"a": 1}, not a list of titles.
    EXPECT_THROW(SharedSeedRecord::fromJson(Json{{"goalTitles", {{"a", 1}}}}).goalTitles(), DataFormatException);
    // A number written as text is not converted, whereas a null count reads as 0.
    EXPECT_THROW(SharedSeedRecord::fromJson(Json{{"imageCount", "2"}}).imageCount(), DataFormatException);
    for (const Json& malformed : {Json(), Json::array({Json::object()}), Json("text"), Json(3)}) {
        EXPECT_THROW(SharedSeedRecord::fromJson(malformed), DataFormatException) << malformed.dump();
    }
}

}  // namespace
}  // namespace verdane
