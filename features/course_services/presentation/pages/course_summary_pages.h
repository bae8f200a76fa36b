#pragma once
// The practice summaries of one course term, and one summary with its
// document, its favourite mark on this device and the way to its poster.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"

#include <QCoroTask>
#include <QWidget>

class QVBoxLayout;

namespace verdane {

class CourseSummariesPage : public QWidget {
    Q_OBJECT
public:
    CourseSummariesPage(ProviderContainer& container, qint64 courseId, qint64 termId, QWidget* parent = nullptr);
    void setFavoritesOnly(bool on);

private:
    void sync();
    QCoro::Task<> refresh();

    ProviderContainer& container_;
    qint64 courseId_;
    qint64 termId_;
    bool favoritesOnly_ = false;
    QVBoxLayout* body_ = nullptr;
    ProviderSubscription summariesWatch_;
    ProviderSubscription favoritesWatch_;
    OwnedTasks tasks_;
};

class CourseSummaryDetailPage : public QWidget {
    Q_OBJECT
public:
    CourseSummaryDetailPage(ProviderContainer& container, QString summaryId, QWidget* parent = nullptr);

private:
    void sync();
    QCoro::Task<> favorite(bool wanted);
    QCoro::Task<> refresh();

    ProviderContainer& container_;
    QString summaryId_;
    bool changing_ = false;
    std::exception_ptr changeFailure_;
    QWidget* bookmark_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    ProviderSubscription summaryWatch_;
    ProviderSubscription favoritesWatch_;
    OwnedTasks tasks_;
};

}  // namespace verdane
