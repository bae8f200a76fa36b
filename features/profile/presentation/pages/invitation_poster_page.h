#pragma once
// The invitation poster of the own code, saved as a 1080 × 1440 JPEG (the
// poster captured at twice its size, encoded on a worker) or shared as a link.
#include "core/di/provider.h"

#include <QCoroTask>
#include <QWidget>

class QPushButton;

namespace verdane {

class InvitationPosterPage : public QWidget {
    Q_OBJECT
public:
    explicit InvitationPosterPage(ProviderContainer& container, QWidget* parent = nullptr);
    // The poster's pixels at twice its logical size.
    QImage capturePoster() const;
    QCoro::Task<> save();
    bool saving() const { return saving_; }

private:
    void render();

    ProviderContainer& container_;
    QString owner_;
    QWidget* body_ = nullptr;
    QWidget* poster_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    bool saving_ = false;
    ProviderSubscription code_;
    ProviderSubscription user_;
};

// Pushes the poster page as a full page over the window of `context`.
void openInvitationPosterPage(QWidget* context, ProviderContainer& container);

}  // namespace verdane
