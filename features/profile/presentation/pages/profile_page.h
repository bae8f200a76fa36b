#pragma once
// The signed-in user's profile: the header and points cards, the personal
// information and memory, seed partners, error reports, password reset and
// sign-out cards; two columns only in the expanded landscape layout at 900
// wide or more. Failures show in a red snack bar, outcomes in a green one.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/profile/application/profile_state.h"

#include <QCoroTask>
#include <QWidget>

class QScrollArea;

namespace verdane {

class ProfilePage : public QWidget {
    Q_OBJECT
public:
    explicit ProfilePage(ProviderContainer& container, QWidget* parent = nullptr);

    bool twoColumns() const { return twoColumns_; }
    // The text of an outcome key ("profile_update_success", ...).
    QString successText(const QString& key) const;
    QCoro::Task<> refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleRender();
    void render();
    void showOutcomes(const ProfileState& state);
    QWidget* panel(QWidget* child, const QString& key = {});
    QList<QWidget*> cards(const ProfileState& state);
    QWidget* personalCard();
    QWidget* reportsCard();
    QWidget* signOutCard();
    QCoro::Task<> signOut(QWidget* anchor);
    QCoro::Task<> openPersonalInfo();

    ProviderContainer& container_;
    QScrollArea* scroll_ = nullptr;
    bool twoColumns_ = false;
    bool renderScheduled_ = false;
    bool reportsExpanded_ = false;
    std::vector<ProviderSubscription> following_;
    OwnedTasks tasks_;
};

// "/profile": the app bar (title, daily check-in, inbox) over ProfilePage.
class ProfileRoutePage : public QWidget {
    Q_OBJECT
public:
    explicit ProfileRoutePage(ProviderContainer& container, QWidget* parent = nullptr);
    ProfilePage* page() const { return page_; }

private:
    ProfilePage* page_ = nullptr;
};

}  // namespace verdane
