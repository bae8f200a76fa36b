// A document read member by member gives each member the value the whole
// document's parse gives it, and refuses what is not one JSON object.
#include "core/error/platform_errors.h"
#include "core/localization/resource_json.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace verdane {
namespace {

QString written(const QTemporaryDir& dir, const std::string& text) {
    static int count = 0;
    const QString path = dir.filePath(QStringLiteral("document%1.json").arg(++count));
    std::ofstream(path.toStdString(), std::ios::binary) << text;
    return path;
}

TEST(ResourceJsonMembers, GivesEachMemberTheValueTheWholeDocumentGives) {
    const QTemporaryDir dir;
    const std::string documents[] = {
        R"({"rows": {"a": {"en": "x"}}, "list": [1, [2, {"b": []}]], "n": -1.5e3, "t": true, "z": null})",
        // Brackets, escaped quotes and backslashes inside strings, in names too.
        R"({"quoted}": "a \"} ]\\", "w\"ord": {"k{": "[{\\\\\""}, "esc": "\u00e9\n"})",
        // Space everywhere it may stand, and none where it may be left out.
        " \r\n\t{ \"a\" :\t[ ] ,\n\"b\":{},\"c\":0 } \n",
        R"({})",
        R"({"same": 1, "other": 2, "same": {"kept": true}})",
    };
    for (const std::string& text : documents) {
        SCOPED_TRACE(text);
        const QString path = written(dir, text);
        const Json whole = readResourceJson(path);
        const ResourceJsonMembers members(path);
        for (const auto& [name, value] : whole.items()) {
            const std::optional<Json> read = members.parse(name);
            ASSERT_TRUE(read.has_value()) << name;
            EXPECT_EQ(read->dump(), value.dump()) << name;
        }
        EXPECT_FALSE(members.parse("absent").has_value());
    }
}

TEST(ResourceJsonMembers, TheTopicTablesReadAsTheWholeDocumentReadsThem) {
    const QString path = QStringLiteral(":/l10n/topics.json");
    const Json whole = readResourceJson(path);
    const ResourceJsonMembers members(path);
    ASSERT_GT(whole.size(), 1u);
    for (const auto& [name, value] : whole.items()) {
        const std::optional<Json> read = members.parse(name);
        ASSERT_TRUE(read.has_value()) << name;
        EXPECT_EQ(*read, value) << name;
    }
}

TEST(ResourceJsonMembers, RefusesWhatIsNotOneObjectAndABadMemberWhenItIsAskedFor) {
    const QTemporaryDir dir;
    const char* notObjects[] = {
        "",                         // nothing
        "[1, 2]",                   // not an object
        R"({"a": 1)",               // not closed
        R"({"a": "unterminated})",  // a string not closed
        R"({"a": [1, 2})",          // brackets that do not pair
        R"({"a": 1]})",             // a bracket never opened
        R"({"a" 1})",               // no colon
        R"({a: 1})",                // a name that is not a string
        R"({"a": 1,})",             // a comma before the end
        R"({"a": 1} {"b": 2})",     // more after the document
    };
    for (const char* text : notObjects) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ResourceJsonMembers{written(dir, text)}, StateError);
    }
    const ResourceJsonMembers members(written(dir, R"({"good": [1], "bad": [1 2], "worse": tru})"));
    EXPECT_EQ(members.parse("good"), Json::array({1}));
    EXPECT_THROW(members.parse("bad"), StateError);
    EXPECT_THROW(members.parse("worse"), StateError);
    EXPECT_THROW(ResourceJsonMembers{dir.filePath(QStringLiteral("missing.json"))}, StateError);
}

}  // namespace
}  // namespace verdane
