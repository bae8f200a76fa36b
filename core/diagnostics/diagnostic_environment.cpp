/*
 * Collects facts about the process and its system, then turns them into an ordered list of name
 * and value pairs. Gathering fills a plain input struct and building formats it, so versions,
 * variable names and the API address can be supplied by a caller; platform and processor are still
 * asked of Qt during building. environmentValue looks a value up in the finished list.
 */
#include "core/diagnostics/diagnostic_environment.h"

#include "app_version.h"
#include "core/patterns/anchored_expression.h"

#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSysInfo>

namespace verdane {
namespace {

// Qt reports "winnt" and "darwin" for these kernels; others, such as "linux", pass through
// unchanged.
QString platformName() {
    const QString kernel = QSysInfo::kernelType();
    if (kernel == QLatin1String("winnt")) {
        return QStringLiteral("windows");
    }
    if (kernel == QLatin1String("darwin")) {
        return QStringLiteral("macos");
    }
    return kernel;
}

QString processorName() {
    const QString cpu = QSysInfo::currentCpuArchitecture();
    if (cpu == QLatin1String("x86_64")) {
        return QStringLiteral("x64");
    }
    if (cpu == QLatin1String("i386")) {
        return QStringLiteral("ia32");
    }
    return cpu;
}

// Keeps at most four numbers that contain a dot. "6.8.0-45-generic 24.04" gives "6.8.0 / 24.04",
// while a lone "11" is skipped and a text with no match gives an empty string.
QString dottedNumbers(const QString& text) {
    static const QRegularExpression numbers(QStringLiteral("\\d+(?:\\.\\d+)+"));
    QStringList found;
    auto matches = numbers.globalMatch(text);
    while (matches.hasNext() && found.size() < 4) {
        found << matches.next().captured(0);
    }
    return found.join(QStringLiteral(" / "));
}

QString validVersionOrUnavailable(const QString& value) {
    static const QRegularExpression pattern = anchoredExpression(QStringLiteral("[0-9A-Za-z.+_-]{1,50}"));
    return pattern.match(value).hasMatch() ? value : QStringLiteral("unavailable");
}

}  // namespace

// The first pair with the name wins. An empty value is still returned, so nullopt means that the
// name is absent.
std::optional<QString> environmentValue(const DiagnosticEnvironment& environment, const QString& key) {
    for (const auto& [name, value] : environment) {
        if (name == key) {
            return value;
        }
    }
    return std::nullopt;
}

DiagnosticEnvironmentInput currentDiagnosticEnvironmentInput(QString apiBaseAddress) {
    return DiagnosticEnvironmentInput{
        .apiBaseAddress = std::move(apiBaseAddress),
        .version = std::pair{QString::fromLatin1(kAppVersion), QString::number(kAppBuildNumber)},
        .operatingSystemVersionText = QSysInfo::kernelVersion() + QLatin1Char(' ') + QSysInfo::productVersion(),
        .runtimeVersionText = QString::fromLatin1(qVersion()),
        .processVariableNames = QProcessEnvironment::systemEnvironment().keys(),
    };
}

DiagnosticEnvironment buildDiagnosticEnvironment(const DiagnosticEnvironmentInput& input) {
    static const QStringList proxyNames{"http_proxy", "https_proxy", "all_proxy"};
    bool proxyPresent = false;
    for (const QString& name : input.processVariableNames) {
        // Lower-casing lets HTTP_PROXY count like http_proxy. Only variable names are looked at,
        // so a proxy address, which may carry a password, stays out of the list.
        proxyPresent = proxyPresent || proxyNames.contains(name.toLower());
    }
    const QString platform = platformName();
    DiagnosticEnvironment environment{
        {QStringLiteral("platform"), platform},
        {QStringLiteral("architecture"), platform + QLatin1Char('_') + processorName()},
        {QStringLiteral("proxyEnvironmentPresent"), proxyPresent ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("osVersion"), dottedNumbers(input.operatingSystemVersionText)},
        {QStringLiteral("runtimeVersion"), input.runtimeVersionText.section(QLatin1Char(' '), 0, 0)},
        {QStringLiteral("api"), input.apiBaseAddress},
        {QStringLiteral("buildMode"), QStringLiteral("release")},
    };
    if (input.version) {
        environment.append({QStringLiteral("appVersion"), validVersionOrUnavailable(input.version->first)});
        environment.append({QStringLiteral("buildNumber"), validVersionOrUnavailable(input.version->second)});
    } else {
        // No buildNumber is added in this case, so environmentValue gives nullopt for it.
        environment.append({QStringLiteral("appVersion"), QStringLiteral("unavailable")});
    }
    return environment;
}

}  // namespace verdane
