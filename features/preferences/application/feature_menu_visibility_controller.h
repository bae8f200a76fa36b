#pragma once
// Which features the expanded side navigation shows directly; the others
// move into its "…" overflow menu. Stored under
// "expanded_feature_menu_visible_items" as "v2:" followed by the visible ids
// in the fixed order, joined by ","; absent means all of them.
#include "core/di/async_value.h"
#include "core/di/state_notifier.h"
#include "core/platform/owned_tasks.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace verdane {

class UserPreferenceRepository;

inline const QString expandedFeatureMenuKey = QStringLiteral("expanded_feature_menu_visible_items");

namespace feature_menu_ids {
inline const QString tavix = QStringLiteral("tavix");
inline const QString agentCenter = QStringLiteral("agent-center");
inline const QString dailySummary = QStringLiteral("daily-summary");
inline const QString settings = QStringLiteral("settings");
}  // namespace feature_menu_ids

// tavix, agent-center, daily-summary, settings: the allowed ids in their stored order.
const QStringList& allowedFeatureMenuIds();
QSet<QString> defaultFeatureMenu();
// A stored value: "v2:" + ids, or an older value without the prefix, which
// also shows "tavix". Unknown and empty pieces are dropped.
QSet<QString> parseFeatureMenu(const QString& stored);
QString encodeFeatureMenu(const QSet<QString>& visible);

class FeatureMenuVisibilityController : public StateNotifier<AsyncValue<QSet<QString>>> {
    Q_OBJECT
public:
    explicit FeatureMenuVisibilityController(std::shared_ptr<UserPreferenceRepository> repository);

    // The loaded set; the default set while none is loaded or after a failed read.
    QSet<QString> visible() const;
    // False for an id outside the allowed ones (nothing changes) and after a
    // failed save (the set it started from is back); true once saved.
    QCoro::Task<bool> setVisible(QString featureId, bool visible);

private:
    QCoro::Task<> load();
    std::shared_ptr<UserPreferenceRepository> repository_;
    OwnedTasks tasks_;
};

}  // namespace verdane
