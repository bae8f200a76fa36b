/*
 * Shows a form over a settings controller, which holds the edited values: the inputs write
 * straight to it and each redraw reads them back. Its changes arrive at changed(), which compares
 * them with what the last render() drew and rebuilds the column only when progress, failure or the
 * loaded settings differ. Opening the page, the refresh action and the retry button start load();
 * the save button starts save().
 */
#include "features/personal/presentation/pages/seed_partner_settings_page.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/widgets/controls/app_switch.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/personal/domain/personal_texts.h"
#include "features/personal/presentation/widgets/partner_permission_choices.h"
#include "features/personal/presentation/widgets/personal_views.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

QLabel* settingsNote(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

}  // namespace

SeedPartnerSettingsPage::SeedPartnerSettingsPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("seed-partner-settings-page"));
    // The callback is empty because redraws come from controller_->listen below; what matters is
    // that the page holds a subscription to the provider for as long as it lives.
    subscription_ = container.listen(seedPartnerSettingsControllerProvider, [] {});
    controller_ = container.read(seedPartnerSettingsControllerProvider);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    const auto self = guardOf(this);
    page->addWidget(personalAppBar(personalTextOf(this, "settings"), personalTextOf(this, "refresh"), [self] {
        // The guard is passed as a parameter and not captured: a coroutine's frame copies its
        // parameters, while the captures die with this temporary lambda.
        return [](Guard<SeedPartnerSettingsPage> s) -> QCoro::Task<> {
            if (s) {
                auto loading = s->load();
                co_await std::move(loading);
            }
        }(self);
    }));
    content_ = personalScrollingColumn(page, 720);
    render();
    // Registered after the first render(), which creates the widgets, and before load(), so that
    // the changes the load makes are drawn.
    controller_->listen(this, [this](const SeedPartnerSettingsState& state) { changed(state); });
    tasks_.start(load());
}

QCoro::Task<> SeedPartnerSettingsPage::load() {
    // The frame holds its own shared_ptr, so the controller stays alive across the wait even if
    // the page is destroyed.
    const std::shared_ptr<SeedPartnerSettingsController> controller = controller_;
    auto loading = controller->load();
    co_await std::move(loading);
}

QCoro::Task<> SeedPartnerSettingsPage::save() {
    const auto self = guardOf(this);
    const std::shared_ptr<SeedPartnerSettingsController> controller = controller_;
    auto saving = controller->save();
    const bool saved = co_await std::move(saving);
    // The page can be destroyed while the save runs, so the guard is tested before this is used
    // again. When save() yields false no message appears here.
    if (self && saved) {
        RefreshSnackBar::show(this, personalTextOf(this, "saved"), std::chrono::milliseconds(4000));
    }
}

void SeedPartnerSettingsPage::changed(const SeedPartnerSettingsState& state) {
    // An edit alone passes this test and leaves the form standing, so the input being used is not
    // torn down under the user. Failures compare by exception object: a second failure with the
    // same text still redraws.
    if (state.busy == shownBusy_ && state.failure == shownFailure_ && state.loaded == shownSettings_) {
        return;
    }
    render();
}

void SeedPartnerSettingsPage::render() {
    const SeedPartnerSettingsState& state = controller_->state();
    // Recorded before drawing, so that changed() compares the next state with the one shown here.
    shownBusy_ = state.busy;
    shownFailure_ = state.failure;
    shownSettings_ = state.loaded;
    const bool busy = state.busy;
    while (QLayoutItem* item = content_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // Deletion is deferred because a redraw can start from a click on one of these
            // widgets, which must survive its own signal. Hiding takes it off the screen at once.
            // The stretch item has no widget and only its item is deleted.
            widget->deleteLater();
        }
        delete item;
    }
    if (busy) {
        auto* progress = new QProgressBar;
        // A range of 0 to 0 makes Qt show a moving bar without a percentage.
        progress->setRange(0, 0);
        progress->setMaximumHeight(4);
        progress->setTextVisible(false);
        content_->addWidget(progress);
    }
    if (state.failure) {
        content_->addWidget(personalErrorLine(this, personalErrorOf(this, state.failure)));
    }
    // Depends on loaded settings and not on success: after a failed save the form remains below
    // the error line, with the values the controller holds.
    if (state.loaded) {
        auto* heading = new QLabel(personalTextOf(this, "defaultSend"));
        QFont font = heading->font();
        font.setBold(true);
        heading->setFont(font);
        content_->addWidget(heading);
        content_->addWidget(new PartnerPermissionChoices(state.defaultSendPermission, [this](QString permission) {
            controller_->setDefaultSendPermission(std::move(permission));
        }));
        content_->addWidget(settingsNote(personalTextOf(this, "defaultNote")));
        auto* receive = new QCheckBox(personalTextOf(this, "receive"));
        receive->setObjectName(QStringLiteral("seed-partner-receive"));
        // Set before the signal is connected, so filling in the box does not count as an edit.
        receive->setChecked(state.receiveNotifications);
        connect(receive, &QCheckBox::toggled, this, [this](bool on) { controller_->setReceiveNotifications(on); });
        content_->addWidget(receive);
        content_->addWidget(settingsNote(personalTextOf(this, "receiveNote")));
        auto* save = new QPushButton(personalTextOf(this, "saveSettings"));
        save->setObjectName(QStringLiteral("seed-partner-save-settings"));
        save->setProperty("buttonRole", QStringLiteral("filled"));
        save->setEnabled(!busy);
        connect(save, &QPushButton::clicked, this, [this] { tasks_.start(this->save()); });
        content_->addWidget(save);
    } else if (!busy) {
        auto* retry = new QPushButton(personalTextOf(this, "retry"));
        retry->setObjectName(QStringLiteral("personal-retry"));
        connect(retry, &QPushButton::clicked, this, [this] { tasks_.start(load()); });
        content_->addWidget(retry);
    }
    // The loop above removed the old stretch along with the widgets, so each redraw adds it again
    // to keep the content at the top.
    content_->addStretch();
}

}  // namespace verdane
