/*
 * Builds a one-line consent control from a checkbox, a sentence and two flat buttons that open the
 * legal dialogs. A click on the box and a setValue() that changes it both go through
 * QCheckBox::toggled to the onChanged callback, so the owner hears of either in the same way.
 * Texts and colours are read once in the constructor, so a new language or theme needs a new row.
 */
#include "features/auth/presentation/auth_agreement_row.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "features/auth/presentation/legal_documents.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace verdane {
namespace {

// The colour goes into the style sheet as #RRGGBB, so an alpha in it is dropped. The button has no
// parent until a layout takes it.
QPushButton* link(const QString& text, const char* key, const QColor& color) {
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(key));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumSize(44, 44);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0 2px;"
                                         " color: %1; text-decoration: underline; font-size: 12px; }")
                              .arg(color.name()));
    return button;
}

// The whole 44 x 44 target toggles, not only the box drawn at its left edge.
class AgreementCheckBox : public QCheckBox {
protected:
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }
};

}  // namespace

AuthAgreementRow::AuthAgreementRow(bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), checkBox_(new AgreementCheckBox) {
    const auto theme = AppTheme::of(this);
    checkBox_->setObjectName(QStringLiteral("auth-agreement-checkbox"));
    checkBox_->setMinimumSize(44, 44);
    // Set before the connection below, so the starting value is not reported to onChanged.
    checkBox_->setChecked(value);
    connect(checkBox_, &QCheckBox::toggled, this, [onChanged = std::move(onChanged)](bool checked) {
        // Calling an empty std::function throws, so a row made without a callback must skip the
        // call.
        if (onChanged) {
            onChanged(checked);
        }
    });
    // The layout's spacing is 0, so the English texts carry their own spaces around the links.
    auto* sentence =
        new QLabel(appInlineText(this, "我已知悉并同意接受", "我已知悉並同意接受", "I have read and agree to "));
    sentence->setStyleSheet(
        QStringLiteral("QLabel { font-size: 12px; color: %1; }").arg(theme->scheme.onSurfaceVariant.name()));
    auto* joiner = new QLabel(appInlineText(this, "和", "和", " and "));
    joiner->setStyleSheet(sentence->styleSheet());
    QPushButton* agreement = link(appInlineText(this, "《用户协议》", "《用戶協議》", "User Agreement"),
                                  "auth-user-agreement-link", theme->scheme.primary);
    QPushButton* privacy = link(appInlineText(this, "《隐私政策》", "《隱私政策》", "Privacy Policy"),
                                "auth-privacy-policy-link", theme->scheme.primary);
    connect(agreement, &QPushButton::clicked, this, [this] { showUserAgreementDialog(this); });
    connect(privacy, &QPushButton::clicked, this, [this] { showPrivacyPolicyDialog(this); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(checkBox_);
    layout->addWidget(sentence);
    layout->addWidget(agreement);
    layout->addWidget(joiner);
    layout->addWidget(privacy);
    layout->addStretch(1);
}

// With the box already checked, setValue(true) emits nothing, while setValue(false) ends in
// onChanged(false).
void AuthAgreementRow::setValue(bool value) { checkBox_->setChecked(value); }

}  // namespace verdane
