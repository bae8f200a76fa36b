#include "features/verdane/application/verdane_failure_text.h"

#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"
#include "core/platform/logging.h"

#include <QRegularExpression>
#include <QStringList>

namespace verdane {
namespace {

// Where a composed message embeds the text form of a fault of the client
// (a state, argument, format or type error, a database or JSON failure).
const QRegularExpression& verdaneInternalFaultMarker() {
    static const QRegularExpression pattern(QStringLiteral(
        "(?:Bad state|Invalid argument\\(s\\)|FormatException|Unsupported operation|UnimplementedError|"
        "TypeError|Invalid (?:String|int|List<\\w+>) type|DataFormatException|\\[json\\.exception|SQLITE_|"
        "sqlite|no such (?:table|column)|std::)"));
    return pattern;
}

// "A: AppException: A: B" reads "A: B": the type names go, and an operation
// prefix that the next layer repeated is said once.
QString verdaneWithoutTextFormNoise(const QString& message) {
    const QStringList parts = message.split(QStringLiteral("AppException: "), Qt::SkipEmptyParts);
    QString text;
    for (const QString& part : parts) {
        const QString trimmed = part.trimmed();
        if (!text.isEmpty() && text.endsWith(trimmed.section(QStringLiteral(": "), 0, 0) + QStringLiteral(": "))) {
            text.chop(trimmed.section(QStringLiteral(": "), 0, 0).size() + 2);
        }
        text += part;
    }
    return text;
}

// The text to show; `hidden` tells whether a fault of the client was left out.
QString verdaneUserTextOf(const AppException& error, bool& hidden) {
    QString text = verdaneWithoutTextFormNoise(error.message());
    const auto fault = verdaneInternalFaultMarker().match(text);
    hidden = fault.hasMatch();
    if (!hidden) {
        return text.trimmed();
    }
    QString head = text.left(fault.capturedStart()).trimmed();
    while (head.endsWith(u':')) {
        head.chop(1);
        head = head.trimmed();
    }
    return head.isEmpty() ? verdaneUnexpectedFailureText : head + QStringLiteral(": ") + verdaneUnexpectedFailureText;
}

}  // namespace

QString verdaneFailureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppException& caught) {
        bool hidden = false;
        const QString text = verdaneUserTextOf(caught, hidden);
        if (hidden) {
            qCWarning(lcFeatures).noquote() << "Verdane operation failed:" << caught.toString();
        }
        return text;
    } catch (const std::exception& caught) {
        qCWarning(lcFeatures).noquote() << "Verdane operation failed:" << errorText(caught);
        return verdaneUnexpectedFailureText;
    } catch (...) {
        qCWarning(lcFeatures) << "Verdane operation failed with an unknown error";
        return verdaneUnexpectedFailureText;
    }
}

Failure verdaneFailure(const std::exception_ptr& error) { return ServerFailure{verdaneFailureText(error), {}}; }

}  // namespace verdane
