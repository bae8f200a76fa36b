#pragma once
// A circular user picture: the signed image when a URL is given (through the
// app's network-image cache), else the person icon at the size of the radius.
// Without a tap action the circle ignores taps.
#include "core/platform/owned_tasks.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace verdane {

class ProviderContainer;

struct ProfileAvatarParams {
    std::optional<QString> imageUrl;
    double radius = 20;
    // The theme's surface colour when none.
    std::optional<QColor> backgroundColor;
    // The theme's primary colour when none.
    std::optional<QColor> iconColor;
    std::function<void()> onTap;
};

class ProfileAvatar : public QWidget {
    Q_OBJECT
public:
    ProfileAvatar(ProviderContainer& container, ProfileAvatarParams params, QWidget* parent = nullptr);

    // Shows another picture (none or "" for the icon).
    void setImageUrl(std::optional<QString> url);
    const std::optional<QString>& imageUrl() const { return params_.imageUrl; }
    bool hasPicture() const { return params_.imageUrl && !params_.imageUrl->isEmpty(); }
    // The decoded picture once loaded; null before and without one.
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void loadPicture();

    ProviderContainer& container_;
    ProfileAvatarParams params_;
    QImage picture_;
    int loads_ = 0;
    OwnedTasks tasks_;
};

}  // namespace verdane
