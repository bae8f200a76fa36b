#pragma once
// Puts together a filter over action records: keyword, type, rank,
// predefined and custom seeds and a date range. It searches nothing itself:
// Search answers the seven filter entries (an empty one is none) and the
// caller runs the search; dismissing answers nothing. Opens empty every time.
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/verdane/domain/repositories/action_repository.h"

#include <QCoroTask>
#include <QDate>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace verdane {

class ActionAssociationSelector;
class ActionOutlinedChoice;
class ProviderContainer;
class SearchDateField;

class SearchActionDialog : public AppAdaptiveAlertDialog {
    Q_OBJECT
public:
    using OnSearch = std::function<void(const domain::ActionSearchFilters&)>;
    SearchActionDialog(ProviderContainer& container, QWidget* context, OnSearch onSearch = {});

    // The entries as Search answers them now.
    domain::ActionSearchFilters filters() const;
    QLineEdit* keywordField() const { return keyword_; }
    std::optional<domain::ActionType> type() const { return type_; }
    void tapType(domain::ActionType type);
    void setDates(std::optional<QDate> start, std::optional<QDate> end);
    // Stores a picked day; a start after the end, or an end before the start, clears the other.
    void pickDate(bool start, QDate day);
    void clearFilters();
    // Hands the entries over and closes.
    void performSearch();
    QPushButton* clearDatesButton() const { return clearDates_; }

    QCoro::Task<> showRankSelector();
    QCoro::Task<> showPredefinedSeedSelector();
    QCoro::Task<> showCustomSeedSelector();
    QCoro::Task<> selectDate(bool start);

private:
    struct Parts;
    static Parts makeParts(QWidget* context);
    SearchActionDialog(ProviderContainer& container, QWidget* context, OnSearch onSearch, Parts parts);
    void sync();

    ProviderContainer& container_;
    OnSearch onSearch_;
    QLineEdit* keyword_ = nullptr;
    ActionOutlinedChoice* positive_ = nullptr;
    ActionOutlinedChoice* negative_ = nullptr;
    ActionOutlinedChoice* rankButton_ = nullptr;
    ActionAssociationSelector* seeds_ = nullptr;
    ActionAssociationSelector* customSeeds_ = nullptr;
    QPushButton* clearDates_ = nullptr;
    SearchDateField* start_ = nullptr;
    SearchDateField* end_ = nullptr;
    std::optional<domain::ActionType> type_;
    QList<qint64> seedIds_;
    QStringList customSeedIds_;
    std::optional<int> rank_;
    std::optional<QDate> startDate_, endDate_;
};

// Shows the search dialog; the filter entries, or nothing when it was dismissed.
QCoro::Task<std::optional<domain::ActionSearchFilters>> showSearchActionDialog(QWidget* context,
                                                                               ProviderContainer& container);

}  // namespace verdane
