#pragma once
// A settings row with a switch at its end: an optional leading icon, the
// title and an optional subtitle. A press anywhere on the row asks the switch
// for the other value; the page applies it and shows the value it keeps.
#include "core/icons/verdane_icons.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace verdane {

class AppSwitch;

class SettingsSwitchTile : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString title;
        std::optional<QString> subtitle;
        std::optional<VerdaneIcon> icon;
        bool on = false;
        // Null: the switch is disabled.
        std::function<void(bool)> onChanged;
        // The key of the switch.
        QString key;
        // A chevron after the switch, for a row that also opens a page when pressed.
        std::function<void()> onOpen;
    };
    explicit SettingsSwitchTile(Params params, QWidget* parent = nullptr);
    AppSwitch* toggle() const { return switch_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Params params_;
    AppSwitch* switch_ = nullptr;
};

}  // namespace verdane
