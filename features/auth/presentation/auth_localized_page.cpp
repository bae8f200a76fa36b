/*
 * Swaps the page's whole content for a newly built one when the locale differs from the one it was
 * built for. Typed text is carried over by object name, so a field without a name loses it.
 */
#include "features/auth/presentation/auth_localized_page.h"

#include <QEvent>
#include <QLineEdit>
#include <QMap>
#include <QVBoxLayout>

namespace verdane {

void AuthLocalizedPage::buildNow() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void AuthLocalizedPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The check of content_ ignores locale changes that arrive before buildNow().
    if (event->type() == QEvent::LocaleChange && content_ && locale() != builtFor_) {
        rebuild();
    }
}

void AuthLocalizedPage::rebuild() {
    QMap<QString, QString> typed;
    if (content_) {
        for (QLineEdit* edit : content_->findChildren<QLineEdit*>()) {
            if (!edit->objectName().isEmpty()) {
                typed.insert(edit->objectName(), edit->text());
            }
        }
        delete content_;
    }
    builtFor_ = locale();
    content_ = buildContent();
    layout()->addWidget(content_);
    for (QLineEdit* edit : content_->findChildren<QLineEdit*>()) {
        // An emptied field is restored as empty too, replacing any text buildContent() put there.
        if (typed.contains(edit->objectName())) {
            edit->setText(typed.value(edit->objectName()));
        }
    }
}

}  // namespace verdane
