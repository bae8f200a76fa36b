// The course services of the signed-in user, kept per user in the state
// document "course_services": service points and their ledger, team summaries
// with submissions, AI feedback cases, course AI consents with quotes, and
// course summaries with their report images. An account seen for the first
// time gets a seed tied to course 12, term 31 of the programme. Pages are
// asked for from 1 and answer "number" from 0; writes are idempotent by
// (user, requestId): a repeated request id gets the first answer back, a
// repeated id with another body a request conflict. Stale versions
// (expectedVersion, If-Match) answer 409. Faults come from route scripts.
#include "access_tokens.h"
#include "endpoint_registry.h"
#include "envelope.h"
#include "practice_state.h"
#include "session_user.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace verdane::test_service {
namespace {

using Json = nlohmann::ordered_json;

// Base of the seeded times, in milliseconds. Ledger entries lie whole hours after it and course
// summaries whole days, so seeded data reads the same on every run. Cases and quotes made later
// take nowMs() instead.
constexpr std::int64_t kCourseServiceSeedTime = 1767225600000;  // 2026-01-01T00:00:00Z
// Shared by the form definitions, the points per term, the course summaries and new submissions,
// so that they all name one course.
constexpr std::int64_t kCourseServiceCourse = 12;
// The term whose forms are listed as available. The older seeded records use term 30 as a literal,
// which keeps them from matching an available entry.
constexpr std::int64_t kCourseServiceTerm = 31;

// The form is plain data in the answers. The "required" flag and the 0 to 200 bounds on hours are
// not applied by courseServiceSubmit, which asks only that "answers" is an object.
Json courseServiceSummarySchema() {
    return Json{{"schemaVersion", 1},
                {"fields", Json::array({Json{{"fieldKey", "work"},
                                             {"label", "What did you do for the team?"},
                                             {"type", "LONG_TEXT"},
                                             {"required", true},
                                             {"sortOrder", 1}},
                                        Json{{"fieldKey", "hours"},
                                             {"label", "Hours served"},
                                             {"type", "INTEGER"},
                                             {"sortOrder", 2},
                                             {"constraints", {{"min", 0}, {"max", 200}}}}})}};
}

// Used for the available entries and for the snapshot inside a submission, so both have the same
// shape and a submission keeps its own copy of the form it answered.
Json courseServiceDefinition(std::int64_t summaryId, const std::string& name) {
    return Json{{"summaryId", summaryId},
                {"courseId", kCourseServiceCourse},
                {"name", name},
                {"description", "Tell the course team how you served this term."},
                {"formSchema", courseServiceSummarySchema()}};
}

// Each consent starts at version 1, and confirm and decline raise it by one. The target id is
// derived from the consent id: "c-essay" gives "target-c-essay".
Json courseServiceConsent(const std::string& id, const std::string& taskType, const std::string& status,
                          const std::string& title) {
    return Json{{"consentId", id}, {"taskType", taskType},  {"targetId", "target-" + id}, {"status", status},
                {"title", title},  {"version", 1},          {"requiredVipLevel", 0},      {"agentName", "Course tutor"}};
}

// These figures agree with other seeded values: 5 submissions and 18 check-in records make the
// summary's recordCount of 23, and 7.5 is the points total of course 12, term 31. Change them
// together.
Json courseServiceMetrics() {
    return Json::array({Json{{"key", "assignmentSubmissions"}, {"value", 5}},
                        Json{{"key", "submittedAssignments"}, {"value", 2}},
                        Json{{"key", "checkinRecords"}, {"value", 18}},
                        Json{{"key", "checkinDays"}, {"value", 12}},
                        Json{{"key", "servicePoints"}, {"value", 7.5}}});
}

// The text names img-1 through the attachment scheme, while img-2 appears only in the image list
// and the second picture in the text is an outside address. Only ids in "images" can be fetched
// through courseServiceImage, so an attachment added to the text must be listed there too.
Json courseServiceCourseSummary(const std::string& id, std::int64_t termId, const std::string& title,
                                const std::string& publication) {
    // The day counts use LL because 90 * 86400000 is 7776000000, more than a 32-bit int holds. The
    // term thus ends on 2026-04-01 and the summary is published a day later.
    return Json{{"summaryId", id},
                {"courseId", kCourseServiceCourse},
                {"termId", termId},
                {"title", title},
                {"courseName", "Foundations of practice"},
                {"sourceType", "TERM"},
                {"stageName", "Foundations"},
                {"termName", "Spring term"},
                {"rangeMode", "ENTIRE_TERM"},
                {"startAt", kCourseServiceSeedTime},
                {"endAt", kCourseServiceSeedTime + 90LL * 86400000},
                {"recordCount", 23},
                {"publicationStatus", publication},
                {"status", "SUCCEEDED"},
                {"publishedAt", kCourseServiceSeedTime + 91LL * 86400000},
                {"aiAssisted", true},
                {"content",
                 "## What went well\n\nYou kept a steady rhythm of **check-ins** and wrote two thoughtful essays.\n\n"
                 "![Weekly rhythm](attachment:img-1)\n\n"
                 "1. Keep the morning review.\n2. Share one insight a week.\n\n"
                 "- Patience grew\n- Focus held\n\n![Outside](https://example.com/outside.png)\n"},
                {"statistics", {{"metrics", courseServiceMetrics()}}},
                {"images", Json::array({Json{{"mediaId", "img-1"}}, Json{{"mediaId", "img-2"}},
                                        Json{{"mediaId", "cert"}}})},
                {"certificateMediaId", "cert"}};
}

// The starting records are chosen to reach different branches of the handlers: one open and one
// closed form, a reviewed submission, and consents in three states. Only "c-essay" awaits
// confirmation, so it is the only one that can be quoted, confirmed or declined.
Json courseServiceSeed() {
    // Summary 7 accepts a submission. Summary 8 has canSubmit false and makes courseServiceSubmit
    // answer 422.
    const Json available = Json::array(
        {Json{{"definition", courseServiceDefinition(7, "Volunteer reflection")},
              {"termId", kCourseServiceTerm},
              {"termName", "Spring term"},
              {"canSubmit", true}},
         Json{{"definition", courseServiceDefinition(8, "Mentor report")},
              {"termId", kCourseServiceTerm},
              {"termName", "Spring term"},
              {"canSubmit", false},
              {"unavailableReason", "尚未到开放时间，请在开放后填写。"}}});
    // The user id stays null here because the seed is built without knowing the user;
    // courseServiceOfUser fills it in. Summary 9 in term 30 matches no available entry, so this
    // record can be read but not written again.
    const Json reviewed{{"submissionId", "ts-reviewed"},
                        {"userId", nullptr},
                        {"summaryId", 9},
                        {"termId", 30},
                        {"courseId", kCourseServiceCourse},
                        {"status", "REVIEWED"},
                        {"version", 2},
                        {"answers", {{"work", "Hosted the weekly circle."}, {"hours", 12}}},
                        {"definitionSnapshot", courseServiceDefinition(9, "Winter service")},
                        {"feedback", "Thank you for **hosting** every week."},
                        {"servicePoints", 5}};
    // The ledger is newest first and adds up to the points total: 17.5 + 0 - 5 = 12.5. Every
    // top-level key the handlers use must exist here, even when empty: an ordered_json object
    // keeps its members in a vector, so adding a key later through own["..."] could move the
    // others and break pointers a handler holds.
    return Json{
        {"points", {{"total", 12.5}, {"courseTerms", Json::array({Json{{"courseId", kCourseServiceCourse},
                                                                        {"termId", kCourseServiceTerm},
                                                                        {"total", 7.5}}})}}},
        {"ledger", Json::array({Json{{"entryId", "e-3"}, {"delta", -5}, {"sourceType", "MANUAL"},
                                     {"reason", "Correction of a double award"}, {"createdAt", kCourseServiceSeedTime + 7200000}},
                                Json{{"entryId", "e-2"}, {"delta", 0}, {"sourceType", "PLATFORM_FEEDBACK"},
                                     {"reason", "Report acknowledged"}, {"createdAt", kCourseServiceSeedTime + 3600000}},
                                Json{{"entryId", "e-1"}, {"delta", 17.5}, {"sourceType", "TEAM_SUMMARY"},
                                     {"reason", "Winter service reviewed"}, {"createdAt", kCourseServiceSeedTime}}})},
        {"available", available},
        {"submissions", Json::array({reviewed})},
        {"cases", Json::array()},
        {"requests", Json::object()},
        {"consents", Json::array({courseServiceConsent("c-essay", "ASSIGNMENT", "AWAITING_CONFIRMATION", "Essay review"),
                                  courseServiceConsent("c-summary", "PERIOD_SUMMARY", "RUNNING", "Spring summary"),
                                  courseServiceConsent("c-old", "ASSIGNMENT", "SUCCEEDED", "Reflection review")})},
        {"quotes", Json::object()},
        {"balance", 20},
        {"courseSummaries",
         Json::array({courseServiceCourseSummary("cs-1", kCourseServiceTerm, "Your spring practice", "PUBLISHED"),
                      courseServiceCourseSummary("cs-draft", kCourseServiceTerm, "Not yet sent", "DRAFT"),
                      courseServiceCourseSummary("cs-winter", 30, "Your winter practice", "LEGACY_VISIBLE")})}};
}

// The one way the handlers reach stored data. It makes sure the user has a record, then passes
// that record by reference to `change`, whose edits go straight into the document and whose result
// is returned. Reads go through update as well, because the first request of a user, even a GET,
// has to write the seed. Pointers into the record belong inside the callback.
template <typename Change>
auto courseServiceOfUser(ServiceContext& context, const std::string& user, Change change) {
    return context.state.update("course_services", [&](Json& document) {
        // Anything but an object is dropped for an empty one, since looking up a user by name in
        // an array, for instance, would throw.
        if (!document.is_object()) {
            document = Json::object();
        }
        // The seed is stored once per user. Later requests find the key and keep what earlier
        // writes left there.
        if (!document.contains(user)) {
            Json seed = courseServiceSeed();
            // Every seeded submission gets its owner before the record is stored, so no answer
            // shows the null placeholder.
            for (Json& submission : seed["submissions"]) {
                submission["userId"] = user;
            }
            document[user] = std::move(seed);
        }
        return change(document[user]);
    });
}

// Wraps a handler of three arguments into one of two by resolving the user first, so a handler
// runs only with a signed-in user and need not check again. The lambda has no declared return
// type, so the handler must return the same type as refusedSession.
template <typename Handler>
EndpointHandler courseServiceSignedIn(Handler handler) {
    return [handler](const ServiceRequest& request, ServiceContext& context) {
        const auto user = sessionUser(request);
        if (!user) {
            return refusedSession(request);
        }
        return handler(request, context, *user);
    };
}

// Reads a whole number or gives the fallback, and never throws. "12" gives 12; "12a" stops after
// two of three characters and gives the fallback; empty text and a value too large for long long
// make stoll throw and end there too.
std::int64_t courseServiceNumber(const std::string& text, std::int64_t fallback) {
    try {
        std::size_t used = 0;
        const long long value = std::stoll(text, &used);
        return used == text.size() ? value : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

// One page of `items`; pages asked for from 1, numbered from 0 in the answer.
Answer courseServicePage(const ServiceRequest& request, const Json& items, std::int64_t defaultSize) {
    // Text that is not a number takes the default, so "page=abc" answers the first page, while a
    // readable "page=0" is refused below.
    const std::int64_t page = courseServiceNumber(request.param("page"), 1);
    const std::int64_t size = courseServiceNumber(request.param("size"), defaultSize);
    // This has to come before the page count, which divides by size.
    if (page < 1 || size < 1 || size > 100) {
        return envelopeFailure(400, "分页参数错误", "COURSE_PAGE_INVALID");
    }
    const auto total = static_cast<std::int64_t>(items.size());
    // Rounds up: 3 items at size 2 give (3 + 1) / 2 = 2 pages. An empty list would give 0, and the
    // lower bound of 1 lets its first page count as the last.
    const std::int64_t pages = std::max<std::int64_t>(1, (total + size - 1) / size);
    Json content = Json::array();
    // With 3 items, page 2 of size 2 runs from 2 to min(3, 4) and yields one item. A page past the
    // end starts beyond total and yields an empty content with "last" true, not an error.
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

// Gives nothing for text that fails to parse, an empty body included, and for valid JSON that is
// not an object. Callers can therefore use value() on the result, which throws on other JSON
// types.
std::optional<Json> courseServiceBody(const ServiceRequest& request) {
    try {
        Json body = Json::parse(request.body);
        if (body.is_object()) {
            return body;
        }
    } catch (const Json::parse_error&) {
    }
    return std::nullopt;
}

// Returns the first item whose `key` equals `id`, or null. An item without the key compares as
// JSON null rather than throwing. The pointer leads into the array itself, so writes through it
// are stored, and it is no longer valid once that array grows.
Json* courseServiceFind(Json& items, const char* key, const Json& id) {
    for (Json& item : items) {
        if (item.value(key, Json()) == id) {
            return &item;
        }
    }
    return nullptr;
}

// The first answer of a request id, or a conflict when the same id came with another body.
std::optional<Answer> courseServiceReplay(Json& own, const std::string& requestId, const Json& body) {
    // contains() is asked first because operator[] on a mutable object would add an empty entry
    // for an unknown id. Submit, report and confirm share this one map, so a request id has to be
    // unique across all three.
    if (!own["requests"].contains(requestId)) {
        return std::nullopt;
    }
    const Json& first = own["requests"][requestId];
    // ordered_json compares objects member by member in order, so a repeat must send its keys in
    // the same order to count as the same body.
    if (first["body"] != body) {
        return envelopeFailure(409, "请求编号已用于另一份内容", "COURSE_SERVICE_REQUEST_CONFLICT");
    }
    // This is the stored answer, not the current state: if the record has moved on since, a repeat
    // still sees what the first call returned.
    return envelopeAnswer(first["answer"]);
}

// Handlers call this as their last step, after all checks, so failures are not remembered and a
// refused request id may be used again with a corrected body. The new entry goes into "requests",
// which leaves a reference to a submission or consent passed as `answer` valid.
Answer courseServiceRemember(Json& own, const std::string& requestId, const Json& body, const Json& answer) {
    own["requests"][requestId] = Json{{"body", body}, {"answer", answer}};
    return envelopeAnswer(answer);
}

// No handler here changes the points, the ledger or the balance, so they keep their seeded values
// whatever the user submits or confirms.
Answer courseServicePoints(const ServiceRequest&, ServiceContext& context, const std::string& user) {
    return courseServiceOfUser(context, user, [](Json& own) { return envelopeAnswer(own["points"]); });
}

Answer courseServiceLedger(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    return courseServiceOfUser(context, user, [&](Json& own) { return courseServicePage(request, own["ledger"], 20); });
}

// Adds the id of the user's submission to each available form that has one, matched by summary and
// term. After a first write to summary 7 in term 31 its entry carries "ts-7-31", while summary 8
// has no submissionId at all.
Answer courseServiceAvailable(const ServiceRequest&, ServiceContext& context, const std::string& user) {
    return courseServiceOfUser(context, user, [](Json& own) {
        // A copy, so the added ids appear only in the answer and are worked out again each time
        // instead of being stored in "available".
        Json list = own["available"];
        for (Json& entry : list) {
            const Json summaryId = entry["definition"]["summaryId"];
            for (const Json& submission : own["submissions"]) {
                if (submission["summaryId"] == summaryId && submission["termId"] == entry["termId"]) {
                    entry["submissionId"] = submission["submissionId"];
                }
            }
        }
        return envelopeAnswer(list);
    });
}

// Submit puts new records at the front, so page 1 starts with the one created last; updating a
// record does not move it.
Answer courseServiceSubmissions(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    return courseServiceOfUser(context, user,
                               [&](Json& own) { return courseServicePage(request, own["submissions"], 20); });
}

Answer courseServiceSubmission(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const std::string id = practice::decodedSegment(request.captures.at(0));
    return courseServiceOfUser(context, user, [&](Json& own) {
        const Json* found = courseServiceFind(own["submissions"], "submissionId", id);
        return found ? envelopeAnswer(*found) : envelopeFailure(404, "服务总结不存在", "TEAM_SUMMARY_NOT_FOUND");
    });
}

// Creates or updates the submission of one form in one term. Checks run in a fixed order: body,
// repeated request, known form, open form, expected version. Nothing is written until all have
// passed.
Answer courseServiceSubmit(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    // The route lets only digits through, so -1 arises only when the number is too large. It
    // matches no entry and ends in the 404 below.
    const std::int64_t summaryId = courseServiceNumber(request.captures.at(0), -1);
    const std::int64_t termId = courseServiceNumber(request.captures.at(1), -1);
    const std::optional<Json> body = courseServiceBody(request);
    // value() with a null default turns a missing field into a failed type check. The reads with
    // [] further down rely on this, because operator[] on a const object requires the key to
    // exist.
    if (!body || !body->value("requestId", Json()).is_string() || !body->value("answers", Json()).is_object() ||
        !body->value("expectedVersion", Json()).is_number()) {
        return envelopeFailure(400, "参数错误", "TEAM_SUMMARY_INVALID");
    }
    const std::string requestId = (*body)["requestId"];
    return courseServiceOfUser(context, user, [&](Json& own) {
        // Must come before the version check. A first write with expectedVersion 0 leaves version
        // 1, so the same request sent again would otherwise be refused as stale.
        if (auto replay = courseServiceReplay(own, requestId, *body)) {
            return *replay;
        }
        Json* entry = nullptr;
        for (Json& each : own["available"]) {
            if (each["definition"]["summaryId"] == summaryId && each["termId"] == termId) {
                entry = &each;
            }
        }
        if (!entry) {
            return envelopeFailure(404, "服务总结不存在", "TEAM_SUMMARY_NOT_FOUND");
        }
        if (!entry->value("canSubmit", false)) {
            return envelopeFailure(422, "服务总结尚未开放", "TEAM_SUMMARY_CLOSED");
        }
        Json* submission = nullptr;
        for (Json& each : own["submissions"]) {
            if (each["summaryId"] == summaryId && each["termId"] == termId) {
                submission = &each;
            }
        }
        // No submission counts as version 0, so a first write has to send expectedVersion 0. Both
        // sides are compared as double, so 1 and 1.0 are equal, while 1.5 matches no version.
        const double current = submission ? (*submission)["version"].get<double>() : 0;
        if ((*body)["expectedVersion"].get<double>() != current) {
            return envelopeFailure(409, "服务总结已有更新的版本", "TEAM_SUMMARY_VERSION_CONFLICT");
        }
        // Only the exact text "SUBMIT" submits; a missing action or any other text saves a draft.
        const std::string status = (*body).value("action", "") == "SUBMIT" ? "SUBMITTED" : "DRAFT";
        if (!submission) {
            // Starts at version 0 with empty answers because the lines after this block set
            // status, version and answers for new and existing records alike; a new one is stored
            // as version 1. The id is built from summary and term, for example "ts-7-31", which is
            // unique since there is one record for each pair.
            own["submissions"].insert(own["submissions"].begin(),
                                      Json{{"submissionId", "ts-" + std::to_string(summaryId) + "-" +
                                                                std::to_string(termId)},
                                           {"userId", user},
                                           {"summaryId", summaryId},
                                           {"termId", termId},
                                           {"courseId", kCourseServiceCourse},
                                           {"status", status},
                                           {"version", 0},
                                           {"answers", Json::object()},
                                           {"definitionSnapshot", (*entry)["definition"]}});
            // Taken again after the insert, since the new record sits at the front. `entry` stays
            // valid because it points into "available", which did not change.
            submission = &own["submissions"][0];
        }
        (*submission)["status"] = status;
        (*submission)["version"] = static_cast<std::int64_t>(current) + 1;
        (*submission)["answers"] = (*body)["answers"];
        return courseServiceRemember(own, requestId, *body, *submission);
    });
}

Answer courseServiceTarget(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const std::string invocation = request.param("invocationId");
    const std::string conversation = request.param("conversationId");
    // True when both are empty or both are given, so exactly one of the two ids is accepted.
    if (invocation.empty() == conversation.empty()) {
        return envelopeFailure(400, "需要一个回复编号", "AI_FEEDBACK_TARGET_INVALID");
    }
    // The record itself is not used, but going through courseServiceOfUser still creates it for a
    // new user.
    return courseServiceOfUser(context, user, [&](Json&) {
        // rfind with position 0 tests only the start of the text. "inv-course-4" belongs to the
        // course and needs consent; any other invocation, and every conversation, falls to the
        // platform.
        const bool course = invocation.rfind("inv-course", 0) == 0;
        Json target{{"responsibility", course ? "COURSE" : "PLATFORM"}, {"courseContextConsentRequired", course}};
        if (course) {
            target["courseName"] = "Foundations of practice";
        }
        return envelopeAnswer(target);
    });
}

Answer courseServiceReport(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const std::optional<Json> body = courseServiceBody(request);
    // The order matters: the complaint is read as a string only after its type is known, since get
    // would throw on another type. The limit counts bytes, so Chinese text at three bytes a
    // character in UTF-8 reaches 20000 after 6666 characters.
    if (!body || !body->value("requestId", Json()).is_string() || !body->value("complaint", Json()).is_string() ||
        (*body)["complaint"].get<std::string>().empty() || (*body)["complaint"].get<std::string>().size() > 20000) {
        return envelopeFailure(400, "参数错误", "AI_FEEDBACK_INVALID");
    }
    const std::string requestId = (*body)["requestId"];
    return courseServiceOfUser(context, user, [&](Json& own) {
        // Comes before the search for duplicates, because a repeated report would otherwise
        // collide with the open case it created itself.
        if (auto replay = courseServiceReplay(own, requestId, *body)) {
            return *replay;
        }
        for (const Json& open : own["cases"]) {
            // contains() guards each comparison: a field the body lacks must not be read with [],
            // and two reports that both lack an id must not count as being about the same answer.
            const bool sameAnswer = (body->contains("invocationId") && open.value("invocationId", Json()) == (*body)["invocationId"]) ||
                                    (body->contains("conversationId") && open.value("conversationId", Json()) == (*body)["conversationId"]);
            // Only an open case blocks a new report on the same answer. No handler here closes a
            // case, so one stays open once created.
            if (sameAnswer && open["status"] == "OPEN") {
                return envelopeFailure(409, "这条回复已有待处理的报告", "AI_FEEDBACK_DUPLICATE");
            }
        }
        // Cases are never removed, so their count plus one is a free number: the first is
        // "case-1", the second "case-2".
        Json created{{"caseId", "case-" + std::to_string(own["cases"].size() + 1)},
                     {"userId", user},
                     {"version", 1},
                     {"complaint", (*body)["complaint"]},
                     {"status", "OPEN"},
                     {"createdAt", nowMs()}};
        // Copies only the ids that were sent, so a case has no key for a missing one rather than a
        // null.
        for (const char* key : {"invocationId", "conversationId"}) {
            if (body->contains(key)) {
                created[key] = (*body)[key];
            }
        }
        // Inserted at the front, so the case list is newest first. The array takes a copy, and
        // `created` can still be stored as the answer.
        own["cases"].insert(own["cases"].begin(), created);
        return courseServiceRemember(own, requestId, *body, created);
    });
}

Answer courseServiceCases(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    return courseServiceOfUser(context, user, [&](Json& own) { return courseServicePage(request, own["cases"], 20); });
}

Answer courseServiceCase(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const std::string id = practice::decodedSegment(request.captures.at(0));
    return courseServiceOfUser(context, user, [&](Json& own) {
        const Json* found = courseServiceFind(own["cases"], "caseId", id);
        return found ? envelopeAnswer(*found) : envelopeFailure(404, "报告不存在", "AI_FEEDBACK_NOT_FOUND");
    });
}

// Here the default page size is 30, where the other lists use 20.
Answer courseServiceConsents(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    return courseServiceOfUser(context, user,
                               [&](Json& own) { return courseServicePage(request, own["consents"], 30); });
}

// Shared by read, quote, confirm and decline so that an unknown consent looks the same in all
// four.
Answer courseServiceConsentNotFound() { return envelopeFailure(404, "服务邀请不存在", "COURSE_AI_CONSENT_NOT_FOUND"); }

Answer courseServiceConsentRead(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const std::string id = practice::decodedSegment(request.captures.at(0));
    return courseServiceOfUser(context, user, [&](Json& own) {
        const Json* found = courseServiceFind(own["consents"], "consentId", id);
        return found ? envelopeAnswer(*found) : courseServiceConsentNotFound();
    });
}

// Makes a new quote on every call and keeps it for confirm to look up by id. It takes no request
// id and leaves the consent as it is, so asking twice gives two quotes.
Answer courseServiceQuote(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const std::string id = practice::decodedSegment(request.captures.at(0));
    return courseServiceOfUser(context, user, [&](Json& own) {
        const Json* consent = courseServiceFind(own["consents"], "consentId", id);
        if (!consent) {
            return courseServiceConsentNotFound();
        }
        if ((*consent)["status"] != "AWAITING_CONFIRMATION") {
            return envelopeFailure(409, "服务已确认", "COURSE_AI_ALREADY_CONFIRMED");
        }
        const double balance = own["balance"].get<double>();
        // Quotes are never deleted, so the running count keeps ids apart: "q-c-essay-1", then
        // "q-c-essay-2". A quote lasts 600000 ms, ten minutes. A low balance does not stop it but
        // shows as sufficientBalance false; the seeded 20 covers the maximum of 12.5.
        const Json quote{{"quoteId", "q-" + id + "-" + std::to_string(own["quotes"].size() + 1)},
                         {"expiresAt", nowMs() + 600000},
                         {"version", (*consent)["version"]},
                         {"price",
                          {{"minimumCharge", 2}, {"maximumCharge", 12.5}, {"availableBalance", balance},
                           {"sufficientBalance", balance >= 12.5}}},
                         {"consent", *consent}};
        own["quotes"][quote["quoteId"].get<std::string>()] = quote;
        return envelopeAnswer(quote);
    });
}

// Takes a consent from AWAITING_CONFIRMATION to PENDING and raises its version. The body is
// checked outside the state update, everything that depends on stored data inside it, and the
// consent changes only after the last check.
Answer courseServiceConfirm(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const std::string id = practice::decodedSegment(request.captures.at(0));
    const std::optional<Json> body = courseServiceBody(request);
    if (!body || !body->value("requestId", Json()).is_string() || !body->value("quoteId", Json()).is_string()) {
        return envelopeFailure(400, "参数错误", "COURSE_AI_CONFIRM_INVALID");
    }
    const std::string requestId = (*body)["requestId"];
    return courseServiceOfUser(context, user, [&](Json& own) {
        // Has to precede the status check: after a successful confirm the consent is PENDING, and
        // a repeat would get "already confirmed" instead of its first answer.
        if (auto replay = courseServiceReplay(own, requestId, *body)) {
            return *replay;
        }
        Json* consent = courseServiceFind(own["consents"], "consentId", id);
        if (!consent) {
            return courseServiceConsentNotFound();
        }
        if ((*consent)["status"] != "AWAITING_CONFIRMATION") {
            return envelopeFailure(409, "服务已确认", "COURSE_AI_ALREADY_CONFIRMED");
        }
        const std::string quoteId = (*body)["quoteId"];
        // contains() comes first so that an unknown id neither adds an empty quote nor reaches the
        // read of expiresAt. Unknown and expired quotes get the same answer, and a quote is
        // already expired at the exact millisecond of expiresAt.
        if (!own["quotes"].contains(quoteId) || own["quotes"][quoteId]["expiresAt"].get<std::int64_t>() <= nowMs()) {
            return envelopeFailure(409, "报价已过期", "COURSE_AI_QUOTE_EXPIRED");
        }
        const Json& quote = own["quotes"][quoteId];
        // The version in the body is compared with the consent as it is now. A missing version
        // becomes null and counts as a conflict.
        if ((*body).value("version", Json()) != (*consent)["version"]) {
            return envelopeFailure(409, "服务已变化", "COURSE_AI_CONSENT_VERSION_CONFLICT");
        }
        const Json accepted = (*body).value("maximumAcceptedCharge", Json());
        // The caller must accept at least the quoted maximum: 12 is refused against 12.5, and 12.5
        // passes. A missing or non-numeric amount is refused the same way.
        if (!accepted.is_number() || accepted.get<double>() < quote["price"]["maximumCharge"].get<double>()) {
            return envelopeFailure(409, "费用已变化", "COURSE_AI_PRICE_CHANGED");
        }
        // The balance is read again here instead of trusting sufficientBalance, which records only
        // what held when the quote was made.
        if (own["balance"].get<double>() < quote["price"]["maximumCharge"].get<double>()) {
            return envelopeFailure(409, "点数不足", "COURSE_AI_INSUFFICIENT_BALANCE");
        }
        (*consent)["status"] = "PENDING";
        (*consent)["version"] = (*consent)["version"].get<std::int64_t>() + 1;
        return courseServiceRemember(own, requestId, *body, *consent);
    });
}

// Unlike confirm it takes no request id: the version arrives in If-Match, and the DECLINED status
// itself makes a repeat harmless.
Answer courseServiceDecline(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const std::string id = practice::decodedSegment(request.captures.at(0));
    const std::string ifMatch = request.header("if-match");
    if (ifMatch.empty() || !request.body.empty()) {
        return envelopeFailure(400, "需要 If-Match 且不带正文", "COURSE_AI_DECLINE_INVALID");
    }
    return courseServiceOfUser(context, user, [&](Json& own) {
        Json* consent = courseServiceFind(own["consents"], "consentId", id);
        if (!consent) {
            return courseServiceConsentNotFound();
        }
        // Comes before the version check on purpose. Declining version 1 leaves version 2, so a
        // repeat still carrying If-Match 1 would otherwise get a 409.
        if ((*consent)["status"] == "DECLINED") {
            return envelopeAnswer(*consent);
        }
        if ((*consent)["status"] != "AWAITING_CONFIRMATION") {
            return envelopeFailure(409, "服务已确认", "COURSE_AI_ALREADY_CONFIRMED");
        }
        // The header must be the bare number. A quoted "1" does not parse and becomes -1, which
        // never equals a version, since versions start at 1 and only rise.
        if (courseServiceNumber(ifMatch, -1) != (*consent)["version"].get<std::int64_t>()) {
            return envelopeFailure(409, "服务已变化", "COURSE_AI_CONSENT_VERSION_CONFLICT");
        }
        (*consent)["status"] = "DECLINED";
        (*consent)["version"] = (*consent)["version"].get<std::int64_t>() + 1;
        return envelopeAnswer(*consent);
    });
}

// There is no filter on publicationStatus, so the draft "cs-draft" is listed beside the published
// and the legacy summary.
Answer courseServiceSummaries(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    return courseServiceOfUser(context, user,
                               [&](Json& own) { return courseServicePage(request, own["courseSummaries"], 20); });
}

Answer courseServiceSummaryRead(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const std::string id = practice::decodedSegment(request.captures.at(0));
    return courseServiceOfUser(context, user, [&](Json& own) {
        const Json* found = courseServiceFind(own["courseSummaries"], "summaryId", id);
        return found ? envelopeAnswer(*found) : envelopeFailure(404, "总结不存在", "COURSE_SUMMARY_NOT_FOUND");
    });
}

// A PNG of `width` × `height` pixels: a soft gradient in the tint of `seed`.
std::string courseServicePng(int width, int height, unsigned seed) {
    // Appends one PNG chunk: length, type, data, checksum, with both numbers high byte first. The
    // length counts the data alone, while the CRC covers type and data, which is why the two are
    // joined before it is computed.
    const auto chunk = [](std::string& out, const char* type, const std::string& data) {
        const auto put32 = [&out](std::uint32_t value) {
            for (int shift = 24; shift >= 0; shift -= 8) {
                out.push_back(static_cast<char>((value >> shift) & 0xFF));
            }
        };
        put32(static_cast<std::uint32_t>(data.size()));
        const std::string typed = std::string(type) + data;
        out += typed;
        put32(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
    };
    std::string raw;
    for (int y = 0; y < height; ++y) {
        // PNG expects a filter byte before each row; 0 means the row is stored as it is. A 360 ×
        // 240 image thus has 240 * (1 + 3 * 360) = 259440 raw bytes.
        raw.push_back('\0');
        for (int x = 0; x < width; ++x) {
            // The constants keep every channel below 256: red reaches at most 80 + 119 + 39 = 238,
            // green 219 and blue 189. Red grows with x and green with y, while the seed shifts
            // only red and blue.
            raw.push_back(static_cast<char>(80 + (x * 120) / width + (seed * 37) % 40));
            raw.push_back(static_cast<char>(120 + (y * 100) / height));
            raw.push_back(static_cast<char>(100 + (seed * 53) % 90));
        }
    }
    // compressBound gives the worst-case size for the buffer. compress then sets packedSize to the
    // bytes really written, and the resize cuts the unused tail that would otherwise end up in
    // IDAT.
    uLongf packedSize = compressBound(raw.size());
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    packed.resize(packedSize);
    std::string header;
    for (const std::uint32_t value : {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            header.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    }
    // Completes the 13 bytes of IHDR after width and height: 8 bits a channel and colour type 2,
    // RGB, to match the three bytes written per pixel. The explicit length is needed because the
    // text contains zero bytes, at which a plain C string would end.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}

// Answers the PNG bytes directly with their content type instead of an envelope; only the 404 is
// enveloped.
Answer courseServiceImage(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const std::string summaryId = practice::decodedSegment(request.captures.at(0));
    const std::string imageId = practice::decodedSegment(request.captures.at(1));
    return courseServiceOfUser(context, user, [&](Json& own) {
        const Json* summary = courseServiceFind(own["courseSummaries"], "summaryId", summaryId);
        // The image must be listed in this very summary. The cast is needed because
        // courseServiceFind takes a mutable reference; `own` is mutable itself and nothing is
        // written through the result.
        if (!summary || !courseServiceFind(const_cast<Json&>((*summary)["images"]), "mediaId", imageId)) {
            return envelopeFailure(404, "图片不存在", "COURSE_SUMMARY_IMAGE_NOT_FOUND");
        }
        Answer answer;
        answer.contentType = "image/png";
        const bool certificate = imageId == "cert";
        // The seed comes from the image id, so one id gives the same picture throughout a run
        // while different ids usually differ in tint. std::hash promises equal results only within
        // one run, so tests should not compare these bytes with stored ones.
        answer.body = courseServicePng(certificate ? 420 : 360, certificate ? 300 : 240,
                                       static_cast<unsigned>(std::hash<std::string>{}(imageId) % 97));
        return answer;
    });
}

// Each handler reads its captures by position, so the groups in a path must keep their order:
// summary before term, summary before image. The path "/api/ai-feedback/target" also fits the
// pattern for a single case and stands ahead of it; keep that order unless matching is known not
// to depend on it.
const EndpointRegistration courseServiceEndpoints{
    {"GET", "/api/service-points", courseServiceSignedIn(courseServicePoints)},
    {"GET", "/api/service-points/entries", courseServiceSignedIn(courseServiceLedger)},
    {"GET", "/api/team-summaries", courseServiceSignedIn(courseServiceAvailable)},
    {"GET", "/api/team-summaries/submissions", courseServiceSignedIn(courseServiceSubmissions)},
    {"GET", "/api/team-summaries/submissions/([^/]+)", courseServiceSignedIn(courseServiceSubmission)},
    {"POST", "/api/team-summaries/([0-9]+)/terms/([0-9]+)/submission", courseServiceSignedIn(courseServiceSubmit)},
    {"GET", "/api/ai-feedback/target", courseServiceSignedIn(courseServiceTarget)},
    {"GET", "/api/ai-feedback", courseServiceSignedIn(courseServiceCases)},
    {"POST", "/api/ai-feedback", courseServiceSignedIn(courseServiceReport)},
    {"GET", "/api/ai-feedback/([^/]+)", courseServiceSignedIn(courseServiceCase)},
    {"GET", "/api/course-ai-consents", courseServiceSignedIn(courseServiceConsents)},
    {"GET", "/api/course-ai-consents/([^/]+)", courseServiceSignedIn(courseServiceConsentRead)},
    {"POST", "/api/course-ai-consents/([^/]+)/quote", courseServiceSignedIn(courseServiceQuote)},
    {"POST", "/api/course-ai-consents/([^/]+)/confirm", courseServiceSignedIn(courseServiceConfirm)},
    {"POST", "/api/course-ai-consents/([^/]+)/decline", courseServiceSignedIn(courseServiceDecline)},
    {"GET", "/api/course-summaries", courseServiceSignedIn(courseServiceSummaries)},
    {"GET", "/api/course-summaries/([^/]+)", courseServiceSignedIn(courseServiceSummaryRead)},
    {"GET", "/api/course-summaries/([^/]+)/images/([^/]+)", courseServiceSignedIn(courseServiceImage)},
};

}  // namespace
}  // namespace verdane::test_service
