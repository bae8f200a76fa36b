#pragma once
// Values published on a widget for every view below it (the app's "scopes"),
// read from the nearest ancestor that holds one.
#include <QCoreApplication>
#include <QEvent>
#include <QVariant>
#include <QWidget>

#include <optional>

namespace verdane {

class ProviderContainer;

// Sent to a widget and all its descendants when a scope value above changed.
class AppScopeChangedEvent : public QEvent {
public:
    static QEvent::Type eventType() {
        static const int type = QEvent::registerEventType();
        return QEvent::Type(type);
    }
    explicit AppScopeChangedEvent(const char* key) : QEvent(eventType()), key_(key) {}
    const char* key() const { return key_; }

private:
    const char* key_ = nullptr;
};

void notifyScopeChanged(QWidget* root, const char* key);

template <typename T>
void setScopeValue(QWidget* widget, const char* key, const T& value) {
    widget->setProperty(key, QVariant::fromValue(value));
    notifyScopeChanged(widget, key);
}

template <typename T>
std::optional<T> nearestScopeValue(const QWidget* widget, const char* key) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(key);
        if (value.isValid()) {
            return value.value<T>();
        }
    }
    return std::nullopt;
}

// Whether any ancestor (or the widget itself) carries the marker.
bool hasScopeMarker(const QWidget* widget, const char* key);
void setScopeMarker(QWidget* widget, const char* key);

// The dependency container published on a root view for the views below it;
// null when none is published above `widget` (or it is gone).
void setAppProviderContainer(QWidget* root, ProviderContainer* container);
ProviderContainer* appProviderContainerOf(const QWidget* widget);
// The container published on any of the application's windows. The router
// builds pages before it places them; such a page takes this one.
ProviderContainer* publishedAppProviderContainer();

}  // namespace verdane
