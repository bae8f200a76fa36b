// The inspirations of each user (see inspiration_state.h): records with tags,
// the built-in tags IMPORTANT and CASUAL, the metadata, pins, deletes and
// discussions of the analyses. Every write carries "requestId" in its body and
// is answered once: a repeated request id gets the first answer again. Writes
// to an existing record or tag carry "version" in the query and answer 409
// "INSPIRATION_VERSION_STALE" when it is not the current one; each applied
// write advances the version by one and marks "INSPIRATIONS" in the change feed.
// Limits count code points. Faults come through route scripts.
#include "ai_agent_state.h"
#include "endpoint_registry.h"
#include "envelope.h"
#include "inspiration_state.h"
#include "session_user.h"

#include <algorithm>
#include <chrono>

namespace verdane::test_service {
namespace {

using IJson = nlohmann::ordered_json;

// The null "analysis" is a marker, not a setting: analysisSettings derives the value for as long
// as no object is stored there.
IJson inspirationSeedMetadata() {
    return IJson{
        {"maxContentCharacters", 5000}, {"maxTitleCharacters", 80}, {"maxTagsPerRecord", 5},
        {"maxTagNameCharacters", 12},   {"maxCustomTags", 20},      {"characterCounting", "UNICODE_CODE_POINTS"},
        {"tagFilterMode", "ALL"},       {"pinningSupported", true}, {"analysis", nullptr}};
}

// Works as get-or-create, so the first access of a user, even a read, seeds the whole entry. The
// handlers may therefore index "records", "tags" and the other keys without checking that they
// exist.
IJson& inspirationsOf(IJson& document, const std::string& user) {
    if (!document.is_object()) {
        document = IJson::object();
    }
    IJson& mine = document[user];
    if (!mine.is_object()) {
        // The counter "next" starts at 1 and serves records and tags alike: a record created first
        // becomes insp-1 and a tag created after it tag-2. The built-in tags have fixed ids and
        // take no number.
        mine = IJson{{"records", IJson::array()},
                     {"tags",
                      {{{"tagId", "builtin-important"}, {"name", "重要"}, {"version", 0}, {"builtinCode", "IMPORTANT"}},
                       {{"tagId", "builtin-casual"}, {"name", "随意"}, {"version", 0}, {"builtinCode", "CASUAL"}}}},
                     {"metadata", inspirationSeedMetadata()},
                     {"requests", IJson::object()},
                     {"analyses", IJson::object()},
                     {"next", 1}};
    }
    return mine;
}

std::int64_t inspirationNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 are those that start a code
// point. "重要" has six bytes, four of them continuation bytes, and counts as 2.
std::size_t codePoints(const std::string& text) {
    return std::size_t(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Strips spaces, tabs, CR and LF from both ends; other Unicode spaces stay. For "  ab " the first
// kept index is 2 and the last is 3, so the length is 3 - 2 + 1 = 2. The early return keeps npos
// out of that sum when the text is all blank.
std::string trimmedText(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The pointer leads into the list itself, so callers change the stored element through it. It
// stays valid until the list gains or loses an element.
IJson* findBy(IJson& list, const char* key, const std::string& value) {
    for (IJson& element : list) {
        if (element.value(key, "") == value) {
            return &element;
        }
    }
    return nullptr;
}

// The analysis settings with the seeded inspiration agent of the AI agents.
IJson analysisSettings(ServiceContext& context, const std::string& user, const IJson& stored) {
    // A stored object replaces the derived settings as a whole; nothing is merged from the agent.
    if (stored.is_object()) {
        return stored;
    }
    IJson agent = withAiUser(context, user, [](AiJson& own) -> AiJson {
        const AiJson* found = aiFind(own["agents"], "agentCode", "idea-helper");
        return found ? *found : AiJson();
    });
    // With no such agent the lookup yields null, so "configured" turns false while
    // "analysisEnabled" stays true.
    return IJson{{"analysisEnabled", true}, {"configured", !agent.is_null()}, {"agent", agent}};
}

// Appends one entry, itself an array of change names, to the user's own log, creating the log on
// first use. inspirationWrite calls this after a newly applied write, so a refused or repeated
// request adds no entry.
void markInspirationsChanged(ServiceContext& context, const std::string& user) {
    context.state.update("sync_changes", [&](IJson& log) {
        if (!log.is_object()) {
            log = IJson::object();
        }
        if (!log[user].is_array()) {
            log[user] = IJson::array();
        }
        log[user].push_back(IJson::array({"INSPIRATIONS"}));
        return 0;
    });
}

// Text that does not parse and JSON that is not an object both give none, so callers have a single
// case to refuse.
std::optional<IJson> inspirationBody(const ServiceRequest& request) {
    try {
        IJson body = IJson::parse(request.body);
        if (body.is_object()) {
            return body;
        }
    } catch (const IJson::parse_error&) {
    }
    return std::nullopt;
}

Answer invalidRequest(const std::string& message) {
    return envelopeFailure(400, message, "INSPIRATION_REQUEST_INVALID");
}
Answer staleVersion() { return envelopeFailure(409, "记录已被修改，请刷新后重试", "INSPIRATION_VERSION_STALE"); }
Answer inspirationNotFound() { return envelopeFailure(404, "记录不存在", "INSPIRATION_NOT_FOUND"); }

// Compares as text, so a malformed version in the query is a plain mismatch and nothing has to be
// parsed: "3" matches a stored 3, "03" does not.
bool versionMatches(const ServiceRequest& request, const IJson& stored) {
    return request.param("version") == std::to_string(stored.value("version", std::int64_t(-1)));
}

// The record with its tags expanded, as answers carry it.
IJson wireRecord(const IJson& mine, const IJson& record) {
    // Works on a copy, so the stored record keeps its bare tag ids. Names are looked up afresh for
    // each answer, which is why a renamed tag shows in records without any change to them. An id
    // without a matching tag is left out.
    IJson out = record;
    IJson tags = IJson::array();
    for (const IJson& id : record.value("tagIds", IJson::array())) {
        for (const IJson& tag : mine["tags"]) {
            if (tag["tagId"] == id) {
                tags.push_back(tag);
            }
        }
    }
    out.erase("tagIds");
    out["tags"] = tags;
    return out;
}

// Runs a write for the session's user: a known request id answers its first
// answer again, a new one runs `change` and keeps its answer when it succeeded.
template <typename Change>
Answer inspirationWrite(const ServiceRequest& request, ServiceContext& context, Change change) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const std::optional<IJson> body = inspirationBody(request);
    // These refusals come before the state is touched, so every `change` can rely on a body that
    // is an object with a string request id.
    if (!body || !body->contains("requestId") || !(*body)["requestId"].is_string()) {
        return invalidRequest("缺少请求标识");
    }
    const std::string requestId = (*body)["requestId"];
    bool applied = false;
    // The lookup of the request id, the change and the storing of its answer share one update, so
    // they work on the same document.
    Answer answer = context.state.update("inspirations", [&](IJson& document) {
        IJson& mine = inspirationsOf(document, *user);
        // This check precedes any version check in `change`. A client that repeats an applied
        // write still carries the old version and must get its first answer, not a 409. The ids
        // are kept per user and not per endpoint, so each new write needs an id of its own.
        if (mine["requests"].contains(requestId)) {
            return envelopeAnswer(mine["requests"][requestId]);
        }
        std::optional<IJson> data;
        // `change` reports success by filling `data`; the Answer it returns counts only when
        // `data` stays empty. A refusal is not stored, so the same request id can be sent again
        // with a corrected body. A `change` must therefore refuse before it modifies anything.
        Answer refused = change(mine, *body, data);
        if (!data) {
            return refused;
        }
        mine["requests"][requestId] = *data;
        applied = true;
        return envelopeAnswer(*data);
    });
    if (applied) {
        markInspirationsChanged(context, *user);
    }
    return answer;
}

// Runs `read` on the user's entry together with the analysis settings. It takes two updates of the
// inspirations, with the lookup in the AI agent state between them rather than inside either one.
template <typename Read>
Answer inspirationRead(const ServiceRequest& request, ServiceContext& context, Read read) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    // The lambda returns by value, so `stored` is a copy that stays usable after the update has
    // ended.
    const IJson stored = context.state.update(
        "inspirations", [&](IJson& document) { return inspirationsOf(document, *user)["metadata"]["analysis"]; });
    const IJson settings = analysisSettings(context, *user, stored);
    return context.state.update("inspirations", [&](IJson& document) {
        IJson& mine = inspirationsOf(document, *user);
        return read(mine, settings);
    });
}

// The refusal of a record's title, content and tags, or none.
std::optional<Answer> recordContentRefusal(const IJson& mine, const IJson& body) {
    // The limits come from the user's stored metadata, the same values that metadataRead reports,
    // so changing them there changes what is enforced. The checks run from shape to time, lengths
    // and tags, and the first failure decides the error code.
    const IJson& metadata = mine["metadata"];
    if (!body.contains("content") || !body["content"].is_string() || !body.contains("recordedAt") ||
        !body["recordedAt"].is_number_integer() || !body.contains("tagIds") || !body["tagIds"].is_array()) {
        return invalidRequest("请求内容不完整");
    }
    if (body["recordedAt"].get<std::int64_t>() < 0) {
        return envelopeFailure(400, "记录时间无效", "INSPIRATION_RECORD_TIME_INVALID");
    }
    // The title is optional: a missing or null one counts as empty and passes the length check.
    const std::string title = body.value("title", IJson()).is_string() ? body["title"].get<std::string>() : "";
    // Content is measured as sent, the title without its surrounding blanks. A text exactly at the
    // limit passes: with the seeded values 5000 code points are accepted and 5001 refused.
    if (codePoints(body["content"].get<std::string>()) > metadata["maxContentCharacters"].get<std::size_t>() ||
        codePoints(trimmedText(title)) > metadata["maxTitleCharacters"].get<std::size_t>()) {
        return envelopeFailure(400, "内容超过长度上限", "INSPIRATION_TEXT_LIMIT");
    }
    if (body["tagIds"].size() > metadata["maxTagsPerRecord"].get<std::size_t>()) {
        return envelopeFailure(400, "标签数量超过上限", "INSPIRATION_TAG_LIMIT");
    }
    for (const IJson& id : body["tagIds"]) {
        // The cast is needed because findBy takes a mutable list; the list is only read here.
        if (!id.is_string() || !findBy(const_cast<IJson&>(mine["tags"]), "tagId", id.get<std::string>())) {
            return envelopeFailure(400, "标签不可用", "INSPIRATION_TAG_UNAVAILABLE");
        }
    }
    return std::nullopt;
}

// Keeps at most 120 code points. The cut falls on the first byte of the 121st, so a multi-byte
// character is kept whole or dropped whole: of 121 three-byte characters, 120 remain, which is 360
// bytes.
std::string previewOf(const std::string& content) {
    std::string preview;
    std::size_t points = 0;
    for (const char c : content) {
        if ((c & 0xC0) != 0x80 && ++points > 120) {
            break;
        }
        preview += c;
    }
    return preview;
}

// All given filters must hold, and an empty parameter filters nothing. Deleted records stay in the
// stored array, so they have to be left out here.
bool recordMatches(const IJson& record, const ServiceRequest& request) {
    if (!record["deletedAt"].is_null()) {
        return false;
    }
    const std::string pinned = request.param("pinned");
    // "true" asks for pinned records and any other non-empty value for unpinned ones. The
    // comparison rejects "true" with a null pinnedAt and, say, "false" with a set one.
    if (!pinned.empty() && (pinned == "true") == record["pinnedAt"].is_null()) {
        return false;
    }
    const std::string q = request.param("q");
    if (!q.empty()) {
        // The newline between title and content keeps a one-line query from matching across the
        // end of the title and the start of the content.
        const std::string text = record.value("title", IJson()).is_string()
                                     ? record["title"].get<std::string>() + "\n" + record["content"].get<std::string>()
                                     : record["content"].get<std::string>();
        auto lower = [](std::string s) {
            // Folding goes byte by byte. Taking the byte as unsigned char matters, since
            // std::tolower is undefined for negative values, which the bytes of non-ASCII text can
            // be where char is signed.
            std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
            return s;
        };
        if (lower(text).find(lower(q)) == std::string::npos) {
            return false;
        }
    }
    // The parameter may be repeated, once per tag. A record must carry every one of them, in line
    // with the "ALL" in "tagFilterMode".
    const auto [first, last] = request.params.equal_range("tagIds");
    for (auto it = first; it != last; ++it) {
        const IJson& ids = record["tagIds"];
        if (std::find(ids.begin(), ids.end(), IJson(it->second)) == ids.end()) {
            return false;
        }
    }
    // The range is half open: from=100 and until=200 accept 100 through 199, so adjoining ranges
    // do not share a record.
    const std::int64_t recordedAt = record["recordedAt"];
    if (!request.param("from").empty() && recordedAt < std::stoll(request.param("from"))) {
        return false;
    }
    if (!request.param("until").empty() && recordedAt >= std::stoll(request.param("until"))) {
        return false;
    }
    return true;
}

Answer listRecords(const ServiceRequest& request, ServiceContext& context) {
    return inspirationRead(request, context, [&](IJson& mine, const IJson&) {
        std::vector<IJson> matching;
        for (const IJson& record : mine["records"]) {
            if (recordMatches(record, request)) {
                matching.push_back(record);
            }
        }
        // Pinned first (latest pin first), then the latest recorded first.
        std::stable_sort(matching.begin(), matching.end(), [](const IJson& a, const IJson& b) {
            const bool ap = !a["pinnedAt"].is_null(), bp = !b["pinnedAt"].is_null();
            if (ap != bp) {
                return ap;
            }
            // Equal pin times fall through to recordedAt, and records equal in both keep their
            // stored order through the stable sort.
            if (ap && a["pinnedAt"] != b["pinnedAt"]) {
                return a["pinnedAt"].get<std::int64_t>() > b["pinnedAt"].get<std::int64_t>();
            }
            return a["recordedAt"].get<std::int64_t>() > b["recordedAt"].get<std::int64_t>();
        });
        // The leading "0" lets an empty parameter parse as 0, which is then raised to 1, while "3"
        // becomes "03" and still gives 3. Pages count from 1.
        const std::size_t page = std::max<std::size_t>(1, std::stoul("0" + request.param("page")));
        const std::size_t size = std::max<std::size_t>(1, std::stoul("0" + request.param("size")));
        IJson content = IJson::array();
        // With 25 matches and size 10, page 2 covers indexes 10 to 19 and is not the last since 20
        // < 25; page 3 covers 20 to 24 and is, since 30 >= 25. A page past the end has no items.
        for (std::size_t i = (page - 1) * size; i < std::min(matching.size(), page * size); ++i) {
            IJson item = wireRecord(mine, matching[i]);
            // The preview has to be taken before the content is erased; list items carry the one
            // in place of the other.
            item["preview"] = previewOf(item["content"].get<std::string>());
            item.erase("content");
            content.push_back(item);
        }
        return envelopeAnswer(
            IJson{{"content", content}, {"last", page * size >= matching.size()}, {"totalElements", matching.size()}});
    });
}

Answer getRecord(const ServiceRequest& request, ServiceContext& context) {
    return inspirationRead(request, context, [&](IJson& mine, const IJson&) {
        IJson* record = findBy(mine["records"], "inspirationId", request.captures.at(0));
        return record ? envelopeAnswer(wireRecord(mine, *record)) : inspirationNotFound();
    });
}

Answer metadataRead(const ServiceRequest& request, ServiceContext& context) {
    return inspirationRead(request, context, [&](IJson& mine, const IJson& settings) {
        // The settings go into a copy. Writing them to the stored metadata would freeze them,
        // because analysisSettings prefers a stored object to the current agent.
        IJson metadata = mine["metadata"];
        metadata["analysis"] = settings;
        return envelopeAnswer(metadata);
    });
}

Answer tagsRead(const ServiceRequest& request, ServiceContext& context) {
    return inspirationRead(request, context, [&](IJson& mine, const IJson&) { return envelopeAnswer(mine["tags"]); });
}

Answer createRecord(const ServiceRequest& request, ServiceContext& context) {
    return inspirationWrite(request, context, [&](IJson& mine, const IJson& body, std::optional<IJson>& data) {
        // Validation comes before the counter is advanced, so a refused request uses up no number.
        if (auto refused = recordContentRefusal(mine, body)) {
            return *refused;
        }
        const std::int64_t number = mine["next"];
        mine["next"] = number + 1;
        IJson record{{"inspirationId", "insp-" + std::to_string(number)},
                     {"version", 1},
                     {"title", body.value("title", IJson())},
                     {"content", body["content"]},
                     {"recordedAt", body["recordedAt"]},
                     {"tagIds", body["tagIds"]},
                     {"pinnedAt", nullptr},
                     {"deletedAt", nullptr},
                     {"updatedAt", inspirationNow()}};
        mine["records"].push_back(record);
        data = wireRecord(mine, record);
        // An empty Answer suffices here and in the other writes, as inspirationWrite builds the
        // real one from `data`.
        return Answer{};
    });
}

Answer updateRecord(const ServiceRequest& request, ServiceContext& context) {
    return inspirationWrite(request, context, [&](IJson& mine, const IJson& body, std::optional<IJson>& data) {
        IJson* record = findBy(mine["records"], "inspirationId", request.captures.at(0));
        // A deleted record is still found by its id but is treated as absent, so it can be neither
        // edited, pinned nor deleted again.
        if (!record || !(*record)["deletedAt"].is_null()) {
            return inspirationNotFound();
        }
        // Staleness is judged before the content, so an outdated client gets the 409 even if its
        // body is invalid too.
        if (!versionMatches(request, *record)) {
            return staleVersion();
        }
        if (auto refused = recordContentRefusal(mine, body)) {
            return *refused;
        }
        // This replaces all four fields rather than patching them: leaving out the title sets it
        // to null. The other three are known to be present from recordContentRefusal. The pin is
        // left as it was.
        for (const char* key : {"title", "content", "recordedAt", "tagIds"}) {
            (*record)[key] = body.value(key, IJson());
        }
        (*record)["version"] = (*record)["version"].get<std::int64_t>() + 1;
        (*record)["updatedAt"] = inspirationNow();
        data = wireRecord(mine, *record);
        return Answer{};
    });
}

// Pinning advances the version like an edit, so a client must use the version from this answer for
// its next write. Pinning an already pinned record gives it a new time and moves it ahead of the
// other pins; updatedAt does not change.
Answer pinRecord(const ServiceRequest& request, ServiceContext& context) {
    return inspirationWrite(request, context, [&](IJson& mine, const IJson& body, std::optional<IJson>& data) {
        IJson* record = findBy(mine["records"], "inspirationId", request.captures.at(0));
        if (!record || !(*record)["deletedAt"].is_null()) {
            return inspirationNotFound();
        }
        if (!versionMatches(request, *record)) {
            return staleVersion();
        }
        if (!body.contains("pinned") || !body["pinned"].is_boolean()) {
            return invalidRequest("缺少置顶状态");
        }
        (*record)["pinnedAt"] = body["pinned"].get<bool>() ? IJson(inspirationNow()) : IJson();
        (*record)["version"] = (*record)["version"].get<std::int64_t>() + 1;
        data = wireRecord(mine, *record);
        return Answer{};
    });
}

// Deletion sets a time and keeps the record in the array, so its id stays taken.
Answer deleteRecord(const ServiceRequest& request, ServiceContext& context) {
    return inspirationWrite(request, context, [&](IJson& mine, const IJson&, std::optional<IJson>& data) {
        IJson* record = findBy(mine["records"], "inspirationId", request.captures.at(0));
        if (!record || !(*record)["deletedAt"].is_null()) {
            return inspirationNotFound();
        }
        if (!versionMatches(request, *record)) {
            return staleVersion();
        }
        (*record)["deletedAt"] = inspirationNow();
        (*record)["version"] = (*record)["version"].get<std::int64_t>() + 1;
        data = wireRecord(mine, *record);
        // Erases from the answer's copy; the stored record keeps its content.
        data->erase("content");
        return Answer{};
    });
}

// `ownId` exempts the tag being renamed, so sending its current name again is not a duplicate.
// Names are compared trimmed and case-sensitively, against built-in tags as well.
std::optional<Answer> tagNameRefusal(IJson& mine, const IJson& body, const std::string& ownId) {
    // A missing or non-string name becomes empty and is refused below. After a pass, callers can
    // therefore read body["name"] as a string without a check.
    const std::string name =
        body.value("name", IJson()).is_string() ? trimmedText(body["name"].get<std::string>()) : "";
    if (name.empty()) {
        return invalidRequest("请填写标签名称");
    }
    if (codePoints(name) > mine["metadata"]["maxTagNameCharacters"].get<std::size_t>()) {
        return envelopeFailure(400, "标签名称过长", "INSPIRATION_TEXT_LIMIT");
    }
    for (const IJson& tag : mine["tags"]) {
        if (tag["name"] == name && tag["tagId"] != ownId) {
            return envelopeFailure(409, "标签名称已存在", "INSPIRATION_TAG_NAME_EXISTS");
        }
    }
    return std::nullopt;
}

Answer createTag(const ServiceRequest& request, ServiceContext& context) {
    return inspirationWrite(request, context, [&](IJson& mine, const IJson& body, std::optional<IJson>& data) {
        if (auto refused = tagNameRefusal(mine, body, "")) {
            return *refused;
        }
        // Built-in tags carry a code and do not count towards the limit. With the seeded limit of
        // 20, a user holding 19 custom tags may add one more, for 22 tags in all with the two
        // built-in ones.
        const auto custom = std::count_if(mine["tags"].begin(), mine["tags"].end(),
                                          [](const IJson& tag) { return tag["builtinCode"].is_null(); });
        if (std::size_t(custom) >= mine["metadata"]["maxCustomTags"].get<std::size_t>()) {
            return envelopeFailure(400, "自定义标签数量已达上限", "INSPIRATION_TAG_LIMIT");
        }
        const std::int64_t number = mine["next"];
        mine["next"] = number + 1;
        IJson tag{{"tagId", "tag-" + std::to_string(number)},
                  {"name", trimmedText(body["name"].get<std::string>())},
                  {"version", 1},
                  {"builtinCode", nullptr}};
        mine["tags"].push_back(tag);
        data = tag;
        return Answer{};
    });
}

Answer renameTag(const ServiceRequest& request, ServiceContext& context) {
    return inspirationWrite(request, context, [&](IJson& mine, const IJson& body, std::optional<IJson>& data) {
        IJson* tag = findBy(mine["tags"], "tagId", request.captures.at(0));
        if (!tag) {
            return envelopeFailure(404, "标签不存在", "INSPIRATION_TAG_UNAVAILABLE");
        }
        // Checked before the version, so a built-in tag answers 403 whatever version is sent.
        if (!(*tag)["builtinCode"].is_null()) {
            return envelopeFailure(403, "内置标签不可修改", "INSPIRATION_BUILTIN_TAG_FIXED");
        }
        if (!versionMatches(request, *tag)) {
            return staleVersion();
        }
        // Nothing has been changed up to here, so a refused name leaves both the tag and its
        // version alone.
        if (auto refused = tagNameRefusal(mine, body, request.captures.at(0))) {
            return *refused;
        }
        (*tag)["name"] = trimmedText(body["name"].get<std::string>());
        (*tag)["version"] = (*tag)["version"].get<std::int64_t>() + 1;
        data = *tag;
        return Answer{};
    });
}

Answer deleteTag(const ServiceRequest& request, ServiceContext& context) {
    return inspirationWrite(request, context, [&](IJson& mine, const IJson&, std::optional<IJson>& data) {
        // The id is held as a separate string because `tag` points into the array and must not be
        // used once the erase below has shifted the elements.
        const std::string id = request.captures.at(0);
        IJson* tag = findBy(mine["tags"], "tagId", id);
        if (!tag) {
            return envelopeFailure(404, "标签不存在", "INSPIRATION_TAG_UNAVAILABLE");
        }
        if (!(*tag)["builtinCode"].is_null()) {
            return envelopeFailure(403, "内置标签不可删除", "INSPIRATION_BUILTIN_TAG_FIXED");
        }
        if (!versionMatches(request, *tag)) {
            return staleVersion();
        }
        IJson& tags = mine["tags"];
        tags.erase(std::remove_if(tags.begin(), tags.end(), [&](const IJson& t) { return t["tagId"] == id; }),
                   tags.end());
        // Takes the id out of every record, deleted ones included, so no record refers to a tag
        // that is gone. The records keep their versions, so clients can go on writing with the
        // ones they hold.
        for (IJson& record : mine["records"]) {
            IJson& ids = record["tagIds"];
            ids.erase(std::remove(ids.begin(), ids.end(), IJson(id)), ids.end());
        }
        data = IJson{{"tagId", id}, {"deleted", true}};
        return Answer{};
    });
}

// Joins two sources: the source fields come from what recordInspirationAnalysis noted, so they
// show the text as analysed and not later edits, while the conversation, agent and status come
// from the invocation.
IJson discussionItem(const IJson& analysis, const AiJson& invocation, const std::string& requestId) {
    return IJson{{"conversationId", invocation["conversationId"]},
                 {"inspirationId", analysis["inspirationId"]},
                 {"requestId", requestId},
                 {"sourceVersion", analysis["version"]},
                 {"agentCode", invocation["agentCode"]},
                 {"initialStatus", invocation["status"]},
                 {"deleted", false},
                 {"sourceContent", analysis["content"]},
                 {"initialInvocationId", invocation["invocationId"]},
                 {"sourceTitle", analysis["title"]}};
}

// The record's discussions, newest first.
std::vector<IJson> discussionsOf(ServiceContext& context, const std::string& user, const std::string& id) {
    // Both states are copied in turn and then joined by request id, the one key that an analysis
    // and its invocation share.
    const IJson analyses = context.state.update(
        "inspirations", [&](IJson& document) { return inspirationsOf(document, user)["analyses"]; });
    const AiJson invocations = withAiUser(context, user, [](AiJson& own) { return own["invocations"]; });
    std::vector<IJson> items;
    for (const AiJson& invocation : invocations) {
        // An invocation without a request id reads as "" and finds no match, since
        // recordInspirationAnalysis notes nothing under an empty id.
        const std::string requestId = invocation.value("requestId", "");
        if (analyses.contains(requestId) && analyses[requestId]["inspirationId"] == id) {
            // Inserting at the front reverses the stored order, so newest first relies on the
            // invocations being held oldest first.
            items.insert(items.begin(), discussionItem(analyses[requestId], invocation, requestId));
        }
    }
    return items;
}

Answer listDiscussions(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const std::vector<IJson> items = discussionsOf(context, *user, request.captures.at(0));
    // The whole list goes out as a single page, hence "last" is true. A record that is unknown or
    // was not analysed gives an empty list, not a 404.
    return envelopeAnswer(IJson{{"content", items}, {"last", true}, {"totalElements", items.size()}});
}

Answer getDiscussion(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    // Searching within the record's own discussions means that a conversation belonging to another
    // record answers 404. If several invocations share the conversation, the newest is returned.
    for (const IJson& item : discussionsOf(context, *user, request.captures.at(0))) {
        if (item["conversationId"] == request.captures.at(1)) {
            return envelopeAnswer(item);
        }
    }
    return envelopeFailure(404, "讨论不存在", "NOT_FOUND");
}

// The groups in a pattern become request.captures in order. "[^/]+" stops at a slash, so the
// record pattern does not take in the pin or discussion paths. It does fit "metadata" and "tags",
// whose entries stand ahead of it.
const EndpointRegistration inspirationEndpoints{
    {"GET", "/api/inspirations/metadata", metadataRead},
    {"GET", "/api/inspirations/tags", tagsRead},
    {"POST", "/api/inspirations/tags", createTag},
    {"PUT", "/api/inspirations/tags/([^/]+)", renameTag},
    {"DELETE", "/api/inspirations/tags/([^/]+)", deleteTag},
    {"GET", "/api/inspirations", listRecords},
    {"POST", "/api/inspirations", createRecord},
    {"GET", "/api/inspirations/([^/]+)/discussions", listDiscussions},
    {"GET", "/api/inspirations/([^/]+)/discussions/([^/]+)", getDiscussion},
    {"PUT", "/api/inspirations/([^/]+)/pin", pinRecord},
    {"GET", "/api/inspirations/([^/]+)", getRecord},
    {"PUT", "/api/inspirations/([^/]+)", updateRecord},
    {"DELETE", "/api/inspirations/([^/]+)", deleteRecord},
};

}  // namespace

std::optional<Answer> inspirationAnalysisRefusal(ServiceContext& context, const std::string& user,
                                                 const std::string& inspirationId, const IJson& body) {
    return context.state.update("inspirations", [&](IJson& document) -> std::optional<Answer> {
        IJson& mine = inspirationsOf(document, user);
        IJson* record = findBy(mine["records"], "inspirationId", inspirationId);
        if (!record || !(*record)["deletedAt"].is_null()) {
            return inspirationNotFound();
        }
        // Here the version comes from the body and is compared as JSON, so the string "3" does not
        // match the number 3, and a missing version reads as null and is stale.
        if (body.value("version", IJson()) != (*record)["version"]) {
            return staleVersion();
        }
        return std::nullopt;
    });
}

std::string recordInspirationAnalysis(ServiceContext& context, const std::string& user,
                                      const std::string& inspirationId, const IJson& body) {
    return context.state.update("inspirations", [&](IJson& document) {
        IJson& mine = inspirationsOf(document, user);
        const std::string requestId = body.value("requestId", "");
        if (requestId.empty()) {
            return std::string();
        }
        // The first note under a request id stands. If the record is edited and the same request
        // repeated, the caller still gets the text of the first run.
        if (!mine["analyses"].contains(requestId)) {
            const IJson* record = findBy(mine["records"], "inspirationId", inspirationId);
            // An unknown record is noted too, with null title and content; the null content is
            // what becomes "" below.
            mine["analyses"][requestId] = IJson{{"inspirationId", inspirationId},
                                                {"version", body.value("version", IJson())},
                                                {"title", record ? (*record)["title"] : IJson()},
                                                {"content", record ? (*record)["content"] : IJson()}};
        }
        const IJson& content = mine["analyses"][requestId]["content"];
        return content.is_string() ? content.get<std::string>() : std::string();
    });
}

}  // namespace verdane::test_service
