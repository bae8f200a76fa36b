/*
 * Lets a form pick a seed partner, change that partner's permission or return to a typed name.
 * Each action is only reported through `onChanged_`; the fields and the display change when the
 * caller answers with `setValue`, which runs `render`. The select button stays for the widget's
 * whole life, while the permission rows and the manual button are rebuilt on each render.
 */
#include "features/personal/presentation/widgets/seed_partner_picker.h"

#include "core/di/guard.h"
#include "core/json/json.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/personal/domain/personal_texts.h"
#include "features/personal/presentation/widgets/partner_permission_choices.h"
#include "features/personal/presentation/widgets/personal_page_openers.h"
#include "features/personal/presentation/widgets/personal_views.h"

#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// The picker may be destroyed while the partners page is open, hence the guard, which is tested
// again after the wait. The container is used only before the wait.
QCoro::Task<> pickSeedPartner(Guard<SeedPartnerPicker> picker, ProviderContainer* container) {
    const std::function<QWidget*(bool)> partnersPage = container->read(seedPartnerPickerOpenersProvider)->partnersPage;
    if (!partnersPage) {
        co_return;
    }
    auto opening = openPersonalPage(picker.get(), [partnersPage] { return partnersPage(true); });
    const std::optional<QVariant> chosen = co_await std::move(opening);
    // No value arrives when the page closes without a choice, and the picker then reports nothing.
    if (picker && chosen && chosen->canConvert<QString>()) {
        picker->choose(chosen->toString());
    }
}

}  // namespace

SeedPartnerPicker::SeedPartnerPicker(ProviderContainer& container, OnChanged onChanged, QWidget* parent)
    : QWidget(parent), container_(container), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("seed-partner-picker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    select_ = new QPushButton(personalTextOf(this, "select"));
    select_->setObjectName(QStringLiteral("seed-partner-select"));
    // Material Symbols: group.
    select_->setIcon(verdaneGlyphIcon(0xE7EF, AppTheme::of(parent)->scheme.primary, 20));
    select_->setFlat(true);
    connect(select_, &QPushButton::clicked, this,
            [this] { tasks_.start(pickSeedPartner(guardOf(this), &container_)); });
    column->addWidget(select_, 0, Qt::AlignLeft);
    render();
}

// Made before it is placed in a form, the picker learns the window's language only then.
void SeedPartnerPicker::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        select_->setText(personalTextOf(this, "select"));
    }
}

void SeedPartnerPicker::setValue(std::optional<QString> partnerUserId, std::optional<QString> permission) {
    partnerUserId_ = std::move(partnerUserId);
    permission_ = std::move(permission);
    render();
}

// Turns the page's JSON into one `onChanged_` call and leaves the picker's own fields alone. Text
// that does not parse, or is not an object, is dropped silently.
void SeedPartnerPicker::choose(const QString& chosenJson) {
    const std::optional<Json> chosen = json::parse(chosenJson);
    if (!chosen || !chosen->is_object() || !(*chosen)["userId"].is_string()) {
        return;
    }
    const Json& partner = *chosen;
    const std::optional<QString> name = partner.contains("username") && partner["username"].is_string()
                                            ? std::optional<QString>(json::toQt(partner["username"].get<std::string>()))
                                            : std::nullopt;
    const bool chosenBefore = partnerUserId_ && !partnerUserId_->isEmpty();
    // Replacing a partner keeps the permission already held: with "SHARE" set for one partner,
    // choosing another reports "SHARE" again. Only a first choice takes the new partner's default,
    // where a missing key is passed on as a null Json.
    const std::optional<QString> permission =
        chosenBefore ? permission_ : std::optional<QString>(sendPermissionOrNotice(partner.value("defaultSendPermission", Json())));
    if (onChanged_) {
        onChanged_(json::toQt(partner["userId"].get<std::string>()), name, permission);
    }
}

void SeedPartnerPicker::render() {
    // Called from inside the choices' own click handlers: they go once those return.
    if (choices_) {
        // Hidden at once because the deferred delete leaves the old widget in the layout until
        // control returns to the event loop.
        choices_->hide();
        choices_->deleteLater();
    }
    // Cleared here so that a later render cannot touch the widget after its deferred deletion.
    choices_ = nullptr;
    if (!partnerUserId_ || partnerUserId_->isEmpty()) {
        return;
    }
    choices_ = new QWidget;
    auto* column = new QVBoxLayout(choices_);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PartnerPermissionChoices(permission_, [this](QString permission) {
        if (onChanged_) {
            // The name is none because only the permission changed; the id is the one held at the
            // time of the click.
            onChanged_(partnerUserId_.value_or(QString()), std::nullopt, permission);
        }
    }));
    auto* manual = new QPushButton(personalTextOf(this, "manual"));
    manual->setObjectName(QStringLiteral("seed-partner-manual"));
    manual->setFlat(true);
    connect(manual, &QPushButton::clicked, this, [this] {
        if (onChanged_) {
            // The empty id stands for a typed name. Once the caller hands it back through
            // `setValue`, `render` shows neither the permissions nor this button.
            onChanged_(QString(), std::nullopt, QStringLiteral("NOTICE"));
        }
    });
    column->addWidget(manual, 0, Qt::AlignLeft);
    layout()->addWidget(choices_);
}

}  // namespace verdane
