#pragma once
// One entry of the expanded side navigation: wide (a row of icon and label,
// 200 × 56) or narrow (icon over a label of up to two lines, 64 wide).
#include "core/icons/verdane_icons.h"
#include "core/widgets/controls/keyboard_focus_look.h"

#include <QAbstractButton>

namespace verdane {

struct SideNavigationButtonStyle {
    bool emphasized = false;
    bool fillWhenSelected = true;
    bool neverHovered = false;
    // Pointer presses are left to the list around it (the liquid-glass list).
    bool parentHandlesPointer = false;
};

class SideNavigationButton : public QAbstractButton {
    Q_OBJECT
public:
    SideNavigationButton(bool wide, VerdaneIcon icon, QWidget* iconView, const QString& label, bool selected,
                         SideNavigationButtonStyle style, QWidget* parent = nullptr);

    bool selected() const { return isChecked(); }
    void setSelected(bool selected) { setChecked(selected); }
    bool wide() const { return wide_; }
    // Height of a narrow button whose label is laid out at width 58, at most two lines.
    static int narrowHeight(const QFont& labelFont, const QString& label);
    QString displayedLabel() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void nextCheckState() override {}

private:
    QFont labelFont() const;

    bool wide_;
    VerdaneIcon icon_;
    QWidget* iconView_ = nullptr;
    QString label_;
    SideNavigationButtonStyle style_;
    bool hovered_ = false;
    KeyboardFocusLook focusLook_;
};

}  // namespace verdane
