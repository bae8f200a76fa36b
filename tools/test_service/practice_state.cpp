/*
 * Gives the practice endpoints their shared steps around per-user JSON records: finding or
 * creating a user's object, paging, checking versions and replaying repeated writes. userPractice
 * and userMap edit a document the caller holds, so the references they return are good only while
 * it lives. idempotent surrounds a whole write instead: it looks up the key, runs the write, then
 * saves the answer, in separate state updates. The storing and linking functions work on shared
 * documents that are also keyed by user, and hand back copies of the records.
 */
#include "practice_state.h"

#include "envelope.h"

#include <algorithm>

namespace verdane::test_service::practice {

std::string decodedSegment(const std::string& segment) {
    std::string decoded;
    for (std::size_t i = 0; i < segment.size(); ++i) {
        // An escape needs two hex digits after the percent sign, otherwise it is copied as it
        // stands: "a%20b" becomes "a b", while "%4" and "%zz" stay. The digit test matters because
        // stoi alone would accept text such as "+5".
        if (segment[i] == '%' && i + 2 < segment.size()) {
            const std::string hex = segment.substr(i + 1, 2);
            if (hex.size() == 2 && std::isxdigit(static_cast<unsigned char>(hex[0])) &&
                std::isxdigit(static_cast<unsigned char>(hex[1]))) {
                // One escape gives one byte, so a UTF-8 character sent as three escapes is put
                // together over three rounds.
                decoded.push_back(static_cast<char>(std::stoi(hex, nullptr, 16)));
                i += 2;
                continue;
            }
        }
        decoded.push_back(segment[i]);
    }
    return decoded;
}

Json pageOf(const std::vector<const Json*>& ordered, const ServiceRequest& request) {
    int page = 1;
    int size = 20;
    // Page and size are parsed apart, so a bad page does not cost a good size. Text that stoi
    // rejects keeps the default, and zero or a negative number becomes 1, which also keeps size
    // usable as a divisor below.
    try {
        page = std::max(1, std::stoi(request.param("page")));
    } catch (const std::exception&) {
    }
    try {
        size = std::max(1, std::stoi(request.param("size")));
    } catch (const std::exception&) {
    }
    const auto total = static_cast<std::int64_t>(ordered.size());
    Json content = Json::array();
    // Widened before multiplying, since page times size could overflow int. With 45 elements, page
    // 3 and size 20, first is 40 and elements 40 to 44 are copied; totalPages is (45 + 19) / 20 =
    // 3. A page past the end gives empty content.
    const std::int64_t first = std::int64_t(page - 1) * size;
    for (std::int64_t i = first; i < std::min<std::int64_t>(total, first + size); ++i) {
        content.push_back(*ordered[std::size_t(i)]);
    }
    return Json{{"content", std::move(content)},
                {"totalElements", total},
                {"totalPages", (total + size - 1) / size},
                {"number", page - 1},
                {"size", size}};
}

Json pageOf(const std::vector<Json>& ordered, const ServiceRequest& request) {
    std::vector<const Json*> pointers;
    pointers.reserve(ordered.size());
    for (const Json& element : ordered) {
        pointers.push_back(&element);
    }
    return pageOf(pointers, request);
}

Json& userPractice(Json& document, const std::string& userId) {
    if (!document.is_object()) {
        document = Json::object();
    }
    Json& mine = document[userId];
    if (!mine.is_object()) {
        mine = Json::object();
    }
    return mine;
}

Json& userMap(Json& document, const std::string& userId, const char* name) {
    Json& mine = userPractice(document, userId);
    // operator[] adds an absent name as null, which the test turns into an empty object. Adding a
    // name can move the user's other maps, so create every map that is needed before keeping a
    // reference to one.
    Json& map = mine[name];
    if (!map.is_object()) {
        map = Json::object();
    }
    return map;
}

std::optional<Answer> staleVersion(const ServiceRequest& request, const Json& version) {
    // The comparison is on text: version 3 dumps as 3, so a header value with quotes around the
    // number does not match.
    if (request.header("if-match") != version.dump()) {
        return envelopeFailure(409, "记录已被修改，请刷新后重试", "PRACTICE_RESOURCE_VERSION_CONFLICT");
    }
    return std::nullopt;
}

// What a repetition must carry again: the body, or the parts of a multipart request.
std::string requestFingerprint(const ServiceRequest& request) {
    // Parts are used instead of the raw body because a multipart boundary may differ between two
    // sends of the same content. The order of the parts counts.
    if (request.parts.empty()) {
        return request.body;
    }
    std::string fingerprint;
    for (const RequestPart& part : request.parts) {
        fingerprint += part.name + '\n' + part.filename + '\n' + part.content + '\n';
    }
    return fingerprint;
}

Answer idempotent(const ServiceRequest& request, ServiceContext& context, const std::string& userId,
                  const std::function<Answer()>& apply) {
    const std::string key = request.header("idempotency-key");
    const std::string fingerprint = requestFingerprint(request);
    if (key.empty()) {
        return apply();
    }
    // The lookup ends before `apply` runs, so `apply` can make its own state updates without being
    // nested in this one.
    const std::optional<Answer> replay = context.state.update("practice", [&](Json& document) -> std::optional<Answer> {
        const Json& seen = userPractice(document, userId)["idempotency"];
        if (!seen.is_object() || !seen.contains(key)) {
            return std::nullopt;
        }
        const Json& first = seen[key];
        // A record without a fingerprint is matched by path alone.
        if (first["path"] != request.path ||
            (first.contains("fingerprint") && first["fingerprint"].get<std::string>() != fingerprint)) {
            return envelopeFailure(409, "请求号已用于另一个请求", "PRACTICE_IDEMPOTENCY_KEY_REUSED");
        }
        // A replay restores the status and body, and returns before the fault counter below, so it
        // does not use up one of the dropAnswers.
        Answer again;
        again.status = first["status"].get<int>();
        again.body = first["answer"].get<std::string>();
        return again;
    });
    if (replay) {
        return *replay;
    }
    Answer answer = apply();
    // A 4xx is kept and replayed like a success; a 5xx is not kept, so the same key runs `apply`
    // again.
    if (answer.status < 500) {
        context.state.update("practice", [&](Json& document) {
            userPractice(document, userId)["idempotency"][key] =
                Json{{"path", request.path},
                     {"fingerprint", fingerprint},
                     {"status", answer.status},
                     {"answer", answer.body}};
        });
    }
    // Comes after the answer is saved, so a client that lost it can repeat the key and receive it.
    // With dropAnswers 2, the next two newly applied keyed writes lose their answers and the count
    // ends at 0.
    const bool drop = context.state.update("practice_faults", [](Json& faults) {
        if (!faults.is_object() || faults.value("dropAnswers", 0) <= 0) {
            return false;
        }
        faults["dropAnswers"] = faults["dropAnswers"].get<int>() - 1;
        return true;
    });
    if (drop) {
        answer.wire.dropAfterBytes = 0;
    }
    return answer;
}

Answer practiceAnswer(Json data) { return envelopeAnswer(std::move(data)); }

Answer practiceRefusal(int status, const std::string& message, const std::string& errorCode) {
    return envelopeFailure(status, message, errorCode);
}

namespace {

// An explicit null counts as absent here, which Json::value would not do.
Json fieldOr(const Json& object, const char* key, Json fallback = nullptr) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? fallback : *it;
}

Json& sharedUserRecords(Json& document, const std::string& userId) {
    if (!document.is_object()) {
        document = Json::object();
    }
    Json& mine = document[userId];
    if (!mine.is_object()) {
        mine = Json::object();
    }
    return mine;
}

}  // namespace

Json storeEntryActions(ServiceContext& context, const std::string& userId, const std::string& entryId,
                       const Json& actions, std::int64_t syncedAt) {
    Json stored = Json::array();
    context.state.update("actions", [&](Json& document) {
        Json& mine = sharedUserRecords(document, userId);
        for (const Json& action : actions) {
            const std::string id = fieldOr(action, "actionId", "").get<std::string>();
            // An id already stored keeps its record, entry link included, so sending an action
            // again changes nothing and returns the first form.
            if (!mine.contains(id)) {
                const Json createdAt = fieldOr(action, "createdAt", syncedAt);
                mine[id] = Json{{"actionId", id},
                                {"userId", userId},
                                {"title", fieldOr(action, "title", "")},
                                {"description", fieldOr(action, "description")},
                                {"timestamp", createdAt},
                                {"createdAt", createdAt},
                                {"syncedAt", syncedAt},
                                {"type", fieldOr(action, "type", "POSITIVE")},
                                {"actionRank", fieldOr(action, "actionRank")},
                                {"seedIds", fieldOr(action, "seedIds", Json::array())},
                                {"customSeedIds", fieldOr(action, "customSeedIds", Json::array())},
                                {"goalIds", fieldOr(action, "goalIds", Json::array())},
                                {"imageNames", fieldOr(action, "imageNames", Json::array())},
                                {"pluginName", fieldOr(action, "pluginName")},
                                {"pluginContent", fieldOr(action, "pluginContent")},
                                {"seedPartnerUserId", fieldOr(action, "seedPartnerUserId")},
                                {"seedPartnerPermission", fieldOr(action, "seedPartnerPermission")},
                                {"seedPartner", fieldOr(action, "seedPartner")},
                                {"commitmentCount", 0},
                                {"commitments", Json::array()},
                                {"practiceEntryId", entryId}};
            }
            stored.push_back(mine[id]);
        }
    });
    return stored;
}

Json storeEntryCommitments(ServiceContext& context, const std::string& userId, const std::string& entryId,
                           const Json& commitments, std::int64_t syncedAt) {
    Json stored = Json::array();
    context.state.update("commitments", [&](Json& document) {
        Json& mine = sharedUserRecords(document, userId);
        for (const Json& commitment : commitments) {
            const std::string id = fieldOr(commitment, "commitmentId", "").get<std::string>();
            if (!mine.contains(id)) {
                const Json createdAt = fieldOr(commitment, "createdAt", syncedAt);
                // The fallback is computed even when deadlineAt is sent, so createdAt must be
                // numeric. With createdAt 1000000 and no deadlineAt it is 87400000, and timeFrame
                // becomes 86400000 / 60000 = 1440; the integer division drops a remainder.
                const Json deadline = fieldOr(commitment, "deadlineAt", createdAt.get<std::int64_t>() + 86'400'000);
                mine[id] = Json{{"commitmentId", id},
                                {"actionId", fieldOr(commitment, "actionId")},
                                {"userId", userId},
                                {"content", fieldOr(commitment, "content", "")},
                                {"timestamp", createdAt},
                                {"createdAt", createdAt},
                                {"syncedAt", syncedAt},
                                {"deadline", deadline},
                                {"timeFrame", (deadline.get<std::int64_t>() - createdAt.get<std::int64_t>()) / 60000},
                                {"status", "PENDING"},
                                {"completedAt", nullptr},
                                {"practiceEntryId", entryId}};
            }
            stored.push_back(mine[id]);
        }
    });
    return stored;
}

Json linkRecords(ServiceContext& context, const char* document, const std::string& userId,
                 const Json& ids, const Json& entryId) {
    Json linked = Json::array();
    context.state.update(document, [&](Json& records) {
        Json& mine = sharedUserRecords(records, userId);
        for (const Json& id : ids) {
            // Without the contains test, operator[] would insert a null record for an unknown id.
            // Skipped ids leave the result shorter than `ids`.
            if (!id.is_string() || !mine.contains(id.get<std::string>())) {
                continue;
            }
            Json& record = mine[id.get<std::string>()];
            // Set before the copy, so the returned record shows the new link. It replaces an
            // earlier link, and a null entryId is stored as null.
            record["practiceEntryId"] = entryId;
            linked.push_back(record);
        }
    });
    return linked;
}

}  // namespace verdane::test_service::practice
