/*
 * Fetches a price quote for a selection and exposes it as loading, failed or ready. Each select()
 * bumps generation_ and starts a delayed request() carrying that number, so an answer to an
 * earlier selection is recognised and dropped.
 */
#include "features/coffee/application/coffee_quote_controller.h"

#include "core/di/guard.h"
#include "core/network/api/user_api_exception.h"
#include "core/utils/one_shot_timers.h"

#include <QRegularExpression>

namespace verdane {

CoffeeQuoteController::CoffeeQuoteController(QuoteFunction quote, std::shared_ptr<OneShotTimers> timers,
                                             QObject* parent)
    : QObject(parent), quoteFunction_(std::move(quote)), timers_(std::move(timers)) {}

CoffeeQuoteController::~CoffeeQuoteController() { dispose(); }

void CoffeeQuoteController::select(std::optional<QStringList> ids, bool immediate) {
    if (disposed_) {
        return;
    }
    ids_ = std::move(ids);
    const int token = ++generation_;
    pending_.reset();
    quote_.reset();
    error_ = nullptr;
    // No list at all and lists of 1 to 500 ids are quoted. An empty list or one of 501 ends here
    // with neither quote nor error, so ready() stays false.
    loading_ = !ids_ || (!ids_->isEmpty() && ids_->size() <= 500);
    Q_EMIT changed();
    if (!loading_) {
        return;
    }
    pending_ = timers_->start(immediate ? std::chrono::milliseconds(0) : debounce,
                              [this, token] { tasks_.start(request(token)); });
}

QCoro::Task<> CoffeeQuoteController::request(int token) {
    const auto self = guardOf(this);
    std::optional<CoffeeQuote> answer;
    std::exception_ptr failure;
    try {
        auto quoting = quoteFunction_(ids_);
        CoffeeQuote quote = CoffeeQuote::fromJson(co_await std::move(quoting));
        if (!quote.charge()) {
            throw UserApiException(QStringLiteral("暂时无法获取价格"));
        }
        answer = std::move(quote);
    } catch (...) {
        failure = std::current_exception();
    }
    // Success and failure both pass this check, so a late error cannot overwrite a newer selection
    // either.
    if (!self || disposed_ || generation_ != token) {
        co_return;
    }
    quote_ = std::move(answer);
    error_ = failure;
    loading_ = false;
    Q_EMIT changed();
}

bool CoffeeQuoteController::ready() const { return !loading_ && quote_ && quote_->payable(); }

bool CoffeeQuoteController::noActionsToday() const {
    // Applies only when no id list was given.
    if (ids_ || !error_) {
        return false;
    }
    try {
        std::rethrow_exception(error_);
    } catch (const UserApiException& failure) {
        // An error code, when present, decides alone. Otherwise the message must start with the
        // code: "NO_ACTIONS_TODAY: none" matches, "NO_ACTIONS_TODAY2" does not.
        if (failure.errorCode()) {
            return *failure.errorCode() == u"NO_ACTIONS_TODAY";
        }
        static const QRegularExpression codeAlone(QStringLiteral("^NO_ACTIONS_TODAY(?:\\s*[:：]|\\s*$)"));
        return codeAlone.match(failure.message().trimmed()).hasMatch();
    } catch (...) {
        return false;
    }
}

CoffeeQuoteView CoffeeQuoteController::view() const {
    return {.loading = loading_,
            .failed = error_ != nullptr,
            .noActionsToday = noActionsToday(),
            .quote = quote_ ? std::optional(quote_->toJson()) : std::nullopt,
            .ready = ready()};
}

void CoffeeQuoteController::dispose() {
    disposed_ = true;
    // Makes a request still in flight stale, while the reset drops one not yet started.
    ++generation_;
    pending_.reset();
}

}  // namespace verdane
