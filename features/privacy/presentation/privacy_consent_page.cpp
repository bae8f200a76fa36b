/*
 * Shows one of two views in a single layout slot: the notice, or the view reached by declining.
 * The flags declined_, saving_ and saveFailed_ decide what is shown, and rebuild() creates a fresh
 * view from them, so handlers set the flags first and call rebuild() after. The first view waits
 * for the polish event. Agreeing hands the write to the controller and redraws twice, once when
 * saving starts and once when the answer is in.
 */
#include "features/privacy/presentation/privacy_consent_page.h"

#include "core/di/guard.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/icons/verdane_icons.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/topic_texts.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_wrapped_label.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/privacy/application/privacy_consent_controller.h"

#include <QCoroTask>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr int contentMaximumWidth = 560;

// A Material Symbols glyph, to be drawn in the theme's primary colour.
QLabel* glyph(QWidget* context, char32_t codePoint, double size) {
    auto* label = new QLabel(VerdaneIcon{codePoint}.text());
    label->setFont(verdaneIconFont(size));
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppTheme::of(context)->scheme.primary);
    label->setPalette(palette);
    return label;
}

// The glyph's colour rule. A label that has a rule of its own when it is given
// a parent is polished again, so a glyph that a dialog places gets it once placed.
void colourPrimary(QLabel* label, QWidget* context) { setAppLabelColor(label, AppTheme::of(context)->scheme.primary); }

QLabel* primaryGlyph(QWidget* context, char32_t codePoint, double size) {
    QLabel* label = glyph(context, codePoint, size);
    colourPrimary(label, context);
    return label;
}

QLabel* paragraph(const QString& text) {
    auto* label = new AppWrappedLabel(text);
    label->setTextFormat(Qt::PlainText);
    setAppTextStyle(label, AppTextStyle::bodyMedium);
    return label;
}

// The key becomes the object name, by which the button can be found. A null role leaves the
// buttonRole property unset.
QPushButton* button(const QString& text, const char* key, const char* role) {
    auto* b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(key));
    if (role) {
        b->setProperty("buttonRole", QString::fromLatin1(role));
    }
    return b;
}

}  // namespace

// Only the empty layout is made here. The views look up theme and locale through this widget, so
// they wait until it is about to be shown.
PrivacyConsentPage::PrivacyConsentPage(std::shared_ptr<PrivacyConsentController> controller,
                                       LegalDocumentOpeners documents, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), documents_(std::move(documents)) {
    setObjectName(QStringLiteral("privacy-consent-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

QString PrivacyConsentPage::text(const char* key) const {
    return privacyNoticeText(AppLocalizations::of(this), QString::fromLatin1(key));
}

// Built when first shown, in the locale of the window it is shown in.
bool PrivacyConsentPage::event(QEvent* event) {
    // Polish builds only while there is no view, so a repeated one does not throw a view away. A
    // locale change before the first view needs no work, since that view reads the locale when it
    // is built.
    if ((event->type() == QEvent::Polish && !view_) || (event->type() == QEvent::LocaleChange && view_)) {
        rebuild();
    }
    return QWidget::event(event);
}

void PrivacyConsentPage::rebuild() {
    QWidget* next = declined_ ? buildDeclined() : buildNotice();
    if (view_) {
        layout()->replaceWidget(view_, next);
        // The click that led here may come from a button inside the old view. Hiding it takes it
        // off the screen at once, while deleteLater() keeps the button alive until its signal has
        // been handled.
        view_->hide();
        view_->deleteLater();
    } else {
        layout()->addWidget(next);
    }
    view_ = next;
}

QWidget* PrivacyConsentPage::buildDocuments() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* policy =
        button(appInlineText(this, "隐私政策", "隱私政策", "Privacy Policy"), "privacy-notice-policy", nullptr);
    auto* agreement =
        button(appInlineText(this, "用户协议", "用戶協議", "User Agreement"), "privacy-notice-agreement", nullptr);
    // An opener may be empty, and calling an empty std::function throws, so the click then does
    // nothing.
    connect(policy, &QPushButton::clicked, this, [this] {
        if (documents_.privacyPolicy) {
            documents_.privacyPolicy(this);
        }
    });
    connect(agreement, &QPushButton::clicked, this, [this] {
        if (documents_.userAgreement) {
            documents_.userAgreement(this);
        }
    });
    layout->addWidget(policy);
    layout->addWidget(agreement);
    layout->addStretch();
    return row;
}

QWidget* PrivacyConsentPage::buildNotice() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The paragraphs take their texts once the dialog holds them: the dialog
    // measures its content when it takes it, before the paragraphs have the
    // font they are shown in, and long texts measured then are measured for nothing.
    QList<std::pair<QLabel*, QString>> texts;
    // Adds an empty label now and notes its text for later. Labels enter the column at the call,
    // so the order of calls is the order on the page.
    const auto addParagraph = [&](const char* key) {
        QLabel* label = paragraph(QString());
        texts.append({label, text(key)});
        column->addWidget(label);
        return label;
    };
    for (const char* key : {"intro", "account", "optional"}) {
        addParagraph(key);
    }
    column->addWidget(buildDocuments());
    addParagraph("choice");
    column->addStretch();
    // The flag survives declining and coming back, so the message is still there on review; the
    // next press of Agree clears it.
    if (saveFailed_) {
        QLabel* failure = addParagraph("saveFailed");
        failure->setObjectName(QStringLiteral("privacy-notice-save-failed"));
        failure->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::of(this)->scheme.error.name()));
    }

    auto* decline = button(text("decline"), "privacy-notice-decline", "outlined");
    auto* agree = button(text("agree"), "privacy-notice-agree", "filled");
    // Both are off while a save runs, so the user cannot decline a choice that is just being
    // stored.
    decline->setEnabled(!saving_);
    agree->setEnabled(!saving_);
    connect(decline, &QPushButton::clicked, this, [this] {
        declined_ = true;
        rebuild();
    });
    connect(agree, &QPushButton::clicked, this, &PrivacyConsentPage::accept);

    // Centred in the window, no taller than its content needs. The dialog is
    // built in its place under the page, so that it is styled and measured
    // once, in the window's styles, not again when the page takes it.
    auto* centred = new QWidget(this);
    auto* row = new QHBoxLayout(centred);
    row->setContentsMargins(0, 0, 0, 0);
    AppAdaptiveAlertDialogParams params;
    QLabel* icon = glyph(this, privacyTipCodePoint, 24);
    params.icon = icon;
    params.title = AppDialogTitle(text("noticeTitle"));
    params.content = content;
    params.actions = {decline, agree};
    params.maxWidth = contentMaximumWidth;
    params.scrollable = true;
    auto* notice = new AppAdaptiveAlertDialog(std::move(params), centred);
    notice->setObjectName(QStringLiteral("privacy-first-launch-notice"));
    colourPrimary(icon, this);
    // Limits the whole dialog to 560 + 80 = 640, wider than the content limit given above.
    notice->setMaximumWidth(contentMaximumWidth + 80);
    for (const auto& [label, paragraphText] : texts) {
        label->setText(paragraphText);
    }
    // The notice has the only stretch factor above zero, so it grows to its maximum first and the
    // two spacers share the rest, which centres it.
    row->addStretch();
    row->addWidget(notice, 1, Qt::AlignVCenter);
    row->addStretch();
    return centred;
}

QWidget* PrivacyConsentPage::buildDeclined() {
    auto* column = new QWidget;
    column->setMaximumWidth(contentMaximumWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 32, 24, 32);
    layout->setSpacing(16);
    layout->addWidget(primaryGlyph(this, shieldCodePoint, 40), 0, Qt::AlignLeft);
    auto* title = new QLabel(text("declinedTitle"));
    title->setWordWrap(true);
    setAppTextStyle(title, AppTextStyle::headlineSmall);
    layout->addWidget(title);
    layout->addWidget(paragraph(text("declinedBody")));
    layout->addWidget(buildDocuments());
    auto* review = button(text("review"), "privacy-notice-review", "filled");
    connect(review, &QPushButton::clicked, this, [this] {
        declined_ = false;
        rebuild();
    });
    layout->addWidget(review, 0, Qt::AlignLeft);
    layout->addStretch();

    auto* centred = new QWidget;
    auto* row = new QHBoxLayout(centred);
    row->setContentsMargins(0, 0, 0, 0);
    // Same centring as for the notice: in a view 1000 wide the column takes its 560 and each side
    // gets 220.
    row->addStretch();
    row->addWidget(column, 1);
    row->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("privacy-notice-declined"));
    // Makes the content follow the width of the viewport, so the column stays centred and its text
    // wraps; without it the content would keep its own size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(centred);
    return scroll;
}

void PrivacyConsentPage::accept() {
    // Guards the flag itself, so a second call during a save starts nothing even if it does not
    // come from the disabled button.
    if (saving_) {
        return;
    }
    // Set before rebuild(), so that the new buttons come up disabled and an old failure message is
    // gone while the new attempt runs.
    saving_ = true;
    saveFailed_ = false;
    rebuild();
    // The lambda captures nothing and takes its data as parameters, which are copied into the
    // coroutine. Captures would live in the lambda object, which is destroyed at the end of this
    // statement while the coroutine is still waiting. The shared pointer keeps the controller
    // alive for the save even if the page is closed.
    [](Guard<PrivacyConsentPage> page, std::shared_ptr<PrivacyConsentController> controller) -> QCoro::Task<> {
        auto accepting = controller->accept();
        const bool accepted = co_await std::move(accepting);
        if (!page) {
            co_return;
        }
        // After a success this draws the notice again with its buttons enabled. Nothing here
        // closes the page; the acceptance is published through the controller's state.
        page->saving_ = false;
        page->saveFailed_ = !accepted;
        page->rebuild();
    }(guardOf(this), controller_);
}

}  // namespace verdane
