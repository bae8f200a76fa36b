#pragma once
// Lets a signed-out user switch the app's language: the current language's
// name on a 144 × 44 face, a menu of Simplified Chinese, Traditional Chinese
// and English with a check at the current one.
#include "core/di/provider.h"

#include <QAbstractButton>

#include <memory>

class QMenu;

namespace verdane {

class LocaleNotifier;

class AuthLanguageButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit AuthLanguageButton(std::shared_ptr<LocaleNotifier> locale, QWidget* parent = nullptr);
    QMenu* languageMenu() const { return menu_; }
    QString currentName() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();
    std::shared_ptr<LocaleNotifier> locale_;
    QMenu* menu_ = nullptr;
};

}  // namespace verdane
