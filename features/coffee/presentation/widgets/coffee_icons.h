#pragma once
// The coffee review's glyphs and its icon: the cup with a magnifier at its
// lower right, inside the assistant effect.
#include "core/icons/verdane_icons.h"

#include <QWidget>

namespace verdane {

namespace coffee_icons {
inline constexpr char32_t localCafe = 0xEB44;
inline constexpr char32_t search = 0xE8B6;
inline constexpr char32_t history = 0xE8B3;
inline constexpr char32_t tune = 0xE429;
inline constexpr char32_t share = 0xE80D;
inline constexpr char32_t chatBubble = 0xE0CB;
inline constexpr char32_t save = 0xE161;
inline constexpr char32_t refresh = 0xE5D5;
inline constexpr char32_t chevronRight = 0xE5CC;
}  // namespace coffee_icons

// 28 x 28: the cup (24) at the upper left, the magnifier (16) at the lower right.
class CoffeeSearchIcon : public QWidget {
    Q_OBJECT
public:
    explicit CoffeeSearchIcon(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {28, 28}; }
};

// The animated assistant icon drawing the cup.
QWidget* coffeeCupIcon(double size, QWidget* parent = nullptr);

}  // namespace verdane
