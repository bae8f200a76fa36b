// The course programme of the signed-in user, kept per user in the state
// document "courses": {userId: {"courses": [course], "stages": [stage],
// "terms": [term], "assignments": [assignment], "submissions": [submission],
// "creditLogs": [log]}}. An account seen for the first time gets course 12
// with stage 4, the running term 31, the ended term 30 and assignment 7 (a
// required essay whose submissions wait for the AI-review consent "c-essay").
// Pages count from 1 in the query and answer "number" from 0. A submission is
// idempotent by (user, requestId). The document "course_faults"
// {"dropAnswers": n} makes the next n submissions commit and then close the
// connection without an answer.
#include "endpoint_registry.h"
#include "envelope.h"
#include "practice_state.h"
#include "session_user.h"

#include <algorithm>
#include <chrono>

namespace verdane::test_service {
namespace {

using Json = nlohmann::ordered_json;

// One day in milliseconds, the unit of the timestamps that courseNow gives, so the seed can write
// a date as a number of days before or after now.
constexpr std::int64_t kCourseDay = 86400000;

// Milliseconds since the Unix epoch, read from the system clock. The seed dates and the
// submittedAt of a submission both come from here, so they can be compared with each other.
std::int64_t courseNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Builds the form of the seeded assignment: a single required field with the key "essay".
// courseSubmit looks for that same key in the answers, so renaming it here means changing the
// check and the fieldErrors there as well.
Json courseEssaySchema() {
    // The inner Json{...} makes each field an object, and Json::array keeps "fields" an array
    // although it has one element. A bare nested list would leave the library to choose between
    // the two, since it reads a list of pairs that start with a string as an object.
    return Json{{"schemaVersion", 1},
                {"fields", Json::array({Json{{"fieldKey", "essay"},
                                             {"label", "心得"},
                                             {"type", "LONG_TEXT"},
                                             {"required", true},
                                             {"constraints", {{"minLength", 4}}}}})}};
}

// Makes the starting document of one user. withCourses calls it once, when the user has no entry
// yet, and stores the result, so the dates are fixed at that first access and do not move with
// later reads. The ids refer to each other: terms, stage and assignment share course 12 and stage
// 4, and the assignment's only term context is term 31.
Json courseSeed() {
    // Read once, so that all dates in the seed are offsets from the same instant.
    const std::int64_t now = courseNow();
    // Started 10 days ago and ends in 60 days, so the assignment's window of 7 days either side of
    // now lies inside the term.
    const Json term{{"courseId", 12},       {"courseName", "正念入门"},  {"stageId", 4},
                    {"stageName", "第一阶"}, {"termId", 31},           {"termName", "2026 春季"},
                    {"status", "ONGOING"},  {"currentParticipant", true}, {"canEnter", true},
                    {"canReadHistory", true}, {"enrollmentStatus", "ACTIVE"},
                    {"startAt", now - 10 * kCourseDay}, {"endAt", now + 60 * kCourseDay}};
    // The winter term before it has ended: its practice and service summaries are in the course services.
    const Json winter{{"courseId", 12},       {"courseName", "正念入门"},  {"stageId", 4},
                      {"stageName", "第一阶"}, {"termId", 30},           {"termName", "2025 冬季"},
                      {"status", "ENDED"},    {"currentParticipant", false}, {"canEnter", false},
                      {"canReadHistory", true}, {"enrollmentStatus", "COMPLETED"},
                      {"startAt", now - 120 * kCourseDay}, {"endAt", now - 30 * kCourseDay}};
    // The three counts in the term context are only starting values: countedAssignment works them
    // out again from the submissions on each read of an assignment. A change to the allowance
    // therefore belongs in maxSubmissions. The revision 3 has to be sent back as
    // assignmentRevision by whoever submits.
    const Json assignment{{"assignmentId", 7},
                          {"assignmentName", "第一周心得"},
                          {"description", "写下这一周练习中的**一个发现**。"},
                          {"courseId", 12},
                          {"stageId", 4},
                          {"revision", 3},
                          {"maxCredits", 10},
                          {"maxSubmissions", 3},
                          {"currentTermId", 31},
                          {"termContexts", Json::array({Json{{"termId", 31},
                                                             {"termName", "2026 春季"},
                                                             {"openAt", now - 7 * kCourseDay},
                                                             {"closeAt", now + 7 * kCourseDay},
                                                             {"attemptCount", 0},
                                                             {"usedSubmissionCount", 0},
                                                             {"remainingSubmissions", 3},
                                                             {"canSubmit", true}}})},
                          {"formSchema", courseEssaySchema()},
                          {"canSubmit", true}};
    // Course 13 is the contrast to course 12: it is listed in the catalog, but without
    // participation, history or entry, and no stage, term or assignment belongs to it. The two
    // credit logs form a chain, 0 to 2 and then 2 to 1, and state their change under different
    // keys, "changeAmount" in the first and "delta" in the second.
    return Json{
        {"courses", Json::array({Json{{"courseId", 12},
                                      {"courseName", "正念入门"},
                                      {"description", "八周的正念练习课程。"},
                                      {"status", "ACTIVE"},
                                      {"participationValid", true},
                                      {"hasHistory", true},
                                      {"canEnter", true},
                                      {"canReadHistory", true}},
                                 Json{{"courseId", 13},
                                      {"courseName", "进阶冥想"},
                                      {"status", "ACTIVE"},
                                      {"participationValid", false},
                                      {"hasHistory", false},
                                      {"canEnter", false},
                                      {"canReadHistory", false}}})},
        {"stages", Json::array({Json{{"courseId", 12}, {"stageId", 4}, {"stageName", "第一阶"}, {"canEnter", true},
                                     {"canReadHistory", true}, {"status", "ONGOING"}}})},
        {"terms", Json::array({term, winter})},
        {"assignments", Json::array({assignment})},
        {"submissions", Json::array()},
        {"creditLogs", Json::array({Json{{"logId", 1}, {"changeAmount", 2}, {"description", "第一周心得"},
                                         {"createdAt", now - kCourseDay}, {"creditsBefore", 0}, {"creditsAfter", 2}},
                                    Json{{"logId", 2}, {"delta", -1}, {"description", "成绩更正"},
                                         {"createdAt", now}, {"creditsBefore", 2}, {"creditsAfter", 1}}})}};
}

// The single way to the "courses" document in this code. The change gets a mutable reference to
// the user's entry, and whatever it returns becomes the result, so a change that only reads must
// return a copy rather than a reference into the document.
template <typename Change>
auto withCourses(ServiceContext& context, const std::string& user, Change change) {
    // Seeding and the change run inside one update call, so a first request that is already a
    // submission finds the assignment it needs.
    return context.state.update("courses", [&](Json& document) {
        if (!document.is_object()) {
            // Any other kind of value, such as null, is replaced by an empty object, because
            // contains and the lookup by user below need an object.
            document = Json::object();
        }
        if (!document.contains(user)) {
            document[user] = courseSeed();
        }
        return change(document[user]);
    });
}

// Returns a copy of the user's whole entry, taken after seeding. Handlers may filter and rewrite
// it freely, and nothing they do reaches the stored state. Many of them read it through const
// operator[], which requires the key to exist, so a document put in place by a test needs the same
// arrays and ids as the seed.
Json coursesOf(ServiceContext& context, const std::string& user) {
    return withCourses(context, user, [](Json& courses) { return courses; });
}

// Wraps a handler that also wants the user id into the plain handler form the registry takes.
// Without a session user the request is answered with refusedSession, and the handler does not
// run, so no state is seeded for it.
template <typename Handler>
EndpointHandler courseSignedIn(Handler handler) {
    // The handler is captured by value because the wrapper is kept in the registration long after
    // this call has returned.
    return [handler](const ServiceRequest& request, ServiceContext& context) {
        const auto user = sessionUser(request);
        if (!user) {
            return refusedSession(request);
        }
        return handler(request, context, *user);
    };
}

// Reads a path capture as a number, counting captures from 0 in the order of the parentheses in
// the route. The [0-9]+ patterns keep out signs, letters and empty text, which leaves overflow: a
// number too large for 64 bits makes stoll throw std::out_of_range.
std::int64_t courseCapture(const ServiceRequest& request, std::size_t index) {
    return std::stoll(request.captures.at(index));
}

// Reads a numeric query parameter. Empty text gives the fallback, and text that does not start
// with a number or overflows gives -1. Callers rely on -1 being unusable: coursePage refuses it as
// below 1, and as an assignment id it matches none of the seeded ones.
std::int64_t courseNumberParam(const ServiceRequest& request, const std::string& name, std::int64_t fallback) {
    const std::string text = request.param(name);
    try {
        return text.empty() ? fallback : std::stoll(text);
    } catch (const std::exception&) {
        return -1;
    }
}

// Copies the items that pass the test, in their original order, and gives an empty array rather
// than null when none do. The order matters to courseTermOverview, which takes the last match as
// the latest submission.
Json courseSelect(const Json& items, const std::function<bool(const Json&)>& keep) {
    Json selected = Json::array();
    for (const Json& item : items) {
        if (keep(item)) {
            selected.push_back(item);
        }
    }
    return selected;
}

// Cuts one page out of an already filtered list. With 45 items and size 20 there are (45 + 19) /
// 20 = 3 pages, and page 3 holds the indexes 40 to 44, answered with number 2 and last true.
Answer coursePage(const ServiceRequest& request, const Json& items) {
    const std::int64_t page = courseNumberParam(request, "page", 1);
    const std::int64_t size = courseNumberParam(request, "size", 20);
    // Checked before the division below, which a size of 0 would break. The -1 of an unreadable
    // parameter ends here too.
    if (page < 1 || size < 1 || size > 500) {
        return envelopeFailure(400, "分页参数错误", "COURSE_PAGE_INVALID");
    }
    const auto total = static_cast<std::int64_t>(items.size());
    // Rounds up. An empty list has 0 pages, and page 1 of it is then an empty page with last true,
    // not an error.
    const std::int64_t pages = (total + size - 1) / size;
    Json content = Json::array();
    // The upper bound is the smaller of the page's end and the total, so the final page may be
    // short and a page past the end comes out empty.
    for (std::int64_t i = (page - 1) * size; i < std::min(total, page * size); ++i) {
        content.push_back(items[static_cast<std::size_t>(i)]);
    }
    return envelopeAnswer(Json{{"content", content},
                               {"number", page - 1},
                               {"size", size},
                               {"totalPages", pages},
                               {"totalElements", total},
                               {"last", page >= pages}});
}

Answer courseNotFound() { return envelopeFailure(404, "课程内容不存在", "COURSE_NOT_FOUND"); }

// Returns a copy of the first match, so the result stays valid when the list was a temporary, as
// it is in courseSubmission.
std::optional<Json> courseFind(const Json& items, const std::function<bool(const Json&)>& match) {
    for (const Json& item : items) {
        if (match(item)) {
            return item;
        }
    }
    return std::nullopt;
}

// The assignment with the counts of each term context worked out from the
// user's submissions: every submission is an attempt that uses the allowance.
Json countedAssignment(Json assignment, const Json& submissions) {
    // The assignment was taken by value, so the counts are written into this copy and the stored
    // term contexts keep their seeded numbers. An assignment without an array of contexts is given
    // back as it came.
    const auto contexts = assignment.find("termContexts");
    if (contexts == assignment.end() || !contexts->is_array()) {
        return assignment;
    }
    const std::int64_t allowance = assignment.value("maxSubmissions", std::int64_t(0));
    const Json assignmentId = assignment.value("assignmentId", Json());
    for (Json& termContext : *contexts) {
        const Json termId = termContext.value("termId", Json());
        // Counts per assignment and per term, so attempts in one term do not use up the allowance
        // of another.
        const std::int64_t made = std::int64_t(courseSelect(submissions, [&](const Json& s) {
                                                    return s.value("assignmentId", Json()) == assignmentId &&
                                                           s.value("termId", Json()) == termId;
                                                }).size());
        // With maxSubmissions 3, two submissions leave 1; a fourth would give -1, which is held at
        // 0.
        const std::int64_t remaining = std::max<std::int64_t>(0, allowance - made);
        termContext["attemptCount"] = made;
        termContext["usedSubmissionCount"] = made;
        termContext["remainingSubmissions"] = remaining;
        // A context that is stored as closed stays closed whatever allowance is left; a missing
        // flag counts as open.
        termContext["canSubmit"] = termContext.value("canSubmit", true) && remaining > 0;
    }
    return assignment;
}

Answer courseCatalog(const ServiceRequest&, ServiceContext& context, const std::string& user) {
    return envelopeAnswer(coursesOf(context, user)["courses"]);
}

// Gives the terms unfiltered, so the ended term 30 comes along with the running term 31, and the
// caller tells them apart by status, currentParticipant and canEnter.
Answer courseCurrentTerms(const ServiceRequest&, ServiceContext& context, const std::string& user) {
    return envelopeAnswer(coursesOf(context, user)["terms"]);
}

Answer courseOverview(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const std::int64_t courseId = courseCapture(request, 0);
    const Json courses = coursesOf(context, user);
    const auto course = courseFind(courses["courses"], [&](const Json& c) { return c["courseId"] == courseId; });
    if (!course) {
        return courseNotFound();
    }
    return envelopeAnswer(Json{{"course", *course},
                               {"stages", courseSelect(courses["stages"], [&](const Json& s) { return s["courseId"] == courseId; })}});
}

Answer courseStages(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const std::int64_t courseId = courseCapture(request, 0);
    return envelopeAnswer(courseSelect(coursesOf(context, user)["stages"],
                                       [&](const Json& s) { return s["courseId"] == courseId; }));
}

Answer courseTerms(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const std::int64_t courseId = courseCapture(request, 0);
    const std::int64_t stageId = courseCapture(request, 1);
    return envelopeAnswer(courseSelect(coursesOf(context, user)["terms"], [&](const Json& t) {
        return t["courseId"] == courseId && t["stageId"] == stageId;
    }));
}

// All three ids from the path must match the same term, otherwise the answer is 404. The
// assignments are then chosen by course and stage, since they carry no term id of their own except
// in their contexts.
Answer courseTermOverview(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const std::int64_t courseId = courseCapture(request, 0);
    const std::int64_t stageId = courseCapture(request, 1);
    const std::int64_t termId = courseCapture(request, 2);
    const Json courses = coursesOf(context, user);
    const auto term = courseFind(courses["terms"], [&](const Json& t) {
        return t["courseId"] == courseId && t["stageId"] == stageId && t["termId"] == termId;
    });
    if (!term) {
        return courseNotFound();
    }
    Json assignments = courseSelect(courses["assignments"], [&](const Json& a) {
        return a["courseId"] == courseId && a["stageId"] == stageId;
    });
    for (Json& assignment : assignments) {
        // The counting comes before the contexts are narrowed to this term, and it reads the same
        // copy of the state as the submissions below, so the counts and latestSubmission agree.
        assignment = countedAssignment(std::move(assignment), courses["submissions"]);
        // A term's overview carries each assignment as it stands in that term.
        assignment["termContexts"] = courseSelect(assignment["termContexts"], [&](const Json& c) { return c["termId"] == termId; });
        // Replaces the stored current term, so an assignment viewed through term 30 names 30 here
        // and not 31.
        assignment["currentTermId"] = termId;
        const Json mine = courseSelect(courses["submissions"], [&](const Json& s) {
            return s["assignmentId"] == assignment["assignmentId"] && s["termId"] == termId;
        });
        assignment["submissionCount"] = mine.size();
        // Submissions are appended, so the last match is the newest. Without one the value is
        // null.
        assignment["latestSubmission"] = mine.empty() ? Json() : mine.back();
    }
    return envelopeAnswer(Json{{"term", *term}, {"assignments", assignments}});
}

// The term is the third capture of the route. An absent assignmentId becomes 0, which stands for
// no filter.
Answer courseTermSubmissions(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const std::int64_t termId = courseCapture(request, 2);
    const std::int64_t assignmentId = courseNumberParam(request, "assignmentId", 0);
    return coursePage(request, courseSelect(coursesOf(context, user)["submissions"], [&](const Json& s) {
                          return s["termId"] == termId && (assignmentId == 0 || s["assignmentId"] == assignmentId);
                      }));
}

Answer courseAssignmentSubmissions(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const std::int64_t assignmentId = courseCapture(request, 1);
    return coursePage(request, courseSelect(coursesOf(context, user)["submissions"],
                                            [&](const Json& s) { return s["assignmentId"] == assignmentId; }));
}

Answer courseAssignment(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const std::int64_t assignmentId = courseCapture(request, 1);
    const Json courses = coursesOf(context, user);
    const auto assignment =
        courseFind(courses["assignments"], [&](const Json& a) { return a["assignmentId"] == assignmentId; });
    return assignment ? envelopeAnswer(countedAssignment(*assignment, courses["submissions"])) : courseNotFound();
}

// Submission ids are strings such as "sub-1", so the path segment is decoded and compared as text
// instead of going through courseCapture.
Answer courseSubmission(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const std::string id = practice::decodedSegment(request.captures.at(1));
    const auto submission =
        courseFind(coursesOf(context, user)["submissions"], [&](const Json& s) { return s["submissionId"] == id; });
    return submission ? envelopeAnswer(*submission) : courseNotFound();
}

// Sets two submissions of the user side by side. If either id is not found, the answer is 404.
Answer courseComparison(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const Json submissions = coursesOf(context, user)["submissions"];
    const auto left = courseFind(submissions, [&](const Json& s) { return s["submissionId"] == request.param("leftSubmissionId"); });
    const auto right = courseFind(submissions, [&](const Json& s) { return s["submissionId"] == request.param("rightSubmissionId"); });
    if (!left || !right) {
        return courseNotFound();
    }
    Json fields = Json::array();
    // The rows follow the form stored with the right submission, so a field that only the left
    // form had is not listed. A field without an answer on one side shows null there and counts as
    // changed when the other side has a value.
    for (const Json& field : (*right)["formSnapshot"]["fields"]) {
        const std::string key = field["fieldKey"];
        const Json leftValue = (*left)["answers"].value(key, Json());
        const Json rightValue = (*right)["answers"].value(key, Json());
        fields.push_back(Json{{"fieldKey", key}, {"label", field["label"]}, {"type", field["type"]},
                              {"leftValue", leftValue}, {"rightValue", rightValue}, {"changed", leftValue != rightValue}});
    }
    return envelopeAnswer(Json{{"left", *left}, {"right", *right}, {"fields", fields}});
}

// Finds the best published score among the user's submissions in this course and reports it as the
// credits. courseSubmit stores no currentPublishedGrade, so a new submission has no score and is
// passed over until a grade is put into the state.
Answer courseCredits(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const std::int64_t courseId = courseCapture(request, 0);
    const Json courses = coursesOf(context, user);
    double best = 0;
    Json bestSubmission;
    for (const Json& s : courses["submissions"]) {
        const Json score = s.value("currentPublishedGrade", Json::object()).value("score", Json());
        // Because of >=, a tie goes to the later submission: scores of 6, 8 and 8 choose the
        // third. It also lets a score of 0 count as a best, which a plain > against the starting 0
        // would miss.
        if (s["courseId"] == courseId && score.is_number() && score.get<double>() >= best) {
            best = score.get<double>();
            bestSubmission = s;
        }
    }
    Json bests = Json::array();
    // Without a graded submission the list of bests stays empty and the credits are 0.
    if (!bestSubmission.is_null()) {
        bests.push_back(Json{{"stageId", 4}, {"assignmentId", 7}, {"effectiveCredits", best},
                             {"bestSubmissionId", bestSubmission["submissionId"]}, {"bestTermId", bestSubmission["termId"]}});
    }
    return envelopeAnswer(Json{{"courseCredits", best},
                               {"totalCredits", best},
                               {"stages", Json::array({Json{{"stageId", 4}, {"stageName", "第一阶"}, {"effectiveCredits", best}}})},
                               {"assignmentBests", bests}});
}

Answer courseCreditLogs(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    return coursePage(request, coursesOf(context, user)["creditLogs"]);
}

// Uses up one planned drop and says whether there was one. The test and the decrement share one
// update, so the count goes down by one per dropped answer and stops at 0.
bool courseDropsAnswer(ServiceContext& context) {
    return context.state.update("course_faults", [](Json& faults) {
        if (!faults.is_object() || faults.value("dropAnswers", 0) <= 0) {
            return false;
        }
        faults["dropAnswers"] = faults["dropAnswers"].get<int>() - 1;
        return true;
    });
}

// Checks the body, then looks for a resend, checks the submission and stores it in a single
// update. The order of the checks decides which refusal is given when several apply: unknown
// assignment, changed revision, then missing essay.
Answer courseSubmit(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const std::int64_t courseId = courseCapture(request, 0);
    const std::int64_t assignmentId = courseCapture(request, 1);
    Json body;
    try {
        body = Json::parse(request.body);
    } catch (const std::exception&) {
        return envelopeFailure(400, "请求格式错误", "COURSE_BODY_INVALID");
    }
    // The requestId is what recognises a resend, so a body without it as a string is refused
    // before the state is touched.
    if (!body.is_object() || !body.contains("requestId") || !body["requestId"].is_string()) {
        return envelopeFailure(400, "请求格式错误", "COURSE_BODY_INVALID");
    }
    // The change has to return a Json, so a refusal travels out through this variable while the
    // change returns null. Each refusal returns before the push_back, so a refused request adds no
    // submission.
    std::optional<Answer> refusal;
    const Json created = withCourses(context, user, [&](Json& courses) -> Json {
        // This comes before the other checks, so a resend still gets its stored submission after
        // the assignment's revision has changed, and no second attempt is counted.
        for (const Json& s : courses["submissions"]) {
            if (s["requestId"] == body["requestId"]) {
                return s;  // a resend gets the first answer
            }
        }
        const auto assignment = courseFind(courses["assignments"], [&](const Json& a) { return a["assignmentId"] == assignmentId; });
        if (!assignment) {
            refusal = courseNotFound();
            return Json();
        }
        // A missing assignmentRevision reads as null, differs from the stored number and is
        // refused like an outdated one.
        if (body.value("assignmentRevision", Json()) != (*assignment)["revision"]) {
            refusal = envelopeFailure(409, "作业已更新，请核对后再提交", "COURSE_ASSIGNMENT_REVISION_CHANGED");
            return Json();
        }
        const Json essay = body.value("answers", Json::object()).value("essay", Json());
        if (!essay.is_string() || essay.get<std::string>().empty()) {
            refusal = envelopeFailure(400, "请填写必填项", "TAVIX_FORM_REQUIRED",
                                      Json{{"fieldErrors", Json::array({Json{{"fieldKey", "essay"}, {"code", "TAVIX_FORM_REQUIRED"}}})}});
            return Json();
        }
        // Counted before the new submission is added, hence the + 1: with two earlier ones for the
        // same assignment and term this is attempt 3.
        const auto attempt = courseSelect(courses["submissions"], [&](const Json& s) {
                                 return s["assignmentId"] == assignmentId && s["termId"] == body["termId"];
                             }).size() + 1;
        // The id comes from the length of the list, so the first is "sub-1"; ids stay unique as
        // long as submissions are only appended. The form is copied in as formSnapshot, so
        // courseComparison shows the fields as they were at submission even if the assignment's
        // form changes later.
        Json submission{{"submissionId", "sub-" + std::to_string(courses["submissions"].size() + 1)},
                        {"requestId", body["requestId"]},
                        {"courseId", courseId},
                        {"stageId", (*assignment)["stageId"]},
                        {"termId", body["termId"]},
                        {"assignmentId", assignmentId},
                        {"assignmentName", (*assignment)["assignmentName"]},
                        {"assignmentRevision", body["assignmentRevision"]},
                        {"attemptNo", attempt},
                        {"answers", body["answers"]},
                        {"formSnapshot", (*assignment)["formSchema"]},
                        {"status", "SUBMITTED"},
                        {"submittedAt", courseNow()},
                        // The essay's AI review waits for the consent the course services seed.
                        {"aiConsentId", "c-essay"}};
        courses["submissions"].push_back(submission);
        return submission;
    });
    if (refusal) {
        return *refusal;
    }
    Answer answer = envelopeAnswer(created);
    // Reached only when the submission is stored, whether now or by an earlier request, so
    // refusals do not use up a planned drop. With dropAnswers at 1 the first post is stored but
    // gets no answer, and a resend with the same requestId then gets that submission back.
    if (courseDropsAnswer(context)) {
        answer.wire.dropAfterBytes = 0;
    }
    return answer;
}

// Captures are numbered by the parentheses in each pattern, and the handlers read them by
// position, so adding or removing a group means changing the indexes there. The path ending in
// /submissions/compare also fits the pattern for a single submission, which is listed after it.
const EndpointRegistration courseEndpoints{
    {"GET", "/api/courses/catalog", courseSignedIn(courseCatalog)},
    {"GET", "/api/courses/current-terms", courseSignedIn(courseCurrentTerms)},
    {"GET", "/api/courses/([0-9]+)/overview", courseSignedIn(courseOverview)},
    {"GET", "/api/courses/([0-9]+)/stages/catalog", courseSignedIn(courseStages)},
    {"GET", "/api/courses/([0-9]+)/stages/([0-9]+)/terms", courseSignedIn(courseTerms)},
    {"GET", "/api/courses/([0-9]+)/stages/([0-9]+)/terms/([0-9]+)/overview", courseSignedIn(courseTermOverview)},
    {"GET", "/api/courses/([0-9]+)/stages/([0-9]+)/terms/([0-9]+)/submissions", courseSignedIn(courseTermSubmissions)},
    {"GET", "/api/courses/([0-9]+)/credits/summary", courseSignedIn(courseCredits)},
    {"GET", "/api/courses/([0-9]+)/assignments/([0-9]+)", courseSignedIn(courseAssignment)},
    {"GET", "/api/courses/([0-9]+)/assignments/([0-9]+)/submissions", courseSignedIn(courseAssignmentSubmissions)},
    {"POST", "/api/courses/([0-9]+)/assignments/([0-9]+)/submissions", courseSignedIn(courseSubmit)},
    {"GET", "/api/courses/([0-9]+)/submissions/compare", courseSignedIn(courseComparison)},
    {"GET", "/api/courses/([0-9]+)/submissions/([^/]+)", courseSignedIn(courseSubmission)},
    {"GET", "/api/credits/logs", courseSignedIn(courseCreditLogs)},
};

}  // namespace
}  // namespace verdane::test_service
