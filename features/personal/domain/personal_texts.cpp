/*
 * Turns keys, message records and exceptions into display texts, all drawn from one constant table
 * with three translations per row. personalText finds the row by key and lets personalColumn
 * choose the translation; partnerMessageText and personalError first reduce their input to a key
 * and then go through personalText. personalText throws on an unknown key, so partnerMessageText,
 * whose key comes out of message data, tests it first and returns the caller's fallback.
 * sendPermissionOrNotice checks permission values, which are table keys as well, but returns the
 * value itself and not its text.
 */
#include "features/personal/domain/personal_texts.h"

#include "core/error/platform_errors.h"
#include "core/network/api/user_api_exception.h"

#include <QHash>

#include <array>

namespace verdane {
namespace {

// Simplified, Traditional, English.
using PersonalRow = std::array<const char*, 3>;

// Built once, on the first call, and unchanged afterwards. Some keys are also data values: the
// SEED_PARTNER_ keys are matched against a message's businessType, and NONE, NOTICE and SHARE are
// the permission values, so renaming one of these breaks the lookup and not just a label. The
// texts may hold placeholders: {name} is filled in by partnerMessageText, while {level} is left in
// the text that personalText returns.
const QHash<QString, PersonalRow>& personalTable() {
    // The order inside a row must match the numbers personalColumn returns. A row with fewer than
    // three texts still compiles; the rest are null pointers, which fromUtf8 turns into an empty
    // string.
    static const QHash<QString, PersonalRow> table{
        {QStringLiteral("requestTitle"), {"种子伙伴申请", "種子夥伴申請", "Seed partner request"}},
        {QStringLiteral("noticeTitle"), {"种子伙伴提及", "種子夥伴提及", "Seed partner mention"}},
        {QStringLiteral("decisionTitle"), {"种子伙伴申请已处理", "種子夥伴申請已處理", "Seed partner request updated"}},
        {QStringLiteral("SEED_PARTNER_REQUEST"), {"{name} 希望与您成为种子伙伴。", "{name} 希望與您成為種子夥伴。", "{name} would like to become your seed partner."}},
        {QStringLiteral("SEED_PARTNER_NOTICE"), {"{name} 将您记录为一次播种的种子伙伴！", "{name} 將您記錄為一次播種的種子夥伴！", "{name} recorded a sowing with you as their seed partner!"}},
        {QStringLiteral("SEED_PARTNER_ACTION"), {"{name} 将您记录为一次播种的种子伙伴，并分享了这条记录。", "{name} 將您記錄為一次播種的種子夥伴，並分享了這筆記錄。", "{name} recorded a sowing with you as their seed partner and shared the record."}},
        {QStringLiteral("SEED_PARTNER_ACCEPTED"), {"{name} 已同意您的种子伙伴申请。", "{name} 已同意您的種子夥伴申請。", "{name} accepted your seed partner request."}},
        {QStringLiteral("SEED_PARTNER_DECLINED"), {"{name} 未同意您的种子伙伴申请。", "{name} 未同意您的種子夥伴申請。", "{name} declined your seed partner request."}},
        {QStringLiteral("settings"), {"伙伴通知", "夥伴通知", "Partner notifications"}},
        {QStringLiteral("defaultSend"), {"新记录的默认设置", "新記錄的預設設定", "Default for new records"}},
        {QStringLiteral("receive"), {"接收种子伙伴的提及", "接收種子夥伴的提及", "Receive mentions from seed partners"}},
        {QStringLiteral("receiveNote"), {"关闭后不再接收新的记录通知。伙伴申请、已有消息和你发出的通知不受影响。", "關閉後不再接收新的記錄通知。夥伴申請、既有訊息和你發出的通知不受影響。", "Turning this off stops new record notifications. Partner requests, existing messages, and your outgoing notifications are unaffected."}},
        {QStringLiteral("defaultNote"), {"为新记录选择伙伴时使用，每条记录可单独修改，已有权限保持不变。对方关闭接收时不会送达通知。", "為新記錄選擇夥伴時使用，每筆記錄可單獨修改，既有權限保持不變。對方關閉接收時不會送達通知。", "Applies when choosing a partner for a new record. You can override it per record. Existing permissions stay unchanged. No notice is delivered if the recipient opts out."}},
        {QStringLiteral("saveSettings"), {"保存通知设置", "儲存通知設定", "Save notification settings"}},
        {QStringLiteral("saved"), {"设置已保存", "設定已儲存", "Settings saved"}},
        {QStringLiteral("error"), {"操作未完成，请检查网络后重试，已填写的内容已保留。", "操作未完成，請檢查網路後重試，已填寫的內容已保留。", "Could not complete the operation. Check your connection and try again. Your input has been kept."}},
        {QStringLiteral("conflict"), {"已在其他设备上修改，请刷新后重试，已填写的内容已保留。", "已在其他裝置上修改，請重新整理後重試，已填寫的內容已保留。", "Changed on another device. Refresh and try again. Your input has been kept."}},
        {QStringLiteral("notAvailable"), {"此功能暂不可用，请检查服务端版本或稍后重试。", "此功能暫不可用，請檢查服務端版本或稍後重試。", "This feature is unavailable. Check the server version or try again later."}},
        {QStringLiteral("memoryVipDenied"), {"当前会员等级不包含 AI 记忆更新，你仍可查看或删除已保存的记忆。", "目前會員等級不包含 AI 記憶更新，你仍可查看或刪除已儲存的記憶。", "Your current membership does not include AI memory updates. You can still view or delete saved memories."}},
        {QStringLiteral("tools"), {"需要时可读取你自己的记录和记忆", "需要時可讀取你自己的記錄和記憶", "Can read your own records and memory when needed"}},
        {QStringLiteral("viewShared"), {"查看分享的记录", "查看分享的記錄", "View shared record"}},
        {QStringLiteral("sharedSeeds"), {"相关种子", "相關種子", "Related seeds"}},
        {QStringLiteral("sharedGoals"), {"相关目标", "相關目標", "Related goals"}},
        {QStringLiteral("partners"), {"种子伙伴", "種子夥伴", "Seed partners"}},
        {QStringLiteral("search"), {"邀请码或用户名", "邀請碼或使用者名稱", "Invitation code or username"}},
        {QStringLiteral("find"), {"搜索", "搜尋", "Search"}},
        {QStringLiteral("apply"), {"发送申请", "傳送申請", "Send request"}},
        {QStringLiteral("pending"), {"申请待处理", "申請待處理", "Request pending"}},
        {QStringLiteral("accept"), {"同意", "同意", "Accept"}},
        {QStringLiteral("decline"), {"拒绝", "拒絕", "Decline"}},
        {QStringLiteral("remove"), {"解除伙伴", "解除夥伴", "Remove partner"}},
        {QStringLiteral("empty"), {"暂无伙伴或待处理的申请", "暫無夥伴或待處理的申請", "No partners or pending requests"}},
        {QStringLiteral("noResults"), {"没有匹配的用户", "沒有符合的使用者", "No matching users"}},
        {QStringLiteral("refresh"), {"刷新", "重新整理", "Refresh"}},
        {QStringLiteral("retry"), {"重试", "重試", "Retry"}},
        {QStringLiteral("more"), {"加载更多", "載入更多", "Load more"}},
        {QStringLiteral("viewRequest"), {"查看伙伴申请", "查看夥伴申請", "View partner request"}},
        {QStringLiteral("select"), {"选择种子伙伴", "選擇種子夥伴", "Choose a seed partner"}},
        {QStringLiteral("manual"), {"手动输入名字", "手動輸入名字", "Enter a name manually"}},
        {QStringLiteral("NONE"), {"不通知、不分享", "不通知、不分享", "No notification or sharing"}},
        {QStringLiteral("NOTICE"), {"只通知，不分享内容", "只通知，不分享內容", "Notify only; keep content private"}},
        {QStringLiteral("SHARE"), {"通知并分享这条记录", "通知並分享這筆記錄", "Notify and share this record"}},
        {QStringLiteral("memory"), {"我的记忆", "我的記憶", "My memory"}},
        {QStringLiteral("enable"), {"启用记忆", "啟用記憶", "Enable memory"}},
        {QStringLiteral("memoryIntro"), {"启用后，每天会回顾你自己的记录和对话，为你的智能体维护记忆。你可以随时关闭、更正或删除。", "啟用後，每天會回顧你自己的記錄和對話，為你的智慧體維護記憶。你可以隨時關閉、更正或刪除。", "When enabled, your own records and conversations are reviewed daily to maintain memory for your agents. You can turn it off, correct it, or delete it at any time."}},
        {QStringLiteral("memoryVip"), {"AI 更新记忆需要 VIP {level} 或以上。你仍可查看、删除已有记忆或关闭记忆。", "AI 更新記憶需要 VIP {level} 或以上。你仍可查看、刪除已有記憶或關閉記憶。", "AI memory updates require VIP {level} or higher. You can still view or delete saved memories, or turn memory off."}},
        {QStringLiteral("unavailable"), {"记忆服务尚未配置", "記憶服務尚未設定", "Memory service is not configured yet"}},
        {QStringLiteral("memoryEmpty"), {"还没有记忆。启用后会逐步回顾你的记录。", "還沒有記憶。啟用後會逐步回顧你的記錄。", "No memories yet. Once enabled, your records will be reviewed progressively."}},
        {QStringLiteral("editMemory"), {"需要修改什么？", "需要修改什麼？", "What should change?"}},
        {QStringLiteral("editHint"), {"例如：我换了工作，请更新我的职业。请不要再提起某段经历。", "例如：我換了工作，請更新我的職業。請不要再提起某段經歷。", "For example: I changed careers; update my occupation. Please stop mentioning a particular experience."}},
        {QStringLiteral("send"), {"更新记忆", "更新記憶", "Update memory"}},
        {QStringLiteral("delete"), {"删除", "刪除", "Delete"}},
        {QStringLiteral("clear"), {"清空并关闭记忆", "清空並關閉記憶", "Clear and disable memory"}},
        {QStringLiteral("confirmClear"), {"清空全部记忆并停止每日更新？", "清空全部記憶並停止每日更新？", "Clear all memory and stop daily updates?"}},
        {QStringLiteral("deleteNote"), {"它的来源将不再用于记忆和智能体查询，原模块的记录仍会保留。", "它的來源將不再用於記憶和智慧體查詢，原模組的記錄仍會保留。", "Its sources will be excluded from memory and agent lookups. Original module records will remain."}},
        {QStringLiteral("cancel"), {"取消", "取消", "Cancel"}},
        {QStringLiteral("rules"), {"你的更正指令", "你的更正指令", "Your correction instructions"}},
        {QStringLiteral("updating"), {"正在更新记忆", "正在更新記憶", "Updating memory"}},
        {QStringLiteral("updateError"), {"上次更新未完成，将会重试", "上次更新未完成，將會重試", "The last update did not finish and will be retried"}},
        {QStringLiteral("selfIntroduction"), {"自我介绍", "自我介紹", "Self introduction"}},
        {QStringLiteral("selfIntroductionHint"), {"除了默认字段，你还希望如何描述自己？可以填写头衔（如“国家一级注册建筑师”）、正在从事的重要事业，或当下最迫切的希望与目标。", "除了預設欄位，你還希望如何描述自己？可以填寫頭銜（如「國家一級註冊建築師」）、正在從事的重要事業，或當下最迫切的希望與目標。", "What else describes you? Include a professional title, important work, or your most pressing hopes and goals."}},
        {QStringLiteral("education"), {"教育背景", "教育背景", "Education"}},
        {QStringLiteral("interests"), {"兴趣与爱好", "興趣與愛好", "Interests"}},
        {QStringLiteral("currentFocus"), {"当前关注事项", "目前關注事項", "Current focus"}},
        {QStringLiteral("optional"), {"选填", "選填", "Optional"}},
        {QStringLiteral("saveFailed"), {"保存未完成，请重试。填写内容已保留。", "儲存未完成，請重試。填寫內容已保留。", "Could not save. Your draft has been kept; please retry."}},
    };
    return table;
}
// Returns the index into a PersonalRow, 0 to 2, so the subscript in personalText stays in range
// whatever the locale is.
int personalColumn(const AppLocalizations& context) {
    const AppLocale& locale = context.locale();
    // The language is tested before script and country: "en" with country TW gives 2, not 1.
    if (locale.languageCode == QLatin1String("en")) {
        return 2;
    }
    // Either mark is enough, so a Chinese locale with country TW and no script gets column 1, as
    // does one with script Hant and another country.
    if (locale.scriptCode == QLatin1String("Hant") || locale.countryCode == QLatin1String("TW")) {
        return 1;
    }
    // Any other language lands here too: "fr" with no script or country reads the Simplified text.
    return 0;
}

}  // namespace

// Lets a caller test a key that comes from data before handing it to personalText, which throws on
// an unknown one. The match is exact and case-sensitive.
bool isPersonalTextKey(const QString& key) { return personalTable().contains(key); }

QString personalText(const AppLocalizations& context, const QString& key) {
    const auto row = personalTable().find(key);
    // Both calls return the same static table, so the two iterators belong to one container and
    // can be compared.
    if (row == personalTable().end()) {
        throw ArgumentError(QStringLiteral("Unknown personal text: ") + key);
    }
    // Placeholders are still in the result. The table holds UTF-8 bytes, hence the explicit
    // conversion.
    return QString::fromUtf8((*row)[personalColumn(context)]);
}

// Reduces the message to its businessType, which doubles as the key of the body text, while the
// title is chosen by grouping the types. For SEED_PARTNER_ACTION from "Ann" in English, the title
// is "Seed partner mention" and the body "Ann recorded a sowing with you as their seed partner and
// shared the record."
QString partnerMessageText(const AppLocalizations& context, const Json* message, const QString& fallback,
                           bool body) {
    // The null pointer is an ordinary input: the overload taking an optional passes it for an
    // empty one.
    if (!message || !message->is_object()) {
        return fallback;
    }
    const auto type = message->find("businessType");
    if (type == message->end() || !type->is_string()) {
        return fallback;
    }
    // The prefix test keeps out types that happen to equal another key, such as "cancel", which
    // would otherwise show a button's text. The table test keeps out an unlisted SEED_PARTNER_
    // type, for which personalText would throw; both cases end in the fallback.
    const QString key = json::toQt(type->get<std::string>());
    // Only the five seed-partner types stand for partner messages; other keys of the table do not.
    if (!key.startsWith(QLatin1String("SEED_PARTNER_")) || !isPersonalTextKey(key)) {
        return fallback;
    }
    if (body) {
        const auto actor = message->find("businessActorName");
        // Without an actor name the general word for partners stands in, so an English acceptance
        // reads "Seed partners accepted your seed partner request." and no raw {name} is shown.
        const QString name = actor != message->end() && actor->is_string() ? json::toQt(actor->get<std::string>())
                                                                            : personalText(context, QStringLiteral("partners"));
        // personalText returns a new string, so the replacement never touches the table.
        return personalText(context, key).replace(QStringLiteral("{name}"), name);
    }
    if (key == QLatin1String("SEED_PARTNER_REQUEST")) {
        return personalText(context, QStringLiteral("requestTitle"));
    }
    if (key == QLatin1String("SEED_PARTNER_ACTION") || key == QLatin1String("SEED_PARTNER_NOTICE")) {
        return personalText(context, QStringLiteral("noticeTitle"));
    }
    // Only SEED_PARTNER_ACCEPTED and SEED_PARTNER_DECLINED are left at this point. A further
    // SEED_PARTNER_ key added to the table would get this title too unless it has its own branch
    // above.
    return personalText(context, QStringLiteral("decisionTitle"));
}

// Rethrows the stored exception to learn its type, as an exception_ptr can't be inspected
// directly. Nothing thrown that way leaves the function: whatever is not matched ends at the
// generic text.
QString personalError(const AppLocalizations& context, const std::exception_ptr& error) {
    try {
        // std::rethrow_exception must not be given a null pointer. A null error skips it and gets
        // the generic text.
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const UserApiException& failure) {
        // Tested before the status, so a refusal with this code gets the membership text even if
        // its status is 404 or 409.
        if (failure.errorCode() == QStringLiteral("MEMORY_VIP_REQUIRED")) {
            return personalText(context, QStringLiteral("memoryVipDenied"));
        }
        // A failure without a status becomes 0, which matches none of the cases below and so falls
        // through to the generic text.
        const int status = failure.statusCode().value_or(0);
        if (status == 404 || status == 405) {
            return personalText(context, QStringLiteral("notAvailable"));
        }
        if (status == 409) {
            return personalText(context, QStringLiteral("conflict"));
        }
    } catch (...) {
    }
    // Reached by a null error, by exceptions other than UserApiException, and by statuses without
    // a text of their own, for example 500.
    return personalText(context, QStringLiteral("error"));
}

// Takes raw JSON so that callers can pass a missing field as null, as
// PartnerSettings::defaultSendPermission does.
QString sendPermissionOrNotice(const Json& value) {
    if (value.is_string()) {
        const QString text = json::toQt(value.get<std::string>());
        // The comparison is exact: "SHARE" is kept, while "share" or a value unknown here becomes
        // "NOTICE", which by its text in the table notifies without sharing the content.
        if (text == QLatin1String("NONE") || text == QLatin1String("NOTICE") || text == QLatin1String("SHARE")) {
            return text;
        }
    }
    return QStringLiteral("NOTICE");
}

}  // namespace verdane
