#pragma once
// What the practice entry composer shows and does for one opening: the form
// and its rules, and the save. A new entry or an edit of a queued entry goes
// into the offline queue; records appended to a synced entry go online as one
// durable request, built once and resent unchanged until the service confirms
// it. Failures end in the state, never as an error the view must catch.
#include "core/di/state_notifier.h"
#include "features/practice/application/practice_entry_composer_form.h"

#include <QCoroTask>

#include <exception>
#include <optional>

namespace verdane {

class ProviderContainer;

// A refusal of the save that the view words itself.
struct PracticeComposerNotice {
    enum class Kind {
        notYetOpen,       // the occurrence opens at `openingTime`
        seedCycleOrigin,  // a seed-cycle entry must start from a session of its round
        customOrigin,     // a custom-practice entry must start from a planned occurrence
    };
    Kind kind = Kind::notYetOpen;
    qint64 openingTime = 0;
    bool operator==(const PracticeComposerNotice&) const = default;
};

struct PracticeComposerState {
    PracticeComposerForm form;
    bool saving = false;
    // The banner: the failure of the last save, or a refusal worded by the view.
    std::exception_ptr error;
    std::optional<PracticeComposerNotice> notice;
    // Field errors show from the first incomplete save on.
    bool showErrors = false;
    std::optional<QString> expandedId;
    // The append body once built; from then on every save resends it.
    std::optional<Json> pendingAppend;
    // The saved entry's id; the composer closes with it.
    std::optional<QString> savedEntryId;
    // Raised by each request to bring the first incomplete section into view,
    // with the card whose details tile must open.
    int revealSerial = 0;
    std::optional<QString> revealDetailsOf;

    bool hasError() const { return error || notice; }
};

class PracticeEntryComposerController : public StateNotifier<PracticeComposerState> {
public:
    // Reads the opening into the form; throws DataFormatException when a
    // queued or appended entry's records cannot be read. `newId` makes record
    // and request ids (UUID version 4 unless a test gives another).
    PracticeEntryComposerController(ProviderContainer& container, PracticeComposerOpening opening,
                                    PracticeIdMaker newId = {});

    const PracticeComposerOpening& opening() const { return opening_; }
    PracticeType practiceType() const { return opening_.type; }
    const QString& requestId() const { return requestId_; }
    // Input is ignored while saving and while an append waits for confirmation.
    bool locked() const;
    bool ready() const;
    bool hasEntries() const;
    // The form differs from what it opened with.
    bool changed() const;
    // Dismissing asks first: something changed and no append is pending.
    bool dismissAsks() const;

    // ---- edits (ignored while locked)
    void setNote(QString note);
    void updateAction(const QString& actionId, const std::function<void(PracticeComposerAction&)>& change);
    void updateCommitment(const QString& commitmentId, const std::function<void(PracticeCommitmentDraft&)>& change);
    // Adds a card (up to 100 of a kind) and expands it.
    void addAction(const QString& type);
    void addCommitment();
    void removeAction(const QString& actionId);
    void removeCommitment(const QString& commitmentId);
    void setGoals(const QStringList& goalIds);
    void link(const QString& kind, Json record);
    void unlink(const Json& record);
    // Expands the section, or collapses it when it was the expanded one.
    void toggleSection(const QString& sectionId);

    // The cached records (with the queued ones) of kind "actions" or
    // "commitments" that belong to no entry and are not linked yet.
    QCoro::Task<std::vector<Json>> linkCandidates(QString kind);

    // Shows the field errors and asks the view to reveal the first incomplete section.
    void showMissingFields();
    // The save button's action; every failure ends in the state.
    QCoro::Task<> save();

private:
    QCoro::Task<> saveAttempt(qint64 now);
    QCoro::Task<> sendAppend();
    // Takes the image steps done on the saved cards back into the form.
    void absorb(const PracticeEntryContent& content);
    void requireOwner() const;

    ProviderContainer& container_;
    PracticeComposerOpening opening_;
    PracticeIdMaker newId_;
    QString owner_;
    QString requestId_;
    QString initialContent_;
};

// A new UUID version 4 without braces.
QString practiceNewId();

}  // namespace verdane
