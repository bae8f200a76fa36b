// The content configuration values over listed configurations, their versions,
// their items and import answers: what each reads from a full and a minimal
// object, that what is not an object is refused with the format error, and
// that members the client does not know stay with the value.
#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "features/practice/domain/practice_configuration.h"

#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// A missing value shows as "none", which keeps it apart from a text that is present but empty.
QString shownText(const std::optional<QString>& value) { return value.value_or(QStringLiteral("none")); }
QString shownNumber(std::optional<qint64> value) { return value ? QString::number(*value) : QStringLiteral("none"); }

// Joins everything read into one line, so a table row can state its expectation as a single text.
// The id is read twice on purpose: id() turns the number 5 into "5", while text() treats it as
// absent.
QString readConfiguration(const Json& value) {
    const PracticeConfiguration configuration = PracticeConfiguration::fromJson(value);
    return QStringList{configuration.id(),
                       configuration.name(),
                       shownText(configuration.text("configurationId")),
                       shownText(configuration.text("currentVersionId")),
                       configuration.archived() ? QStringLiteral("archived") : QStringLiteral("-"),
                       shownNumber(configuration.version())}
        .join(u'|');
}

// Commas separate the parts of an item, because the bars already separate the items within a
// version.
QString readItem(const PracticeConfigurationItem& item) {
    return QStringList{item.key(), item.name(), item.summary(), item.markdown(), shownText(item.text("itemVersionId"))}
        .join(u',');
}

QString readVersion(const Json& value) {
    const PracticeConfigurationVersion version = PracticeConfigurationVersion::fromJson(value);
    QStringList parts{version.name(), version.description(), shownText(version.text("configurationVersionId"))};
    for (const PracticeConfigurationItem& item : version.items()) {
        parts << readItem(item);
    }
    return parts.join(u'|');
}

// The contained version is turned back into JSON and read by readVersion, so an answer's version
// shows in the same form as a version read directly.
QString readAnswer(const Json& value) {
    const PracticeConfigurationAnswer answer = PracticeConfigurationAnswer::fromJson(value);
    return (answer.holdsVersion() ? QStringLiteral("holds|") : QStringLiteral("-|")) + readVersion(answer.version().toJson());
}

struct ConfigurationCase {
    const char* name;
    // Holds the plain read functions above as well as the lambda that the item case needs.
    std::function<QString(const Json&)> read;
    Json value;
    // The values read, or the error kind of a refusal.
    QString expected;
};

TEST(PracticeConfigurationTest, ReadsFullAndMinimalAnswersAndRefusesMalformedOnes) {
    const Json version = Json::parse(R"({
        "configurationVersionId": "v2", "name": "晨间", "description": "三件事",
        "items": [{"key": "k1", "name": "呼吸", "summary": "慢", "markdown": "# 呼吸", "itemVersionId": "iv1"},
                  {"key": 7, "name": "感恩"}]})");
    // A version of 3.7 reads as 3 and null as absent, but the text "3" raises a TypeError. A value
    // of "yes" does not count as archived. The item key 7 becomes the text "7", and the item's
    // missing parts are blank except the version id, which shows as "none". For the refused shapes
    // the expected text names the operation: apiObject where an object was needed, apiList where a
    // list was.
    const std::vector<ConfigurationCase> cases{
        {"full configuration", readConfiguration,
         Json{{"configurationId", "c1"}, {"name", "晨间"}, {"currentVersionId", "v2"}, {"archived", true},
              {"version", 3.7}},
         "c1|晨间|c1|v2|archived|3"},
        {"minimal configuration", readConfiguration, Json::object(), "||none|none|-|none"},
        {"configuration with numbers for texts", readConfiguration,
         Json{{"configurationId", 5}, {"name", 6}, {"archived", "yes"}, {"version", nullptr}}, "5|6|none|none|-|none"},
        {"configuration with a text version", readConfiguration, Json{{"version", "3"}}, "TypeError"},
        {"configuration that is a list", readConfiguration, Json::array(), "apiObject"},
        {"full version", readVersion, version, "晨间|三件事|v2|k1,呼吸,慢,# 呼吸,iv1|7,感恩,,,none"},
        {"minimal version", readVersion, Json::object(), "||none"},
        {"version whose items are an object", readVersion, Json{{"items", Json::object()}}, "apiList"},
        {"version with an item that is a text", readVersion, Json{{"items", {"k1"}}}, "apiObject"},
        {"version that is a text", readVersion, Json("v2"), "apiObject"},
        {"answer holding its version", readAnswer, Json{{"configurationId", "c1"}, {"version", version}},
         "holds|晨间|三件事|v2|k1,呼吸,慢,# 呼吸,iv1|7,感恩,,,none"},
        {"answer without a version", readAnswer, Json{{"configurationId", "c1"}}, "apiObject"},
        {"answer whose version is a number", readAnswer, Json{{"version", 3}}, "apiObject"},
        {"answer that is null", readAnswer, Json(), "apiObject"},
        {"item that is a number",
         [](const Json& value) { return readItem(PracticeConfigurationItem::fromJson(value)); }, Json(3), "apiObject"},
    };
    for (const ConfigurationCase& c : cases) {
        QString read;
        // Reading happens inside the try, so a refusal is caught whether it comes from fromJson or
        // from a later accessor. Its kind then takes the place of the values and is compared in
        // the same way.
        try {
            read = c.read(c.value);
        } catch (const DataFormatException& e) {
            read = dataOperationName(e.operation());
        } catch (const TypeError&) {
            read = QStringLiteral("TypeError");
        }
        EXPECT_EQ(read, c.expected) << c.name;
    }
}

TEST(PracticeConfigurationTest, KeepsTheObjectItCameAs) {
    const Json stored = Json::parse(R"({"configurationId":"c1","futureKey":{"b":1,"a":2},"version":2.0,"items":[]})");
    // The dumped texts are compared rather than the values, because 2.0 and 2 are equal as JSON
    // numbers and a changed number form would go unnoticed. The unknown "futureKey" has to survive
    // as well.
    EXPECT_EQ(PracticeConfiguration::fromJson(stored).toJson().dump(), stored.dump());
    EXPECT_EQ(PracticeConfigurationVersion::fromJson(stored).toJson().dump(), stored.dump());
    EXPECT_EQ(PracticeConfigurationItem::fromJson(stored).toJson().dump(), stored.dump());
    EXPECT_EQ(PracticeConfigurationAnswer::fromJson(stored).toJson().dump(), stored.dump());
    const Json answer{{"version", stored}, {"extra", 1}};
    // The version taken out of an answer is the stored object alone, without the answer's "extra"
    // member.
    EXPECT_EQ(PracticeConfigurationAnswer::fromJson(answer).version().toJson().dump(), stored.dump());
    const PracticeConfiguration configuration = PracticeConfiguration::fromJson(stored);
    // Equality goes by content: a value parsed again from the dumped text is equal, while one with
    // the same id but without the other members is not.
    EXPECT_EQ(configuration, PracticeConfiguration::fromJson(Json::parse(stored.dump())));
    EXPECT_FALSE(configuration == PracticeConfiguration::fromJson(Json{{"configurationId", "c1"}}));
}

TEST(PracticeConfigurationTest, RequiredIdRefusesAMissingOrMistypedId) {
    // The slash comes back as it is, with no escaping.
    EXPECT_EQ(PracticeConfiguration::fromJson({{"configurationId", "c/1"}}).requiredId(), "c/1");
    EXPECT_THROW(PracticeConfiguration::fromJson(Json::object()).requiredId(), TypeError);
    // A number is refused here, although id() would show it as text.
    EXPECT_THROW(PracticeConfiguration::fromJson({{"configurationId", 4}}).requiredId(), TypeError);
}

}  // namespace
}  // namespace verdane
