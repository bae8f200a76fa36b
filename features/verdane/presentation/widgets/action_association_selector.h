#pragma once
// Controls of the action forms: the tile that shows a picker field's label
// and current choice, and one of the positive / negative toggle buttons.
// They hold no value: the form owns it and is told of each tap.
#include "core/icons/verdane_icons.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>

namespace verdane {

class ActionAssociationSelector : public QAbstractButton {
    Q_OBJECT
public:
    struct Params {
        QString label;
        QString valueText;
        bool hasValue = false;
        std::function<void()> onTap;  // absent: the tile is inert
        std::optional<VerdaneIcon> trailingIcon;
    };
    explicit ActionAssociationSelector(Params params, QWidget* parent = nullptr);
    void setParams(Params params);
    const Params& params() const { return params_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyEnabled();
    Params params_;
};

// A box at least 48 high with a border in its colour and one centred line
// of text shrunk to fit; filled with a light tint of the colour when selected.
class ActionOutlinedChoice : public QAbstractButton {
    Q_OBJECT
public:
    explicit ActionOutlinedChoice(QWidget* parent = nullptr);
    void setLook(QString text, QColor color, QColor borderColor, bool filled, bool heavy);
    QColor color() const { return color_; }
    bool filled() const { return filled_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_, border_;
    bool filled_ = false;
    bool heavy_ = false;
};

class ActionPolarityButton : public ActionOutlinedChoice {
    Q_OBJECT
public:
    ActionPolarityButton(QString label, QColor color, bool selected, std::function<void()> onTap,
                         QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return selected_; }

private:
    void applyLook();
    QString label_;
    QColor base_;
    bool selected_;
    std::function<void()> onTap_;
};

// The forms' green and red of the two types.
QColor actionPositiveColor();
QColor actionNegativeColor();

// Takes the keyboard focus from whatever widget of `inside`'s window holds it.
void actionClearFocus(const QWidget* inside);

}  // namespace verdane
