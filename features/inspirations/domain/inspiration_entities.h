#pragma once
// The read-only values over the service's inspiration JSON. Each keeps the
// object it was made from, unknown keys included, and reads its fields from it
// on every access; construction checks what the client relies on and fails
// with DataFormatException (inspirationRecord) so that a malformed answer
// never reaches a page half-read.
#include "core/json/json.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace verdane {

// A string of at least one character under `key`, else "灵感响应中的标识无效".
QString inspirationId(const Json& object, std::string_view key);
// An integer of at least 0 under `key` (no fraction, no text), else "灵感响应中的数值无效".
qint64 inspirationNumber(const Json& object, std::string_view key);

class InspirationTag {
public:
    static InspirationTag fromJson(const Json& value);

    const Json& json() const { return json_; }
    QString id() const;
    QString name() const;
    qint64 version() const;
    std::optional<QString> builtinCode() const;
    bool builtin() const { return builtinCode().has_value(); }

private:
    explicit InspirationTag(Json json) : json_(std::move(json)) {}
    Json json_;
};

class InspirationRecord {
public:
    static InspirationRecord fromJson(const Json& value);

    const Json& json() const { return json_; }
    QString id() const;
    qint64 version() const;
    std::optional<QString> title() const;
    // The full markdown text; none only for a deleted record.
    std::optional<QString> content() const;
    qint64 recordedAt() const;
    // Each element read as a tag now: a malformed one fails here.
    std::vector<InspirationTag> tags() const;
    std::optional<qint64> pinnedAt() const;
    bool pinned() const { return pinnedAt().has_value(); }
    bool deleted() const;

private:
    explicit InspirationRecord(Json json) : json_(std::move(json)) {}
    Json json_;
};

class InspirationMetadata {
public:
    static InspirationMetadata fromJson(const Json& value);

    const Json& json() const { return json_; }
    // The content limit clamped to 1..5000 code points.
    qint64 contentLimit() const;
    qint64 titleLimit() const;
    qint64 tagLimit() const;
    qint64 tagNameLimit() const;
    qint64 maxCustomTags() const;
    bool pinningSupported() const;
    Json analysis() const;
    std::optional<AiAgent> agent() const;
    bool analysisEnabled() const;

private:
    explicit InspirationMetadata(Json json) : json_(std::move(json)) {}
    Json json_;
};

class InspirationDiscussion {
public:
    static InspirationDiscussion fromJson(const Json& value);

    const Json& json() const { return json_; }
    QString id() const;
    QString sourceId() const;
    QString requestId() const;
    qint64 sourceVersion() const;
    std::optional<QString> agentCode() const;
    // "UNKNOWN" when the service gave none.
    QString status() const;
    bool deleted() const;
    std::optional<QString> sourceContent() const;
    std::optional<QString> sourceTitle() const;
    QString initialInvocationId() const;
    bool canContinue() const;

private:
    explicit InspirationDiscussion(Json json) : json_(std::move(json)) {}
    Json json_;
};

}  // namespace verdane
