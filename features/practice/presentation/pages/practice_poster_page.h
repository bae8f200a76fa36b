#pragma once
// The share image of one plan's achievements: a 540-wide poster with the plan,
// its figures, the heatmap of the window, the invitation code as text and as
// a QR code and, unless the user hides them, the avatar and name; exported as
// a PNG at twice its size. Nothing is exported for a user who is no longer
// the one the achievements page was opened for.
#include "features/practice/domain/practice_history.h"

#include <QCoroTask>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace verdane {

class ProviderContainer;
class ShareCanvas;

class PracticePosterPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int posterWidth = 540;

    struct Params {
        QString planName;
        QString invitationUrl;
        QString displayName;
        QString periodLabel;
        std::optional<QString> note;
        // Loads the avatar (256 x 256); none when the user has no avatar address.
        std::function<QCoro::Task<QImage>()> avatar;
        std::function<bool()> isCurrentOwner;
        PracticeAchievements achievements;
        qint64 rangeStart = 0, rangeEnd = 0;
        bool showStreak = false;
    };
    PracticePosterPage(ProviderContainer& container, Params params, QWidget* parent = nullptr);

    bool canExport() const;
    bool exporting() const { return exporting_; }
    bool avatarLoading() const { return avatarLoading_; }
    bool showProfile() const { return showProfile_; }
    void setShowProfile(bool show);
    // The poster as the PNG it exports (1080 pixels wide).
    QImage posterImage();
    QCoro::Task<> exportPng();
    ShareCanvas* canvas() const { return canvas_; }

protected:
    bool event(QEvent* event) override;

private:
    QCoro::Task<> loadAvatar();
    void rebuildPoster();
    void rebuildSide();
    QWidget* buildPoster();

    ProviderContainer& container_;
    Params params_;
    bool exporting_ = false;
    bool showProfile_ = true;
    bool avatarLoading_ = false;
    bool avatarFailed_ = false;
    std::optional<QImage> avatarImage_;
    QWidget* posterHolder_ = nullptr;
    ShareCanvas* canvas_ = nullptr;
    QVBoxLayout* side_ = nullptr;
};

}  // namespace verdane
