#pragma once
// What a diagnostic report says about the installation: platform, versions,
// proxy presence and the API base address, in report order.
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace verdane {

using DiagnosticEnvironment = QList<std::pair<QString, QString>>;

std::optional<QString> environmentValue(const DiagnosticEnvironment& environment, const QString& key);

struct DiagnosticEnvironmentInput {
    QString apiBaseAddress;
    // The application's version and build number; nullopt when unreadable.
    std::optional<std::pair<QString, QString>> version;
    QString operatingSystemVersionText;
    QString runtimeVersionText;
    QStringList processVariableNames;
};

// The input of this process: the compiled-in version, the kernel and
// distribution versions, the Qt version and the process environment.
DiagnosticEnvironmentInput currentDiagnosticEnvironmentInput(QString apiBaseAddress);

DiagnosticEnvironment buildDiagnosticEnvironment(const DiagnosticEnvironmentInput& input);

}  // namespace verdane
