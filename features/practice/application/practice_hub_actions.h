#pragma once
// The writes and reads of the practice hub, its editors and the round page:
// each goes through the signed-in account's practice repository and then
// invalidates the providers that show what it changed.
#include "core/json/json.h"
#include "core/localization/app_localizations.h"
#include "features/practice/domain/practice_configuration.h"
#include "features/practice/domain/practice_plan.h"
#include "features/practice/domain/practice_plan_slot.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace verdane {

class ProviderContainer;

// Whether a failure is the service's refusal with `errorCode`, or has `status`.
bool practiceFailureHasCode(const std::exception_ptr& failure, const QString& errorCode);
bool practiceFailureHasStatus(const std::exception_ptr& failure, int status);

// Reads the plans, execution status, entries and configurations again and
// completes when the plans have been read.
QCoro::Task<> refreshPracticeHub(ProviderContainer& container);
// Drops the remote plans and execution status (after a plan page closes).
void invalidatePracticePlanReads(ProviderContainer& container);
// After a refusal because another plan is active: the execution status and plans are read again.
bool reloadAfterActivePlanRefusal(ProviderContainer& container, const std::exception_ptr& failure);

// Checks the daily times (UserApiException with the rule's message), activates
// the plan, runs the step after a start, then refreshes the hub.
QCoro::Task<> startPracticePlan(ProviderContainer& container, PracticePlan plan);
QCoro::Task<> cancelPracticePlan(ProviderContainer& container, PracticePlan plan);
// The plan as the service has it now.
QCoro::Task<PracticePlan> readPracticePlan(ProviderContainer& container, QString planId);
QCoro::Task<PracticePlan> updatePracticeContinuation(ProviderContainer& container, PracticePlan plan, bool value);
// Sends the new name and times; the remote plans and execution status are read again.
QCoro::Task<PracticePlan> updatePracticePlanTimes(ProviderContainer& container, PracticePlan plan, QString name,
                                                  std::vector<PracticePlanSlot> slots);

// ---- item configurations
QCoro::Task<PracticeConfigurationVersion> readPracticeConfigurationVersion(ProviderContainer& container,
                                                                          QString configurationId);
QCoro::Task<> archivePracticeConfiguration(ProviderContainer& container, PracticeConfiguration configuration);
QCoro::Task<> deletePracticeConfiguration(ProviderContainer& container, PracticeConfiguration configuration);
// PUT of a new version under the configuration's version. After a version
// conflict the configurations are read again and the current version is
// answered in the failure's place (the failure is rethrown with it).
QCoro::Task<> savePracticeConfiguration(ProviderContainer& container, QString configurationId, qint64 version,
                                        Json document);
// The current version of a configuration in the freshly read list, or none.
QCoro::Task<std::optional<qint64>> currentPracticeConfigurationVersion(ProviderContainer& container,
                                                                       QString configurationId);
// The journalled creation under `requestId`; the created configuration.
// A refusal of its content (400, 415, 422) drops the record and is rethrown.
QCoro::Task<PracticeConfigurationAnswer> createPracticeConfiguration(ProviderContainer& container, QString requestId,
                                                                     Json document);
// Whether a creation failure dropped its record (the editor may send anew).
bool practiceCreationRefusedForContent(const std::exception_ptr& failure);
// Checks `text` for `source` and sends the import under a fresh request id.
QCoro::Task<> sendPracticeConfigurationImport(ProviderContainer& container, AppLocalizations texts, QString source,
                                              QString text);
// The same for a picked file's text, given as its UTF-8 bytes.
QCoro::Task<> sendPracticeConfigurationFileImport(ProviderContainer& container, AppLocalizations texts, QByteArray utf8);

// ---- unconfirmed requests
QCoro::Task<std::vector<Json>> practicePendingRequests(ProviderContainer& container);
QCoro::Task<> resumePracticeRequest(ProviderContainer& container, Json record);
// Deletes the record while it is still what was shown; true when deleted.
QCoro::Task<bool> discardPracticeRequest(ProviderContainer& container, Json record);

}  // namespace verdane
