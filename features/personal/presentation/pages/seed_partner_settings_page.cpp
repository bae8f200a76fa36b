#include "features/personal/presentation/pages/seed_partner_settings_page.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/widgets/controls/app_switch.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/personal/application/personal_client.h"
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
    : QWidget(parent), api_(container.read(personalClientProvider)) {
    setObjectName(QStringLiteral("seed-partner-settings-page"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    const auto self = guardOf(this);
    page->addWidget(personalAppBar(personalTextOf(this, "settings"), personalTextOf(this, "refresh"), [self] {
        return [](Guard<SeedPartnerSettingsPage> s) -> QCoro::Task<> {
            if (s) {
                auto loading = s->load();
                co_await std::move(loading);
            }
        }(self);
    }));
    content_ = personalScrollingColumn(page, 720);
    render();
    load().then([] {});
}

QCoro::Task<> SeedPartnerSettingsPage::run(bool saving) {
    if (busy_ || (saving && !loadedSettings_)) {
        co_return;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<PersonalClient> api = api_;
    busy_ = true;
    failure_ = nullptr;
    render();
    try {
        Json answer;
        if (saving) {
            auto putting = api->saveSettings(defaultSendPermission_, receiveNotifications_,
                                             loadedSettings_->value("version", Json()));
            answer = co_await std::move(putting);
        } else {
            auto reading = api->settings();
            answer = co_await std::move(reading);
        }
        if (!self) {
            co_return;
        }
        loadedSettings_ = answer;
        defaultSendPermission_ = sendPermissionOrNotice(answer.value("defaultSendPermission", Json()));
        receiveNotifications_ = answer.value("receiveNotifications", Json()) != false;
        if (saving) {
            RefreshSnackBar::show(this, personalTextOf(this, "saved"), std::chrono::milliseconds(4000));
        }
    } catch (...) {
        if (self) {
            failure_ = std::current_exception();
        }
    }
    if (self) {
        busy_ = false;
        render();
    }
}

void SeedPartnerSettingsPage::render() {
    while (QLayoutItem* item = content_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (busy_) {
        auto* progress = new QProgressBar;
        progress->setRange(0, 0);
        progress->setMaximumHeight(4);
        progress->setTextVisible(false);
        content_->addWidget(progress);
    }
    if (failure_) {
        content_->addWidget(personalErrorLine(this, personalErrorOf(this, failure_)));
    }
    if (loadedSettings_) {
        auto* heading = new QLabel(personalTextOf(this, "defaultSend"));
        QFont font = heading->font();
        font.setBold(true);
        heading->setFont(font);
        content_->addWidget(heading);
        content_->addWidget(new PartnerPermissionChoices(defaultSendPermission_, [this](QString permission) {
            if (!busy_) {
                defaultSendPermission_ = permission;
            }
        }));
        content_->addWidget(settingsNote(personalTextOf(this, "defaultNote")));
        auto* receive = new QCheckBox(personalTextOf(this, "receive"));
        receive->setObjectName(QStringLiteral("seed-partner-receive"));
        receive->setChecked(receiveNotifications_);
        connect(receive, &QCheckBox::toggled, this, [this](bool on) {
            if (!busy_) {
                receiveNotifications_ = on;
            }
        });
        content_->addWidget(receive);
        content_->addWidget(settingsNote(personalTextOf(this, "receiveNote")));
        auto* save = new QPushButton(personalTextOf(this, "saveSettings"));
        save->setObjectName(QStringLiteral("seed-partner-save-settings"));
        save->setProperty("buttonRole", QStringLiteral("filled"));
        save->setEnabled(!busy_);
        connect(save, &QPushButton::clicked, this, [this] { this->save().then([] {}); });
        content_->addWidget(save);
    } else if (!busy_) {
        auto* retry = new QPushButton(personalTextOf(this, "retry"));
        retry->setObjectName(QStringLiteral("personal-retry"));
        connect(retry, &QPushButton::clicked, this, [this] { load().then([] {}); });
        content_->addWidget(retry);
    }
    content_->addStretch();
}

}  // namespace verdane
