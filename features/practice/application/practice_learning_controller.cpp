/*
 * Loads one learning document in two stages, first the copy in the account's document store and
 * then the service's answer, and publishes each through the notifier's state. Each read takes a
 * number, and after every wait it checks that the controller still exists, that no newer read has
 * begun and that the same account is signed in. A read that fails this check stops without
 * changing the state. A separate step picks the heading, summary and body out of a document.
 */
#include "features/practice/application/practice_learning_controller.h"

#include "core/database/account_document_store.h"
#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/network/api/user_api_exception.h"
#include "features/auth/application/auth_providers.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/domain/practice_repository.h"

namespace verdane {

namespace {

const QString practiceLearningCollection = QStringLiteral("practice_learning");

// Text is given without quotes; other values take their JSON form, so the number 12 becomes "12".
QString practiceLearningTextOf(const Json& value) {
    if (value.is_string()) {
        return json::toQt(value.get<std::string>());
    }
    return json::toQt(value.dump());
}

std::optional<QString> practiceLearningOptionalText(const Json& document, const char* key) {
    // The key is looked up only after contains has found it, since indexing a const JSON object
    // with a missing key is undefined.
    if (!document.is_object() || !document.contains(key) || document[key].is_null()) {
        return std::nullopt;
    }
    return practiceLearningTextOf(document[key]);
}

PracticeLearningState::Failure practiceLearningFailureOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UserApiException& failure) {
        if (failure.statusCode() == 404) {
            return PracticeLearningState::Failure::notPublished;
        }
    } catch (...) {
    }
    return PracticeLearningState::Failure::unavailable;
}

PracticeLearningState practiceLearningStart(PracticeLearningSubject subject) {
    PracticeLearningState state;
    state.subject = std::move(subject);
    return state;
}

}  // namespace

// Seed 42 gives "seed-42"; with neither id the key is "seed-0".
QString PracticeLearningSubject::documentKey() const {
    if (itemVersionId) {
        return *itemVersionId;
    }
    return QStringLiteral("seed-") + QString::number(seedId.value_or(0));
}

// The pointer leads into this state, so it must not be kept past the state's next change.
const Json* PracticeLearningState::shown() const {
    if (document) {
        return &*document;
    }
    return cached ? &*cached : nullptr;
}

// The account is fixed here, and no read starts until read or setSubject is called.
PracticeLearningController::PracticeLearningController(ProviderContainer& container, PracticeLearningSubject subject)
    : StateNotifier(practiceLearningStart(std::move(subject))),
      container_(container),
      owner_(*container.read(currentUserIdProvider)) {}

QCoro::Task<> PracticeLearningController::setSubject(PracticeLearningSubject subject) {
    // Both documents go before the new read starts, so the old subject's text never appears under
    // the new one.
    update([&](PracticeLearningState& s) {
        s.subject = std::move(subject);
        s.cached.reset();
        s.document.reset();
    });
    auto reading = read();
    co_await std::move(reading);
}

QCoro::Task<> PracticeLearningController::read() {
    const auto self = guardOf(this);
    // If read 2 starts while read 1 is waiting, readNumber_ is 2 when read 1 resumes, and its
    // result is dropped.
    const int number = ++readNumber_;
    // A copy, because setSubject may replace the state's subject during a wait.
    const PracticeLearningSubject subject = state().subject;
    update([](PracticeLearningState& s) {
        s.reading = true;
        s.failure = PracticeLearningState::Failure::none;
        s.error = nullptr;
    });
    const auto current = [&] {
        // The guard is tested first, since the other two conditions reach through it into the
        // controller.
        return self && self->readNumber_ == number && *self->container_.read(currentUserIdProvider) == self->owner_;
    };
    if (const std::shared_ptr<AccountDocumentStore> documents = container_.read(accountDocumentStoreProvider)) {
        try {
            auto loading = documents->get(practiceLearningCollection, subject.documentKey());
            std::optional<Json> stored = co_await std::move(loading);
            if (current() && stored) {
                self->update([&](PracticeLearningState& s) { s.cached = std::move(stored); });
            }
        } catch (...) {
            // Without a readable copy the page waits for the service.
        }
    }
    // Must come before container_ is used again: the controller may have gone while the stored
    // copy was loading.
    if (!current()) {
        co_return;
    }
    try {
        const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
        auto fetching = repository->learning(subject.itemVersionId, subject.seedId);
        Json document = co_await std::move(fetching);
        if (current()) {
            self->update([&](PracticeLearningState& s) {
                s.document = std::move(document);
                s.reading = false;
            });
        }
    } catch (...) {
        // Catching everything keeps read from failing; the error is kept in the state instead.
        const std::exception_ptr error = std::current_exception();
        if (current()) {
            self->update([&](PracticeLearningState& s) {
                s.document.reset();
                s.cached.reset();
                s.reading = false;
                s.failure = practiceLearningFailureOf(error);
                s.error = error;
            });
        }
    }
}

PracticeLearningText PracticeLearningText::of(const Json& document) {
    PracticeLearningText text;
    text.heading = practiceLearningOptionalText(document, "name");
    if (!text.heading) {
        text.heading = practiceLearningOptionalText(document, "title");
    }
    text.summary = practiceLearningOptionalText(document, "summary");
    // The first key holding text that is not blank wins, and the text is kept untrimmed. With a
    // blank "markdownContent" and a filled "content", the latter is the body.
    for (const char* key : {"markdownContent", "markdown", "content"}) {
        if (document.is_object() && document.contains(key) && document[key].is_string()) {
            const QString body = json::toQt(document[key].get<std::string>());
            if (!body.trimmed().isEmpty()) {
                text.body = body;
                break;
            }
        }
    }
    return text;
}

}  // namespace verdane
