#pragma once
// One coffee request: the streamed or recovered review with its status, the
// progress actions while it runs, and a new review, an error report and the
// share page once it has finished. After an account switch it shows only a
// request to reopen it.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/coffee/domain/coffee_entities.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace verdane {

class AppDocumentMarkdown;
class CoffeeGenerateButton;
class CoffeeResultController;

class CoffeeResultPage : public QWidget {
    Q_OBJECT
public:
    CoffeeResultPage(ProviderContainer& container, CoffeeRequest row, bool startAtOnce, QWidget* parent = nullptr);

    CoffeeResultController* controller() const { return controller_; }
    QString title() const;
    QString dateText() const;
    QString headline() const;
    QString statusMessage() const;
    QToolButton* shareButton() const { return share_; }
    QPushButton* progressButton() const { return progress_; }
    QPushButton* resumeButton() const { return resume_; }
    QPushButton* reportButton() const { return report_; }
    CoffeeGenerateButton* generateButton() const { return generate_; }
    // The result card's text, "" while it is hidden.
    QString shownOutput() const;
    bool showsAccountChanged() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void sync();
    // The page's fixed texts in its window's language: the page is built
    // before it is placed in the window and learns the language only then.
    void retranslate();
    QCoro::Task<> generateAgain();
    void openReport();
    void openShare();

    ProviderContainer& container_;
    CoffeeResultController* controller_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* scroll_ = nullptr;
    QLabel* accountChanged_ = nullptr;
    QWidget* appBar_ = nullptr;
    QString appBarTitle_;
    QLabel* leave_ = nullptr;
    QToolButton* share_ = nullptr;
    QWidget* headerIcon_ = nullptr;
    QLabel* headline_ = nullptr;
    QLabel* date_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* card_ = nullptr;
    QWidget* cardTools_ = nullptr;
    AppDocumentMarkdown* markdown_ = nullptr;
    QWidget* progressBlock_ = nullptr;
    QPushButton* progress_ = nullptr;
    QPushButton* resume_ = nullptr;
    QWidget* finishBlock_ = nullptr;
    CoffeeGenerateButton* generate_ = nullptr;
    QPushButton* report_ = nullptr;
    bool starting_ = false;
    QString noticeKey_;
    ProviderSubscription userWatch_;
    OwnedTasks tasks_;
};

}  // namespace verdane
