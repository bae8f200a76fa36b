#pragma once
// The AI analysis values: one invocation's result and the automatic daily
// analysis preference. Each keeps the service's object and reads its fields
// tolerantly; anything but an object is refused with DataFormatException
// "缺少对象数据".
#include "core/json/json.h"

#include <QString>

#include <optional>
#include <variant>

namespace verdane {

// A figure as the service gave it: a whole number, a real, a text, or none.
using AnalysisFigure = std::variant<std::monostate, qint64, double, QString>;

class AnalysisResult {
public:
    static AnalysisResult fromJson(const Json& value);

    const Json& toJson() const { return json_; }
    // "DAILY", "SELECTED" or whatever the service says; "" when none.
    QString mode() const;
    // The output as text (another value as its JSON text); none when absent or null.
    std::optional<QString> output() const;
    // None when absent or null.
    std::optional<AnalysisFigure> actionCount() const;
    AnalysisFigure chargedAmount() const;
    // Epoch milliseconds, truncated; none when not a number.
    std::optional<qint64> inputCutoffAt() const;

private:
    explicit AnalysisResult(Json json) : json_(std::move(json)) {}
    Json json_;
};

class AnalysisPreference {
public:
    static AnalysisPreference fromJson(const Json& value);

    const Json& toJson() const { return json_; }
    bool enabled() const;
    bool administratorEnabled() const;
    // None when not a number.
    std::optional<qint64> generationOffsetMs() const;

private:
    explicit AnalysisPreference(Json json) : json_(std::move(json)) {}
    Json json_;
};

}  // namespace verdane
