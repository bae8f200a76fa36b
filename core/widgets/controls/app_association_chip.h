#pragma once
// A coloured chip that names an associated seed, goal or tag.
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QWidget>

#include <optional>

namespace verdane {

class AppColorTransition;
class AppRadiiTransition;
class AppShapeClipOverlay;

// A base colour with the two shades the chip uses.
struct AppColorSwatch {
    QColor base, shade200, shade700;
    static AppColorSwatch green();
    static AppColorSwatch blue();
};

class AppAssociationChip : public QWidget {
    Q_OBJECT
public:
    AppAssociationChip(QString label, AppColorSwatch palette, bool dense = false, std::optional<int> maxWidth = {},
                       QWidget* parent = nullptr);
    // The chip's text style as the media data above `widget` scales it, also
    // for pages that measure chip text.
    static QFont labelStyle(const QWidget* widget, bool dense);
    // The height of one label line: 1.3 times the text size, which follows
    // the text scale above `widget`.
    static double labelLineHeight(const QWidget* widget, bool dense);

    struct Look {
        bool superellipse = false;
        double radius = 0;
        QColor label, fill, border;  // border transparent: none
        QMargins padding;
    };
    Look look() const;
    // The label as shown (elided when the chip has a maximum width).
    QString shownText() const;
    // The radius painted now: it eases to a new look's radius.
    double currentRadius() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    class LabelText;
    void sync();
    QPainterPath shape() const;
    QString text_;
    AppColorSwatch palette_;
    bool dense_;
    std::optional<int> maxWidth_;
    LabelText* label_ = nullptr;
    AppColorTransition* fill_ = nullptr;
    AppColorTransition* border_ = nullptr;
    AppRadiiTransition* radius_ = nullptr;
    AppShapeClipOverlay* clip_ = nullptr;
};

}  // namespace verdane
