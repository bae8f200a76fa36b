/*
 * Looks for the check-in in the watched list first and falls back to watching a single read, so
 * the value is rebuilt when either changes and stays empty when neither has it.
 */
#include "features/checkins/application/checkin_appearance_provider.h"

#include "features/auth/application/auth_providers.h"
#include "features/tavix/application/tavix_providers.h"

namespace verdane {

const ProviderFamily<CheckinAppearance, qint64> checkinAppearanceProvider{
    "checkinAppearanceProvider",
    [](Ref& ref, const qint64& checkinId) {
        // The result is unused; watching it rebuilds the value when the signed-in user changes.
        ref.watch(currentUserIdProvider);
        const AsyncValue<QList<TavixCheckin>>& list = ref.watch(tavixCheckinsProvider)->state();
        if (const QList<TavixCheckin>* checkins = list.valueOrNull()) {
            for (const TavixCheckin& checkin : *checkins) {
                if (checkin.checkinId == checkinId) {
                    return std::make_shared<CheckinAppearance>(checkin);
                }
            }
        }
        // While the first list is still loading, this returns before the single read is watched,
        // since the list may yet bring the check-in.
        if (list.isLoading() && !list.hasValue()) {
            return std::make_shared<CheckinAppearance>(std::nullopt);
        }
        // Not in the list (or no list): the one definition, when it can be had.
        const AsyncValue<TavixCheckin>& single = ref.watch(tavixCheckinProvider(checkinId))->state();
        const TavixCheckin* checkin = single.valueOrNull();
        return std::make_shared<CheckinAppearance>(checkin ? std::optional<TavixCheckin>(*checkin) : std::nullopt);
    },
    Lifetime::autoDispose};

}  // namespace verdane
