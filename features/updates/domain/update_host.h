#pragma once
// What the running build says about itself through the runner's update
// channel: platform, architecture, package, version, distribution channel,
// build number and the system's version number.
#include <QString>
#include <QVariantMap>

namespace verdane {

inline const QString kUpdatePackageName = QStringLiteral("com.hollowmere.verdane");

struct UpdateHost {
    QString platform;
    QString architecture;
    QString packageName;
    QString version;
    QString channel;
    qint64 build = 0;
    qint64 systemVersion = 0;

    // All seven keys are required, texts as text and the two numbers as
    // integers; anything else fails with a TypeError.
    static UpdateHost fromJson(const QVariantMap& map);
    QVariantMap toJson() const;

    // One of "ANDROID", "WINDOWS", "MACOS".
    bool supported() const;
    // Updated from the website ("website"), not by a store or another channel.
    bool websiteBuild() const { return channel == QLatin1String("website"); }
};

}  // namespace verdane
