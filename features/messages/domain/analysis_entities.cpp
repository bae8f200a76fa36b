#include "features/messages/domain/analysis_entities.h"

#include "core/network/api/user_api.h"

#include <cmath>

namespace verdane {
namespace {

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

const Json& analysisField(const Json& object, const char* key) {
    static const Json absent;
    const auto found = object.find(key);
    return found == object.end() ? absent : *found;
}

}  // namespace

AnalysisResult AnalysisResult::fromJson(const Json& value) { return AnalysisResult(objectJson(value)); }

QString AnalysisResult::mode() const {
    const Json& mode = analysisField(json_, "analysisMode");
    return mode.is_string() ? json::toQt(mode.get<std::string>()) : QString();
}
std::optional<QString> AnalysisResult::output() const {
    const Json& output = analysisField(json_, "output");
    if (output.is_null()) {
        return std::nullopt;
    }
    return output.is_string() ? json::toQt(output.get<std::string>()) : json::dump(output);
}
std::optional<AnalysisFigure> AnalysisResult::actionCount() const {
    const Json& count = analysisField(json_, "analysisActionCount");
    return count.is_null() ? std::nullopt : std::optional(analysisFigure(count));
}
AnalysisFigure AnalysisResult::chargedAmount() const { return analysisFigure(analysisField(json_, "chargedAmount")); }
std::optional<qint64> AnalysisResult::inputCutoffAt() const {
    const Json& at = analysisField(json_, "analysisInputCutoffAt");
    if (!at.is_number()) {
        return std::nullopt;
    }
    return at.is_number_integer() ? at.get<qint64>() : static_cast<qint64>(std::trunc(at.get<double>()));
}

AnalysisPreference AnalysisPreference::fromJson(const Json& value) { return AnalysisPreference(objectJson(value)); }

bool AnalysisPreference::enabled() const { return analysisField(json_, "enabled") == true; }
bool AnalysisPreference::administratorEnabled() const { return analysisField(json_, "administratorEnabled") == true; }
std::optional<qint64> AnalysisPreference::generationOffsetMs() const {
    const Json& offset = analysisField(json_, "generationOffsetMs");
    if (!offset.is_number()) {
        return std::nullopt;
    }
    return offset.is_number_integer() ? offset.get<qint64>() : static_cast<qint64>(offset.get<double>());
}

}  // namespace verdane
