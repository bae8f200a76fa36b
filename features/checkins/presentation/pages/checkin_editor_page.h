#pragma once
// The check-in editor: the quota, error, updated-form, previous-draft,
// recovery, legacy and conflict cards above the form, the advice cards and
// the actions below it, the closed session and its revisions; once the
// session is finalized, the record page in its place. One controller per
// (account, check-in): another account signed in starts a fresh one.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/tavix/presentation/widgets/tavix_dynamic_form.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace verdane {

class CheckinAdvice;
class CheckinEditorController;
class CheckinPageFrame;
class CheckinSectionHeader;
struct CheckinEditorState;
class TavixDynamicForm;

}  // namespace verdane
class QVBoxLayout;
namespace verdane {

class CheckinEditorPage : public QWidget {
    Q_OBJECT
public:
    CheckinEditorPage(ProviderContainer& container, qint64 checkinId, QWidget* parent = nullptr);
    ~CheckinEditorPage() override;

    CheckinEditorController* controller() const { return controller_.get(); }
    TavixDynamicForm* form() const { return form_; }

private:
    void start();
    void render();
    // The session's name, else the definition's, else the generic one.
    QString title() const;
    QWidget* historyAction();
    QCoro::Task<> openHistory();
    void showOutcomes();
    QWidget* quotaCard();
    QWidget* updatedFormCard();
    QWidget* previousDraftCard();
    QWidget* recoveryNotice();
    QWidget* conflictCard();
    QWidget* closedSection();
    QWidget* revisionHistory();
    QWidget* adviceCard(const CheckinAdvice& advice);
    void addFormSection(QVBoxLayout* column);
    void keepOpenState(CheckinSectionHeader* header, QWidget* body, const QString& key, bool openAtFirst);

    ProviderContainer& container_;
    qint64 checkinId_;
    QString owner_;
    std::shared_ptr<CheckinEditorController> controller_;
    CheckinPageFrame* frame_ = nullptr;
    QPointer<TavixDynamicForm> form_;
    int formGeneration_ = -1;
    QWidget* recordPage_ = nullptr;
    int seenMessage_ = 0;
    int seenFieldIssue_ = 0;
    int seenReview_ = 0;
    int seenInsufficient_ = 0;
    int seenReveal_ = 0;
    QPointer<QWidget> adviceBlock_;
    QPointer<QWidget> history_;
    QString shownTitle_;
    QHash<QString, bool> opened_;
    ProviderSubscription user_;
    QMetaObject::Connection stateConnection_;
    OwnedTasks tasks_;
};

}  // namespace verdane
