#include "app/app_endpoint_options.h"

#include "core/platform/api_config.h"

#include <QUrl>

namespace verdane {
namespace {

struct EndpointOption {
    const char* name;
    const char* variable;
    bool origin;  // an https origin, else an https URL
};

constexpr EndpointOption endpointOptions[] = {
    {"--api-origin", "VERDANE_API_ORIGIN", true},
    {"--media-origin", "VERDANE_MEDIA_ORIGIN", true},
    {"--update-manifest", "VERDANE_UPDATE_MANIFEST_URL", false},
};

bool valid(const EndpointOption& option, const QString& value) {
    if (option.origin) {
        return HttpsOrigin::parse(value).has_value();
    }
    return ApiConfig::parseUpdateManifestUrl(value).has_value();
}

}  // namespace

QStringList applyEndpointOptions(const QStringList& arguments) {
    QStringList problems;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        for (const EndpointOption& option : endpointOptions) {
            if (arguments[i] != QLatin1String(option.name)) {
                continue;
            }
            if (i + 1 >= arguments.size()) {
                problems.append(QStringLiteral("%1 needs a value").arg(arguments[i]));
                break;
            }
            const QString value = arguments[++i];
            if (!valid(option, value)) {
                problems.append(QStringLiteral("%1: not an https address: %2").arg(QLatin1String(option.name), value));
                break;
            }
            qputenv(option.variable, value.toUtf8());
            break;
        }
    }
    return problems;
}

}  // namespace verdane
