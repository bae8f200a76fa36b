#pragma once
// The read-aloud settings: the switch, the language and voice, the speed and
// its preview, automatic reading, offline speech and the three voice packs.
// The page keeps only the speed being dragged and the owner of its preview;
// everything else comes from the read-aloud controllers and is drawn again
// whenever they change.
#include "features/settings/presentation/widgets/settings_page_frame.h"

#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/read_aloud/application/read_aloud_preferences_controller.h"
#include "features/read_aloud/domain/read_aloud_voice_info.h"

#include <QCoroTask>
#include <QSet>

#include <optional>
#include <vector>

class QLabel;

namespace verdane {

struct VoicePackCard;

class ReadAloudSettingsPage : public SettingsPageFrame {
    Q_OBJECT
public:
    explicit ReadAloudSettingsPage(ProviderContainer& container, QWidget* parent = nullptr);
    ~ReadAloudSettingsPage() override;

    // The voices the chooser offers: those of the resolved language.
    static ReadAloudVoiceList offeredVoices(const ReadAloudVoiceList& voices, const ReadAloudPreferences& preferences,
                                            const AppLocale& appLocale, const AppLocale& systemLocale);
    // "16%" for a progress of 0.156.
    static QString percentText(double progress);
    // The sample text key for the selected voice's locale.
    static QString sampleKey(const std::optional<ReadAloudVoiceInfo>& voice);

    QCoro::Task<> togglePlugin(bool enabled);
    QCoro::Task<> toggleOffline(bool enabled);
    QCoro::Task<> chooseVoice();
    QCoro::Task<> preview();
    QCoro::Task<> downloadPack(QString packId);
    QCoro::Task<> removePack(QString packId);

protected:
    QString title() const override;
    void buildBody(QVBoxLayout* column) override;

private:
    QCoro::Task<bool> save(ReadAloudPreferencesController::Update change);
    QWidget* buildVoicePanel(bool on, bool busySaving, bool ready);
    QWidget* buildPackCard(const VoicePackCard& pack, bool on, const QSet<QString>& installed);
    void showMessage(const QString& key);
    void openLink(const QString& url);
    bool busySaving();
    QString text(const QString& key) const;

    ProviderContainer& container_;
    // The owner of the preview's readings.
    const int previewOwner_ = 0;
    std::optional<double> draggedSpeed_;
    QLabel* speedLine_ = nullptr;
    std::vector<ProviderSubscription> subscriptions_;
    std::optional<ProviderSubscription> voicesSubscription_;
    OwnedTasks tasks_;
};

}  // namespace verdane
