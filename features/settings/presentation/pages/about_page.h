#pragma once
// The app's identity and installed version, the two legal documents, the way
// into the update page where this installation can update itself from the
// website, and a link to the product website.
#include "core/platform/owned_tasks.h"
#include "features/settings/presentation/widgets/settings_page_frame.h"

#include <QCoroTask>
#include <QDate>

#include <functional>
#include <memory>
#include <vector>

namespace verdane {

class ProviderContainer;
class ProviderSubscription;

class AboutPage : public SettingsPageFrame {
    Q_OBJECT
public:
    using Today = std::function<QDate()>;
    explicit AboutPage(ProviderContainer& container, Today today = &QDate::currentDate, QWidget* parent = nullptr);
    ~AboutPage() override;

    // Opens the product website; a refusal or a failure of the launcher shows in a snack bar.
    void openWebsite();

protected:
    QString title() const override;
    void buildBody(QVBoxLayout* column) override;
    QMargins bodyMargins() const override { return {20, 0, 20, 24}; }
    bool fillsHeight() const override { return true; }
    bool centresTitle() const override { return true; }

private:
    ProviderContainer& container_;
    Today today_;
    std::vector<std::unique_ptr<ProviderSubscription>> watched_;
    OwnedTasks tasks_;
};

}  // namespace verdane
