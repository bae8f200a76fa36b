#pragma once
// The practice home of one practice type as a page of its own: the offline
// queue banner and the practice home above the journal of recorded entries
// (painted rows), in one list with pull-to-refresh. Its refresh shows the outcome only while
// the page is shown to the user who started it.
#include "features/practice/domain/practice_type.h"

#include <QCoroTask>
#include <QWidget>

class QListView;

namespace verdane {

class PagedListModel;
class PracticeJournalListDelegate;
class PracticeHomeSliver;
class ProviderContainer;

class PracticeHomePage : public QWidget {
    Q_OBJECT
public:
    PracticeHomePage(ProviderContainer& container, PracticeType type, QWidget* parent = nullptr);

    QCoro::Task<> refresh();
    PracticeHomeSliver* sliver() const { return sliver_; }
    QListView* list() const { return list_; }
    PagedListModel* model() const { return model_; }
    PracticeJournalListDelegate* journal() const { return delegate_; }

private:
    void syncJournal();

    ProviderContainer& container_;
    PracticeType type_;
    PracticeHomeSliver* sliver_ = nullptr;
    QListView* list_ = nullptr;
    PagedListModel* model_ = nullptr;
    PracticeJournalListDelegate* delegate_ = nullptr;
};

}  // namespace verdane
