#include "features/goals/infrastructure/goal_cache_element_reader.h"

#include "core/json/utf8_sequence.h"
#include "core/network/api/user_api.h"

#include <cstdint>
#include <iterator>
#include <string>

namespace verdane {
namespace {

// The keys of the written form, in the order Goal::toJson writes them.
enum class GoalKey : std::uint8_t {
    goalId,
    title,
    description,
    deadline,
    seedIds,
    customSeedIds,
    status,
    createdAt,
    syncedAt,
    lastUpdated,
    completedAt,
    deleted,
    milestones,
    count,
};

std::optional<GoalKey> goalKeyOf(std::string_view key) {
    static constexpr std::string_view names[] = {"goalId",      "title",     "description", "deadline", "seedIds",
                                                 "customSeedIds", "status",  "createdAt",   "syncedAt", "lastUpdated",
                                                 "completedAt", "deleted",   "milestones"};
    static_assert(std::size(names) == std::size_t(GoalKey::count));
    for (std::size_t index = 0; index < std::size(names); ++index) {
        if (names[index] == key) {
            return GoalKey(index);
        }
    }
    return std::nullopt;
}

constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

// The bytes without a leading byte-order mark, which QString::fromUtf8 drops.
std::string_view withoutByteOrderMark(std::string_view bytes) {
    return bytes.starts_with(utf8ByteOrderMark) ? bytes.substr(utf8ByteOrderMark.size()) : bytes;
}

// The text of well-formed UTF-8 bytes, as QString::fromUtf8 reads them (a
// leading byte-order mark dropped): the scanner has checked every text it
// hands on, so each sequence is decoded from its lead without checks again.
QString utf16OfWellFormed(std::string_view bytes) {
    bytes = withoutByteOrderMark(bytes);
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = at + bytes.size();
    // One UTF-16 unit for each character, two for one of four bytes: the
    // texts a goal list keeps hold no room they do not use.
    qsizetype units = 0;
    for (const unsigned char* byte = at; byte != end; ++byte) {
        units += qsizetype((*byte & 0xC0u) != 0x80u) + qsizetype(*byte >= 0xF0u);
    }
    QString text(units, Qt::Uninitialized);
    auto* to = reinterpret_cast<char16_t*>(text.data());
    while (at != end) {
        const unsigned lead = *at;
        if (lead < 0x80) {
            *to++ = char16_t(lead);
            at += 1;
        } else if (lead < 0xE0) {
            *to++ = char16_t((lead & 0x1Fu) << 6 | (at[1] & 0x3Fu));
            at += 2;
        } else if (lead < 0xF0) {
            *to++ = char16_t((lead & 0x0Fu) << 12 | (at[1] & 0x3Fu) << 6 | (at[2] & 0x3Fu));
            at += 3;
        } else {
            const unsigned point =
                ((lead & 0x07u) << 18 | (at[1] & 0x3Fu) << 12 | (at[2] & 0x3Fu) << 6 | (at[3] & 0x3Fu)) - 0x10000u;
            *to++ = char16_t(0xD800u + (point >> 10));
            *to++ = char16_t(0xDC00u + (point & 0x3FFu));
            at += 4;
        }
    }
    return text;
}

// Takes the events of one element. Every handler answers false for anything
// outside the written form, which stops the scan; nothing here throws for a
// value Goal::fromJson would refuse, so the caller's fallback is the one place
// that refuses.
class WrittenGoalEvents {
public:
    explicit WrittenGoalEvents(WrittenGoalReader::Kept& kept) : kept_(kept) {}

    bool null() {
        if (depth_ != 1) {
            return false;
        }
        switch (key_) {
            case GoalKey::description:
                goal_.description.reset();
                return true;
            case GoalKey::deadline:
            case GoalKey::syncedAt:
            case GoalKey::lastUpdated:
            case GoalKey::completedAt:
                optionalTime().reset();
                return true;
            // As Goal::fromJson: no custom seeds, not deleted, no milestones.
            case GoalKey::customSeedIds:
            case GoalKey::deleted:
            case GoalKey::milestones:
                return true;
            default:
                return false;
        }
    }

    bool boolean(bool value) {
        if (depth_ != 1 || key_ != GoalKey::deleted) {
            return false;
        }
        goal_.deleted = value;
        return true;
    }

    bool string(std::string_view value) {
        if (depth_ == 3) {
            MilestoneItem& item = kept_.milestones.back();
            if (milestoneKey_ == MilestoneKey::date) {
                item.date = sharedText(value);
            } else {
                item.content = text(value);
            }
            return true;
        }
        if (depth_ == 2) {
            if (key_ != GoalKey::customSeedIds) {
                return false;
            }
            goal_.customSeedIds.append(sharedText(value));
            return true;
        }
        if (depth_ != 1) {
            return false;
        }
        switch (key_) {
            case GoalKey::goalId:
                goal_.id = text(value);
                return true;
            case GoalKey::title:
                goal_.name = text(value);
                return true;
            case GoalKey::description:
                goal_.description = text(value);
                return true;
            case GoalKey::status: {
                // The status names are ASCII: bytes taken as Latin-1 match one
                // exactly when the text they encode does, without making the text.
                const std::string_view name = withoutByteOrderMark(value);
                goal_.status = goalStatusFromString(QLatin1StringView(name.data(), qsizetype(name.size())));
                return true;
            }
            default:
                return false;
        }
    }

    // An integer: a seed id inside "seedIds", or an epoch-ms time, read by the
    // same conversions as Goal::fromJson; a time they refuse is left to it.
    bool number(qint64 value) {
        if (depth_ == 2) {
            if (key_ != GoalKey::seedIds) {
                return false;
            }
            goal_.seedIds.append(int(value));
            return true;
        }
        if (depth_ != 1) {
            return false;
        }
        switch (key_) {
            case GoalKey::deadline:
            case GoalKey::syncedAt:
            case GoalKey::lastUpdated:
            case GoalKey::completedAt:
            case GoalKey::createdAt:
                break;
            default:
                return false;
        }
        const QDateTime* time = localTime(value);
        if (time == nullptr) {
            return false;
        }
        if (key_ == GoalKey::createdAt) {
            goal_.createdAt = *time;
        } else {
            optionalTime() = *time;
        }
        return true;
    }

    bool start_object() {
        if (depth_ == 0) {
            depth_ = 1;
            return true;
        }
        if (depth_ == 2 && key_ == GoalKey::milestones) {
            kept_.milestones.emplace_back();
            milestoneSeen_ = 0;
            depth_ = 3;
            return true;
        }
        return false;
    }

    bool key(std::string_view name) {
        if (depth_ == 3) {
            if (name == "date") {
                milestoneKey_ = MilestoneKey::date;
            } else if (name == "content") {
                milestoneKey_ = MilestoneKey::content;
            } else {
                return false;
            }
            return mark(milestoneSeen_, unsigned(milestoneKey_));
        }
        const std::optional<GoalKey> known = goalKeyOf(name);
        if (depth_ != 1 || !known) {
            return false;
        }
        key_ = *known;
        return mark(seen_, unsigned(key_));
    }

    bool end_object() {
        if (depth_ == 3) {
            depth_ = 2;
            return milestoneSeen_ == 0b11;
        }
        if (depth_ == 1) {
            depth_ = 0;
            complete_ = seen_ == (1u << unsigned(GoalKey::count)) - 1;
            return complete_;
        }
        return false;
    }

    bool start_array() {
        if (depth_ != 1 || (key_ != GoalKey::seedIds && key_ != GoalKey::customSeedIds && key_ != GoalKey::milestones)) {
            return false;
        }
        kept_.milestones.clear();
        depth_ = 2;
        return true;
    }

    bool end_array() {
        if (depth_ != 2) {
            return false;
        }
        if (key_ == GoalKey::milestones) {
            goal_.milestones = QList<MilestoneItem>(std::make_move_iterator(kept_.milestones.begin()),
                                                    std::make_move_iterator(kept_.milestones.end()));
        }
        depth_ = 1;
        return true;
    }

    // The goal once the whole element was read in the written form.
    std::optional<Goal> take() && { return complete_ ? std::optional<Goal>(std::move(goal_)) : std::nullopt; }

private:
    enum class MilestoneKey : std::uint8_t { date, content };

    // Marks `bit` seen; false when it was already (a key given twice).
    static bool mark(unsigned& seen, unsigned bit) {
        const unsigned mask = 1u << bit;
        if ((seen & mask) != 0) {
            return false;
        }
        seen |= mask;
        return true;
    }

    static QString text(std::string_view value) { return utf16OfWellFormed(value); }

    // The text, made once per reader.
    QString sharedText(std::string_view value) {
        auto met = kept_.sharedTexts.find(value);
        if (met == kept_.sharedTexts.end()) {
            met = kept_.sharedTexts.emplace(std::string(value), text(value)).first;
        }
        return met->second;
    }

    // The local time of an epoch-ms instant, as Goal::fromJson converts it, once
    // per reader; null for one it refuses. Valid until the next conversion.
    const QDateTime* localTime(qint64 millis) {
        if (const auto met = kept_.localTimes.constFind(millis); met != kept_.localTimes.cend()) {
            return &*met;
        }
        try {
            return &*kept_.localTimes.insert(millis, dateTimeFromEpochMillis(Json(millis)));
        } catch (...) {
            return nullptr;
        }
    }

    std::optional<QDateTime>& optionalTime() {
        switch (key_) {
            case GoalKey::deadline:
                return goal_.deadline;
            case GoalKey::syncedAt:
                return goal_.syncedAt;
            case GoalKey::lastUpdated:
                return goal_.updatedAt;
            default:
                return goal_.completedAt;
        }
    }

    WrittenGoalReader::Kept& kept_;
    Goal goal_;
    GoalKey key_ = GoalKey::count;
    MilestoneKey milestoneKey_ = MilestoneKey::date;
    unsigned seen_ = 0;
    unsigned milestoneSeen_ = 0;
    // 0 outside the element, 1 inside it, 2 inside an array value, 3 inside a milestone.
    int depth_ = 0;
    bool complete_ = false;
};

// The JSON subset the cache writer produces, scanned straight from the text:
// objects, arrays, texts with the short escapes, integers of up to 18 digits,
// true, false and null, blanks between them. A text it accepts is valid JSON
// and gives the events a full parser would; anything else (an escaped code
// point, a real number, bytes that are not UTF-8, a syntax error) stops it,
// and the caller decodes the element whole.
template <typename Events>
class WrittenFormScanner {
public:
    WrittenFormScanner(std::string_view text, Events& events)
        : at_(text.data()), end_(text.data() + text.size()), events_(events) {}

    // True when the text is one value of the subset and every event was taken.
    bool run() {
        skipBlanks();
        if (!value()) {
            return false;
        }
        skipBlanks();
        return at_ == end_;
    }

private:
    bool value() {
        if (at_ == end_) {
            return false;
        }
        switch (*at_) {
            case '{':
                return object();
            case '[':
                return array();
            case '"': {
                std::string_view read;
                return text(read) && events_.string(read);
            }
            case 't':
                return word("true") && events_.boolean(true);
            case 'f':
                return word("false") && events_.boolean(false);
            case 'n':
                return word("null") && events_.null();
            default:
                return number();
        }
    }

    bool object() {
        ++at_;
        if (!events_.start_object()) {
            return false;
        }
        skipBlanks();
        if (at_ != end_ && *at_ == '}') {
            ++at_;
            return events_.end_object();
        }
        while (true) {
            std::string_view name;
            if (at_ == end_ || *at_ != '"' || !text(name) || !events_.key(name)) {
                return false;
            }
            skipBlanks();
            if (at_ == end_ || *at_ != ':') {
                return false;
            }
            ++at_;
            skipBlanks();
            if (!value()) {
                return false;
            }
            skipBlanks();
            if (at_ == end_) {
                return false;
            }
            if (*at_ == '}') {
                ++at_;
                return events_.end_object();
            }
            if (*at_ != ',') {
                return false;
            }
            ++at_;
            skipBlanks();
        }
    }

    bool array() {
        ++at_;
        if (!events_.start_array()) {
            return false;
        }
        skipBlanks();
        if (at_ != end_ && *at_ == ']') {
            ++at_;
            return events_.end_array();
        }
        while (true) {
            if (!value()) {
                return false;
            }
            skipBlanks();
            if (at_ == end_) {
                return false;
            }
            if (*at_ == ']') {
                ++at_;
                return events_.end_array();
            }
            if (*at_ != ',') {
                return false;
            }
            ++at_;
            skipBlanks();
        }
    }

    // A text from its opening quote; `read` stays valid until the next text is scanned.
    bool text(std::string_view& read) {
        const char* start = ++at_;
        // Whether a byte beyond ASCII was passed that is not in the common
        // three-byte form: the whole text is then checked at its end.
        bool check = false;
        while (at_ != end_) {
            // Texts are most of a cache: the run that needs no closer look is passed whole.
            at_ = reinterpret_cast<const char*>(plainJsonTextEnd(reinterpret_cast<const unsigned char*>(at_),
                                                                 reinterpret_cast<const unsigned char*>(end_)));
            if (at_ == end_) {
                break;
            }
            const auto c = static_cast<unsigned char>(*at_);
            if (c == '"') {
                read = std::string_view(start, std::size_t(at_ - start));
                ++at_;
                return !check || validUtf8(read);
            }
            if (c == '\\') {
                break;
            }
            if (c < 0x20) {
                return false;
            }
            check = true;
            ++at_;
        }
        // Escapes: the text is copied out with them replaced.
        unescaped_.assign(start, at_);
        while (at_ != end_) {
            const auto c = static_cast<unsigned char>(*at_);
            if (c == '"') {
                read = unescaped_;
                ++at_;
                return !check || validUtf8(read);
            }
            if (c < 0x20) {
                return false;
            }
            if (c == '\\') {
                if (++at_ == end_) {
                    return false;
                }
                switch (*at_) {
                    case '"':
                    case '\\':
                    case '/':
                        unescaped_.push_back(*at_);
                        break;
                    case 'b':
                        unescaped_.push_back('\b');
                        break;
                    case 'f':
                        unescaped_.push_back('\f');
                        break;
                    case 'n':
                        unescaped_.push_back('\n');
                        break;
                    case 'r':
                        unescaped_.push_back('\r');
                        break;
                    case 't':
                        unescaped_.push_back('\t');
                        break;
                    default:
                        return false;
                }
            } else {
                check = check || c >= 0x80;
                unescaped_.push_back(char(c));
            }
            ++at_;
        }
        return false;
    }

    // Well-formed UTF-8 as RFC 3629 has it: no overlong forms, no surrogates, nothing past U+10FFFF.
    static bool validUtf8(std::string_view bytes) {
        const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
        const auto* const end = at + bytes.size();
        while (at < end) {
            if (*at < 0x80) {
                ++at;
            } else if (const std::size_t length = utf8SequenceLength(at, end)) {
                at += length;
            } else {
                return false;
            }
        }
        return true;
    }

    // An integer of up to 18 digits, exact in 64 bits; a fraction, an exponent or more digits stop the scan.
    bool number() {
        const bool negative = *at_ == '-';
        if (negative) {
            ++at_;
        }
        const char* digits = at_;
        if (at_ == end_ || *at_ < '0' || *at_ > '9') {
            return false;
        }
        qint64 value = 0;
        if (*at_ == '0') {
            ++at_;
        } else {
            while (at_ != end_ && *at_ >= '0' && *at_ <= '9') {
                if (at_ - digits == 18) {
                    return false;
                }
                value = value * 10 + (*at_ - '0');
                ++at_;
            }
        }
        if (at_ != end_ && (*at_ == '.' || *at_ == 'e' || *at_ == 'E')) {
            return false;
        }
        return events_.number(negative ? -value : value);
    }

    bool word(std::string_view expected) {
        if (std::size_t(end_ - at_) < expected.size() || std::string_view(at_, expected.size()) != expected) {
            return false;
        }
        at_ += expected.size();
        return true;
    }

    void skipBlanks() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) {
            ++at_;
        }
    }

    const char* at_;
    const char* end_;
    Events& events_;
    std::string unescaped_;
};

}  // namespace

std::optional<Goal> WrittenGoalReader::operator()(std::string_view element) {
    WrittenGoalEvents events(kept_);
    if (!WrittenFormScanner<WrittenGoalEvents>(element, events).run()) {
        return std::nullopt;
    }
    return std::move(events).take();
}

}  // namespace verdane
