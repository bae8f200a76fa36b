#pragma once
// The body of a course summary: the statistics grid, the text with the
// report images it names, the other report images and the certificate. Every
// image is read with the user's credentials; no other address is loaded.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/course_services/domain/course_summary.h"

#include <QCoroTask>
#include <QWidget>

class QGridLayout;

namespace verdane {

// The card of one report image: a placeholder while it loads, a retry after a failure.
class CourseSummaryImage : public QWidget {
    Q_OBJECT
public:
    CourseSummaryImage(ProviderContainer& container, QString summaryId, QString imageId, QString label,
                       QWidget* parent = nullptr);

private:
    void sync();

    ProviderContainer& container_;
    QString summaryId_;
    QString imageId_;
    QString label_;
    ProviderSubscription watch_;
    OwnedTasks tasks_;
};

// The full-size view of one report image, where it can be zoomed and saved.
class CourseSummaryImagePage : public QWidget {
    Q_OBJECT
public:
    CourseSummaryImagePage(ProviderContainer& container, QString summaryId, QString imageId, QString title,
                           QWidget* parent = nullptr);

private:
    void sync();
    QCoro::Task<> save(QByteArray bytes);

    ProviderContainer& container_;
    QString summaryId_;
    QString imageId_;
    QString title_;
    QString owner_;
    bool saving_ = false;
    QWidget* body_ = nullptr;
    ProviderSubscription watch_;
    OwnedTasks tasks_;
};

class CourseSummaryDocument : public QWidget {
    Q_OBJECT
public:
    CourseSummaryDocument(ProviderContainer& container, CourseSummary summary, QWidget* parent = nullptr);
    int metricColumns() const { return columns_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutMetrics();

    CourseSummary summary_;
    QGridLayout* metrics_ = nullptr;
    QList<QWidget*> metricCells_;
    int columns_ = 0;
};

// The label of a report image card: the certificate's, else "reportImage" with its position.
QString courseSummaryImageLabel(const QWidget* context, bool certificate, int position);

}  // namespace verdane
