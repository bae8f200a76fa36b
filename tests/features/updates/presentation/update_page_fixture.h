/*
 * Builds the container on first use and puts a fresh page over it in a themed window at each
 * open(), so controller state can outlive a page. The lookups find widgets by object name and go
 * through page_, so they need an open() first. Closing deletes the page before its window.
 * TearDown keeps the same direction: page, then container, then the base class, which unsets the
 * home folder the other two may still use.
 */
#pragma once
// The update page in a shown window over a container whose update channel
// is the runner's (on a messenger of the test) and whose trust is the test
// service's run.
#include "core/file/features_channel.h"
#include "core/theme/app_theme_surface.h"
#include "features/updates/application/update_controller.h"
#include "features/updates/application/update_providers.h"
#include "features/updates/presentation/app_update_page.h"
#include "tests/features/updates/update_chain_fixture.h"
#include "tests/support/async.h"
#include "tests/support/qt_printers.h"
#include "tests/support/widget_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane::test {

class UpdatePageTest : public UpdateChainTest {
protected:
    void TearDown() override {
        closePage();
        if (container_) {
            container_->dispose();
        }
        UpdateChainTest::TearDown();
    }
    ProviderContainer& container() {
        if (!container_) {
            // The trust is read from the service once, here, and stays the same for the life of
            // the container.
            container_ = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
                platformMessengerProvider.overrideWithValue(messenger_),
                updateTrustProvider.overrideWithValue(std::make_shared<UpdateTrust>(serviceUpdateTrust(service())))});
        }
        return *container_;
    }
    AppUpdatePage& open(qint64 minimumBuild = 0, AppThemePreset preset = AppThemePreset::classicLight) {
        closePage();
        window_ = std::make_unique<ThemedWindow>(preset, QSize(760, 720));
        auto* layout = new QVBoxLayout(&window_->widget);
        layout->setContentsMargins(0, 0, 0, 0);
        page_ = new AppUpdatePage(&container(), minimumBuild);
        layout->addWidget(new AppThemeBackdrop(page_));
        return *page_;
    }
    void closePage() {
        // The QPointer turns null with the deletion, so the window does not delete the page again
        // and a second closePage() does nothing.
        delete page_.data();
        window_.reset();
    }
    // Waits until the page's check has ended.
    bool checked() {
        // A page without a controller counts as still checking, so this cannot pass before the
        // check has begun.
        return spinUntil([this] { return page_->controller() && !page_->controller()->busy(); }, 10000);
    }
    QString status() const { return page_->findChild<QLabel*>(QStringLiteral("update-status"))->text(); }
    QString label(const char* key) const { return page_->findChild<QLabel*>(QString::fromLatin1(key))->text(); }
    bool shown(const char* key) const {
        QWidget* found = page_->findChild<QWidget*>(QString::fromLatin1(key));
        // Measured against the page, so the window's own visibility plays no part; an unknown name
        // counts as not shown.
        return found && found->isVisibleTo(page_);
    }
    QPushButton* button(const char* key) const { return page_->findChild<QPushButton*>(QString::fromLatin1(key)); }

    std::unique_ptr<ProviderContainer> container_;
    std::unique_ptr<ThemedWindow> window_;
    QPointer<AppUpdatePage> page_;
};

}  // namespace verdane::test
