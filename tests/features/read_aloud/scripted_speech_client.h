/*
 * Keeps coroutines suspended on completions that the test settles. A call to speak() records the
 * text, stores a completion, reports the start if wanted and waits; endUtterance() or stop()
 * settles it and so supplies the result. Creation works the same way through
 * awaitSpeakCompletion() when holdsCreation is set beforehand. Voices, rates and stops are
 * answered at once and recorded for later checks.
 */
#pragma once
// A speech service whose answers the test gives: voices, whether a voice is
// accepted, and each utterance held open until the test ends it.
#include "core/network/snapshots/read_await.h"
#include "features/read_aloud/infrastructure/speech_platform_client.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace verdane::test {

class ScriptedSpeechClient : public SpeechPlatformClient {
public:
    QVariant voiceList;
    int acceptVoice = 1;
    bool startsUtterances = true;
    QStringList spoken;
    QList<double> rates;
    int stops = 0;
    QString lastVoice;
    // When set, making the client waits until the test calls releaseCreation().
    bool holdsCreation = false;

    // Ends the utterance in progress with `result` (0 is a failure).
    void endUtterance(int result = 1) {
        // The member is emptied before settling, so if the resumed code calls speak() again, its
        // new utterance is not wiped out. With nothing in progress this does nothing.
        if (auto pending = std::exchange(utterance_, nullptr)) {
            pending->settle(result, nullptr);
        }
    }
    bool speaking() const { return utterance_ != nullptr; }
    bool creating() const { return creation_ != nullptr; }
    void releaseCreation() {
        if (auto pending = std::exchange(creation_, nullptr)) {
            pending->settle(1, nullptr);
        }
    }
    // An error handler must have been set, as calling an empty std::function throws.
    void reportError(const QString& message) { error_(message); }

    QCoro::Task<> awaitSpeakCompletion(bool) override {
        if (!holdsCreation) {
            co_return;
        }
        auto pending = std::make_shared<verdane::detail::Completion<int>>();
        creation_ = pending;
        auto waiting = pending->wait();
        co_await waiting;
    }
    void setStartHandler(std::function<void()> handler) override { start_ = std::move(handler); }
    void setErrorHandler(std::function<void(QString)> handler) override { error_ = std::move(handler); }
    QCoro::Task<QVariant> voices() override { co_return QVariant(voiceList); }
    QCoro::Task<int> setVoice(QString name, QString, std::optional<QString> identifier) override {
        lastVoice = identifier.value_or(name);
        co_return acceptVoice;
    }
    QCoro::Task<> setSpeechRate(double rate) override {
        rates << rate;
        co_return;
    }
    QCoro::Task<int> speak(QString text) override {
        spoken << text;
        auto pending = std::make_shared<verdane::detail::Completion<int>>();
        // Stored before the start handler runs, so speaking() is already true inside the handler.
        utterance_ = pending;
        if (startsUtterances && start_) {
            start_();
        }
        auto waiting = pending->wait();
        co_await waiting;
        co_return pending->take();
    }
    // Counts each call, even with nothing to stop. A stopped utterance returns 1 from speak(), the
    // same as one that ended normally.
    QCoro::Task<> stop() override {
        ++stops;
        endUtterance(1);
        co_return;
    }

    static QVariantMap entry(const QString& locale, const QString& name, const QString& identifier,
                             const QString& features = {}, const QString& network = QStringLiteral("0")) {
        return {{QStringLiteral("locale"), locale},
                {QStringLiteral("name"), name},
                {QStringLiteral("identifier"), identifier},
                {QStringLiteral("features"), features},
                {QStringLiteral("network_required"), network}};
    }

private:
    std::shared_ptr<verdane::detail::Completion<int>> utterance_;
    std::shared_ptr<verdane::detail::Completion<int>> creation_;
    std::function<void()> start_;
    std::function<void(QString)> error_;
};

}  // namespace verdane::test
