/*
 * Shows the current choice in a tile and, on a tap, offers the others in an anchored dialog. The
 * dialog answers with an index into a copy of the choices taken before it opened, and the value at
 * that index goes to the caller's callback. The field neither stores the new value nor updates its
 * label, so the caller has to build a new field to show it.
 */
#include "features/practice/presentation/widgets/calendar_select_field.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/practice/presentation/widgets/calendar_controls.h"
#include "features/practice/presentation/widgets/calendar_glyphs.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace verdane {

CalendarSelectField::CalendarSelectField(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
    const auto theme = AppTheme::of(this);
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(calendarLeadingIcon(params_.glyph, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* caption = new QLabel(params_.label);
    setAppTextStyle(caption, AppTextStyle::labelMedium);
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(theme->scheme.onSurfaceVariant.name()));
    auto* shown = new QLabel(shownLabel());
    shown->setObjectName(QStringLiteral("calendar-select-value"));
    shown->setWordWrap(true);
    setAppTextStyle(shown, AppTextStyle::titleSmall);
    texts->addWidget(caption);
    texts->addWidget(shown);
    line->addLayout(texts, 1);
    line->addWidget(calendarGlyph(calendar_glyph::unfoldMore, theme->scheme.onSurfaceVariant, 21));

    AppAdaptiveSelectorTile::Params tile;
    // Without a change callback the tile gets no tap and is disabled below, which leaves a
    // read-only field.
    if (params_.onChanged) {
        // The guard covers a tap that arrives after the field is gone. The dropped task runs on by
        // itself until the dialog closes.
        tile.onTap = [guard = QPointer<CalendarSelectField>(this)] {
            if (guard) {
                auto selecting = guard->select();
                Q_UNUSED(selecting);
            }
        };
    }
    auto* selector = new AppAdaptiveSelectorTile(content, tile);
    selector->setAccessibleName(params_.label);
    selector->setEnabled(bool(params_.onChanged));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(selector);
}

// The first choice with the current value gives the label; a value that matches none shows an
// empty line.
QString CalendarSelectField::shownLabel() const {
    for (const CalendarChoice& choice : params_.choices) {
        if (choice.value == params_.value) {
            return choice.label;
        }
    }
    return QString();
}

QCoro::Task<> CalendarSelectField::select() {
    if (!params_.onChanged) {
        co_return;
    }
    const auto self = QPointer<CalendarSelectField>(this);
    // A copy, because the field may be deleted while the dialog is open. The dialog's rows and the
    // lookup after the wait then use the same list, so an index means the same choice in both.
    const Params params = params_;
    auto showing = showAppAnchoredDialog(this, [context = QPointer<CalendarSelectField>(this), params] {
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        const auto theme = AppTheme::of(context);
        // The rows need a widget through which to close the dialog, but the dialog is made after
        // them. This empty widget is captured now and becomes a hidden child of the dialog further
        // down.
        auto* dialogHolder = new QWidget;
        for (int i = 0; i < int(params.choices.size()); ++i) {
            const CalendarChoice& choice = params.choices[size_t(i)];
            const bool selected = choice.value == params.value;
            auto* row = new QWidget;
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->setSpacing(12);
            auto* text = new QLabel(choice.label);
            text->setWordWrap(true);
            rowLayout->addWidget(text, 1);
            rowLayout->addWidget(calendarGlyph(selected ? calendar_glyph::checkCircle : calendar_glyph::radioUnchecked,
                                               selected ? theme->scheme.primary : theme->scheme.outlineVariant, 21));
            // The row closes the dialog with its position and not its value, so the result is a
            // plain number whatever type the values have.
            auto* card = new PracticeCardSurface(
                row, PracticeCardSurface::Params{.tint = selected ? std::optional<QColor>(theme->scheme.primary)
                                                                  : std::nullopt,
                                                 .emphasis = selected,
                                                 .onTap = [dialogHolder, i] { closeAppDialog(dialogHolder, i); },
                                                 .padding = {16, 12, 16, 12}});
            card->setObjectName(QStringLiteral("calendar-choice-%1").arg(i));
            column->addWidget(card);
        }
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(list);
        scroll->setFixedWidth(440);
        // Without a field or a screen a height of 800 is assumed, which limits the list to 400.
        const int screenHeight = context && context->screen() ? context->screen()->availableGeometry().height() : 800;
        scroll->setMaximumHeight(screenHeight / 2);
        // Short lists get their full height and long ones scroll. On a screen with 900 available,
        // a list of 300 gets at least 300, while one of 700 is held at 450.
        scroll->setMinimumHeight(std::min(screenHeight / 2, list->sizeHint().height()));
        auto* cancel = new QPushButton(context ? appInlineText(context, "取消", "取消", "Cancel") : QString());
        cancel->setFlat(true);
        AppAdaptiveAlertDialogParams dialogParams;
        dialogParams.title = AppDialogTitle(params.label);
        dialogParams.content = scroll;
        dialogParams.actions = {cancel};
        dialogParams.maxWidth = 520;
        auto* dialog = new AppAdaptiveAlertDialog(std::move(dialogParams));
        dialog->setObjectName(QStringLiteral("calendar-select-dialog"));
        // Has to happen before a row can be tapped, since closing starts from this widget. It also
        // hands the widget to the dialog for deletion.
        dialogHolder->setParent(dialog);
        dialogHolder->hide();
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
        return dialog;
    });
    const std::optional<QVariant> chosen = co_await std::move(showing);
    // Nothing is reported when the dialog closed without a choice or the field was deleted in the
    // meantime.
    if (!self || !chosen) {
        co_return;
    }
    const int index = chosen->toInt();
    // The index is checked before it is used to read the list. Picking the choice that is already
    // current calls the callback as well. The call goes through the copy, so the callback may
    // delete the field.
    if (index >= 0 && index < int(params.choices.size())) {
        params.onChanged(params.choices[size_t(index)].value);
    }
}

}  // namespace verdane
