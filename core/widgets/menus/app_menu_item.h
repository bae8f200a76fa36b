#pragma once
// Menu entries: the item (a value, the view that shows it, an enabled flag),
// the usual icon-and-text row, and the glass family's item button.
#include "core/icons/verdane_icons.h"

#include <QAbstractButton>
#include <QVariant>

#include <functional>
#include <optional>

class QLabel;

namespace verdane {

struct AppInteractionState;
struct AppTheme;

// Makes a new view for an entry; a menu calls it each time it opens.
using AppMenuItemViewBuilder = std::function<QWidget*()>;

struct AppAdaptivePopupMenuItem {
    QVariant value;
    AppMenuItemViewBuilder view;
    bool enabled = true;
    // What assistive technology reads; empty: the text of the usual row.
    QString accessibleName;
};

// The usual entry view: an optional glyph in the on-surface-variant colour,
// then the text in the label-large style. A popup cut to the window ends a
// long text in an ellipsis; a panel of a set width wraps it, so it stays whole.
class AppMenuItemRow : public QWidget {
    Q_OBJECT
public:
    enum class TextFit { elide, wrap };
    explicit AppMenuItemRow(QString text, std::optional<VerdaneIcon> icon = {}, QWidget* parent = nullptr,
                            TextFit fit = TextFit::elide);
    QString text() const;
    std::optional<VerdaneIcon> icon() const { return icon_; }
    QLabel* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<VerdaneIcon> icon_;
    QLabel* label_ = nullptr;
};

AppMenuItemViewBuilder appMenuItemRow(QString text, std::optional<VerdaneIcon> icon = {},
                                      AppMenuItemRow::TextFit fit = AppMenuItemRow::TextFit::elide);
// An item shown by the usual row.
AppAdaptivePopupMenuItem appMenuItem(QVariant value, QString text, std::optional<VerdaneIcon> icon = {},
                                     bool enabled = true);

// The name an entry reports: the caller's, else the usual row's text, else
// the name the view gives itself.
QString appMenuItemAccessibleName(const AppAdaptivePopupMenuItem& item, const QWidget* view);

// The glass family's state overlay: pressed over hovered over focused, none
// while disabled.
QColor appMenuItemOverlay(const AppTheme& theme, const AppInteractionState& state);

// A glass menu entry: the item's view on a transparent superellipse of
// radius 14, at least 48 x 48, with the state overlay. Enter, Return and
// Space activate it.
class AppMenuItemButton : public QAbstractButton {
    Q_OBJECT
public:
    AppMenuItemButton(const AppAdaptivePopupMenuItem& item, QWidget* parent = nullptr);
    QWidget* view() const { return view_; }
    QVariant value() const { return value_; }
    // The overlay painted now.
    QColor overlay() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QVariant value_;
    QWidget* view_ = nullptr;
};

}  // namespace verdane
