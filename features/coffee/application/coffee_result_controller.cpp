/*
 * Runs one request as a small state machine of coroutines: begin() starts send() or recover(), and
 * a repeating timer starts further recoveries. busy_ is the lock between the two paths: both
 * return at once while it is set, and the path that set it clears it when its answer, the end of
 * its stream or a failure arrives. A new document replaces row_, is announced by changed() and is
 * then offered to priceWhenFinished(). After a wait the coroutines check that the controller still
 * exists before they touch its members.
 */
#include "features/coffee/application/coffee_result_controller.h"

#include "core/di/guard.h"
#include "core/network/api/user_api_exception.h"
#include "core/utils/one_shot_timers.h"
#include "features/auth/application/auth_providers.h"
#include "features/coffee/application/coffee_providers.h"
#include "features/coffee/application/coffee_session.h"
#include "features/coffee/infrastructure/coffee_repository.h"

#include <QTimer>

namespace verdane {
namespace {

// Rethrowing is how the stored exception's type is found. The pointer must not be null; the
// callers take it from std::current_exception() inside their catch blocks.
QString coffeeFailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const UserApiException& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

CoffeeResultController::CoffeeResultController(ProviderContainer& container, CoffeeRequest row, bool startAtOnce,
                                               QObject* parent)
    : QObject(parent),
      container_(container),
      row_(std::move(row)),
      startAtOnce_(startAtOnce),
      user_(*container.read(currentUserIdProvider)),
      quote_(makeCoffeeQuoteController(container, this)) {
    connect(quote_, &CoffeeQuoteController::changed, this, &CoffeeResultController::changed);
    timer_ = std::make_unique<RepeatingTimer>(container.read(coffeeTimersProvider), recoveryInterval,
                                              [this] { tick(); });
}

CoffeeResultController::~CoffeeResultController() {
    if (stream_) {
        stream_->cancel();
    }
    timer_->stop();
    // quote_ is a child object, which ~QObject deletes only after this class's members are gone,
    // so it is silenced here first.
    quote_->dispose();
}

void CoffeeResultController::begin() {
    if (!row_.legacy()) {
        if (startAtOnce_) {
            tasks_.start(send());
        } else {
            tasks_.start(recover());
        }
    }
    // A legacy row skips both coroutines, so this call is the one that can price it.
    priceWhenFinished();
    timer_->start();
}

bool CoffeeResultController::accountChanged() const { return *container_.read(currentUserIdProvider) != user_; }

void CoffeeResultController::tick() {
    const QString status = row_.status();
    // NOT_FOUND holds recovery back without stopping the timer, so recovery resumes by itself if a
    // later send() brings an open status.
    if (!busy_ && status != u"SUCCEEDED" && status != u"FAILED" && status != u"NOT_FOUND") {
        tasks_.start(recover());
    }
}

QCoro::Task<> CoffeeResultController::send() {
    if (busy_ || accountChanged()) {
        co_return;
    }
    busy_ = true;
    error_.clear();
    Q_EMIT changed();
    if (stream_) {
        stream_->cancel();
        stream_.reset();
    }
    try {
        stream_ = container_.read(coffeeRepositoryProvider)->send(row_.toJson());
    } catch (...) {
        busy_ = false;
        error_ = coffeeFailureText(std::current_exception());
        Q_EMIT changed();
        co_return;
    }
    auto following = follow(stream_);
    co_await std::move(following);
}

QCoro::Task<> CoffeeResultController::follow(std::shared_ptr<CoffeeSendStream> stream) {
    const auto self = guardOf(this);
    try {
        while (true) {
            auto reading = stream->next();
            std::optional<Json> item = co_await std::move(reading);
            // self is tested first because stream_ is a member and may be gone. A stream that
            // stream_ no longer holds must not change row_ or busy_.
            if (!self || stream_ != stream) {
                co_return;
            }
            if (!item) {
                break;
            }
            // Reading goes on to the end of the stream, where busy_ is cleared, but the items no
            // longer reach row_.
            if (accountChanged()) {
                continue;
            }
            row_ = CoffeeRequest::fromJson(std::move(*item));
            Q_EMIT changed();
            priceWhenFinished();
        }
    } catch (...) {
        if (!self || stream_ != stream) {
            co_return;
        }
        busy_ = false;
        error_ = coffeeFailureText(std::current_exception());
        Q_EMIT changed();
        co_return;
    }
    busy_ = false;
    Q_EMIT changed();
    priceWhenFinished();
}

QCoro::Task<> CoffeeResultController::recover() {
    if (busy_ || row_.legacy() || accountChanged()) {
        co_return;
    }
    const auto self = guardOf(this);
    busy_ = true;
    Q_EMIT changed();
    try {
        auto recovering = container_.read(coffeeRepositoryProvider)->recover(row_.toJson());
        CoffeeRequest answer = CoffeeRequest::fromJson(co_await std::move(recovering));
        // After an account change the answer is dropped without an error text; busy_ is still
        // cleared below.
        if (self && !accountChanged()) {
            row_ = std::move(answer);
            error_.clear();
            Q_EMIT changed();
            priceWhenFinished();
        }
    } catch (...) {
        if (self) {
            error_ = coffeeFailureText(std::current_exception());
        }
    }
    if (self) {
        busy_ = false;
        Q_EMIT changed();
    }
}

// Called after every new row, yet it selects at most once per controller: priced_ stays true, so a
// second finished row does not ask for another quote. Passing true skips the debounce.
void CoffeeResultController::priceWhenFinished() {
    const QString status = row_.status();
    if (priced_ || (status != u"SUCCEEDED" && status != u"FAILED")) {
        return;
    }
    priced_ = true;
    quote_->select(row_.actionIds(), true);
}

}  // namespace verdane
