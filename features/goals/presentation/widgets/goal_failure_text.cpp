/*
 * Turns the errors the goal views meet into sentences for the user. goalErrorText takes an error
 * apart by kind and sends failure and text messages through goalMessageText, which strips nested
 * wrappers and then tries the known keys and featureError. What still looks internal ends as the
 * general failure sentence. The other functions wrap failures as exceptions or pick out the load
 * keys.
 */
#include "features/goals/presentation/widgets/goal_failure_text.h"

#include "core/localization/app_inline_text.h"
#include "core/localization/feature_text.h"
#include "core/localization/topic_texts.h"
#include "core/messages/feature_error.h"
#include "features/goals/application/goal_failure_text.h"

#include <QRegularExpression>

#include <stdexcept>

namespace verdane {
namespace {

bool goalFailureIsKey(const QString& message) {
    return message == u"goalSnapshotChanged" || message == u"goalRefreshFailed";
}

// Texts made for programs, not people.
bool goalFailureLooksInternal(const QString& text) {
    // "Failure." counts anywhere in the text, the other words only at its start; blank text counts
    // as internal too.
    static const QRegularExpression internal(
        QStringLiteral("Failure\\.|^(?:Bad state|Instance of|Null check|TypeError|RangeError|ArgumentError)"));
    return text.trimmed().isEmpty() || internal.match(text).hasMatch();
}

QString goalOperationFailedText(const AppLocalizations& texts) { return featureText(texts, goalGenericFailureText()); }

QString goalMessageText(const AppLocalizations& texts, const QString& message) {
    const QString inner = goalInnermostFailureMessage(message);
    if (goalFailureIsKey(inner)) {
        // A goal call failed inside an operation: the key speaks of refreshing.
        return inner == message ? v149Text(texts, inner) : goalOperationFailedText(texts);
    }
    if (goalFailureLooksInternal(inner)) {
        return goalOperationFailedText(texts);
    }
    // The result is tested as well, so an internal text handed back by featureError is not shown.
    const QString shown = featureError(texts, inner);
    return goalFailureLooksInternal(shown) ? goalOperationFailedText(texts) : shown;
}

}  // namespace

QString goalInnermostFailureMessage(const QString& message) {
    static const QRegularExpression opening(QStringLiteral("^Failure\\.([A-Za-z]+)Failure\\(message: "));
    QString text = message;
    // Peels one wrapper per pass: Failure.serverFailure(message: Failure.cacheFailure(message: x),
    // code: 5) gives the cacheFailure text, then x. Each pass shortens the text, so the loop ends.
    for (;;) {
        const auto match = opening.match(text);
        if (!match.hasMatch() || !text.endsWith(u')')) {
            return text;
        }
        const QString kind = match.captured(1);
        qsizetype end = text.size() - 1;  // cache and network failures end after their message
        if (kind == u"server") {
            // Searched from the end, because a nested failure's own code marker comes before the
            // outer one.
            end = text.lastIndexOf(QStringLiteral(", code: "));
        } else if (kind == u"unexpected") {
            end = text.lastIndexOf(QStringLiteral(", exception: "));
        }
        // lastIndexOf gives -1 for a missing marker; the text is then returned as it stands.
        if (end < match.capturedEnd()) {
            return text;
        }
        text = text.mid(match.capturedEnd(), end - match.capturedEnd());
    }
}

std::exception_ptr goalFailureErrorOf(const Failure& failure) {
    return std::make_exception_ptr(GoalFailureError(failure));
}

std::exception_ptr goalSaveFailureError(const QWidget* context, const std::optional<Failure>& failure) {
    if (failure) {
        return goalFailureErrorOf(*failure);
    }
    return std::make_exception_ptr(std::runtime_error(
        appInlineText(context, "暂时无法保存，已保留填写内容，请重试。", "暫時無法儲存，已保留填寫內容，請重試。",
                      "Could not save. Your entries are still here; please try again.")
            .toStdString()));
}

std::optional<QString> goalLoadFailureKey(const Failure& failure) {
    // Compared without unwrapping, so a key inside a nested failure text gives none.
    const QString message = failure.message();
    if (goalFailureIsKey(message)) {
        return message;
    }
    return std::nullopt;
}

QString goalErrorText(const AppLocalizations& texts, const ErrorObject& error) {
    if (const Failure* failure = error.failure()) {
        return goalMessageText(texts, failure->message());
    }
    if (const QString* text = error.text()) {
        return goalMessageText(texts, *text);
    }
    // Must come before the general exception case, which would also match a GoalFailureError and
    // skip the unwrapping in goalMessageText.
    if (const auto* wrapped = dynamic_cast<const GoalFailureError*>(error.exception())) {
        return goalMessageText(texts, wrapped->failure().message());
    }
    if (const std::exception* exception = error.exception()) {
        if (goalFailureLooksInternal(QString::fromUtf8(exception->what()))) {
            return goalOperationFailedText(texts);
        }
        const QString shown = featureError(texts, *exception);
        return goalFailureLooksInternal(shown) ? goalOperationFailedText(texts) : shown;
    }
    return goalOperationFailedText(texts);
}

}  // namespace verdane
