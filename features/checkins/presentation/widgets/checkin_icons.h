#pragma once
// The icon of a check-in (its configured glyph and colour, read through the
// appearance provider) and the icon of its AI feedback agent.
#include "core/di/provider.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace verdane {

class CheckinIcon : public QWidget {
    Q_OBJECT
public:
    // A given icon key wins over the definition's; the definition's colour wins over `fallbackColor`.
    CheckinIcon(ProviderContainer& container, qint64 checkinId, std::optional<QString> iconKey = std::nullopt,
                double size = 24, std::optional<QColor> fallbackColor = std::nullopt, QWidget* parent = nullptr);
    QString shownKey() const;
    QColor shownColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProviderContainer& container_;
    qint64 checkinId_;
    std::optional<QString> iconKey_;
    double size_;
    std::optional<QColor> fallbackColor_;
    ProviderSubscription appearance_;
};

// A check-in's icon on a disc, as cards and headings show it.
QWidget* checkinIconInCircle(ProviderContainer& container, qint64 checkinId, double iconSize = 24,
                             std::optional<QColor> fallbackColor = std::nullopt, QWidget* parent = nullptr);

// The feedback agent's icon of a check-in; the agent icon's default until both are known.
QWidget* checkinFeedbackIcon(ProviderContainer& container, qint64 checkinId, std::optional<QColor> color = std::nullopt,
                             double size = 20, QWidget* parent = nullptr);
// The advice agent's icon of a check-in.
QWidget* checkinAdviceIcon(ProviderContainer& container, qint64 checkinId, double size = 20, QWidget* parent = nullptr);

}  // namespace verdane
