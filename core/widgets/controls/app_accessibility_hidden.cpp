/*
 * Marks a widget with a dynamic property and gives marked ones an accessible interface without
 * role or text, reported as invisible and not focusable. The mark applies to that widget alone and
 * is not passed to its children.
 */
#include "core/widgets/controls/app_accessibility_hidden.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace verdane {
namespace {

constexpr char hiddenProperty[] = "appAccessibilityHidden";

class HiddenAccessible : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.focusable = false;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* hiddenInterface(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->property(hiddenProperty).toBool()) {
        return new HiddenAccessible(widget);
    }
    // Null lets Qt try its other factories.
    return nullptr;
}

}  // namespace

// Call it before assistive technology has asked for the widget, since Qt keeps an interface once
// made. The static makes the factory go in once.
void setAppAccessibilityHidden(QWidget* widget) {
    static const bool installed = [] {
        QAccessible::installFactory(hiddenInterface);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(hiddenProperty, true);
}

bool isAppAccessibilityHidden(const QWidget* widget) { return widget->property(hiddenProperty).toBool(); }

}  // namespace verdane
