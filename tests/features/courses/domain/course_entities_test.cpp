// The course values over the service's answers: what each reads from a full
// and a minimal answer, that a malformed one is refused with the format error,
// and that the members the client does not know travel with the value.
#include "core/error/data_format_exception.h"
#include "features/courses/domain/course_entities.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace verdane {
namespace {

// Turns each course value into one line of text and compares it with an expected line, so that a
// table row shows an answer next to what is read from it. The read functions build a value with
// fromJson and join what its accessors return with a bar. The table loops catch
// DataFormatException and write the refusal into the same string, so a refused answer is compared
// like any other. Times are set relative to this constant, which keeps running and ended terms
// independent of the real clock. The last two tests cover lists and the combining of terms.
constexpr qint64 kEntityNow = 1767225600000;  // 2026-01-01T00:00:00Z

// A false flag prints a dash rather than nothing, so that each flag keeps its place in the line:
// an empty course reads as 0|||-|-|-|-.
QString entityFlag(bool value, const char* word) { return value ? QString::fromLatin1(word) : QStringLiteral("-"); }
// Keeps a missing time apart from a time of 0, which would print as 0.
QString entityMillis(std::optional<qint64> value) { return value ? QString::number(*value) : QStringLiteral("none"); }

// The right to read the history is enough to open a course: the full row has canReadHistory but no
// canEnter and still prints open. Members of another type count as missing, so the text "12" gives
// id 0, and neither "true" as a text nor the number 1 sets a flag.
QString readCourse(const Json& value) {
    const Course course = Course::fromJson(value);
    return QStringList{QString::number(course.id()), course.name(), course.description(), entityFlag(course.canOpen(), "open"),
                       entityFlag(course.archived(), "archived"), entityFlag(course.participationValid(), "valid"),
                       entityFlag(course.hasHistory(), "history")}
        .join(u'|');
}

// Prints open apart from the two rights behind it: a stage with only canReadHistory gives
// open|-|read, one with only canEnter gives open|enter|-.
QString readStage(const Json& value) {
    const CourseStage stage = CourseStage::fromJson(value);
    return QStringList{QString::number(stage.id()), stage.name(), stage.description(), entityFlag(stage.canOpen(), "open"),
                       entityFlag(stage.canEnter(), "enter"), entityFlag(stage.canReadHistory(), "read")}
        .join(u'|');
}

// Whether a term runs or has ended depends on the time passed in, so both calls get the constant.
// The status counts too: the ended row has no endAt and prints ended from its ENDED status. A
// fraction of a millisecond is dropped, so an endAt of kEntityNow + 1000.5 reads as kEntityNow +
// 1000.
QString readTerm(const Json& value) {
    const CourseTerm term = CourseTerm::fromJson(value);
    return QStringList{QStringLiteral("%1/%2/%3").arg(term.courseId()).arg(term.stageId()).arg(term.id()),
                       term.courseName(), term.stageName(), term.name(), entityMillis(term.startAt()), entityMillis(term.endAt()),
                       entityFlag(term.ongoing(kEntityNow), "ongoing"), entityFlag(term.hasEnded(kEntityNow), "ended"), term.participationLabel()}
        .join(u'|');
}

// Starts with the term's id, followed by one part for each assignment. An assignments member that
// is not a list counts as no assignments, while an element in the list that is not an object
// refuses the answer with the list error.
QString readOverview(const Json& value) {
    const CourseTermOverview overview = CourseTermOverview::fromJson(value);
    QStringList parts{QString::number(overview.term().id())};
    for (const CourseTermAssignment& assignment : overview.assignments()) {
        // The number fills %1 first, then the three texts are put in together, so a percent sign
        // in a name is not taken for a place marker. An assignment 8 without name or credits and
        // with a null maxSubmissions gives "8  —/1": an empty name, a dash for the credits and an
        // allowance of 1.
        parts << QStringLiteral("%1 %2 %3/%4")
                     .arg(assignment.id())
                     .arg(assignment.name(), assignment.maxCreditsText(), assignment.maxSubmissionsText());
    }
    return parts.join(u'|');
}

// Six places divided by spaces, so an empty comment shows as two spaces in a row: the superseded
// grade g1 with score 6 reads "6  - - - g1". The id is printed as text whether the answer holds a
// number, as 91, or a text.
QString readGrade(const CourseGrade& grade) {
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(grade.scoreText(), grade.comment(), entityFlag(grade.byAi(), "ai"), entityFlag(grade.published(), "published"),
             grade.aiInvocationId().value_or(QStringLiteral("-")), grade.idText());
}

// Fourteen parts come first, and the grades of the timeline follow them, so a submission without a
// timeline ends with the number of its answers. A numeric returnReason is read as text, 3 becoming
// "3", and answers that are not an object count as 0.
QString readSubmission(const Json& value) {
    const CourseSubmission submission = CourseSubmission::fromJson(value);
    // Having a grade and being able to read it are two things: a currentPublishedGrade of "8"
    // prints graded, yet currentGrade is empty and gives a dash. The optional must therefore be
    // tested itself, not through hasCurrentGrade.
    const std::optional<CourseGrade> grade = submission.currentGrade();
    QStringList parts{submission.id(), QString::number(submission.termId()), submission.assignmentName(),
                      submission.termNameText(), submission.attemptText(), submission.status(),
                      entityMillis(submission.submittedAt()), entityFlag(submission.isResubmission(), "again"),
                      submission.returnReason().value_or(QStringLiteral("-")),
                      submission.displayMessage().value_or(QStringLiteral("-")),
                      submission.aiConsentId().value_or(QStringLiteral("-")),
                      entityFlag(submission.hasCurrentGrade(), "graded"), grade ? readGrade(*grade) : QStringLiteral("-"),
                      QString::number(submission.answers().size())};
    // Not each row of the answer comes back: of the three in the full case, the DRAFT without
    // score or id is left out, and the other two keep their order.
    for (const CourseGrade& row : submission.gradeTimeline()) {
        parts << readGrade(row);
    }
    return parts.join(u'|');
}

// Matching is tried against course 12, stage 4 and term 31 throughout, so the rows vary the answer
// instead. A check-in of course 13 gives a dash, and so does an empty one, whose ids read as 0.
QString readCheckin(const Json& value) {
    const CourseCheckin checkin = CourseCheckin::fromJson(value);
    return QStringList{QStringLiteral("%1/%2").arg(checkin.courseId()).arg(checkin.stageId()), checkin.scope(),
                       entityFlag(checkin.matchesTerm(12, 4, 31), "on-term")}
        .join(u'|');
}

// The key is JSON text, which is why logId "L-5" appears with its quotes. It goes before id when
// both are there; id 5 alone gives 5, and neither gives {}. The amount comes from the first member
// that holds a number: with changeAmount "3" as a text and changeCredits 1.5 the result is +1.5,
// the plus sign marking a gain. A missing amount or balance prints a dash.
QString readCreditLog(const Json& value) {
    const CourseCreditLogEntry entry = CourseCreditLogEntry::fromJson(value);
    return QStringList{entry.key(), entry.amountText(), entry.description(), entry.creditsBeforeText(),
                       entry.creditsAfterText(), entityMillis(entry.createdAt())}
        .join(u'|');
}

// Prints the course credits both in full and to one decimal, 12.25 and 12.3, then the stages and
// after them the best submissions. Unlike the assignments of an overview, a missing stages list is
// refused here, so even the minimal row has to carry empty lists.
QString readCredits(const Json& value) {
    const CourseCredits credits = CourseCredits::fromJson(value);
    QStringList parts{credits.hasCourseCredits() ? QStringLiteral("has") : QStringLiteral("-"), credits.courseCreditsText(),
                      credits.courseCreditsOneDecimal(), credits.totalCreditsText()};
    // Held in a local vector because the loop over the bests below needs the first stage again.
    const std::vector<CourseCreditStage> stages = credits.stages();
    for (const CourseCreditStage& stage : stages) {
        parts << QStringLiteral("stage %1 %2 %3").arg(stage.id()).arg(stage.name(), stage.effectiveCreditsText());
    }
    // Each best is tested against the first stage only: assignment 7 of stage 4 is in it,
    // assignment 9 of stage 5 is not. The check for an empty list has to come before front(),
    // which is undefined on an empty vector. Missing credits print 0 here, not a dash.
    for (const CourseAssignmentBest& best : credits.bests()) {
        parts << QStringLiteral("best %1 %2 %3 %4")
                     .arg(best.assignmentId())
                     .arg(best.bestSubmissionId(), best.effectiveCreditsText(),
                          !stages.empty() && best.inStage(stages.front()) ? QStringLiteral("in-first") : QStringLiteral("-"));
    }
    return parts.join(u'|');
}

// Asks for term 31, which is the second context in the full row, so taking the first one would
// give 秋季 instead of 春季. Without contexts the term name is empty and only the bar is left.
QString readCreditAssignment(const Json& value) {
    const CourseCreditAssignment assignment = CourseCreditAssignment::fromJson(value);
    return assignment.name() + u'|' + assignment.termName(Json(31));
}

// The two numbers of interest differ: the keys list only the changed fields, the count at the end
// covers them all. With essay changed and mood unchanged the line ends in essay|2. Both sides need
// a formSnapshot to count as full, and an empty object is enough for that.
QString readComparison(const Json& value) {
    const CourseComparison comparison = CourseComparison::fromJson(value);
    QStringList changed = comparison.changedKeys().values();
    // Sorted so that the expected text does not depend on the order in which the keys are handed
    // out.
    changed.sort();
    return QStringList{comparison.left().id(), comparison.right().id(),
                       entityFlag(comparison.bothInFull(), "full"), changed.join(u','),
                       QString::number(comparison.fields().size())}
        .join(u'|');
}

TEST(CourseEntities, ReadFullAndMinimalAnswersAndRefuseMalformedOnes) {
    // The refusal names the kind of data that was not as expected.
    const QString refused = QStringLiteral("refused: ") + dataOperationName(DataOperation::apiObject);
    // A broken list is reported under another operation than a broken object, so the rows also
    // check which of the two errors was raised.
    const QString refusedList = QStringLiteral("refused: ") + dataOperationName(DataOperation::apiList);
    // Each row brings its own read function, which lets one table cover values of different types;
    // the name only labels a failure.
    struct Case {
        const char* name;
        std::function<QString(const Json&)> read;
        Json answer;
        QString expected;
    };
    // Used both as a term of its own and as the term inside the full overview. It started one
    // second before the constant and ends just over one second after it.
    const Json runningTerm{{"courseId", 12}, {"stageId", 4}, {"termId", 31}, {"courseName", "正念入门"},
                           {"stageName", "第一阶"}, {"termName", "2026 春季"}, {"status", "ONGOING"},
                           {"currentParticipant", true}, {"canEnter", true}, {"startAt", kEntityNow - 1000},
                           {"endAt", kEntityNow + 1000.5}};
    // For most types a full answer is followed by a minimal one and then by malformed ones. An
    // empty object is a valid answer for many of them and reads as zeros, empty texts and dashes,
    // whereas a list, a text, a number or null in place of the object is refused.
    const Case cases[] = {
        {"course, full", readCourse,
         Json{{"courseId", 12}, {"courseName", "正念入门"}, {"description", "十周"}, {"status", "ARCHIVED"},
              {"participationValid", true}, {"hasHistory", true}, {"canReadHistory", true}},
         "12|正念入门|十周|open|archived|valid|history"},
        {"course, minimal", readCourse, Json::object(), "0|||-|-|-|-"},
        {"course, members of other types", readCourse,
         Json{{"courseId", "12"}, {"courseName", 3}, {"canEnter", "true"}, {"hasHistory", 1}}, "0|||-|-|-|-"},
        {"course, a list", readCourse, Json::array({Json{{"courseId", 12}}}), refused},
        {"course, a text", readCourse, Json("正念入门"), refused},
        {"stage, full", readStage,
         Json{{"stageId", 4}, {"stageName", "第一阶"}, {"description", "入门"}, {"canEnter", true}},
         "4|第一阶|入门|open|enter|-"},
        {"stage, history only", readStage, Json{{"stageId", 5}, {"canReadHistory", true}}, "5|||open|-|read"},
        {"stage, minimal", readStage, Json::object(), "0|||-|-|-"},
        {"stage, null", readStage, Json(), refused},
        {"term, running", readTerm, runningTerm,
         QStringLiteral("12/4/31|正念入门|第一阶|2026 春季|%1|%2|ongoing|-|已参加 · 进行中").arg(kEntityNow - 1000).arg(kEntityNow + 1000)},
        {"term, ended", readTerm, Json{{"termId", 30}, {"status", "ENDED"}, {"canReadHistory", true}},
         "0/0/30||||none|none|-|ended|历史记录"},
        {"term, minimal", readTerm, Json::object(), "0/0/0||||none|none|-|-|尚未参加"},
        {"term, a number", readTerm, Json(31), refused},
        {"overview, full", readOverview,
         Json{{"term", runningTerm},
              {"assignments", Json::array({Json{{"assignmentId", 7}, {"assignmentName", "心得"}, {"maxCredits", 2.5},
                                                {"maxSubmissions", 3}},
                                           Json{{"assignmentId", 8}, {"maxSubmissions", nullptr}}})}},
         "31|7 心得 2.5/3|8  —/1"},
        {"overview, minimal", readOverview, Json{{"term", Json::object()}}, "0"},
        {"overview, assignments not a list", readOverview, Json{{"term", Json::object()}, {"assignments", "none"}}, "0"},
        {"overview, no term", readOverview, Json{{"assignments", Json::array()}}, refused},
        {"overview, a term that is not an object", readOverview, Json{{"term", 31}}, refused},
        {"overview, an assignment that is not an object", readOverview,
         Json{{"term", Json::object()}, {"assignments", Json::array({7})}}, refusedList},
        {"submission, full", readSubmission,
         Json{{"submissionId", "sub-1"}, {"termId", 31}, {"assignmentName", "第一周心得"}, {"termName", "2026 春季"},
              {"attemptNo", 2}, {"status", "GRADED"}, {"submittedAt", 1700}, {"resubmissionOf", "sub-0"},
              {"returnReason", 3}, {"displayMessage", "已评分"}, {"aiConsentId", "consent-4"},
              {"currentPublishedGrade", Json{{"gradeId", 91}, {"score", 8.5}, {"comment", "好"}, {"source", "AI"},
                                             {"status", "PUBLISHED"}, {"aiInvocationId", "inv-3"}}},
              {"answers", Json{{"essay", "心得"}}},
              {"gradeTimeline", Json::array({Json{{"gradeId", "g1"}, {"score", 6}, {"status", "SUPERSEDED"}},
                                             Json{{"status", "DRAFT"}},
                                             Json{{"gradeId", 91}, {"score", 8.5}, {"status", "PUBLISHED"}}})}},
         "sub-1|31|第一周心得|2026 春季|2|GRADED|1700|again|3|已评分|consent-4|graded|8.5 好 ai published inv-3 91|1|"
         "6  - - - g1|8.5  - published - 91"},
        {"submission, a grade that is not an object", readSubmission,
         Json{{"submissionId", "sub-2"}, {"currentPublishedGrade", "8"}, {"answers", "none"}},
         "sub-2|0|||||none|-|-|-|-|graded|-|0"},
        {"submission, minimal", readSubmission, Json::object(), "|0|||||none|-|-|-|-|-|-|0"},
        {"submission, a list", readSubmission, Json::array(), refused},
        {"check-in, full", readCheckin,
         Json{{"courseId", 12}, {"stageId", 4}, {"scope", "TERM"}, {"termAccesses", Json::array({Json{{"termId", 31}}})}},
         "12/4|TERM|on-term"},
        {"check-in, of another course", readCheckin, Json{{"courseId", 13}, {"scope", "COURSE"}}, "13/0|COURSE|-"},
        {"check-in, minimal", readCheckin, Json::object(), "0/0||-"},
        {"check-in, term accesses that are not objects", readCheckin,
         Json{{"courseId", 12}, {"scope", "TERM"}, {"termAccesses", Json::array({31})}}, refusedList},
        {"check-in, a text", readCheckin, Json("TERM"), refused},
        {"credit change, full", readCreditLog,
         Json{{"logId", "L-5"}, {"id", 5}, {"changeAmount", -2}, {"description", "作业"}, {"creditsBefore", 10},
              {"creditsAfter", 8}, {"createdAt", 1700}},
         "\"L-5\"|-2|作业|10|8|1700"},
        {"credit change, keyed by id, amount in a later member", readCreditLog,
         Json{{"id", 5}, {"changeAmount", "3"}, {"changeCredits", 1.5}}, "5|+1.5||—|—|none"},
        {"credit change, minimal", readCreditLog, Json::object(), "{}|—||—|—|none"},
        {"credits, full", readCredits,
         Json{{"courseCredits", 12.25}, {"totalCredits", 30},
              {"stages", Json::array({Json{{"stageId", 4}, {"stageName", "第一阶"}, {"effectiveCredits", 8}},
                                      Json{{"stageId", 5}, {"effectiveCredits", nullptr}}})},
              {"assignmentBests", Json::array({Json{{"assignmentId", 7}, {"stageId", 4}, {"bestSubmissionId", "sub-1"},
                                                    {"effectiveCredits", 8}},
                                               Json{{"assignmentId", 9}, {"stageId", 5}}})}},
         "has|12.25|12.3|30|stage 4 第一阶 8|stage 5  0|best 7 sub-1 8 in-first|best 9  0 -"},
        {"credits, minimal", readCredits, Json{{"stages", Json::array()}, {"assignmentBests", Json::array()}},
         "-|—|—|—"},
        {"credits, stages not a list", readCredits, Json{{"courseCredits", 1}}, refusedList},
        {"credits, a number", readCredits, Json(12), refused},
        {"credit assignment, full", readCreditAssignment,
         Json{{"assignmentName", "心得"},
              {"termContexts", Json::array({Json{{"termId", 30}, {"termName", "秋季"}},
                                            Json{{"termId", 31}, {"termName", "春季"}}})}},
         "心得|春季"},
        {"credit assignment, minimal", readCreditAssignment, Json::object(), "|"},
        {"credit assignment, a list", readCreditAssignment, Json::array(), refused},
        {"comparison, full", readComparison,
         Json{{"left", Json{{"submissionId", "sub-1"}, {"status", "GRADED"}, {"formSnapshot", Json::object()}}},
              {"right", Json{{"submissionId", "sub-2"}, {"status", "SUBMITTED"}, {"formSnapshot", Json::object()}}},
              {"fields", Json::array({Json{{"fieldKey", "essay"}, {"changed", true}}, Json{{"fieldKey", "mood"}, {"changed", false}}})}},
         "sub-1|sub-2|full|essay|2"},
        {"comparison, sides without their form", readComparison,
         Json{{"left", Json::object()}, {"right", Json{{"status", "GRADED"}}}, {"fields", Json::array()}}, "||-||0"},
        {"comparison, no right side", readComparison, Json{{"left", Json::object()}, {"fields", Json::array()}}, refused},
        {"comparison, differences not a list", readComparison,
         Json{{"left", Json::object()}, {"right", Json::object()}, {"fields", Json::object()}}, refusedList},
        {"credit change, a list", readCreditLog, Json::array({Json{{"id", 5}}}), refused},
    };
    for (const Case& c : cases) {
        QString read;
        // The try covers the accessors as well as fromJson, so a refusal counts wherever it is
        // raised while the line is being put together. An exception of another type is not caught
        // and fails the test.
        try {
            read = c.read(c.answer);
        } catch (const DataFormatException& e) {
            read = QStringLiteral("refused: ") + dataOperationName(e.operation());
        }
        // A mismatch does not stop the loop, so one run shows all the rows that differ.
        EXPECT_EQ(read, c.expected) << c.name;
    }
}

// Revision, form schema and times are printed as raw JSON, which keeps missing and null visible. A
// missing schema reads as {}, but one sent as null stays null. Looking up term 31 shows whether a
// context can be found by its id.
QString readAssignmentTerms(const Json& value) {
    const CourseTermAssignment assignment = CourseTermAssignment::fromJson(value);
    QStringList parts{assignment.description(), QString::fromStdString(assignment.revision().dump()),
                      QString::fromStdString(assignment.formSchema().dump()),
                      assignment.term(31) ? QStringLiteral("has 31") : QStringLiteral("no 31")};
    // A context that is not an object is passed over: the full row lists one for term 31 and the
    // number 7, and only term 31 is printed.
    for (const CourseAssignmentTerm& term : assignment.terms()) {
        QStringList resubmissions;
        // Resubmissions are not filtered the way contexts are: the number 5 in the list still
        // gives an entry, without source and deadline, printed as -@null. A value that is not a
        // list gives none.
        for (const CourseResubmission& resubmission : term.resubmissions()) {
            resubmissions << resubmission.sourceSubmissionId().value_or(QStringLiteral("-")) + u'@' +
                                 QString::fromStdString(resubmission.effectiveDeadlineAt().dump());
        }
        // Qt reads %10 as place ten, not as %1 followed by a zero. The id takes %1, and the nine
        // texts then fill %2 to %10 in one pass. An empty context comes out as "0  null-null 0/0/0
        // -  []".
        parts << QStringLiteral("%1 %2 %3-%4 %5/%6/%7 %8 %9 [%10]")
                     .arg(term.id())
                     .arg(term.name(), QString::fromStdString(term.openAt().dump()),
                          QString::fromStdString(term.closeAt().dump()), term.attemptCountText(),
                          term.usedSubmissionCountText(), term.remainingSubmissionsText(),
                          entityFlag(term.canSubmit(), "open"), term.submitMessage(), resubmissions.join(u','));
    }
    return parts.join(u'|');
}

// An assignment of a term with the terms it can be worked in: each term's
// window, allowance and resubmissions, read the way the assignment page shows them.
TEST(CourseEntities, AnAssignmentReadsItsTermsAndTheirResubmissions) {
    const QString refused = QStringLiteral("refused: ") + dataOperationName(DataOperation::apiObject);
    struct Case {
        const char* name;
        Json answer;
        QString expected;
    };
    // Members of other kinds fall back instead of refusing the assignment: an attemptCount of "2"
    // as a text reads 0, canSubmit "true" leaves the term closed, and submitMessage 4 gives an
    // empty text. Only an answer that is not an object is refused.
    const Case cases[] = {
        {"full",
         Json{{"assignmentId", 7}, {"description", "写下心得"}, {"revision", 3}, {"formSchema", Json{{"schemaVersion", 1}}},
              {"termContexts",
               Json::array({Json{{"termId", 31}, {"termName", "春季"}, {"openAt", 1000}, {"closeAt", 2000}, {"attemptCount", 2},
                                 {"usedSubmissionCount", 1}, {"remainingSubmissions", 1.5}, {"canSubmit", true},
                                 {"submitMessage", "可提交"},
                                 {"resubmissionOpportunities",
                                  Json::array({Json{{"sourceSubmissionId", "sub-1"}, {"effectiveDeadlineAt", 3000}}, 5})}},
                            7})}},
         "写下心得|3|{\"schemaVersion\":1}|has 31|31 春季 1000-2000 2/1/1.5 open 可提交 [sub-1@3000,-@null]"},
        {"minimal", Json::object(), "|null|{}|no 31"},
        {"a context without members", Json{{"termContexts", Json::array({Json::object()})}},
         "|null|{}|no 31|0  null-null 0/0/0 -  []"},
        {"members of other kinds",
         Json{{"formSchema", nullptr}, {"termContexts", Json::array({Json{{"termId", 31}, {"attemptCount", "2"},
                                                                         {"canSubmit", "true"}, {"submitMessage", 4},
                                                                         {"resubmissionOpportunities", "none"}}})}},
         "|null|null|has 31|31  null-null 0/0/0 -  []"},
        {"contexts that are not a list", Json{{"termContexts", Json{{"termId", 31}}}}, "|null|{}|no 31"},
        {"a list", Json::array(), refused},
    };
    for (const Case& c : cases) {
        QString read;
        try {
            read = readAssignmentTerms(c.answer);
        } catch (const DataFormatException& e) {
            read = QStringLiteral("refused: ") + dataOperationName(e.operation());
        }
        EXPECT_EQ(read, c.expected) << c.name;
    }
    // Read on its own, a context that is not an object is refused, although the same kind of
    // element is skipped inside an assignment's list.
    EXPECT_THROW(CourseAssignmentTerm::fromJson(Json(31)), DataFormatException);
}

TEST(CourseEntities, ListsRefuseAnElementThatIsNotAnObject) {
    EXPECT_EQ(courseEntities<Course>(Json::array({Json{{"courseId", 12}}, Json{{"courseId", 13}}})).size(), 2u);
    EXPECT_TRUE(courseEntities<CourseStage>(Json::array()).empty());
    // One bad element refuses the whole list, even after a good one. An object and null are
    // refused too, so a missing list is not mistaken for an empty one, which is valid.
    for (const Json& list : {Json::array({Json{{"courseId", 12}}, Json(13)}), Json::object(), Json()}) {
        EXPECT_THROW(courseEntities<Course>(list), DataFormatException) << list.dump();
    }
}

// A term reached from the home names its course; one reached from a stage takes
// the stage's name; the overview's term is written over the listed one; and the
// members the client does not read stay in place through all of it.
TEST(CourseEntities, TermsCombineWithTheirCourseStageAndOverview) {
    // Has a stageId but no stageName, so the name checked below can only come from the stage. The
    // room stands for a member the client does not read.
    const CourseTerm listed = CourseTerm::fromJson(Json{{"courseId", 12}, {"courseName", "正念入门"}, {"stageId", 4},
                                                        {"termId", 31}, {"termName", "2026 春季"}, {"room", "A"}});
    const CourseStage stage = CourseStage::fromJson(Json{{"stageId", 4}, {"stageName", "第一阶"}});
    // Gives a new term and leaves listed as it was, which the comparison at the end of the test
    // relies on.
    const CourseTerm inStage = listed.inStage(stage);
    EXPECT_EQ(inStage.stageName(), QStringLiteral("第一阶"));
    EXPECT_EQ(inStage.hierarchyTitle(listed.course()), QStringLiteral("正念入门 · 第一阶 · 2026 春季"));
    EXPECT_EQ(listed.course().id(), 12);

    // This term carries no course or stage, so the overlay has to keep those members from the
    // listed term rather than replace the whole of it.
    const CourseTermOverview overview = CourseTermOverview::fromJson(
        Json{{"term", Json{{"termId", 31}, {"termName", "2026 春季（更新）"}, {"endAt", kEntityNow}}}, {"note", true}});
    const CourseTerm shown = inStage.overlaidWith(overview);
    EXPECT_EQ(shown.name(), QStringLiteral("2026 春季（更新）"));
    EXPECT_EQ(shown.stageName(), QStringLiteral("第一阶"));
    // The end time equals the time asked about, so a term counts as ended from that very
    // millisecond. The listed term had no endAt, so the value must come from the overview.
    EXPECT_TRUE(shown.hasEnded(kEntityNow));
    // The room has passed through both inStage and overlaidWith by now.
    EXPECT_EQ(shown.json()["room"], "A");
    EXPECT_EQ(overview.json()["note"], true);
    // Reading a term from its own JSON must give the same JSON again, unread members included, so
    // that a stored value can be loaded without loss.
    EXPECT_EQ(json::dump(listed.json()), json::dump(CourseTerm::fromJson(listed.json()).json()));
}

}  // namespace
}  // namespace verdane
