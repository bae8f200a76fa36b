/*
 * Offers the app's languages as radio rows in a dialog that opens from an anchor widget. The
 * current locale is read once, before the dialog is built, and decides both which row is marked
 * and which click is ignored. Clicking another row starts the change in the LocaleNotifier and
 * dismisses the dialog without waiting for the result. The task returned to the caller finishes
 * when the anchored dialog does.
 */
#include "features/settings/presentation/settings_language_choices.h"

#include "core/localization/app_inline_text.h"
#include "core/localization/locale_notifier.h"
#include "core/localization/localization_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr VerdaneIcon radioOn{0xE837};
constexpr VerdaneIcon radioOff{0xE836};

// One single-choice row: the radio mark and the language's own name.
class LanguageChoiceRow : public QAbstractButton {
public:
    LanguageChoiceRow(const AppLocale& locale, bool marked) : marked_(marked) {
        setObjectName(QStringLiteral("settings-language-") + locale.toString());
        setText(LocalizationService::getLanguageDisplayName(locale));
        setAccessibleName(text());
        setCheckable(true);
        setChecked(marked);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFont(appTextFont(this, AppTextStyle::bodyLarge));
        setMinimumHeight(48);
    }
    bool marked() const { return marked_; }

protected:
    // Left empty so that a click does not flip the check. The row keeps the state it was made
    // with, and the checked state stays equal to marked_.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto theme = AppTheme::of(this);
        if (underMouse()) {
            p.fillPath(theme->cornerShape(rect(), 12), theme->hoverColor);
        }
        // The 24 pixel mark is centred vertically: in a row 48 high it starts at 12.
        paintVerdaneIcon(p, QRectF(12, (height() - 24) / 2.0, 24, 24), marked_ ? radioOn : radioOff, 24,
                         marked_ ? theme->scheme.primary : theme->scheme.onSurfaceVariant);
        p.setPen(theme->scheme.onSurface);
        p.setFont(font());
        // The text starts at 52, which is the left margin of 12, the mark's 24 and a gap of 16.
        p.drawText(rect().adjusted(52, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    bool marked_;
};

}  // namespace

// The list is made on the first call and kept, so the returned reference stays valid. Its order is
// the order of the rows in the dialog.
const QList<AppLocale>& settingsLanguageChoices() {
    static const QList<AppLocale> choices{supported_locales::simplifiedChinese, supported_locales::traditionalChinese,
                                          supported_locales::english};
    return choices;
}

QCoro::Task<> showSettingsLanguageDialog(QWidget* context, std::shared_ptr<LocaleNotifier> locale, QWidget* anchor) {
    const AppLocale current = locale->state();
    const QString title = appInlineText(context, "选择语言", "選擇語言", "Select Language");
    // Built in the opener's theme: the dialog's look is chosen when it is made.
    AppDialogBuilder builder = [context, locale, current, title]() -> QWidget* {
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (const AppLocale& choice : settingsLanguageChoices()) {
            auto* row = new LanguageChoiceRow(choice, choice == current);
            // The row is also the receiver, so the connection ends with it. The notifier is
            // captured as a shared_ptr and so lives at least as long as the handler.
            QObject::connect(row, &QAbstractButton::clicked, row, [row, locale, choice, current] {
                // A click on the current language does nothing and leaves the dialog open.
                if (choice == current) {
                    return;
                }
                // Not awaited: the app switches its language once the choice is stored.
                locale->changeLocale(choice).then([] {}, [](const std::exception&) {});
                dismissAppDialog(row);
            });
            column->addWidget(row);
        }
        auto* dialog = new AppAdaptiveAlertDialog(
            {.title = title, .content = list, .insetPadding = QMargins(40, 24, 40, 24), .maxWidth = 560}, context);
        dialog->setObjectName(QStringLiteral("settings-language-dialog"));
        return dialog;
    };
    auto showing = showAppAnchoredDialog(context, std::move(builder), {.anchor = anchor});
    co_await std::move(showing);
}

}  // namespace verdane
