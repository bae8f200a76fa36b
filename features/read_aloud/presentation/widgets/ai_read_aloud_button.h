#pragma once
// The small button beside AI-written text: reads it aloud or stops it, and
// reads a newly finished answer by itself when automatic reading is on (each
// answer at most once). Invisible while read-aloud is not ready.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "core/widgets/controls/ai_generated_notice.h"

#include <QCoroTask>
#include <QToolButton>

#include <optional>
#include <vector>

namespace verdane {

class ReadAloudController;

class AiReadAloudButton : public QToolButton {
    Q_OBJECT
public:
    AiReadAloudButton(ProviderContainer& container, AiReadAloudRequest request, QWidget* parent = nullptr);
    ~AiReadAloudButton() override;

    // New parameters from the page (streaming ended, another answer, new text).
    void setRequest(AiReadAloudRequest request);
    const AiReadAloudRequest& request() const { return request_; }
    // The page is the current route and the button is shown.
    bool active() const;

    QCoro::Task<> toggleReading();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void dependenciesChanged();
    void scheduleAutomatic();
    QCoro::Task<> runAutomatic();
    void stopOwnReadingLater();
    QString automaticKey() const;
    bool blank() const;

    ProviderContainer& container_;
    AiReadAloudRequest request_;
    // The owner of this button's readings.
    const int owner_ = 0;
    bool automaticPending_ = true;
    bool wasActive_ = false;
    std::shared_ptr<ReadAloudController> controller_;
    std::vector<ProviderSubscription> subscriptions_;
    QMetaObject::Connection ownerChanged_;
    OwnedTasks tasks_;
};

}  // namespace verdane
