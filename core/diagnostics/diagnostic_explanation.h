#pragma once
// The text that explains a diagnostic code to the user, in Simplified Chinese
// or English; codes without their own text share a default one.
#include <QString>

namespace verdane {

QString diagnosticExplanation(const QString& code, bool english);

}  // namespace verdane
