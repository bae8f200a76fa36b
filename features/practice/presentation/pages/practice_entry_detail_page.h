#pragma once
// One practice journal entry, given by its id: its summary, note, actions and
// commitments, and the changes made to an entry after it was saved (its
// note, its occurrence, appended records, void and restore, its history, and
// records detached from it). An entry still waiting in the offline queue is
// reopened in the composer instead. The page shows its controller's state;
// it sends no request itself.
#include "core/di/provider.h"
#include "features/practice/application/practice_entry_detail_controller.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

class QLabel;
class QStackedLayout;

namespace verdane {

class PagedListItems;
class PagedListModel;
class PagedListView;
class QuietReadPlaceholder;
struct PracticeEntryDetailItem;

class PracticeEntryDetailPage : public QWidget {
    Q_OBJECT
public:
    PracticeEntryDetailPage(ProviderContainer& container, QString entryId, QWidget* parent = nullptr);
    ~PracticeEntryDetailPage() override;

    PracticeEntryDetailController& controller() const { return *controller_; }
    PagedListModel* model() const { return model_; }
    PagedListView* list() const { return list_; }
    PagedListItems* items() const { return items_; }
    // The labels of the options menu's items as offered now (empty while no entry is shown).
    QStringList optionLabels() const;
    // The error line or failure text, in the page's language; empty when none.
    QString errorText() const;

    QCoro::Task<> refresh();
    QCoro::Task<> lifecycle(bool voiding);
    QCoro::Task<> editNote();
    QCoro::Task<> correctOccurrence();
    QCoro::Task<> append();
    QCoro::Task<> editLocal();
    QCoro::Task<> showRevisions();
    QCoro::Task<> detach(QString kind, QString recordId);

protected:
    bool event(QEvent* event) override;

private:
    void render();
    void renderAppBar();
    QWidget* buildItem(const PracticeEntryDetailItem& item);
    QWidget* buildSummary(const PracticeEntryDetailItem& item);
    QWidget* buildDetachButton(const PracticeEntryDetailItem& item);
    QCoro::Task<bool> confirm(QString title, QString message);
    QString noticeText(PracticeEntryDetailState::Notice notice) const;

    ProviderContainer& container_;
    std::shared_ptr<PracticeEntryDetailController> controller_;
    ProviderSubscription userWatch_;
    QWidget* appBarHolder_ = nullptr;
    QString shownAppBar_;
    QWidget* optionsButton_ = nullptr;
    QList<QWidget*> optionItems_;
    QStackedLayout* states_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QLabel* failure_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* listPage_ = nullptr;
    PagedListView* list_ = nullptr;
    PagedListModel* model_ = nullptr;
    PagedListItems* items_ = nullptr;
};

// Pushes the detail page of `entryId` over `context`'s window; completes when it is closed.
QCoro::Task<> openPracticeEntryDetailPage(QWidget* context, ProviderContainer& container, QString entryId);

}  // namespace verdane
