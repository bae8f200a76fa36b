// The Tavix programme and check-ins of the signed-in user, kept per user in
// the shared state documents so that the check-in endpoints can extend them:
//   "tavix_programme":       {userId: {"stages": [stage with assignments],
//                             "submissions": {assignmentId: [submission]}, "creditLogs": [log]}}
//   "tavix_checkins":        {userId: [check-in definition]}
//   "tavix_checkin_records": {userId: [record], newest first}
//   "tavix_tickets":         {userId: [ticket], newest first}
// An account seen for the first time gets a small programme: a flat (v1) and
// a grouped (v2) check-in with two records, and one stage with two graded
// assignments, plus a check-in with paid writing advice and paid feedback and
// no records; the check-ins are programme-wide (scope "GLOBAL").
// Pages are asked from 1 and answer {content, number (from 0), totalPages,
// totalElements, last}. Faults come from route scripts.
#include "access_tokens.h"
#include "checkin_session_endpoints.h"
#include "endpoint_registry.h"
#include "envelope.h"
#include "session_user.h"
#include "tavix_seed.h"

#include <algorithm>
#include <cctype>

namespace verdane::test_service {
namespace {

using Json = nlohmann::ordered_json;

// A fixed base instead of the clock gives each fresh account the same seeded times.
constexpr std::int64_t kTavixSeedTime = 1767225600000;  // 2026-01-01T00:00:00Z

// Version 1 form: a plain list of fields without questions. The daily and the writing check-in
// share it, and the seeded daily record keeps a copy as its snapshot.
Json tavixFlatSchema() {
    return Json{{"schemaVersion", 1},
                {"fields",
                 Json::array({Json{{"fieldKey", "mood"},
                                   {"label", "Mood"},
                                   {"type", "SINGLE_CHOICE"},
                                   {"required", true},
                                   {"sortOrder", 1},
                                   {"constraints",
                                    {{"options", Json::array({Json{{"value", "good"}, {"label", "Good"}},
                                                              Json{{"value", "tired"}, {"label", "Tired"}}})}}}},
                              Json{{"fieldKey", "note"},
                                   {"label", "Note"},
                                   {"type", "LONG_TEXT"},
                                   {"sortOrder", 2},
                                   {"constraints", {{"maxLength", 2000}}}}})}};
}

// Version 2 form: the questions refer to fields by key, so a key used in "fieldKeys" needs its
// entry in "fields". Here "week" groups focus and hours, and "goalQuestion" holds goal alone and
// is therefore listed under "singleFieldQuestionKeys". A braced list of plain strings such as
// {"focus", "hours"} becomes a JSON array, whereas a list of key and value pairs becomes an
// object.
Json tavixGroupedSchema() {
    return Json{
        {"schemaVersion", 2},
        {"fields", Json::array({Json{{"fieldKey", "focus"}, {"label", "Focus"}, {"type", "SHORT_TEXT"}, {"required", true}},
                                Json{{"fieldKey", "hours"},
                                     {"label", "Hours"},
                                     {"type", "INTEGER"},
                                     {"constraints", {{"min", 0}, {"max", 9}}}},
                                Json{{"fieldKey", "goal"}, {"label", "Goal"}, {"type", "GOAL"}}})},
        {"questions", Json::array({Json{{"questionKey", "week"},
                                        {"label", "This week"},
                                        {"description", "What did you work on?"},
                                        {"fieldKeys", {"focus", "hours"}}},
                                   Json{{"questionKey", "goalQuestion"}, {"label", "Goal"}, {"fieldKeys", {"goal"}}}})},
        {"singleFieldQuestionKeys", {"goalQuestion"}}};
}

// Serves both as the form of an assignment and as the snapshot inside each seeded submission, so
// the two agree. The seeded essay text has 27 characters and meets the minimum of 10.
Json tavixAssignmentSchema() {
    return Json{{"schemaVersion", 1},
                {"fields", Json::array({Json{{"fieldKey", "essay"},
                                             {"label", "Essay"},
                                             {"type", "LONG_TEXT"},
                                             {"required", true},
                                             {"constraints", {{"minLength", 10}}}}})}};
}

Json tavixSubmission(std::int64_t assignmentId, const std::string& name, int termId, int attempt, double score) {
    // Assignment, term and attempt together make the id unique: the second attempt at assignment
    // 101 in term 1 is "s-101-1-2".
    const std::string id = "s-" + std::to_string(assignmentId) + "-" + std::to_string(termId) + "-" +
                           std::to_string(attempt);
    // Times and grade ids follow from the attempt number. Attempt 2 at assignment 101 is submitted
    // two hours after the seed time, its grade is published four hours after it, and the grade id
    // is 101 * 100 + 2 = 10102. Grade ids stay distinct between assignments while attempts are
    // below 100.
    return Json{{"submissionId", id},
                {"assignmentId", assignmentId},
                {"assignmentName", name},
                {"stageId", 1},
                {"stageName", "Foundations"},
                {"termId", termId},
                {"termName", "Term " + std::to_string(termId)},
                {"attemptNo", attempt},
                {"answers", {{"essay", "My first essay on practice."}}},
                {"formSnapshot", tavixAssignmentSchema()},
                {"assignmentRevision", 1},
                {"status", "GRADED"},
                {"submittedAt", kTavixSeedTime + attempt * 3600000},
                {"currentPublishedGrade",
                 {{"gradeId", assignmentId * 100 + attempt},
                  {"revisionNo", 1},
                  {"status", "PUBLISHED"},
                  {"source", "AI"},
                  {"score", score},
                  {"publishedAt", kTavixSeedTime + attempt * 7200000}}},
                {"gradeTimeline", Json::array()}};
}

// The stage id is fixed at 1, the only stage tavixSeedProgramme creates. "submitStatus" is GRADED
// because that seed also gives both assignments graded submissions; an assignment added without
// any would need another status.
Json tavixAssignment(std::int64_t id, const std::string& name, int sortOrder, double maxCredits) {
    return Json{{"assignmentId", id},         {"assignmentCode", "A" + std::to_string(id)},
                {"stageId", 1},               {"assignmentName", name},
                {"formSchema", tavixAssignmentSchema()},
                {"maxCredits", maxCredits},   {"sortOrder", sortOrder},
                {"status", "OPEN"},           {"revision", 1},
                {"canSubmit", true},          {"submitStatus", "GRADED"}};
}

// Assignment 102 is stored ahead of 101 although its sortOrder is higher, so the stored order
// differs from the display order and a client has to sort. Submissions are keyed by the assignment
// id as text, because JSON object keys are strings. The scores fit the limits given above them:
// 9.5 of 10 for the essay and 5 of 5.5 for the reflection.
Json tavixSeedProgramme() {
    return Json{{"stages", Json::array({Json{{"stageId", 1},
                                             {"stageCode", "S1"},
                                             {"stageName", "Foundations"},
                                             {"sortOrder", 1},
                                             {"status", "ACTIVE"},
                                             {"revision", 1},
                                             {"assignments", Json::array({tavixAssignment(102, "Reflection", 2, 5.5),
                                                                          tavixAssignment(101, "Essay", 1, 10)})}}})},
                {"submissions",
                 {{"101", Json::array({tavixSubmission(101, "Essay", 1, 1, 8), tavixSubmission(101, "Essay", 1, 2, 9.5)})},
                  {"102", Json::array({tavixSubmission(102, "Reflection", 1, 1, 5)})}}},
                {"creditLogs", Json::array({Json{{"logId", 1},
                                                 {"changeAmount", 9.5},
                                                 {"creditsBefore", 0},
                                                 {"creditsAfter", 9.5},
                                                 {"changeType", "GRADE"},
                                                 {"description", "Essay graded"},
                                                 {"createdAt", kTavixSeedTime}}})}};
}

// Stored out of sortOrder, like the assignments. Where there is a limit, the remaining count is
// the limit less the used count: 3 - 1 = 2 for the daily check-in and 1 - 0 = 1 for the weekly
// one. The unlimited writing check-in carries neither a limit nor a remaining count. Its maximum
// charges are decimal strings, so "0.80" keeps its digits as written.
Json tavixSeedCheckins() {
    return Json::array({Json{{"checkinId", 2},
                             {"checkinCode", "weekly"},
                             {"scope", "GLOBAL"},
                             {"checkinName", "Weekly review"},
                             {"formSchema", tavixGroupedSchema()},
                             {"frequencyUnit", "WEEK"},
                             {"frequencyLimit", 1},
                             {"sortOrder", 2},
                             {"status", "ACTIVE"},
                             {"revision", 1},
                             {"currentPeriodUsed", 0},
                             {"currentPeriodRemaining", 1}},
                        Json{{"checkinId", 1},
                             {"checkinCode", "daily"},
                             {"scope", "GLOBAL"},
                             {"checkinName", "Daily reflection"},
                             {"formSchema", tavixFlatSchema()},
                             {"frequencyUnit", "DAY"},
                             {"frequencyLimit", 3},
                             {"feedbackMode", "OPTIONAL"},
                             {"feedbackPricingType", "FREE"},
                             {"sortOrder", 1},
                             {"status", "ACTIVE"},
                             {"revision", 1},
                             {"currentPeriodUsed", 1},
                             {"currentPeriodRemaining", 2}},
                        Json{{"checkinId", 3},
                             {"checkinCode", "writing"},
                             {"scope", "GLOBAL"},
                             {"checkinName", "Writing practice"},
                             {"description", "Write a short paragraph, ask for advice, then submit."},
                             {"iconKey", "material-symbols:edit_note"},
                             {"iconColor", "#3F7D58"},
                             {"formSchema", tavixFlatSchema()},
                             {"frequencyUnit", "UNLIMITED"},
                             {"feedbackMode", "OPTIONAL"},
                             {"feedbackPricingType", "PAID"},
                             {"feedbackMaximumCharge", "0.80"},
                             {"feedbackAgentId", 1},
                             {"adviceAgentId", 1},
                             {"maxAdviceRounds", 2},
                             {"adviceMaximumCharge", "1.50"},
                             {"sortOrder", 3},
                             {"status", "ACTIVE"},
                             {"revision", 1},
                             {"currentPeriodUsed", 0}}});
}

// Stores the form with the answers, so a later change to the check-in definition leaves the record
// readable against the form it was filled in with. The period key knows only the seeded cases: a
// day key for check-in 1 and a week key for any other id.
Json tavixRecord(const std::string& id, int checkinId, const std::string& name, const Json& schema, Json answers,
                 std::int64_t submittedAt) {
    return Json{{"recordId", id},         {"checkinId", checkinId},        {"checkinName", name},
                {"answers", answers},     {"formSnapshot", schema},        {"definitionRevision", 1},
                {"periodKey", checkinId == 1 ? "D:2026-01-01" : "W:2026-01"},
                {"periodSequence", 1},    {"status", "ACTIVE"},            {"submittedAt", submittedAt}};
}

// Written newest first, as the pages serve the stored order without sorting: r-2 is 86400000 ms,
// one day, later than r-1. Check-in 3 has no entry and so shows the empty case.
Json tavixSeedRecords() {
    return Json::array(
        {tavixRecord("r-2", 2, "Weekly review", tavixGroupedSchema(), {{"focus", "Reading"}, {"hours", 4}},
                     kTavixSeedTime + 86400000),
         tavixRecord("r-1", 1, "Daily reflection", tavixFlatSchema(), {{"mood", "good"}, {"note", "A calm day."}},
                     kTavixSeedTime)});
}

// The user's part of a document, seeded with `seed` when the account is new.
template <typename Seed>
Json& tavixOfUser(Json& document, const std::string& user, Seed seed) {
    // A document that was never written arrives as null and becomes an object here, so the first
    // user can be added.
    if (!document.is_object()) {
        document = Json::object();
    }
    // Only a missing key counts as new. A user whose list is there but empty keeps the empty list
    // and is not seeded again.
    if (!document.contains(user)) {
        document[user] = seed();
    }
    // The reference points into the shared document, so it may be used only inside the update
    // callback, while the state lock is held.
    return document[user];
}

// Goes through update() and not read(), because the first request of a user writes the seed. The
// lambda returns by value, so the copy is made under the lock and the caller can use it freely
// afterwards. Each call raises the version of the document, even when nothing was seeded.
Json tavixProgramme(ServiceContext& context, const std::string& user) {
    return context.state.update("tavix_programme",
                                [&](Json& document) { return tavixOfUser(document, user, tavixSeedProgramme); });
}

// The state lock is not recursive, so this and the two similar helpers must not be called from
// inside an update() or view() callback.
Json tavixCheckins(ServiceContext& context, const std::string& user) {
    return context.state.update("tavix_checkins",
                                [&](Json& document) { return tavixOfUser(document, user, tavixSeedCheckins); });
}

// Records have a document of their own and are seeded separately from the check-ins; an account
// can have one and not yet the other until seedTavixCheckins or a request touches both.
Json tavixRecords(ServiceContext& context, const std::string& user) {
    return context.state.update("tavix_checkin_records",
                                [&](Json& document) { return tavixOfUser(document, user, tavixSeedRecords); });
}

// Turns %XX escapes of a path segment into bytes, so "r%2D1" becomes "r-1". An incomplete or
// non-hexadecimal escape is copied as it stands: "50%" stays "50%". A plus sign stays a plus sign,
// as it means a space only in form-encoded text.
std::string tavixDecoded(const std::string& segment) {
    std::string decoded;
    for (std::size_t i = 0; i < segment.size(); ++i) {
        // The length test needs two characters after the percent sign: in "%2" it compares 2 < 2,
        // fails, and no character past the end is read.
        const bool escape = segment[i] == '%' && i + 2 < segment.size() &&
                            std::isxdigit(static_cast<unsigned char>(segment[i + 1])) &&
                            std::isxdigit(static_cast<unsigned char>(segment[i + 2]));
        if (escape) {
            // Both digits were checked above, so stoi cannot throw here.
            decoded.push_back(static_cast<char>(std::stoi(segment.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            decoded.push_back(segment[i]);
        }
    }
    return decoded;
}

// Text that is not entirely a number counts as absent, so the caller's default applies: "page=abc"
// reads page 1, while "page=0" is a number and is left to the caller's range check.
std::optional<std::int64_t> tavixNumberParam(const ServiceRequest& request, const std::string& name) {
    const std::string text = request.param(name);
    if (text.empty()) {
        return std::nullopt;
    }
    // stoll throws for text without leading digits and for values beyond 64 bits, and stops
    // quietly at the first other character. Comparing the used length refuses the latter, such as
    // "12x".
    try {
        std::size_t used = 0;
        const long long value = std::stoll(text, &used);
        return used == text.size() ? std::optional<std::int64_t>(value) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// One page of `items`; a bad page or size is refused.
Answer tavixPage(const ServiceRequest& request, const Json& items, std::int64_t defaultSize) {
    const std::int64_t page = tavixNumberParam(request, "page").value_or(1);
    const std::int64_t size = tavixNumberParam(request, "size").value_or(defaultSize);
    // Besides refusing odd requests, the lower bound on size keeps the division below from
    // dividing by zero.
    if (page < 1 || size < 1 || size > 500) {
        return envelopeFailure(400, "分页参数错误", "TAVIX_PAGE_INVALID");
    }
    const auto total = static_cast<std::int64_t>(items.size());
    // Rounds up: 41 items at size 20 give (41 + 19) / 20 = 3 pages, and an empty list gives 19 /
    // 20 = 0.
    const std::int64_t pages = (total + size - 1) / size;
    Json content = Json::array();
    // Page 3 of those 41 items runs from 40 up to min(41, 60) and holds one item. A page past the
    // end starts beyond the total, so its content is empty and not an error.
    for (std::int64_t i = (page - 1) * size; i < std::min(total, page * size); ++i) {
        content.push_back(items[static_cast<std::size_t>(i)]);
    }
    // Pages are asked from 1 but answered from 0. "last" uses >= so that page 1 of an empty list,
    // with 0 pages, and a page past the end count as last too.
    return envelopeAnswer(Json{{"content", content},
                               {"number", page - 1},
                               {"totalPages", pages},
                               {"totalElements", total},
                               {"last", page >= pages}});
}

// Wraps a handler that needs a user into the plain endpoint form. The handler runs only when the
// request has a session user; otherwise the refusal is answered and no account gets seeded. The
// handler is captured by copy because the returned function outlives this call.
template <typename Handler>
EndpointHandler tavixSignedIn(Handler handler) {
    return [handler](const ServiceRequest& request, ServiceContext& context) {
        const auto user = sessionUser(request);
        if (!user) {
            return refusedSession(request);
        }
        return handler(request, context, *user);
    };
}

// The code is the same for whatever is missing; `what` changes only the message.
Answer tavixNotFound(const std::string& what) { return envelopeFailure(404, what + "不存在", "TAVIX_NOT_FOUND"); }

// Compares JSON values, so the type matters: the text "101" does not find the number 101. An item
// without the key reads as null and matches no number or text. The result is a copy, which lets
// callers pass a temporary list and keep what was found.
std::optional<Json> tavixFind(const Json& items, const char* key, const Json& id) {
    for (const Json& item : items) {
        if (item.value(key, Json()) == id) {
            return item;
        }
    }
    return std::nullopt;
}

// Gives nullopt for text that is not a whole number, for one beyond 64 bits and for a missing
// capture, since at() throws inside the try block too. Callers treat that like an unknown id and
// answer 404.
std::optional<std::int64_t> tavixIdCapture(const ServiceRequest& request, std::size_t index) {
    try {
        std::size_t used = 0;
        const std::string text = request.captures.at(index);
        const long long value = std::stoll(text, &used);
        return used == text.size() ? std::optional<std::int64_t>(value) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Mixes fixed values with counts taken from the stored documents. The fixed 14.5 credits are the
// best seeded scores added up, 9.5 + 5, and do not follow later changes to the submissions.
Answer tavixOverview(const ServiceRequest&, ServiceContext& context, const std::string& user) {
    const Json programme = tavixProgramme(context, user);
    std::int64_t submissions = 0;
    // Counts attempts, not assignments: the seed has two for 101 and one for 102, so this gives 3,
    // while the number of keys, used for "submittedAssignmentCount", is 2.
    for (const auto& [id, list] : programme["submissions"].items()) {
        submissions += static_cast<std::int64_t>(list.size());
    }
    return envelopeAnswer(Json{{"tavixStudent", true},
                               {"assignmentSubmitEligible", true},
                               {"currentTerm", {{"termId", 1}, {"termName", "Term 1"}, {"startDate", "2026-01-01"}}},
                               {"totalCredits", 14.5},
                               {"enrollments", Json::array()},
                               {"studiedStages", Json::array()},
                               {"submittedAssignmentCount", programme["submissions"].size()},
                               {"assignmentSubmissionCount", submissions},
                               {"checkinRecordCount", tavixRecords(context, user).size()}});
}

// Sends the stages with their assignments in stored order, without sorting by sortOrder.
Answer tavixStages(const ServiceRequest&, ServiceContext& context, const std::string& user) {
    return envelopeAnswer(tavixProgramme(context, user)["stages"]);
}

// Searches the stages in turn and returns a copy of the first match. The id becomes a JSON number
// for the comparison, so it fits the numeric "assignmentId" of the seed.
std::optional<Json> tavixAssignmentOf(const Json& programme, std::int64_t id) {
    for (const Json& stage : programme["stages"]) {
        if (auto found = tavixFind(stage["assignments"], "assignmentId", id)) {
            return found;
        }
    }
    return std::nullopt;
}

// An id that is no number and an unknown id get the same 404. The route pattern accepts any
// segment, so the number check has to happen here.
Answer tavixAssignmentRead(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const auto id = tavixIdCapture(request, 0);
    const Json programme = tavixProgramme(context, user);
    const auto assignment = id ? tavixAssignmentOf(programme, *id) : std::nullopt;
    return assignment ? envelopeAnswer(*assignment) : tavixNotFound("作业");
}

Answer tavixAssignmentSubmissions(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const auto id = tavixIdCapture(request, 0);
    const Json programme = tavixProgramme(context, user);
    // The assignment is looked up first, so an unknown one gets 404, while a known one without
    // submissions gets an empty page.
    if (!id || !tavixAssignmentOf(programme, *id)) {
        return tavixNotFound("作业");
    }
    // Formatted again from the number, so a path id "0101" still finds the key "101".
    const std::string key = std::to_string(*id);
    return tavixPage(request, programme["submissions"].value(key, Json::array()), 100);
}

// A submission id is text and the path does not name its assignment, so the lists of all
// assignments are searched. The id is decoded first, because it is compared with the stored plain
// text.
Answer tavixSubmissionRead(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const Json id = tavixDecoded(request.captures.at(0));
    const Json programme = tavixProgramme(context, user);
    for (const auto& [assignment, list] : programme["submissions"].items()) {
        if (auto found = tavixFind(list, "submissionId", id)) {
            return envelopeAnswer(*found);
        }
    }
    return tavixNotFound("提交");
}

// Repeats the fixed total of tavixOverview; the two have to be changed together to stay in
// agreement.
Answer tavixCreditSummary(const ServiceRequest&, ServiceContext& context, const std::string& user) {
    return envelopeAnswer(Json{{"totalCredits", 14.5}, {"stages", tavixProgramme(context, user)["stages"]}});
}

// The list belongs to a temporary programme, which lives until the whole expression ends;
// tavixPage has copied its items by then.
Answer tavixCreditLogs(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    return tavixPage(request, tavixProgramme(context, user)["creditLogs"], 20);
}

// Answers the whole list as a plain array, unlike the records, which come in pages.
Answer tavixCheckinList(const ServiceRequest&, ServiceContext& context, const std::string& user) {
    return envelopeAnswer(tavixCheckins(context, user));
}

// The route lets only digits through, so the id is missing only when the number does not fit 64
// bits; that too ends in the 404.
Answer tavixCheckinRead(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const auto id = tavixIdCapture(request, 0);
    const auto checkin = id ? tavixFind(tavixCheckins(context, user), "checkinId", *id) : std::nullopt;
    return checkin ? envelopeAnswer(*checkin) : tavixNotFound("打卡");
}

// Checks the check-in before its records, so check-in 3 of the seed answers an empty page and an
// unknown id answers 404.
Answer tavixCheckinRecords(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const auto id = tavixIdCapture(request, 0);
    if (!id || !tavixFind(tavixCheckins(context, user), "checkinId", *id)) {
        return tavixNotFound("打卡");
    }
    // Filtered before paging, so the totals count only the records of this check-in. The stored
    // order, newest first, is kept.
    Json mine = Json::array();
    for (const Json& record : tavixRecords(context, user)) {
        if (record.value("checkinId", Json()) == *id) {
            mine.push_back(record);
        }
    }
    return tavixPage(request, mine, 20);
}

// Pages through the records of all check-ins together, in the stored order.
Answer tavixTimeline(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    return tavixPage(request, tavixRecords(context, user), 20);
}

Answer tavixRecordRead(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const std::string id = tavixDecoded(request.captures.at(0));
    // Runs before the record is read, so that changes it makes to the record show in this answer.
    // It also stands outside any state callback, as it gets the whole context and may need the
    // state lock itself.
    advanceCheckinFeedback(context, user, id);
    const auto record = tavixFind(tavixRecords(context, user), "recordId", id);
    return record ? envelopeAnswer(*record) : tavixNotFound("打卡记录");
}

// Uses the same helper as the seeded documents with an empty list as the seed, so a new account
// gets an empty page.
Answer tavixTicketList(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    const Json tickets = context.state.update(
        "tavix_tickets", [&](Json& document) { return tavixOfUser(document, user, [] { return Json::array(); }); });
    return tavixPage(request, tickets, 20);
}

Answer tavixTicketCreate(const ServiceRequest& request, ServiceContext& context, const std::string& user) {
    Json body;
    // A body that does not parse leaves `body` null, which then fails the field checks below and
    // gets the same 400 as a missing field.
    try {
        body = Json::parse(request.body);
    } catch (const Json::parse_error&) {
    }
    // The object test comes first because value() throws on anything that is not an object.
    const auto text = [&](const char* key) { return body.is_object() && body.value(key, Json()).is_string(); };
    // All three fields must be strings, so a numeric "targetId" is refused; only the content must
    // also be non-empty.
    if (!text("targetType") || !text("targetId") || !text("content") || body["content"].get<std::string>().empty()) {
        return envelopeFailure(400, "参数错误", "TAVIX_TICKET_INVALID");
    }
    // Counting, numbering and inserting happen in one update, so two tickets created at the same
    // moment cannot get the same id.
    return context.state.update("tavix_tickets", [&](Json& document) {
        Json& tickets = tavixOfUser(document, user, [] { return Json::array(); });
        const std::int64_t now = nowMs();
        // The id is the current count plus one: with two tickets stored, the next is 3. This holds
        // only while tickets are not removed from the list.
        Json ticket{{"ticketId", static_cast<std::int64_t>(tickets.size()) + 1},
                    {"targetType", body["targetType"]},
                    {"targetId", body["targetId"]},
                    {"content", body["content"]},
                    {"status", "OPEN"},
                    {"statusText", "已提交"},
                    {"targetSummary", {{"title", body["targetType"]}}},
                    {"createdAt", now},
                    {"updatedAt", now}};
        // Inserted at the front to keep the list newest first, which tavixTicketList relies on as
        // it does not sort.
        tickets.insert(tickets.begin(), ticket);
        return envelopeAnswer(ticket);
    });
}

// Each handler is wrapped in tavixSignedIn, so a new entry needs the wrapper too to receive its
// user. The pattern for a single record also matches "records/timeline", and the timeline route is
// listed ahead of it.
const EndpointRegistration tavixEndpoints{
    {"GET", "/api/tavix/overview", tavixSignedIn(tavixOverview)},
    {"GET", "/api/tavix/stages", tavixSignedIn(tavixStages)},
    {"GET", "/api/tavix/assignments/([^/]+)", tavixSignedIn(tavixAssignmentRead)},
    {"GET", "/api/tavix/assignments/([^/]+)/submissions", tavixSignedIn(tavixAssignmentSubmissions)},
    {"GET", "/api/tavix/submissions/([^/]+)", tavixSignedIn(tavixSubmissionRead)},
    {"GET", "/api/tavix/credits/summary", tavixSignedIn(tavixCreditSummary)},
    {"GET", "/api/tavix/credits/logs", tavixSignedIn(tavixCreditLogs)},
    {"GET", "/api/checkins", tavixSignedIn(tavixCheckinList)},
    {"GET", "/api/checkins/records/timeline", tavixSignedIn(tavixTimeline)},
    {"GET", "/api/checkins/records/([^/]+)", tavixSignedIn(tavixRecordRead)},
    {"GET", "/api/checkins/([0-9]+)", tavixSignedIn(tavixCheckinRead)},
    {"GET", "/api/checkins/([0-9]+)/records", tavixSignedIn(tavixCheckinRecords)},
    {"GET", "/api/feedback-tickets", tavixSignedIn(tavixTicketList)},
    {"POST", "/api/feedback-tickets", tavixSignedIn(tavixTicketCreate)},
};

}  // namespace

// Calls both helpers only for their side effect and drops the copies. Repeating it changes no
// existing entries, since a user already present is not seeded again. It takes the state lock
// twice, so it has to be called outside any update().
void seedTavixCheckins(ServiceContext& context, const std::string& user) {
    tavixCheckins(context, user);
    tavixRecords(context, user);
}

}  // namespace verdane::test_service
