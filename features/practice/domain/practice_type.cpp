#include "features/practice/domain/practice_type.h"

#include "core/error/platform_errors.h"

namespace verdane {

QString practiceTypeWireText(PracticeType type) {
    return type == PracticeType::standard ? QStringLiteral("six_times_book") : QStringLiteral("custom_practice");
}

PracticeType parsePracticeType(const QString& wireText) {
    for (const PracticeType type : {PracticeType::standard, PracticeType::custom}) {
        if (practiceTypeWireText(type) == wireText) {
            return type;
        }
    }
    throw StateError(QStringLiteral("No element"));
}

}  // namespace verdane
