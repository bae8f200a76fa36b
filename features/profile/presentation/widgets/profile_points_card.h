#pragma once
// The profile page's four metrics: points, credits, service points and
// referral credits, each with a help dialog and, for three, a details link.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/profile/domain/entities/user_profile.h"

#include <QWidget>

#include <optional>

class QGridLayout;

namespace verdane {

// Total points with exactly two decimals: the balance, else permanent + limited.
QString profileTotalPoints(const UserProfile& profile);
// A number as received: an integer as digits, a whole real with ".0".
QString profileNumberText(const std::optional<ProfileNumber>& value);
// 4 columns when the width fits 4 × 104 × the text scale, else 2.
int profilePointColumns(double width, double textScale);

class ProfilePointsCard : public QWidget {
    Q_OBJECT
public:
    ProfilePointsCard(ProviderContainer& container, UserProfile profile, QWidget* parent = nullptr);
    int columns() const { return columns_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Metric {
        QString slot;
        QString label;
        QString value;
        char32_t icon;
        QColor color;
        QString description;
        QString linkText;
        QString route;
    };
    QList<Metric> metrics() const;
    void arrange();
    void showDescription(const Metric& metric, QWidget* anchor);
    QString servicePointsText() const;

    ProviderContainer& container_;
    UserProfile profile_;
    QGridLayout* grid_ = nullptr;
    int columns_ = 0;
    ProviderSubscription servicePoints_;
    OwnedTasks tasks_;
};

}  // namespace verdane
