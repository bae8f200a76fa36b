#pragma once
// A course summary as poster pages, looked through one at a time and saved
// as JPEG or exported as PNG, with the AI label on the text pages of an
// AI-assisted summary.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/course_services/domain/course_summary.h"
#include "features/course_services/presentation/widgets/summary_poster_document.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace verdane {

class CourseSummaryPosterPage : public QWidget {
    Q_OBJECT
public:
    CourseSummaryPosterPage(ProviderContainer& container, QString title, QString metadata, CourseSummary summary,
                            QWidget* parent = nullptr);
    ~CourseSummaryPosterPage() override;

    const SummaryPosterDocument* document() const { return document_.get(); }
    int pageIndex() const { return page_; }
    void showPage(int page);
    // The label of an export of the current page: the AI label on a text page of an AI-assisted summary.
    QString pageLabel() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    QString summaryId() const;
    void makeDocument();
    void sync();
    std::optional<QImage> pageImage();
    QCoro::Task<> exportPage(bool share);

    ProviderContainer& container_;
    QString title_;
    QString metadata_;
    CourseSummary summary_;
    QString owner_;
    std::unique_ptr<SummaryPosterDocument> document_;
    int page_ = 0;
    bool exporting_ = false;
    QWidget* canvas_ = nullptr;
    QWidget* overlay_ = nullptr;
    QLabel* counter_ = nullptr;
    QLabel* pagesText_ = nullptr;
    QLabel* imagesText_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* share_ = nullptr;
    ProviderSubscription imageWatch_;
    OwnedTasks tasks_;
};

}  // namespace verdane
