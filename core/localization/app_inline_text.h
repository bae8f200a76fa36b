#pragma once
// The texts views carry: short three-language texts chosen by the view's
// catalogue (Simplified Chinese for zh and zh_CN, Traditional Chinese for
// zh_TW, English otherwise), and Simplified Chinese source texts looked up in
// the message tables.
#include "core/localization/app_localizations.h"
#include "core/localization/feature_text.h"

#include <QString>
#include <QWidget>

namespace verdane {

inline QString appInlineText(const QWidget* widget, const char* simplified, const char* traditional,
                             const char* english) {
    return AppLocalizations::of(widget).pick(QString::fromUtf8(simplified), QString::fromUtf8(traditional),
                                             QString::fromUtf8(english));
}

inline QString appFeatureText(const QWidget* widget, const QString& source) {
    return featureText(AppLocalizations::of(widget), source);
}

}  // namespace verdane
