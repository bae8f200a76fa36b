#pragma once
// Picks any number of the user's own seeds and manages them: the create cell
// opens the create-custom-seed dialog, a long press or a secondary click on a
// seed offers its deletion. The seeds and the outcome messages come from the
// custom seed controller. Confirm answers the chosen ids in selection order
// (also none at all); Cancel, a tap outside and Escape answer nothing.
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/goals/domain/entities/goal_entities.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace verdane {

class CustomSeedController;
class ProviderContainer;
class SeedChoiceCell;
struct CustomSeedState;

class CustomSeedSelectorDialog : public AppAdaptiveAlertDialog {
    Q_OBJECT
public:
    CustomSeedSelectorDialog(ProviderContainer& container, QStringList initialSeedIds, bool showNegativeNames,
                             QWidget* context);

    static QCoro::Task<std::optional<QStringList>> pick(QWidget* context, ProviderContainer& container,
                                                        QStringList initialSeedIds, bool showNegativeNames);

    const QStringList& selectedSeedIds() const { return selected_; }
    SeedChoiceCell* cell(const QString& seedId) const;
    // The main and second texts of a seed's cell.
    static std::pair<QString, QString> cellTexts(const CustomSeed& seed, bool showNegativeNames);
    // The controller's message texts in the current language; others through featureError.
    static QString localizedMessage(const QWidget* context, const QString& message);

private:
    struct Parts;
    static Parts makeParts(QWidget* context);
    static AppAdaptiveAlertDialogParams paramsOf(const Parts& parts);
    CustomSeedSelectorDialog(ProviderContainer& container, QStringList initialSeedIds, bool showNegativeNames,
                             QWidget* context, Parts parts);
    void rebuild();
    void report(const CustomSeedState& state);
    QCoro::Task<> showCreateCustomSeedDialog();
    QCoro::Task<> showDeleteMode(CustomSeed seed);

    ProviderContainer& container_;
    std::shared_ptr<CustomSeedController> controller_;
    QStringList selected_;
    bool showNegativeNames_;
    QVBoxLayout* body_ = nullptr;
    QList<SeedChoiceCell*> cells_;
    std::optional<bool> shownLoading_;
    QList<CustomSeed> shownSeeds_;
};

}  // namespace verdane
