/*
 * Checks a goal's name and description and gives back either nothing, when the text is acceptable,
 * or the message to show in the language of the given locale name. Both checks trim first, so
 * white space around the text does not count towards a limit, and then test in a fixed order where
 * the first failure picks the message. The message tables and emoji ranges are constants, so no
 * state is kept between calls.
 */
#include "core/utils/input_validators.h"
#include <QList>

#include <utility>

namespace verdane {
namespace {

struct Texts {
    const char* simplified;
    const char* traditional;
    const char* english;
};

// The whole name has to match, case included: "zh_TW" gives the traditional text, while "zh-TW"
// falls through to English.
QString pick(const Texts& texts, const QString& localeName) {
    if (localeName == QLatin1String("zh_TW")) {
        return QString::fromUtf8(texts.traditional);
    }
    if (localeName == QLatin1String("zh") || localeName == QLatin1String("zh_CN")) {
        return QString::fromUtf8(texts.simplified);
    }
    return QString::fromUtf8(texts.english);
}

constexpr Texts nameMissing{"请输入目标名称", "請輸入目標名稱", "Please enter goal name"};
constexpr Texts nameTooLong{"目标名称不能超过50个字符", "目標名稱不能超過50個字元",
                            "Goal name must not exceed 50 characters"};
constexpr Texts descriptionTooLong{"目标详情不能超过100个字符", "目標詳情不能超過100個字元",
                                   "Goal description must not exceed 100 characters"};
constexpr Texts descriptionEmoji{"目标详情不能包含表情符号", "目標詳情不能包含表情符號",
                                 "Goal description cannot contain emojis"};

// Both ends belong to a range. Some ranges overlap (0x2614 also lies in 0x2600 to 0x26FF), which
// changes nothing because the first hit ends the search.
constexpr std::pair<char32_t, char32_t> emojiRanges[] = {
    {0x1F600, 0x1F64F}, {0x1F300, 0x1F5FF}, {0x1F680, 0x1F6FF}, {0x1F1E0, 0x1F1FF}, {0x2600, 0x26FF}, {0x2700, 0x27BF},
    {0xFE00, 0xFE0F},   {0x1F900, 0x1F9FF}, {0x1F018, 0x1F270}, {0x238C, 0x238C},   {0x2194, 0x2199}, {0x21A9, 0x21AA},
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE}, {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB}, {0x26BD, 0x26BE},
    {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3}, {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728}, {0x274C, 0x274C},
    {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
};

}  // namespace

std::optional<QString> InputValidators::validateGoalName(const std::optional<QString>& text,
                                                         const QString& localeName) {
    // An absent text becomes an empty string, so it is treated like one of blanks alone.
    const QString trimmed = text ? text->trimmed() : QString();
    if (trimmed.isEmpty()) {
        return pick(nameMissing, localeName);
    }
    // Exactly 50 units pass. A character beyond U+FFFF takes two units, so 26 of them count as 52
    // and fail.
    if (trimmed.size() > 50) {  // UTF-16 code units
        return pick(nameTooLong, localeName);
    }
    return std::nullopt;
}

std::optional<QString> InputValidators::validateGoalDescription(const std::optional<QString>& text,
                                                                const QString& localeName) {
    const QString trimmed = text ? text->trimmed() : QString();
    // The description is optional, unlike the name: blank input is accepted.
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    if (trimmed.size() > 100) {
        return pick(descriptionTooLong, localeName);
    }
    if (containsEmoji(trimmed)) {
        return pick(descriptionEmoji, localeName);
    }
    return std::nullopt;
}

bool InputValidators::containsEmoji(const QString& text) {
    // Decoding to UCS-4 joins surrogate pairs. U+1F600 would otherwise appear as 0xD83D and
    // 0xDE00, which no range holds.
    for (const char32_t codePoint : text.toUcs4()) {
        for (const auto& [first, last] : emojiRanges) {
            if (codePoint >= first && codePoint <= last) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace verdane
