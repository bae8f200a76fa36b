/*
 * Turns a text style plus optional overrides into a widget font and keeps that font up to date.
 * Setting a style stores it on the widget as a dynamic property, applies it at once and hooks up
 * one shared event filter. When the widget's surroundings change, the filter reads the property
 * back and computes the font again from the media data found for that widget.
 */
#include "core/theme/app_typography.h"

#include "core/theme/app_media_data.h"
#include "core/theme/app_scope.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cmath>

namespace verdane {
namespace {

constexpr const char* styleProperty = "verdaneTextStyle";

struct StyledText {
    AppTextStyle style;
    AppTextStyleChange change;
};

}  // namespace
}  // namespace verdane

// The macro has to stand at global scope, after the struct is complete and before the property
// code below uses it, so the namespaces close and reopen around it.
Q_DECLARE_METATYPE(verdane::StyledText)

namespace verdane {
namespace {

void applyStyle(QWidget* widget) {
    const auto styled = widget->property(styleProperty).value<StyledText>();
    widget->setFont(appTextFont(widget, styled.style, styled.change));
}

// One filter for every styled widget: re-applies the style when the widget
// gets a new parent, is first shown, or the media data above it changes.
class TextStyleFollower : public QObject {
public:
    static TextStyleFollower* instance() {
        // Parented to the application object, so the first styled widget must come after
        // QApplication is created.
        static auto* follower = new TextStyleFollower(qApp);
        return follower;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The type test comes first because the cast is valid only for a scope event.
        const bool mediaChanged = event->type() == AppScopeChangedEvent::eventType() &&
                                  static_cast<AppScopeChangedEvent*>(event)->key() == AppMediaData::scopeKey;
        if (mediaChanged || event->type() == QEvent::ParentChange || event->type() == QEvent::Polish) {
            // The cast holds because setAppTextStyle installs this filter on widgets only.
            applyStyle(static_cast<QWidget*>(watched));
        }
        // The event is passed on, so the widget still handles it itself.
        return false;
    }

private:
    using QObject::QObject;
};

}  // namespace

AppTextStyleMetrics appTextStyleMetrics(AppTextStyle style) {
    switch (style) {
        case AppTextStyle::displayLarge:
            return {57, 64, QFont::Normal};
        case AppTextStyle::displayMedium:
            return {45, 52, QFont::Normal};
        case AppTextStyle::displaySmall:
            return {36, 44, QFont::Normal};
        case AppTextStyle::headlineLarge:
            return {32, 40, QFont::Normal};
        case AppTextStyle::headlineMedium:
            return {28, 36, QFont::Normal};
        case AppTextStyle::headlineSmall:
            return {24, 32, QFont::Normal};
        case AppTextStyle::titleLarge:
            return {22, 28, QFont::Normal};
        case AppTextStyle::titleMedium:
            return {16, 24, QFont::Medium};
        case AppTextStyle::titleSmall:
            return {14, 20, QFont::Medium};
        case AppTextStyle::bodyLarge:
            return {16, 24, QFont::Normal};
        case AppTextStyle::bodyMedium:
            return {14, 20, QFont::Normal};
        case AppTextStyle::bodySmall:
            return {12, 16, QFont::Normal};
        case AppTextStyle::labelLarge:
            return {14, 20, QFont::Medium};
        case AppTextStyle::labelMedium:
            return {12, 16, QFont::Medium};
        case AppTextStyle::labelSmall:
            return {11, 16, QFont::Medium};
    }
    // Reached only by a value outside the enumerators; it gets the bodyMedium numbers.
    return {14, 20, QFont::Normal};
}

QFont appTextFont(const QWidget* context, AppTextStyle style, AppTextStyleChange change) {
    const AppTextStyleMetrics scale = appTextStyleMetrics(style);
    const AppMediaData media = AppMediaData::of(context);
    QFont font = QApplication::font();
    if (change.family) {
        font.setFamily(*change.family);
    }
    // An overriding size is scaled too: 14 at a text scale of 1.5 gives 21 pixels.
    const double size = change.size.value_or(scale.size) * media.effectiveTextScale();
    // Qt rejects pixel sizes of zero or less, hence the floor of 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    const int weight = change.weight.value_or(scale.weight);
    // Bold text raises lighter weights to Bold but leaves heavier ones alone.
    font.setWeight(QFont::Weight(media.boldText ? std::max(weight, int(QFont::Bold)) : weight));
    return font;
}

void setAppTextStyle(QWidget* widget, AppTextStyle style, AppTextStyleChange change) {
    // Must be read before the property is written, since afterwards it is valid in every case.
    // Later calls then replace the style without installing the filter again.
    const bool followed = widget->property(styleProperty).isValid();
    widget->setProperty(styleProperty, QVariant::fromValue(StyledText{style, change}));
    applyStyle(widget);
    if (!followed) {
        widget->installEventFilter(TextStyleFollower::instance());
    }
}

}  // namespace verdane
