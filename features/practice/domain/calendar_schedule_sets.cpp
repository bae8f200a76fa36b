/*
 * Splits a calendar's slots into missed, upcoming, current and recorded for one moment. The
 * practice entries are first reduced to two sets of occurrence ids, which are matched against each
 * slot's task id: one keeps a slot out of the open list, the other takes it out of the missed
 * list. Slots from the missed pages then join the calendar's own under their slot id, before the
 * final sort.
 */
#include "features/practice/domain/calendar_schedule_sets.h"

#include "features/practice/domain/practice_json_fields.h"

#include <algorithm>
#include <map>
#include <set>

namespace verdane {
namespace {

QString scheduleSetText(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? json::toQt(found->get<std::string>()) : QString();
}

qint64 scheduleSetTime(const CalendarSlot& slot) {
    // A slot whose time reads as none counts as 0 and is sorted there.
    return practice_json::optionalInteger(slot.json(), "scheduledAt").value_or(0);
}

// Sorts the slots by their time (stable), reading each slot's time once.
void sortByTime(std::vector<CalendarSlot>& slots, bool latestFirst) {
    // Sorting pairs of time and index avoids moving whole slots while comparing. Each index occurs
    // once, so the loop below can move each slot out without reading a moved-from one.
    std::vector<std::pair<qint64, std::size_t>> order;
    order.reserve(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        order.emplace_back(scheduleSetTime(slots[i]), i);
    }
    std::stable_sort(order.begin(), order.end(), [latestFirst](const auto& a, const auto& b) {
        return latestFirst ? a.first > b.first : a.first < b.first;
    });
    std::vector<CalendarSlot> sorted;
    sorted.reserve(slots.size());
    for (const auto& [time, index] : order) {
        sorted.push_back(std::move(slots[index]));
    }
    slots = std::move(sorted);
}

}  // namespace

CalendarScheduleSets calendarScheduleSets(const PracticeCalendar& calendar, const std::vector<PracticeEntry>& entries,
                                          const std::vector<PracticeMissedPage>& missedPages, qint64 now) {
    std::set<QString> queued;
    std::set<QString> recorded;
    for (const PracticeEntry& kept : entries) {
        const Json& entry = kept.json();
        const QString occurrence = scheduleSetText(entry, "occurrenceId");
        const QString status = scheduleSetText(entry, "status");
        if (occurrence.isEmpty()) {
            continue;
        }
        if (entry.value("localPending", false) && status != QLatin1String("VOID")) {
            queued.insert(occurrence);
        }
        if (status == QLatin1String("ACTIVE")) {
            recorded.insert(occurrence);
        }
    }
    const std::vector<CalendarSlot> slots = calendar.slots();
    std::vector<CalendarSlot> open;
    for (const CalendarSlot& slot : slots) {
        // A slot without a task id looks up the empty text, which the set cannot hold because
        // entries without an occurrence were skipped above.
        if (slot.assigned() && !slot.completed() && !queued.contains(slot.taskId().value_or(QString()))) {
            open.push_back(slot);
        }
    }
    sortByTime(open, false);

    std::vector<QString> order;
    std::map<QString, CalendarSlot> candidates;
    const auto addCandidate = [&](const CalendarSlot& slot) {
        const QString id = slot.id();
        // A repeated id replaces the stored slot but keeps its first place in the order, so a
        // page's version wins over the calendar's.
        if (candidates.insert_or_assign(id, slot).second) {
            order.push_back(id);
        }
    };
    CalendarScheduleSets sets;
    for (const CalendarSlot& slot : open) {
        if (slot.missed(now)) {
            addCandidate(slot);
        } else {
            sets.upcoming.push_back(slot);
        }
    }
    for (const PracticeMissedPage& page : missedPages) {
        for (Json& element : practice_json::objectsUnder(page.toJson(), "content")) {
            const CalendarSlot slot(std::move(element));
            if (slot.assigned() && !slot.entryId() && slot.status() != QLatin1String("COMPLETED")) {
                addCandidate(slot);
            }
        }
    }
    for (const QString& id : order) {
        const CalendarSlot& slot = candidates.at(id);
        if (!recorded.contains(slot.taskId().value_or(QString()))) {
            sets.missed.push_back(slot);
        }
    }
    sortByTime(sets.missed, true);
    // A slot is current from its scheduled time up to, but not including, its closing time. As the
    // list is ascending, the earliest such slot is taken.
    const auto current = std::find_if(sets.upcoming.begin(), sets.upcoming.end(), [&](const CalendarSlot& slot) {
        return scheduleSetTime(slot) <= now && now < slot.closesAt();
    });
    if (current != sets.upcoming.end()) {
        // The copy must come before the erase, which invalidates the iterator.
        sets.current = *current;
        sets.upcoming.erase(current);
    }
    // Walking backwards gives newest first only as far as the calendar lists its slots in time
    // order.
    for (auto slot = slots.rbegin(); slot != slots.rend() && sets.recorded.size() < 40; ++slot) {
        if (slot->completed()) {
            sets.recorded.push_back(*slot);
        }
    }
    return sets;
}

}  // namespace verdane
