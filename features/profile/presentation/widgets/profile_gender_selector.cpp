/*
 * Offers the gender as a tile that opens a picker and takes over the picked value. The tap starts
 * a coroutine that shows the dialog, waits for it, then updates the stored value and the label and
 * announces the choice. The picker's entries hand their value back by closing the dialog with it,
 * so the selector alone changes its state.
 */
#include "features/profile/presentation/widgets/profile_gender_selector.h"

#include "core/di/guard.h"
#include "core/icons/verdane_icons.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/profile/presentation/widgets/profile_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

QLabel* genderGlyph(char32_t glyph, const QColor& color, int size) {
    auto* label = new QLabel;
    label->setPixmap(verdaneGlyphIcon(glyph, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

// The picker's list: each entry closes it with its value; the current one is checked.
QWidget* genderChoices(QWidget* context, const std::optional<QString>& selected) {
    // The root of the dialog's content and the handle by which an entry closes the dialog. As the
    // context of the connections it also ends them when it is destroyed.
    auto* holder = new QWidget;
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    const std::pair<QString, QString> entries[] = {
        {QStringLiteral("MALE"), appInlineText(context, "男", "男", "Male")},
        {QStringLiteral("FEMALE"), appInlineText(context, "女", "女", "Female")},
    };
    for (const auto& [value, text] : entries) {
        auto* entry = new QPushButton(text);
        entry->setObjectName(QStringLiteral("gender-choice-") + value);
        entry->setCheckable(true);
        // A missing or different value matches neither entry, so both stay unchecked. No exclusive
        // group is set up, since a click closes the picker.
        entry->setChecked(selected == value);
        entry->setFlat(true);
        // The value is copied into the handler because the array of entries ends with this
        // function.
        QObject::connect(entry, &QPushButton::clicked, holder, [holder, value = value] { closeAppDialog(holder, value); });
        column->addWidget(entry);
    }
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* dialog = new AppAdaptiveAlertDialog(
        {.title = AppDialogTitle(appInlineText(context, "性别", "性別", "Gender")), .content = list});
    dialog->setObjectName(QStringLiteral("adaptive-liquid-gender-picker"));
    layout->addWidget(dialog);
    return holder;
}

}  // namespace

QString profileGenderText(const QWidget* context, const std::optional<QString>& gender) {
    // An empty optional compares unequal to both strings and so ends at the last return, like an
    // unknown value.
    if (gender == u"MALE") {
        return appInlineText(context, "男", "男", "Male");
    }
    if (gender == u"FEMALE") {
        return appInlineText(context, "女", "女", "Female");
    }
    return appInlineText(context, "未设置", "未設定", "Not set");
}

ProfileGenderSelector::ProfileGenderSelector(std::optional<QString> selected, QWidget* context, QWidget* parent)
    : QWidget(parent), selected_(std::move(selected)), choice_(new QLabel(profileGenderText(context, selected_))) {
    setObjectName(QStringLiteral("edit-profile-gender-selector"));
    // `context` supplies theme and language during construction and is not kept; later lookups go
    // through the selector itself.
    const auto theme = AppTheme::of(context);
    choice_->setObjectName(QStringLiteral("edit-profile-gender-choice"));
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(genderGlyph(personCodePoint, theme->scheme.primary, 20));
    line->addWidget(choice_, 1);
    line->addWidget(genderGlyph(profile_icons::unfoldMore, theme->scheme.onSurfaceVariant, 20));
    auto* tile = new AppAdaptiveSelectorTile(row, {.onTap = [this] { tasks_.start(pick()); }});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tile);
}

QCoro::Task<> ProfileGenderSelector::pick() {
    // The selector may be destroyed while the picker is open. The guard, and the copy of the
    // current value taken before the wait, keep the coroutine from relying on it.
    const auto self = guardOf(this);
    QWidget* context = this;
    const std::optional<QString> current = selected_;
    auto showing = showAppAnchoredDialog(
        this, [context, current] { return genderChoices(context, current); }, {.anchor = this});
    const std::optional<QVariant> picked = co_await std::move(showing);
    // The guard is tested first. A dismissed picker yields no value, and an empty string is
    // treated the same way.
    if (!self || !picked || picked->toString().isEmpty()) {
        co_return;
    }
    // Value and label are updated before the signal, so a slot that reads selected() already sees
    // the new choice. Picking the current value again emits the signal too.
    self->selected_ = picked->toString();
    self->choice_->setText(profileGenderText(self.get(), self->selected_));
    Q_EMIT self->chosen(*self->selected_);
}

}  // namespace verdane
