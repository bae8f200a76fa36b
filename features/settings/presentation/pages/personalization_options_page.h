#pragma once
// Appearance, AI integrations, display mode, motion, the home image preview
// and the feature menu of the expanded side navigation. Every switch takes
// effect at once and is stored at once; a failed save restores the previous
// value and says so.
#include "core/platform/owned_tasks.h"
#include "features/settings/presentation/widgets/settings_page_frame.h"

#include <QCoroTask>

#include <memory>
#include <vector>

namespace verdane {

class ProviderContainer;
class ProviderSubscription;

class PersonalizationOptionsPage : public SettingsPageFrame {
    Q_OBJECT
public:
    explicit PersonalizationOptionsPage(ProviderContainer& container, QWidget* parent = nullptr);
    ~PersonalizationOptionsPage() override;

protected:
    QString title() const override;
    void buildBody(QVBoxLayout* column) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildDisplayModePanel();
    QWidget* buildPerformancePanel();
    QWidget* buildFeatureMenuPanel();
    QCoro::Task<> setFeatureMenuVisibility(QString featureId, bool visible);
    // Runs a switch's save and reports a result other than true.
    QCoro::Task<> saveSwitch(QCoro::Task<bool> saving);
    bool showsFeatureMenu() const;

    ProviderContainer& container_;
    std::vector<std::unique_ptr<ProviderSubscription>> watched_;
    bool builtWithFeatureMenu_ = false;
    OwnedTasks tasks_;
};

}  // namespace verdane
