#pragma once
// The result of one AI analysis of the user's day (opened from its
// notification), and the page that switches the automatic daily analysis.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/messages/application/analysis_controllers.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace verdane {

class ProviderContainer;

class AnalysisResultView : public QWidget {
    Q_OBJECT
public:
    AnalysisResultView(ProviderContainer& container, QString invocationId, QWidget* parent = nullptr);
    // The share title for a result's mode: "zavoDaily" for DAILY, else "zavoPro"; none when it cannot be shared.
    static std::optional<QString> shareTitleSource(const AnalysisResult& result);

private:
    void render();
    void show(const AnalysisResult& result);

    ProviderContainer& container_;
    ProviderSubscription subscription_;
    std::shared_ptr<AnalysisResultController> controller_;
    QVBoxLayout* content_ = nullptr;
    OwnedTasks tasks_;
};

// What the share button opens (title, output, time text); the coffee feature
// fills it in. Its default is the placeholder page.
using AnalysisSharePage = std::function<QWidget*(ProviderContainer&, QString title, QString output, QString time)>;
extern const Provider<AnalysisSharePage> analysisSharePageProvider;

class AnalysisPreferencePage : public QWidget {
    Q_OBJECT
public:
    explicit AnalysisPreferencePage(ProviderContainer& container, QWidget* parent = nullptr);
    // "每天 {p0}:{p1}（东八区）检查生成" arguments for an offset in ms.
    static std::pair<QString, QString> offsetParts(qint64 offsetMs);
    bool saving() const { return controller_->state().saving; }

    QCoro::Task<> read();
    QCoro::Task<> save(bool enabled);

private:
    void render();
    void show(const AnalysisPreference& preference);

    ProviderSubscription subscription_;
    std::shared_ptr<AnalysisPreferenceController> controller_;
    QVBoxLayout* content_ = nullptr;
    OwnedTasks tasks_;
};

}  // namespace verdane
