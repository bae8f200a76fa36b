#pragma once
// The invitation poster of the own code, saved as a 1080 × 1440 JPEG (the
// poster drawn at twice its size and encoded on a worker) or shared as a link.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"

#include <QCoroTask>
#include <QWidget>

class QPushButton;

namespace verdane {

class InvitationPoster;

class InvitationPosterPage : public QWidget {
    Q_OBJECT
public:
    explicit InvitationPosterPage(ProviderContainer& container, QWidget* parent = nullptr);
    QCoro::Task<> save();
    bool saving() const { return saving_; }

private:
    void render();
    void setSaving(bool saving);
    void showSaving();

    ProviderContainer& container_;
    QString owner_;
    QWidget* body_ = nullptr;
    InvitationPoster* poster_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    bool saving_ = false;
    ProviderSubscription code_;
    ProviderSubscription user_;
    OwnedTasks tasks_;
};

// Pushes the poster page as a full page over the window of `context`.
void openInvitationPosterPage(QWidget* context, ProviderContainer& container);

}  // namespace verdane
