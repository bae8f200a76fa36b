/*
 * Picks the localized text for a failure by trying sources from the most specific to the most
 * general. The featureError overloads reduce an exception, an exception pointer or a plain message
 * to what errorText takes: an error, which may be null, and its message. errorText asks the
 * practice-calendar tables, then the service-code table, then a diagnostic reference ending the
 * message, and last the plain-message rules. Those rules hand the part after a colon back to
 * errorText, a shorter message each time, so the recursion ends. A feature's own table from
 * ownErrorCodes is asked before this chain.
 */
#include "core/messages/feature_error.h"

#include "core/diagnostics/diagnostic_explanation.h"
#include "core/diagnostics/diagnostic_text.h"
#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"
#include "core/localization/feature_text.h"
#include "core/localization/localized_triple.h"
#include "core/localization/resource_json.h"
#include "core/network/api/user_api_exception.h"
#include "core/platform/platform_channel.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>

#include <utility>

namespace verdane {
namespace {

// The hashes need an exact match; calendarPrefixes is a list because its order decides which
// prefix wins.
struct ErrorTexts {
    QHash<QString, LocalizedTriple> featureCodes;
    QHash<QString, LocalizedTriple> calendarCodes;
    QHash<QString, LocalizedTriple> calendarMessages;
    QList<std::pair<QString, LocalizedTriple>> calendarPrefixes;
    LocalizedTriple unsupportedOnDevice;
};

// Built on the first call, under the thread-safe initialisation of a static. If reading the
// resource throws, the next call tries again.
const ErrorTexts& errorTexts() {
    static const ErrorTexts texts = [] {
        ErrorTexts result;
        const Json document = readResourceJson(QStringLiteral(":/l10n/error_texts.json"));
        auto fill = [&](const char* table, auto&& add) {
            for (const Json& row : document.at(table)) {
                const LocalizedTriple triple = LocalizedTriple::fromJson(row);
                // A row may list several strings that share one triple. A string listed twice
                // keeps the later row in a hash, but the earlier one in calendarPrefixes, where
                // the search stops at the first hit.
                for (const Json& match : row.at("match")) {
                    add(QString::fromStdString(match.get<std::string>()), triple);
                }
            }
        };
        fill("featureErrorCodes",
             [&](const QString& k, const LocalizedTriple& t) { result.featureCodes.insert(k, t); });
        fill("calendarCodes", [&](const QString& k, const LocalizedTriple& t) { result.calendarCodes.insert(k, t); });
        fill("calendarMessages",
             [&](const QString& k, const LocalizedTriple& t) { result.calendarMessages.insert(k, t); });
        fill("calendarPrefixes", [&](const QString& k, const LocalizedTriple& t) {
            result.calendarPrefixes.append({k, t});
        });
        result.unsupportedOnDevice = LocalizedTriple::fromJson(document.at("unsupportedOnDevice"));
        return result;
    }();
    return texts;
}

// "\n[CODE · 36-character id]" at the very end of a message (\z: not before a final line break).
const QRegularExpression& diagnosticReference() {
    // The code part takes capitals and underscores only; with a digit in it the line does not
    // match and stays in the message.
    static const QRegularExpression pattern(QStringLiteral("\\n\\[([A-Z_]+) · ([0-9a-f-]{36})\\]\\z"));
    return pattern;
}

// The match starts at the line break, so the break goes too: "Busy\n[HTTP_ERROR · id]" with a
// 36-character id gives "Busy".
QString withoutReference(const QString& message) {
    const auto match = diagnosticReference().match(message);
    return match.hasMatch() ? message.left(match.capturedStart()) : message;
}

// dynamic_cast turns a null pointer into null, so a plain message can be passed on as a null
// error.
const UserApiException* asUserApi(const std::exception* error) { return dynamic_cast<const UserApiException*>(error); }

std::optional<QString> apiCode(const std::exception* error) {
    const UserApiException* api = asUserApi(error);
    return api ? api->errorCode() : std::nullopt;
}

// The message an error carries, as featureError reads it.
QString messageOf(const std::exception& error) {
    if (const auto* api = asUserApi(&error)) {
        return api->message();
    }
    if (const auto* app = dynamic_cast<const AppException*>(&error)) {
        return app->message();
    }
    // Tested before the general TextFormError case below, which returns an empty message as it is.
    // Here the text form stands in for an empty message.
    if (dynamic_cast<const ArgumentError*>(&error) || dynamic_cast<const UnsupportedError*>(&error) ||
        dynamic_cast<const UnimplementedError*>(&error)) {
        const auto& textForm = static_cast<const TextFormError&>(error);
        return textForm.message().isEmpty() ? textForm.toString() : textForm.message();
    }
    if (const auto* missing = dynamic_cast<const MissingPluginException*>(&error)) {
        // The text form, which names the exception: it reads as unsupported on this device.
        return missing->toString();
    }
    if (const auto* textForm = dynamic_cast<const TextFormError*>(&error)) {
        return textForm->message();
    }
    return QString::fromUtf8(error.what());
}

// The message practiceCalendarErrorText reads: only a UserApiException's or a format exception's.
QString calendarMessageOf(const std::exception& error) {
    if (const auto* api = asUserApi(&error)) {
        return api->message();
    }
    if (const auto* format = dynamic_cast<const FormatException*>(&error)) {
        return format->message();
    }
    // With an empty message, another type of error cannot get a calendar text just because its
    // wording equals a calendar one.
    return {};
}

// Tries the service code, then the exact message, then the prefixes. The reference is cut off
// first, since it would defeat the exact match.
std::optional<QString> calendarText(const AppLocalizations& context, const std::exception* error,
                                    const QString& message) {
    const ErrorTexts& texts = errorTexts();
    if (const auto code = apiCode(error); code && texts.calendarCodes.contains(*code)) {
        return texts.calendarCodes.value(*code).in(context);
    }
    const QString m = withoutReference(message);
    if (const auto found = texts.calendarMessages.constFind(m); found != texts.calendarMessages.constEnd()) {
        return found->in(context);
    }
    // The first hit wins: if "Import" stood before "Import failed", the message "Import failed: x"
    // would get the text of "Import". A longer prefix therefore has to come earlier in the
    // resource.
    for (const auto& [prefix, text] : texts.calendarPrefixes) {
        if (m.startsWith(prefix)) {
            return text.in(context);
        }
    }
    return std::nullopt;
}

// Declared ahead because localizedPlainMessage and errorText call each other.
QString errorText(const AppLocalizations& context, const std::exception* error, const QString& message);

QString localizedPlainMessage(const AppLocalizations& context, QString m) {
    // Unwraps the text form of a platform error: "PlatformException(io, Disk full, null, null)"
    // becomes "Disk full". The dot also matches line breaks, so a message of several lines is kept
    // whole.
    static const QRegularExpression platformText(
        QStringLiteral("^PlatformException\\([^,]+, (.*), (?:null|[0-9]+), null\\)\\z"),
        QRegularExpression::DotMatchesEverythingOption);
    // The repeated group strips stacked prefixes in one match: "Exception: Bad state: closed"
    // becomes "closed". The anchor leaves the same words alone further on in the text.
    static const QRegularExpression typePrefixes(
        QStringLiteral("^(?:(?:FormatException|Bad state|Unsupported operation|AppException|Exception|Error):\\s*)+"));
    if (const auto match = platformText.match(m); match.hasMatch()) {
        m = match.captured(1);
    }
    const QString t = m.remove(typePrefixes);
    // Has to run before the colon split, which could cut such a text apart.
    if (t.startsWith(u"MissingPluginException(") && t.endsWith(u')')) {
        return errorTexts().unsupportedOnDevice.in(context);
    }
    if (t == u"INSPIRATION_NOT_FOUND") {
        return errorTexts().featureCodes.value(t).in(context);
    }
    // featureText's result equal to its input is read as "no translation", here and for the head
    // below.
    if (const QString localized = featureText(context, t); localized != t) {
        return localized;
    }
    // Splits at the first colon of either width; -1 means that kind is absent. In "A：b: c" the
    // positions are 3 and 1, so the head is "A".
    const qsizetype ascii = t.indexOf(u':');
    const qsizetype fullWidth = t.indexOf(u'：');
    const qsizetype colon = ascii < 0 ? fullWidth : (fullWidth < 0 ? ascii : std::min(ascii, fullWidth));
    if (colon < 0) {
        return t;
    }
    const QString head = t.left(colon).trimmed();
    QString localizedHead = featureText(context, head);
    // Without a known head the colon may be ordinary text, as in "12:30", so the whole message is
    // returned and the rest is not translated on its own.
    if (localizedHead == head) {
        return t;
    }
    // Drops the full stop so that it does not stand before the separator: "Load failed." and
    // "timeout" join as "Load failed: timeout".
    if (localizedHead.endsWith(u'.') || localizedHead.endsWith(u'。')) {
        localizedHead.chop(1);
    }
    const QString separator = context.language() == TextLanguage::english ? QStringLiteral(": ") : QStringLiteral("：");
    return localizedHead + separator + errorText(context, nullptr, t.mid(colon + 1).trimmed());
}

// The order matters: a known service code wins over a diagnostic reference in the same message.
// With an error, the calendar step sees only what calendarMessageOf lets through; without one, it
// sees the message itself.
QString errorText(const AppLocalizations& context, const std::exception* error, const QString& message) {
    if (auto calendar = calendarText(context, error, error ? calendarMessageOf(*error) : message)) {
        return *calendar;
    }
    if (const auto code = apiCode(error); code && errorTexts().featureCodes.contains(*code)) {
        return errorTexts().featureCodes.value(*code).in(context);
    }
    if (const auto match = diagnosticReference().match(message); match.hasMatch()) {
        const QString code = match.captured(1);
        if (code == u"NET_DNS_FAILED") {
            return dnsConnectionHelp(context.locale().toQLocale());
        }
        const bool english = context.locale().languageCode == u"en";
        // No connection could be made (offline, or the server is down): the cause is known, so
        // it is not explained as an undetermined one.
        if (code == u"NET_CONNECTION_FAILED") {
            return diagnosticExplanation(QStringLiteral("NETWORK_UNAVAILABLE"), english);
        }
        // These codes have an explanation of their own, which replaces the whole message,
        // including the words before the reference.
        if (code.startsWith(u"NET_") || code.startsWith(u"SMS_") || code == u"HTTP_ERROR" ||
            code == u"CLIENT_ENDPOINT_BLOCKED") {
            return diagnosticExplanation(code, english);
        }
        // For other codes the reference is dropped and the remaining text starts again without its
        // error, so the calendar tables are now tried on it whatever type the error had.
        return errorText(context, nullptr, message.left(match.capturedStart()));
    }
    return localizedPlainMessage(context, message);
}

}  // namespace

QString featureError(const AppLocalizations& context, const std::exception& error) {
    return errorText(context, &error, messageOf(error));
}

QString featureError(const AppLocalizations& context, const QString& message) {
    return errorText(context, nullptr, message);
}

QString featureError(const AppLocalizations& context, const std::exception_ptr& error) {
    // Rethrowing a null pointer is undefined, so it is caught here. It reads as an empty message,
    // like a thrown object that is not a std::exception.
    if (!error) {
        return featureError(context, QString());
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return featureError(context, e);
    } catch (...) {
        return featureError(context, QString());
    }
}

// The returned function owns the table, so it can outlive the caller's copy.
OwnErrorTexts ownErrorCodes(QHash<QString, LocalizedTriple> codes) {
    return [codes = std::move(codes)](const AppLocalizations& context,
                                      const std::exception_ptr& error) -> std::optional<QString> {
        std::optional<QString> code;
        if (!error) {
            return std::nullopt;
        }
        // Rethrowing is the way to get at the type behind the pointer. Other types are swallowed
        // and leave the code unset, which ends in nullopt and so in the general text.
        try {
            std::rethrow_exception(error);
        } catch (const UserApiException& api) {
            code = api.errorCode();
        } catch (const ServerException& server) {
            code = server.errorCode();
        } catch (...) {
        }
        if (const auto found = code ? codes.constFind(*code) : codes.constEnd(); found != codes.constEnd()) {
            return found->in(context);
        }
        return std::nullopt;
    };
}

QString featureError(const AppLocalizations& context, const std::exception_ptr& error, const OwnErrorTexts& own) {
    // An empty std::function would throw when called, hence the test. The answer is judged by its
    // presence, so even an empty string from `own` is shown.
    if (error && own) {
        if (std::optional<QString> text = own(context, error)) {
            return *text;
        }
    }
    return featureError(context, error);
}

std::optional<QString> practiceCalendarErrorText(const AppLocalizations& context, const std::exception& error) {
    return calendarText(context, &error, calendarMessageOf(error));
}

// With no error there is no service code, so only the exact messages and the prefixes can match.
std::optional<QString> practiceCalendarErrorText(const AppLocalizations& context, const QString& message) {
    return calendarText(context, nullptr, message);
}

}  // namespace verdane
