/*
 * Gives typed access to analysis answers that stay held as JSON. Each getter looks its member up
 * when called, and an absent or unexpected value becomes an empty or false result instead of an
 * exception.
 */
#include "features/messages/domain/analysis_entities.h"

#include "core/network/api/user_api.h"

#include <cmath>

namespace verdane {
namespace {

// Integers are tested first because is_number also accepts them: 3 stays a qint64, 3.5 becomes a
// double, "3" stays text, and anything else is the empty alternative.
AnalysisFigure analysisFigure(const Json& value) {
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    if (value.is_number()) {
        return value.get<double>();
    }
    if (value.is_string()) {
        return json::toQt(value.get<std::string>());
    }
    return std::monostate();
}

}  // namespace

AnalysisResult AnalysisResult::fromJson(const Json& value) { return AnalysisResult(objectJson(value)); }

QString AnalysisResult::mode() const {
    const Json& mode = json::memberOrNull(json_, "analysisMode");
    return mode.is_string() ? json::toQt(mode.get<std::string>()) : QString();
}
// Text is returned as it is, without JSON quotes; another value such as an object comes back as
// its JSON text.
std::optional<QString> AnalysisResult::output() const {
    const Json& output = json::memberOrNull(json_, "output");
    if (output.is_null()) {
        return std::nullopt;
    }
    return output.is_string() ? json::toQt(output.get<std::string>()) : json::dump(output);
}
// Only null gives no count. A value of an unexpected type, such as true, gives a count that holds
// the empty alternative.
std::optional<AnalysisFigure> AnalysisResult::actionCount() const {
    const Json& count = json::memberOrNull(json_, "analysisActionCount");
    return count.is_null() ? std::nullopt : std::optional(analysisFigure(count));
}
AnalysisFigure AnalysisResult::chargedAmount() const { return analysisFigure(json::memberOrNull(json_, "chargedAmount")); }
std::optional<qint64> AnalysisResult::inputCutoffAt() const {
    const Json& at = json::memberOrNull(json_, "analysisInputCutoffAt");
    if (!at.is_number()) {
        return std::nullopt;
    }
    // A fraction is cut off: 1500.9 gives 1500.
    return at.is_number_integer() ? at.get<qint64>() : static_cast<qint64>(std::trunc(at.get<double>()));
}

AnalysisPreference AnalysisPreference::fromJson(const Json& value) { return AnalysisPreference(objectJson(value)); }

// Only a JSON true counts; the text "true" or the number 1 gives false.
bool AnalysisPreference::enabled() const { return json::memberOrNull(json_, "enabled") == true; }
bool AnalysisPreference::administratorEnabled() const { return json::memberOrNull(json_, "administratorEnabled") == true; }
std::optional<qint64> AnalysisPreference::generationOffsetMs() const {
    const Json& offset = json::memberOrNull(json_, "generationOffsetMs");
    if (!offset.is_number()) {
        return std::nullopt;
    }
    // The cast drops a fraction towards zero, so -1.5 gives -1.
    return offset.is_number_integer() ? offset.get<qint64>() : static_cast<qint64>(offset.get<double>());
}

}  // namespace verdane
