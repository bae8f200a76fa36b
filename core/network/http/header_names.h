#pragma once
// Header names as HTTP compares them: without case. Every request compares and
// lowers a few names, almost always ASCII ones, so ASCII is handled here
// without Qt's Unicode case tables; any other text still goes through them,
// with the results QString::compare and QString::toLower give.
#include <QString>
#include <QStringView>

namespace verdane {

bool sameHeaderName(QStringView a, QStringView b);
QString lowerHeaderName(QStringView name);

}  // namespace verdane
