#pragma once
// One element of the stored goal cache read straight from its text, without
// building a JSON tree first: the form Goal::toJson writes (its thirteen keys,
// once each, with the kinds it writes) is read as its events come. Any other
// text is left to Goal::fromJson over the decoded tree, which reads or refuses
// it as it always has.
//
// One reader reads the elements of one part of a read, one after another on
// one thread. An instant that several elements hold (goals share deadline
// days) is turned into local time once and shared by their goals, so a read
// converts each distinct time once, in the zone current at its first. Texts
// that goals repeat by their nature (custom seed ids, milestone days) are made
// once and shared the same way.
#include "features/goals/domain/entities/goal_entities.h"

#include <QDateTime>
#include <QHash>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace verdane {

class WrittenGoalReader {
public:
    // The goal Goal::fromJson would read from this element's decoded text; none
    // when the text is not in the written form (the caller then decodes it whole).
    std::optional<Goal> operator()(std::string_view element);

    // What the reader keeps from one element to the next.
    struct Kept {
        struct BytesHash {
            using is_transparent = void;
            size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>{}(bytes); }
        };

        QHash<qint64, QDateTime> localTimes;
        // The shared texts by their UTF-8 bytes.
        std::unordered_map<std::string, QString, BytesHash, std::equal_to<>> sharedTexts;
        // The milestones of the element being read, kept apart until they are
        // all read so that the goal's list is made once at its full size.
        std::vector<MilestoneItem> milestones;
    };

private:
    Kept kept_;
};

}  // namespace verdane
