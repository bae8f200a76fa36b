#pragma once
// A settings row: icon, title, optional subtitle and, when tappable, a chevron.
#include "core/icons/verdane_icons.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

class QLabel;

namespace verdane {

class AppInkRipple;

class SettingsActionTile : public QAbstractButton {
    Q_OBJECT
public:
    // Without a tap callback the row is inert.
    SettingsActionTile(VerdaneIcon icon, QString title, std::optional<QString> subtitle = {},
                       std::function<void()> onTap = {}, QWidget* parent = nullptr);
    bool hasChevron() const { return bool(onTap_); }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    QSize sizeHint() const override;
    AppInkRipple* ripple() const { return ripple_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void sync();
    VerdaneIcon icon_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    std::function<void()> onTap_;
    AppInkRipple* ripple_ = nullptr;
};

}  // namespace verdane
