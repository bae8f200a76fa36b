#pragma once
// A request of the course service for consent before it runs a paid AI task
// on the user's course work, and the price quote of one. Both keep the
// service's object and read it on demand; their readers refuse what the
// client must not act on.
#include "core/json/json.h"

#include <QString>
#include <QStringList>

namespace verdane {

class CourseAiConsent {
public:
    // The seven statuses the client knows, in their order.
    static const QStringList knownStatuses;

    static CourseAiConsent fromJson(const Json& value);

    const Json& json() const { return json_; }
    QString id() const;
    QString taskType() const;
    QString status() const;
    // The status when known, else "UNKNOWN".
    QString statusLabel() const;
    QString title() const;
    qint64 version() const;
    qint64 requiredVipLevel() const;
    std::optional<QString> agentName() const;
    bool running() const;
    // Only a task this client knows can be quoted, confirmed or declined.
    bool awaiting() const;

    friend bool operator==(const CourseAiConsent&, const CourseAiConsent&) = default;

private:
    explicit CourseAiConsent(Json json) : json_(std::move(json)) {}
    Json json_;
};

class CourseAiQuote {
public:
    static CourseAiQuote fromJson(const Json& value);

    const Json& json() const { return json_; }
    QString id() const;
    qint64 expiresAt() const;
    qint64 version() const;
    double minimumCharge() const;
    double maximumCharge() const;
    double availableBalance() const;
    // The charge values as the service wrote them (12.5, 3).
    const Json& maximumChargeJson() const;
    bool sufficient() const;
    CourseAiConsent consent() const;
    bool expired(qint64 nowMs) const { return nowMs >= expiresAt(); }

    friend bool operator==(const CourseAiQuote&, const CourseAiQuote&) = default;

private:
    explicit CourseAiQuote(Json json) : json_(std::move(json)) {}
    Json json_;
};

// The error codes after which a first confirm or decline can never succeed.
bool courseAiTerminalCode(const QString& code);

}  // namespace verdane
