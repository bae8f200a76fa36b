/*
 * Paints a cup with a smaller magnifier over its corner and wraps the pair in the assistant
 * effect, and also makes an animated icon of the cup alone. Both let mouse events through, so they
 * can lie on a button without taking its clicks. The glyph painter takes its colour from the
 * palette at each repaint.
 */
#include "features/coffee/presentation/widgets/coffee_icons.h"

#include "core/theme/app_theme.h"
#include "core/widgets/icons/animated_assistant_icon.h"

#include <QPaintEvent>
#include <QPainter>

namespace verdane {
namespace {

// The two glyphs, painted in the current text colour.
class CoffeeSearchGlyphs : public QWidget {
public:
    explicit CoffeeSearchGlyphs(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = palette().color(QPalette::WindowText);
        paintVerdaneIcon(painter, QRectF(0, 0, 24, 24), VerdaneIcon{coffee_icons::localCafe}, 24, color);
        // Starting at 12 with a size of 16, the magnifier ends at 28, the widget's edge, and
        // overlaps the cup between 12 and 24.
        paintVerdaneIcon(painter, QRectF(12, 12, 16, 16), VerdaneIcon{coffee_icons::search}, 16, color);
    }
};

}  // namespace

CoffeeSearchIcon::CoffeeSearchIcon(QWidget* parent) : QWidget(parent) {
    setFixedSize(28, 28);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* effect = new AssistantIconEffect(28, new CoffeeSearchGlyphs, this);
    effect->setGeometry(0, 0, 28, 28);
}

QWidget* coffeeCupIcon(double size, QWidget* parent) {
    auto* icon = new AnimatedAssistantIcon(VerdaneIcon{coffee_icons::localCafe}, size, parent);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

}  // namespace verdane
