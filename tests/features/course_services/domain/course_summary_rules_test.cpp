// What the client reads out of a course summary and which report images it keeps.
#include "features/course_services/domain/course_summary_rules.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

TEST(CourseSummaryRulesTest, WhichSummariesArePublished) {
    struct Case {
        Json summary;
        bool published;
    };
    // The two members are weighed together. Without publicationStatus, a summary passes if its
    // status is absent or SUCCEEDED, so an empty object is published while a lone RUNNING is not.
    // Once publicationStatus is present, the status must be there too: PUBLISHED alone gives
    // false.
    const Case cases[] = {
        {Json{{"publicationStatus", "PUBLISHED"}, {"status", "SUCCEEDED"}}, true},
        {Json{{"publicationStatus", "LEGACY_VISIBLE"}, {"status", "SUCCEEDED"}}, true},
        {Json{{"publicationStatus", "PUBLISHED"}, {"status", "FAILED"}}, false},
        {Json{{"publicationStatus", "DRAFT"}, {"status", "SUCCEEDED"}}, false},
        {Json{{"publicationStatus", "PUBLISHED"}}, false},
        {Json::object(), true},
        {Json{{"status", "SUCCEEDED"}}, true},
        {Json{{"status", "RUNNING"}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(summaryIsPublished(c.summary), c.published) << c.summary;
    }
    // Absent and null both read as AI-assisted; an explicit false turns it off.
    EXPECT_TRUE(summaryAiAssisted(Json::object()));
    EXPECT_TRUE(summaryAiAssisted(Json{{"aiAssisted", nullptr}}));
    EXPECT_FALSE(summaryAiAssisted(Json{{"aiAssisted", false}}));
}

TEST(CourseSummaryRulesTest, MetricsImagesAndTheCertificate) {
    // The lists mix usable entries with a bare number, an empty id, a bare string and a repeated
    // id, so one summary exercises each way an entry can be dropped.
    const Json summary{{"statistics", {{"metrics", Json::array({Json{{"key", "checkinDays"}, {"value", 12}}, 5,
                                                                Json{{"label", "Own"}, {"value", 2.5}},
                                                                Json{{"key", "other"}}})}}},
                       {"images", Json::array({Json{{"mediaId", "a"}}, Json{{"mediaId", ""}}, "b", Json{{"mediaId", "c"}},
                                               Json{{"mediaId", "a"}}})},
                       {"certificateMediaId", "c"}};
    // The bare 5 drops out before indexing, so metrics[1] is the "Own" entry and metrics[2] is
    // "other".
    const std::vector<Json> metrics = reportMetrics(summary);
    ASSERT_EQ(metrics.size(), 3u) << "a metric that is not an object is skipped";
    EXPECT_EQ(reportMetricKey(metrics[0]), QStringLiteral("termMetric_checkinDays"));
    // A metric with a label but no key has no translation key to offer, which is told apart from
    // an empty one.
    EXPECT_EQ(reportMetricKey(metrics[1]), std::nullopt);
    EXPECT_EQ(reportMetricValue(metrics[1]), QStringLiteral("2.5"));
    // A metric without a value still takes its place in the report and shows a dash.
    EXPECT_EQ(reportMetricValue(metrics[2]), QStringLiteral("—"));
    // Order of first appearance is kept. The empty id, the bare "b" and the second "a" fall away,
    // leaving a and c.
    EXPECT_EQ(reportImageIds(summary), (QStringList{"a", "c"}));
    EXPECT_EQ(reportCertificateId(summary), QStringLiteral("c"));
    EXPECT_EQ(reportCertificateId(Json{{"certificateMediaId", "x"}}), std::nullopt) << "not among the images";
    // A text where the metric list belongs reads as no metrics and does not throw.
    EXPECT_TRUE(reportMetrics(Json{{"statistics", {{"metrics", "none"}}}}).empty());
}

TEST(CourseSummaryRulesTest, GridColumnsAndImageNames) {
    struct Case {
        double width;
        double scale;
        int columns;
    };
    // The count stays between 1 and 4: a width of 100 still gives one column, and 1200 gives no
    // more than 608 does. A larger scale needs wider columns, so 500 goes from 3 columns at scale
    // 1 to 2 at 1.5 and 1 at 4.
    const Case cases[] = {{500, 1, 3}, {151, 1, 1}, {100, 1, 1}, {1200, 1, 4}, {500, 1.5, 2}, {500, 4, 1}, {608, 1, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(reportMetricColumns(c.width, c.scale), c.columns) << c.width << " " << c.scale;
    }
    EXPECT_EQ(reportImageExtension(QByteArray("\x89PNG", 4)), QStringLiteral("png"));
    EXPECT_EQ(reportImageExtension(QByteArray("\xFF\xD8\xFF\xE0", 4)), QStringLiteral("jpeg"));
    // The two bytes match the start of the PNG case above, yet webp is the answer, so a short
    // input ends in the fallback and is not matched by prefix.
    EXPECT_EQ(reportImageExtension(QByteArray("\x89P", 2)), QStringLiteral("webp")) << "fewer than 4 bytes";
    // sha256 of the UTF-8 text ["a","b"]
    EXPECT_EQ(summaryPairHash(QStringLiteral("a"), QStringLiteral("b")),
              QStringLiteral("0473ef2dc0d324ab659d3580c1134e9d812035905c4781fdd6d529b0c6860e13"));
}

TEST(CourseSummaryRulesTest, AcceptedImages) {
    struct Case {
        const char* type;
        qint64 size;
        bool accepted;
    };
    // A parameter after the semicolon is ignored, but upper case and a leading space are not
    // forgiven. Sizes run from 1 up to and including summaryImageMaxBytes; zero and one byte above
    // the limit are refused.
    const Case cases[] = {
        {"image/png", 1, true},
        {"image/png; charset=binary", 100, true},
        {"image/jpeg", summaryImageMaxBytes, true},
        {"image/webp", summaryImageMaxBytes + 1, false},
        {"image/png", 0, false},
        {"IMAGE/PNG", 10, false},
        {" image/png", 10, false},
        {"image/gif", 10, false},
        {"", 10, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(summaryImageAccepted(QByteArray(c.type), c.size), c.accepted) << c.type << " " << c.size;
    }
}

TEST(CourseSummaryRulesTest, TrimmingKeepsTheNewFile) {
    // Four files of 40 make 160 against a limit of 90. Going by the last number upwards, old
    // leaves 120, stuck fails and leaves 120, and mid leaves 80, which fits, so the trimming stops
    // there.
    const std::vector<SummaryCacheFile> files{{"old", 40, 1}, {"stuck", 40, 2}, {"mid", 40, 3}, {"new", 40, 4}};
    QStringList removed;
    summaryCacheTrim(files, "new", [&](const QString& name) {
        removed << name;
        // The name is recorded before the result is returned, so the list shows attempts,
        // including the failed one.
        return name != "stuck";
    }, 90);
    EXPECT_EQ(removed, (QStringList{"old", "stuck", "mid"})) << "a file that could not go keeps counting";

    removed.clear();
    // The total of 510 is over 100, so older goes. The remaining 500 is still over, but the file
    // named as new is not offered for removal.
    summaryCacheTrim({{"huge", 500, 9}, {"older", 10, 1}}, "huge", [&](const QString& name) {
        removed << name;
        return true;
    }, 100);
    EXPECT_EQ(removed, (QStringList{"older"})) << "the new file stays even when it alone is larger";
}

}  // namespace
}  // namespace verdane::test
