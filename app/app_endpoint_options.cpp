/*
 * Turns command-line options into environment variables of this process, which is how the chosen
 * endpoints reach the code that reads those variables. One pass over the arguments checks and
 * applies the endpoint options as it meets them, but only collects the two signing key options.
 * These are judged together after the pass, because they may come in either order. Code that read
 * a variable before this call does not see the change.
 */
#include "app/app_endpoint_options.h"

#include "core/platform/api_config.h"

#include <QUrl>

#include <optional>

namespace verdane {
namespace {

struct EndpointOption {
    const char* name;
    const char* variable;
    bool origin;  // an https origin, else an https URL
};

// A new endpoint option needs a row here; the parsing loop has no case of its own for each name.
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

const QString publicKeyOption = QStringLiteral("--update-public-key");
const QString keyIdOption = QStringLiteral("--update-key-id");

// The signing key's two options, applied only together and only when valid.
void applyUpdateKey(const std::optional<QString>& publicKey, const std::optional<QString>& keyId,
                    QStringList& problems) {
    // Giving neither option is normal and leaves the variables as they were.
    if (!publicKey && !keyId) {
        return;
    }
    if (!publicKey || !keyId) {
        problems.append(QStringLiteral("%1 and %2 go together").arg(publicKeyOption, keyIdOption));
        return;
    }
    if (!UpdateSigningKey::parse(*publicKey, *keyId)) {
        problems.append(
            QStringLiteral("%1: not the base64 of a 32-byte key, or %2 empty").arg(publicKeyOption, keyIdOption));
        return;
    }
    // Both variables are written only after the pair has parsed, so a rejected pair cannot leave a
    // new key beside an old id.
    qputenv("VERDANE_UPDATE_PUBLIC_KEY", publicKey->toUtf8());
    qputenv("VERDANE_UPDATE_KEY_ID", keyId->toUtf8());
}

}  // namespace

QStringList applyEndpointOptions(const QStringList& arguments) {
    QStringList problems;
    std::optional<QString> publicKey;
    std::optional<QString> keyId;
    // Index 0 is the program name. Arguments that match no option are passed over without a
    // message.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == publicKeyOption || arguments[i] == keyIdOption) {
            if (i + 1 >= arguments.size()) {
                problems.append(QStringLiteral("%1 needs a value").arg(arguments[i]));
                continue;
            }
            (arguments[i] == publicKeyOption ? publicKey : keyId) = arguments[i + 1];
            // Steps over the value. With the program name, --update-key-id and k1, the option is
            // at 1 and its value at 2; the loop goes on at 3, and the missing public key is then
            // reported.
            ++i;
            continue;
        }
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
            // A repeated option with a valid value overwrites the earlier one.
            qputenv(option.variable, value.toUtf8());
            break;
        }
    }
    applyUpdateKey(publicKey, keyId, problems);
    return problems;
}

}  // namespace verdane
