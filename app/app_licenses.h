#pragma once
// Licence notices of what the application ships, offered to whoever collects
// them. A source is lazy: nothing is read until the list is collected.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace verdane {

struct LicenseEntry {
    QString label;
    QStringList paragraphs;  // the text split at line breaks
};

using LicenseSource = std::function<QList<LicenseEntry>()>;

class LicenseRegistry {
public:
    void addSource(LicenseSource source) { sources_.append(std::move(source)); }
    // Every source's entries, in registration order.
    QList<LicenseEntry> collect() const;

private:
    QList<LicenseSource> sources_;
};

// The notices of the fonts and libraries the application carries, read from
// its resources in this order when collected.
const QList<std::pair<QString, QString>>& bundledLicenseAssets();
LicenseSource bundledLicenseSource();

}  // namespace verdane
