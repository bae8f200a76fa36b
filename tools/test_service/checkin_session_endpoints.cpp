// Check-in sessions of the signed-in user over the Tavix documents
// "tavix_checkins" (definitions) and "tavix_checkin_records" (records,
// newest first), and these of their own:
//   "checkin_sessions":  {userId: [session]}, oldest first
//   "checkin_requests":  {userId: {requestId: {"path", "answer"}}}: every write
//                        is idempotent by (user, requestId) and answers the
//                        first answer again
//   "checkin_points":    {userId: "12.50"}, the balance quoted for advice and
//                        for the AI feedback of a record ("20.00" at first)
//   "checkin_faults":    {"dropAnswers": n}: the next n writes commit and
//                        then close the connection before the answer
// Writes to a session need "If-Match" with its version (409
// CHECKIN_SESSION_VERSION_CONFLICT otherwise). An advice round is ready after
// the session was read "adviceReadyAfterReads" times (a definition field,
// 2 by default); a record's feedback moves PENDING → RUNNING → SUCCEEDED on
// each read of the record, and costs the definition's "feedbackMaximumCharge"
// when its "feedbackPricingType" is "PAID". Keys starting with "_" stay inside the service.
#include "checkin_session_endpoints.h"

#include "access_tokens.h"
#include "endpoint_registry.h"
#include "envelope.h"
#include "session_user.h"
#include "tavix_seed.h"

#include <cctype>

namespace verdane::test_service {
namespace {

using Json = nlohmann::ordered_json;

// Returns the user's part of a document, storing the seed first when the user has none. An
// existing part is never reseeded. The reference is taken after the insertion and is meant for use
// inside the update callback only.
Json& csOfUser(Json& document, const std::string& user, const Json& seed) {
    if (!document.is_object()) {
        document = Json::object();
    }
    if (!document.contains(user)) {
        document[user] = seed;
    }
    return document[user];
}

std::string csDecoded(const std::string& segment) {
    std::string decoded;
    for (std::size_t i = 0; i < segment.size(); ++i) {
        // Needs two hex digits after the percent sign: "a%2Fb" becomes "a/b", while a cut or
        // malformed escape such as "%4" is kept as it stands. A plus sign is not turned into a
        // space.
        if (segment[i] == '%' && i + 2 < segment.size() && std::isxdigit(static_cast<unsigned char>(segment[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(segment[i + 2]))) {
            decoded.push_back(static_cast<char>(std::stoi(segment.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            decoded.push_back(segment[i]);
        }
    }
    return decoded;
}

// Accepts a text only when the number uses all of it: "12" gives 12, "12x" gives nullopt. Empty
// and overflowing texts make std::stoll throw, which also ends as nullopt.
std::optional<std::int64_t> csInteger(const std::string& text) {
    try {
        std::size_t used = 0;
        const long long value = std::stoll(text, &used);
        return used == text.size() && !text.empty() ? std::optional<std::int64_t>(value) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Copies a value without the keys that start with "_", at every depth. Session answers pass
// through here, which keeps "_quotes" and an advice's "_readsLeft" and "_charge" from reaching the
// client.
Json csPublic(const Json& value) {
    if (value.is_object()) {
        Json copy = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it.key().empty() || it.key()[0] != '_') {
                copy[it.key()] = csPublic(it.value());
            }
        }
        return copy;
    }
    if (value.is_array()) {
        Json copy = Json::array();
        for (const Json& each : value) {
            copy.push_back(csPublic(each));
        }
        return copy;
    }
    return value;
}

// An unreadable body becomes an empty object, so the handlers can use value() with defaults. For
// writes that call csReplay, the missing requestId then gives the 400.
Json csBody(const ServiceRequest& request) {
    try {
        Json body = Json::parse(request.body);
        return body.is_object() ? body : Json::object();
    } catch (const Json::parse_error&) {
        return Json::object();
    }
}

// Returns a pointer into the list, or null when no item matches. Adding or removing items can
// invalidate it, so it is used at once inside the callback or copied from.
Json* csFind(Json& items, const char* key, const Json& id) {
    for (Json& item : items) {
        if (item.value(key, Json()) == id) {
            return &item;
        }
    }
    return nullptr;
}

// Everything one write may touch, under the state lock of each document.
struct CsUser {
    // Held by reference, so a CsUser must not outlive the request's context.
    ServiceContext& context;
    std::string user;

    // Hands the callback this user's list and returns the callback's result. The handlers finish
    // one such update before they start another, and none of the callbacks calls a second
    // accessor.
    template <typename Change>
    auto sessions(Change&& change) {
        return context.state.update("checkin_sessions", [&](Json& document) {
            return change(csOfUser(document, user, Json::array()));
        });
    }
    template <typename Change>
    auto checkins(Change&& change) {
        // The Tavix endpoints seed the definitions on an account's first read.
        return context.state.update("tavix_checkins", [&](Json& document) {
            return change(csOfUser(document, user, Json::array()));
        });
    }
    template <typename Change>
    auto records(Change&& change) {
        return context.state.update("tavix_checkin_records", [&](Json& document) {
            return change(csOfUser(document, user, Json::array()));
        });
    }
};

// Returns a copy, so the caller can read it after the update has ended. Changes to the copy are
// not stored; csKeepRecord updates the real definition.
std::optional<Json> csDefinition(CsUser& user, std::int64_t checkinId) {
    return user.checkins([&](Json& list) -> std::optional<Json> {
        Json* found = csFind(list, "checkinId", checkinId);
        return found ? std::optional<Json>(*found) : std::nullopt;
    });
}

// A replayed request id: the first answer again, or a 409 when it was used for another path.
std::optional<Answer> csReplay(CsUser& user, const ServiceRequest& request, const Json& body) {
    // Refused before anything is changed, because csCommitted later stores the answer under this
    // id and relies on it being a string.
    if (!body.value("requestId", Json()).is_string()) {
        return envelopeFailure(400, "缺少请求编号", "CLIENT_REQUEST_ID_REQUIRED");
    }
    const std::string requestId = body["requestId"];
    return user.context.state.update("checkin_requests", [&](Json& document) -> std::optional<Answer> {
        Json& mine = csOfUser(document, user.user, Json::object());
        // nullopt tells the caller to go on with the write. Refusals are not recorded, as only
        // csCommitted stores answers, so a request that was refused can be sent again with the
        // same id.
        if (!mine.contains(requestId)) {
            return std::nullopt;
        }
        // The path alone decides whether it is the same operation; a replay with a different body
        // still receives the first answer.
        if (mine[requestId].value("path", std::string()) != request.path) {
            return envelopeFailure(409, "请求编号已用于其他操作", "CLIENT_REQUEST_CONFLICT");
        }
        return envelopeAnswer(mine[requestId]["answer"]);
    });
}

// Records the committed answer under the request id, and drops the connection when a fault asks.
Answer csCommitted(CsUser& user, const ServiceRequest& request, const Json& body, const Json& data) {
    // The answer is stored before the fault is looked at. A client whose connection is dropped can
    // repeat the request, and csReplay returns the answer without running the write twice.
    user.context.state.update("checkin_requests", [&](Json& document) {
        csOfUser(document, user.user, Json::object())[body["requestId"].get<std::string>()] =
            Json{{"path", request.path}, {"answer", data}};
        return 0;
    });
    Answer answer = envelopeAnswer(data);
    // Counts down per committed write: with 2, the next two commits are dropped and the third is
    // answered. Replays do not come through here and use up no fault.
    const bool drop = user.context.state.update("checkin_faults", [](Json& faults) {
        if (faults.is_object() && faults.value("dropAnswers", 0) > 0) {
            faults["dropAnswers"] = faults["dropAnswers"].get<int>() - 1;
            return true;
        }
        return false;
    });
    if (drop) {
        answer.wire.dropAfterBytes = 0;
    }
    return answer;
}

Answer csNotFound() { return envelopeFailure(404, "打卡会话不存在", "CHECKIN_SESSION_NOT_FOUND"); }

// A missing or null remaining count means no limit. Zero or less refuses; the count goes down in
// csKeepRecord, so opening a session uses up nothing.
std::optional<Answer> csFrequencyRefusal(const Json& definition) {
    const Json remaining = definition.value("currentPeriodRemaining", Json());
    if (remaining.is_number_integer() && remaining.get<std::int64_t>() <= 0) {
        return envelopeFailure(409, "本期打卡次数已用完", "TAVIX_CHECKIN_FREQUENCY_LIMIT");
    }
    return std::nullopt;
}

// Answers that are not an object are stored as an empty one, so every revision has an object to
// read.
Json csRevision(std::int64_t number, const Json& answers) {
    return Json{{"revisionNo", number}, {"answers", answers.is_object() ? answers : Json::object()}, {"createdAt", nowMs()}};
}

// Moves ready advice rounds on; true when something changed.
bool csAdvanceAdvice(Json& session) {
    bool changed = false;
    for (Json& advice : session["advices"]) {
        if (advice.value("status", std::string()) != "PENDING" && advice.value("status", std::string()) != "RUNNING") {
            continue;
        }
        // With 2 reads left, the first read leaves 1 and shows RUNNING, the second leaves 0 and
        // shows SUCCEEDED. A start value of 1 or less finishes on the first read.
        const int left = advice.value("_readsLeft", 0) - 1;
        advice["_readsLeft"] = left;
        changed = true;
        if (left > 0) {
            advice["status"] = "RUNNING";
            continue;
        }
        advice["status"] = "SUCCEEDED";
        // The charge was fixed when the advice was requested, so a later change to the definition
        // does not affect it.
        advice["chargedAmount"] = advice.value("_charge", std::string("0.00"));
        advice["content"] = "建议：把第 " + std::to_string(advice.value("revisionNo", 0)) +
                            " 版的要点写得更具体一些，例如加上时间和感受。";
        // Frees the session for csFinalize, which refuses while rounds are pending; the maximum
        // keeps the count from going below zero. The version is left alone, so reading for
        // progress does not outdate the client's If-Match.
        session["pendingAdviceRounds"] = std::max<std::int64_t>(0, session.value("pendingAdviceRounds", 0) - 1);
    }
    return changed;
}

using SessionWrite = std::function<Answer(CsUser&, Json& session, const Json& body)>;

// A write to an existing session: the replay check, the session, its version, then the change.
Answer csWriteSession(const ServiceRequest& request, ServiceContext& context, const std::string& userId,
                      const SessionWrite& write) {
    CsUser user{context, userId};
    const Json body = csBody(request);
    // The replay check must come before the version check. A repeated request carries the version
    // from before the first run, so it would get a 409 instead of its recorded answer.
    if (auto replay = csReplay(user, request, body)) {
        return *replay;
    }
    const std::string sessionId = csDecoded(request.captures.at(0));
    // A missing header, or one that is not a bare integer, gives nullopt and is treated as a
    // version conflict.
    const std::optional<std::int64_t> ifMatch = csInteger(request.header("if-match"));
    // The change works on a copy taken here. The stored session is replaced only at the end, so a
    // refused change leaves it untouched.
    Json session = user.sessions([&](Json& list) -> Json {
        Json* found = csFind(list, "sessionId", sessionId);
        return found ? *found : Json();
    });
    if (session.is_null()) {
        return csNotFound();
    }
    if (!ifMatch || *ifMatch != session.value("version", std::int64_t{0})) {
        return envelopeFailure(409, "打卡内容已在其他地方更新，请刷新", "CHECKIN_SESSION_VERSION_CONFLICT");
    }
    // FINALIZED and CANCELED are final states: revising, asking for advice, finalizing and
    // canceling all pass through this check.
    if (session.value("status", std::string()) != "DRAFT") {
        return envelopeFailure(409, "打卡会话已结束", "CHECKIN_SESSION_CLOSED");
    }
    Answer answer = write(user, session, body);
    // The callback refuses by returning an answer with another status. Whatever it did to the copy
    // is then thrown away.
    if (answer.status != 200) {
        return answer;
    }
    // The session is looked up again because a pointer from the first lookup would not be usable
    // outside that update.
    user.sessions([&](Json& list) {
        if (Json* found = csFind(list, "sessionId", sessionId)) {
            *found = session;
        }
        return 0;
    });
    return answer;
}

Answer csSessionAnswer(CsUser& user, const ServiceRequest& request, const Json& body, Json& session) {
    // The version is raised before the answer is built, so the client gets the number it must send
    // next. The session is changed by reference, so csWriteSession stores the same number.
    session["version"] = session.value("version", std::int64_t{0}) + 1;
    return csCommitted(user, request, body, csPublic(session));
}

Answer csCreate(const ServiceRequest& request, ServiceContext& context, const std::string& userId) {
    CsUser user{context, userId};
    const Json body = csBody(request);
    if (auto replay = csReplay(user, request, body)) {
        return *replay;
    }
    // A run of digits too long for the integer type gives nullopt and ends as the same 404 as an
    // unknown id.
    const auto checkinId = csInteger(request.captures.at(0));
    const std::optional<Json> definition = checkinId ? csDefinition(user, *checkinId) : std::nullopt;
    if (!definition) {
        return envelopeFailure(404, "打卡不存在", "TAVIX_NOT_FOUND");
    }
    if (auto refused = csFrequencyRefusal(*definition)) {
        return *refused;
    }
    const std::int64_t maxRounds = definition->value("maxAdviceRounds", std::int64_t{0});
    // The form is copied into the session, so later edits of the definition do not change what
    // this session shows. Version 1 is the first If-Match value, and the answers in the request
    // become revision 1.
    Json session{{"sessionId", "cs-" + randomUuid()},
                 {"checkinId", *checkinId},
                 {"checkinName", definition->value("checkinName", std::string())},
                 {"version", 1},
                 {"status", "DRAFT"},
                 {"definitionRevision", body.value("definitionRevision", definition->value("revision", 1))},
                 {"formSnapshot", definition->value("formSchema", Json::object())},
                 {"revisions", Json::array({csRevision(1, body.value("answers", Json::object()))})},
                 {"currentRevision", 1},
                 {"pendingAdviceRounds", 0},
                 {"remainingAdviceRounds", maxRounds},
                 {"maxAdviceRounds", maxRounds},
                 {"advices", Json::array()},
                 {"finalRecord", nullptr},
                 {"finalRecordId", nullptr},
                 {"createdAt", nowMs()}};
    user.sessions([&](Json& list) {
        list.push_back(session);
        return 0;
    });
    return csCommitted(user, request, body, csPublic(session));
}

Answer csRevise(const ServiceRequest& request, ServiceContext& context, const std::string& userId) {
    return csWriteSession(request, context, userId, [&](CsUser& user, Json& session, const Json& body) {
        // Revisions are added, never replaced: from 1, the new one is 2 and the first stays
        // readable. An advice quote made for revision 1 no longer matches afterwards, and csAdvice
        // refuses it.
        const std::int64_t next = session.value("currentRevision", std::int64_t{0}) + 1;
        session["revisions"].push_back(csRevision(next, body.value("answers", Json::object())));
        session["currentRevision"] = next;
        return csSessionAnswer(user, request, body, session);
    });
}

// Amounts are kept as decimal text. The first read stores "20.00" for a user without a balance.
std::string csBalance(CsUser& user) {
    return user.context.state.update("checkin_points", [&](Json& document) {
        return csOfUser(document, user.user, "20.00").get<std::string>();
    });
}

// Works outside csWriteSession: a quote needs no requestId and does not raise the version, so the
// same If-Match can be sent with the advice request that follows.
Answer csQuote(const ServiceRequest& request, ServiceContext& context, const std::string& userId) {
    CsUser user{context, userId};
    const std::string sessionId = csDecoded(request.captures.at(0));
    Json session = user.sessions([&](Json& list) -> Json {
        Json* found = csFind(list, "sessionId", sessionId);
        return found ? *found : Json();
    });
    if (session.is_null()) {
        return csNotFound();
    }
    const std::optional<std::int64_t> ifMatch = csInteger(request.header("if-match"));
    if (!ifMatch || *ifMatch != session.value("version", std::int64_t{0})) {
        return envelopeFailure(409, "打卡内容已在其他地方更新，请刷新", "CHECKIN_SESSION_VERSION_CONFLICT");
    }
    const std::optional<Json> definition = csDefinition(user, session.value("checkinId", std::int64_t{0}));
    // Falls back to "0.50" both when the definition is gone and when it sets no charge.
    const std::string maximum = definition ? definition->value("adviceMaximumCharge", std::string("0.50")) : "0.50";
    const std::string balance = csBalance(user);
    const std::string quoteId = "aq-" + randomUuid();
    // The quote is kept in the session together with its revision and charge, for csAdvice to
    // check and use. It is added to the stored session, not to the copy read above.
    user.sessions([&](Json& list) {
        if (Json* found = csFind(list, "sessionId", sessionId)) {
            (*found)["_quotes"][quoteId] = Json{{"revisionNo", session["currentRevision"]}, {"maximumCharge", maximum}};
        }
        return 0;
    });
    // A balance that is too low is reported, not refused: "20.00" against "0.50" gives true,
    // "0.20" gives false. The texts are compared as numbers, since as text "9.00" would exceed
    // "20.00".
    return envelopeAnswer(Json{{"quoteId", quoteId},
                               {"sessionId", sessionId},
                               {"revisionNo", session["currentRevision"]},
                               {"expiresAt", nowMs() + 600000},
                               {"availableBalance", balance},
                               {"maximumCharge", maximum},
                               {"sufficientBalance", std::stod(balance) >= std::stod(maximum)}});
}

Answer csAdvice(const ServiceRequest& request, ServiceContext& context, const std::string& userId) {
    return csWriteSession(request, context, userId, [&](CsUser& user, Json& session, const Json& body) -> Answer {
        const std::string quoteId = body.value("quoteId", std::string());
        // An unknown or missing quoteId gives null and is refused like a quote for an older
        // revision.
        const Json quote = session.value("_quotes", Json::object()).value(quoteId, Json());
        if (quote.is_null() || quote["revisionNo"] != session["currentRevision"]) {
            return envelopeFailure(409, "报价已失效，请重新报价", "CHECKIN_ADVICE_QUOTE_INVALID");
        }
        if (session.value("remainingAdviceRounds", 0) <= 0) {
            return envelopeFailure(409, "建议次数已用完", "CHECKIN_ADVICE_ROUNDS_EXHAUSTED");
        }
        const std::optional<Json> definition = csDefinition(user, session.value("checkinId", std::int64_t{0}));
        const std::string adviceId = "ad-" + randomUuid();
        // A quote pays for one round. Removing it means a second request with a new requestId
        // needs a new quote.
        session["_quotes"].erase(quoteId);
        // The two underscore fields drive csAdvanceAdvice: how many reads until the advice is
        // ready, and what it then costs. Until then the charged amount stays "0.00".
        session["advices"].push_back(Json{{"adviceId", adviceId},
                                          {"revisionNo", session["currentRevision"]},
                                          {"status", "PENDING"},
                                          {"chargedAmount", "0.00"},
                                          {"_readsLeft", definition ? definition->value("adviceReadyAfterReads", 2) : 2},
                                          {"_charge", quote["maximumCharge"]}});
        // Of 3 rounds, the first request leaves 1 pending and 2 remaining. When the advice is
        // ready, pending returns to 0 but remaining stays at 2.
        session["pendingAdviceRounds"] = session.value("pendingAdviceRounds", 0) + 1;
        session["remainingAdviceRounds"] = session.value("remainingAdviceRounds", 0) - 1;
        // Raised by hand because the answer is a short summary, not the whole session that
        // csSessionAnswer would send.
        session["version"] = session.value("version", std::int64_t{0}) + 1;
        return csCommitted(user, request, body,
                           Json{{"adviceId", adviceId}, {"sessionId", session["sessionId"]}, {"status", "PENDING"}});
    });
}

Json csNewRecord(const Json& definition, const Json& answers, const Json& formSnapshot, const Json& body,
                 const Json& sessionId) {
    const std::string recordId = "r-" + randomUuid();
    const std::int64_t now = nowMs();
    // The number this record takes in the period: with 2 used it is 3. The definition must be read
    // before csKeepRecord raises the count.
    const std::int64_t sequence = definition.value("currentPeriodUsed", std::int64_t{0}) + 1;
    Json record{{"recordId", recordId},
                {"requestId", body["requestId"]},
                {"sessionId", sessionId},
                {"checkinId", definition["checkinId"]},
                {"checkinName", definition.value("checkinName", std::string())},
                {"answers", answers},
                {"formSnapshot", formSnapshot},
                {"definitionRevision", body.value("definitionRevision", definition.value("revision", 1))},
                {"periodKey", definition.value("frequencyUnit", std::string("D")).substr(0, 1) + ":current"},
                {"periodSequence", sequence},
                {"status", "ACTIVE"},
                {"submittedAt", now}};
    // Feedback asked for together with the record starts as PENDING, ready for
    // advanceCheckinFeedback. Its id is the client's feedbackRequestId when given, otherwise it is
    // built from the record id.
    if (body.value("requestFeedback", false)) {
        record["feedback"] = Json{{"feedbackId", body.value("feedbackRequestId", "f-" + recordId)},
                                  {"recordId", recordId},
                                  {"status", "PENDING"},
                                  {"chargedAmount", "0.00"},
                                  {"retryCount", 0},
                                  {"requestedAt", now}};
    }
    return record;
}

// Counts the record against the period and stores it, newest first.
void csKeepRecord(CsUser& user, const Json& record) {
    user.checkins([&](Json& list) {
        if (Json* definition = csFind(list, "checkinId", record["checkinId"])) {
            (*definition)["currentPeriodUsed"] = definition->value("currentPeriodUsed", 0) + 1;
            // A definition without a limit has no integer here and is left uncounted. With 1 used
            // and 2 remaining, the record makes it 2 and 1. The callers run csFrequencyRefusal
            // first.
            if ((*definition)["currentPeriodRemaining"].is_number_integer()) {
                (*definition)["currentPeriodRemaining"] = (*definition)["currentPeriodRemaining"].get<int>() - 1;
            }
        }
        return 0;
    });
    user.records([&](Json& list) {
        // Inserted at the front to keep the list newest first, unlike the sessions, which are
        // appended.
        list.insert(list.begin(), record);
        return 0;
    });
}

Answer csFinalize(const ServiceRequest& request, ServiceContext& context, const std::string& userId) {
    return csWriteSession(request, context, userId, [&](CsUser& user, Json& session, const Json& body) -> Answer {
        const std::optional<Json> definition = csDefinition(user, session.value("checkinId", std::int64_t{0}));
        if (!definition) {
            return envelopeFailure(404, "打卡不存在", "TAVIX_NOT_FOUND");
        }
        // Checked again although csCreate did so, because other records may have used up the
        // period while the session was open.
        if (auto refused = csFrequencyRefusal(*definition)) {
            return *refused;
        }
        // Pending rounds only finish when the session is read, so a client has to read it until
        // the advice is ready before it can finalize.
        if (session.value("pendingAdviceRounds", 0) > 0) {
            return envelopeFailure(409, "建议尚未完成", "CHECKIN_ADVICE_PENDING");
        }
        // Takes the answers of the current revision; with no match they stay an empty object.
        Json answers = Json::object();
        for (const Json& revision : session["revisions"]) {
            if (revision["revisionNo"] == session["currentRevision"]) {
                answers = revision["answers"];
            }
        }
        const Json record = csNewRecord(*definition, answers, session["formSnapshot"], body, session["sessionId"]);
        // All refusals are behind this point. From here the record is stored and counted, and the
        // session then keeps its own copy and closes.
        csKeepRecord(user, record);
        session["status"] = "FINALIZED";
        session["finalRecord"] = record;
        session["finalRecordId"] = record["recordId"];
        return csSessionAnswer(user, request, body, session);
    });
}

Answer csCancel(const ServiceRequest& request, ServiceContext& context, const std::string& userId) {
    return csWriteSession(request, context, userId, [&](CsUser& user, Json& session, const Json& body) {
        // Closes the session for further writes. No record is made, so nothing is counted against
        // the period.
        session["status"] = "CANCELED";
        return csSessionAnswer(user, request, body, session);
    });
}

Answer csRead(const ServiceRequest& request, ServiceContext& context, const std::string& userId) {
    CsUser user{context, userId};
    const std::string sessionId = csDecoded(request.captures.at(0));
    const Json session = user.sessions([&](Json& list) -> Json {
        Json* found = csFind(list, "sessionId", sessionId);
        if (!found) {
            return Json();
        }
        // Reading one session is what moves its advice on. The stored session is changed first and
        // then copied, so the answer shows the new status; csList does not advance anything.
        csAdvanceAdvice(*found);
        return *found;
    });
    return session.is_null() ? csNotFound() : envelopeAnswer(csPublic(session));
}

Answer csList(const ServiceRequest& request, ServiceContext& context, const std::string& userId) {
    CsUser user{context, userId};
    const auto checkinId = csInteger(request.captures.at(0));
    const bool openOnly = request.param("openOnly") == "true";
    // A missing or non-numeric value takes the default, while a number outside the range is
    // refused below. Pages count from 1 in the request.
    const std::int64_t page = csInteger(request.param("page")).value_or(1);
    const std::int64_t size = csInteger(request.param("size")).value_or(100);
    if (!checkinId || page < 1 || size < 1 || size > 500) {
        return envelopeFailure(400, "分页参数错误", "TAVIX_PAGE_INVALID");
    }
    const Json mine = user.sessions([&](Json& list) {
        Json matching = Json::array();
        // Stored oldest first, so walking backwards lists the newest session first.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if ((*it)["checkinId"] == *checkinId && (!openOnly || (*it)["status"] == "DRAFT")) {
                matching.push_back(csPublic(*it));
            }
        }
        return matching;
    });
    const auto total = static_cast<std::int64_t>(mine.size());
    // Rounds up: 5 sessions at 2 per page give 3 pages. Page 3 then covers index 4 only, and a
    // page past the end has empty content.
    const std::int64_t pages = (total + size - 1) / size;
    Json content = Json::array();
    for (std::int64_t i = (page - 1) * size; i < std::min(total, page * size); ++i) {
        content.push_back(mine[static_cast<std::size_t>(i)]);
    }
    // The answer counts pages from 0, one less than the request. An empty list has 0 pages, so
    // page 1 is already the last.
    return envelopeAnswer(Json{{"content", content},
                               {"number", page - 1},
                               {"totalPages", pages},
                               {"totalElements", total},
                               {"last", page >= pages}});
}

// The most a record's feedback costs: the definition's "feedbackMaximumCharge"
// ("1.00" when missing) for "PAID" feedback, else nothing.
std::string csFeedbackCharge(CsUser& user, const Json& record) {
    // A record whose definition is gone costs nothing.
    const std::optional<Json> definition = csDefinition(user, record.value("checkinId", std::int64_t{0}));
    if (!definition || definition->value("feedbackPricingType", std::string()) != "PAID") {
        return "0.00";
    }
    return definition->value("feedbackMaximumCharge", std::string("1.00"));
}

Answer csFeedbackQuote(const ServiceRequest& request, ServiceContext& context, const std::string& userId) {
    CsUser user{context, userId};
    const std::string recordId = csDecoded(request.captures.at(0));
    const Json record = user.records([&](Json& list) -> Json {
        Json* found = csFind(list, "recordId", recordId);
        return found ? *found : Json();
    });
    if (record.is_null()) {
        return envelopeFailure(404, "打卡记录不存在", "TAVIX_NOT_FOUND");
    }
    const std::string maximum = csFeedbackCharge(user, record);
    const std::string balance = csBalance(user);
    // The quoteId follows from the record id and is not stored, so asking twice gives the same id.
    // The pricing type is read from the amount, so paid feedback with a maximum of "0.00" is shown
    // as FREE.
    return envelopeAnswer(Json{{"quoteId", "q-" + recordId},
                               {"recordId", recordId},
                               {"pricingType", maximum == "0.00" ? "FREE" : "PAID"},
                               {"minimumCharge", "0.00"},
                               {"maximumCharge", maximum},
                               {"availableBalance", balance},
                               {"sufficientBalance", std::stod(balance) >= std::stod(maximum)},
                               {"expiresAt", nowMs() + 600000}});
}

Answer csRecordFeedback(const ServiceRequest& request, ServiceContext& context, const std::string& userId) {
    CsUser user{context, userId};
    const Json body = csBody(request);
    if (auto replay = csReplay(user, request, body)) {
        return *replay;
    }
    const std::string recordId = csDecoded(request.captures.at(0));
    const Json stored = user.records([&](Json& list) -> Json {
        Json* found = csFind(list, "recordId", recordId);
        return found ? *found : Json();
    });
    // Read before the records are locked: the state has one lock for all documents.
    const std::string limit = stored.is_null() ? std::string("0.00") : csFeedbackCharge(user, stored);
    // The callback has two results: its return value says whether the record exists, and this
    // holds the refusal for one that does. Both are looked at after the update has ended.
    std::optional<Answer> refusal;
    const bool found = user.records([&](Json& list) {
        Json* record = csFind(list, "recordId", recordId);
        if (!record) {
            return false;
        }
        const Json feedback = record->value("feedback", Json());
        const std::string status = feedback.is_object() ? feedback.value("status", std::string()) : std::string();
        // Feedback that is waiting, running or done blocks a new request. A record without
        // feedback, or with another status, gets a fresh PENDING one; retryCount starts at 0 and
        // grows by one with each replacement.
        if (status == "SUCCEEDED" || status == "PENDING" || status == "RUNNING") {
            refusal = envelopeFailure(409, "反馈报价已使用", "TAVIX_FEEDBACK_QUOTE_CONSUMED");
            return true;
        }
        (*record)["feedback"] = Json{{"feedbackId", "f-" + randomUuid()},
                                     {"recordId", recordId},
                                     {"quoteId", body.value("quoteId", Json())},
                                     {"status", "PENDING"},
                                     {"chargedAmount", "0.00"},
                                     {"retryCount", feedback.is_object() ? feedback.value("retryCount", 0) + 1 : 0},
                                     {"requestedAt", nowMs()}};
        // Stored only for paid feedback. advanceCheckinFeedback takes the final charge from this
        // field and charges "0.00" without it.
        if (limit != "0.00") {
            (*record)["feedback"]["maximumAcceptedCharge"] = limit;
        }
        return true;
    });
    if (!found) {
        return envelopeFailure(404, "打卡记录不存在", "TAVIX_NOT_FOUND");
    }
    if (refusal) {
        return *refusal;
    }
    return csCommitted(user, request, body, Json{{"recordId", recordId}, {"status", "PENDING"}});
}

// Submits a record directly, without a session: the answers come from the request, the form from
// the current definition, and the record's sessionId is null. The replay check and the period
// limit apply as in csFinalize.
Answer csLegacyRecord(const ServiceRequest& request, ServiceContext& context, const std::string& userId) {
    CsUser user{context, userId};
    const Json body = csBody(request);
    if (auto replay = csReplay(user, request, body)) {
        return *replay;
    }
    const auto checkinId = csInteger(request.captures.at(0));
    const std::optional<Json> definition = checkinId ? csDefinition(user, *checkinId) : std::nullopt;
    if (!definition) {
        return envelopeFailure(404, "打卡不存在", "TAVIX_NOT_FOUND");
    }
    if (auto refused = csFrequencyRefusal(*definition)) {
        return *refused;
    }
    const Json record = csNewRecord(*definition, body.value("answers", Json::object()),
                                    definition->value("formSchema", Json::object()), body, nullptr);
    csKeepRecord(user, record);
    return csCommitted(user, request, body, record);
}

template <typename Handler>
EndpointHandler csSignedIn(Handler handler) {
    // The handler is captured by value because the returned function lives on in the route table.
    return [handler](const ServiceRequest& request, ServiceContext& context) {
        const auto user = sessionUser(request);
        if (!user) {
            return refusedSession(request);
        }
        // Must run before the handler: csOfUser would otherwise store an empty definition list for
        // a new account.
        seedTavixCheckins(context, *user);
        return handler(request, context, *user);
    };
}

// Each pattern has one group, which the handlers read as captures.at(0). Check-in ids are digits
// only, so "/api/checkins/sessions/..." cannot be taken for one of them.
const EndpointRegistration checkinSessionEndpoints{
    {"GET", "/api/checkins/sessions/([^/]+)", csSignedIn(csRead)},
    {"POST", "/api/checkins/sessions/([^/]+)/revisions", csSignedIn(csRevise)},
    {"POST", "/api/checkins/sessions/([^/]+)/advice-quote", csSignedIn(csQuote)},
    {"POST", "/api/checkins/sessions/([^/]+)/advices", csSignedIn(csAdvice)},
    {"POST", "/api/checkins/sessions/([^/]+)/finalize", csSignedIn(csFinalize)},
    {"POST", "/api/checkins/sessions/([^/]+)/cancel", csSignedIn(csCancel)},
    {"GET", "/api/checkins/([0-9]+)/sessions", csSignedIn(csList)},
    {"POST", "/api/checkins/([0-9]+)/sessions", csSignedIn(csCreate)},
    {"POST", "/api/checkins/([0-9]+)/records", csSignedIn(csLegacyRecord)},
    {"POST", "/api/checkins/records/([^/]+)/feedback-quote", csSignedIn(csFeedbackQuote)},
    {"POST", "/api/checkins/records/([^/]+)/feedback", csSignedIn(csRecordFeedback)},
};

}  // namespace

void advanceCheckinFeedback(ServiceContext& context, const std::string& user, const std::string& recordId) {
    context.state.update("tavix_checkin_records", [&](Json& document) {
        // Checked by hand instead of through csOfUser, so that asking about an unknown user stores
        // nothing.
        if (!document.is_object() || !document.contains(user)) {
            return 0;
        }
        Json* record = csFind(document[user], "recordId", recordId);
        if (!record || !(*record)["feedback"].is_object()) {
            return 0;
        }
        Json& feedback = (*record)["feedback"];
        const std::string status = feedback.value("status", std::string());
        // One step per call: PENDING becomes RUNNING on the first, SUCCEEDED on the second.
        // Further calls change nothing, so the charge and the completion time are set once.
        if (status == "PENDING") {
            feedback["status"] = "RUNNING";
        } else if (status == "RUNNING") {
            feedback["status"] = "SUCCEEDED";
            feedback["content"] = "整体完成得很好。下次可以写下一个具体的小目标，并记录完成后的感受。";
            feedback["chargedAmount"] = feedback.value("maximumAcceptedCharge", std::string("0.00"));
            feedback["completedAt"] = nowMs();
        }
        return 0;
    });
}

}  // namespace verdane::test_service
