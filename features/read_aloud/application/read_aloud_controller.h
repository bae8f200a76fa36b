#pragma once
// Reads one text aloud at a time for the whole app. Every reading has an
// owner (a button, the settings page's preview); starting a reading for a new
// owner ends the running one, and the owner that reads stops it by asking again.
#include "core/localization/app_locale.h"
#include "core/platform/owned_tasks.h"
#include "features/read_aloud/domain/one_shot_signal.h"
#include "features/read_aloud/domain/read_aloud_engine.h"
#include "features/read_aloud/domain/read_aloud_preferences.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

enum class ReadAloudFailure { voiceUnavailable, playbackFailed };

// The owner of a reading: an identity, compared by address.
using ReadAloudOwner = const void*;

class ReadAloudController : public QObject {
    Q_OBJECT
public:
    // `systemLocale` gives the system's locale at the time of each reading.
    ReadAloudController(std::shared_ptr<ReadAloudEngine> engine, std::function<AppLocale()> systemLocale);
    ~ReadAloudController() override;

    // None: finished, stopped, or nothing to read.
    QCoro::Task<std::optional<ReadAloudFailure>> toggle(AppLocale locale, ReadAloudOwner owner,
                                                        ReadAloudPreferences preferences, QString text);
    // Without an owner any reading stops; with one only that owner's reading.
    QCoro::Task<> stop(ReadAloudOwner owner = nullptr);
    // True the first time `key` is claimed during the controller's life.
    bool claimAutomatic(const QString& key);
    ReadAloudOwner activeOwner() const { return activeOwner_; }
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    // The last state the app reported: automatic reading waits for the foreground.
    bool inForeground() const { return foreground_; }
    void dispose();
    bool disposed() const { return disposed_; }

Q_SIGNALS:
    void activeOwnerChanged();

private:
    // Runs `command` after the previous engine command has ended, whatever its outcome.
    QCoro::Task<> command(std::function<QCoro::Task<>()> command);
    QCoro::Task<> stopEngineWhileCurrent(int reading);
    bool current(int reading) const { return !disposed_ && reading_ == reading; }
    void finishReading(int reading);

    std::shared_ptr<ReadAloudEngine> engine_;
    std::function<AppLocale()> systemLocale_;
    ReadAloudOwner activeOwner_ = nullptr;
    int reading_ = 0;
    bool disposed_ = false;
    bool foreground_ = false;
    std::shared_ptr<OneShotSignal> interrupt_;
    std::shared_ptr<OneShotSignal> chain_;
    QSet<QString> claimed_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    OwnedTasks tasks_;
};

}  // namespace verdane
