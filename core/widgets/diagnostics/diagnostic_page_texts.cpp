/*
 * Turns one DiagnosticPageText row into the sentence, label or heading shown to the user. A single
 * switch picks the row and hands the caller's locale with three wordings, in the fixed order
 * Simplified Chinese, English, Traditional Chinese, to diagnosticText, which yields the string.
 * Some rows repeat a number from DiagnosticPage or quote the label of another row; those are plain
 * copies and must be changed together with their source.
 */
#include "core/widgets/diagnostics/diagnostic_page_texts.h"

#include "core/diagnostics/diagnostic_text.h"

namespace verdane {

// The wordings are told apart by position only: swapping two of them compiles and shows the wrong
// language. The Chinese characters and curly quotes go through QStringLiteral, which builds UTF-16
// at compile time, so the compiler must read this file as UTF-8.
QString diagnosticPageText(const QLocale& locale, DiagnosticPageText row) {
    using T = DiagnosticPageText;
    // Without a default label, a compiler that checks enum switches can warn when a new enumerator
    // has no case here; adding a default would silence that.
    switch (row) {
        case T::summaryRunning:
            return diagnosticText(locale, QStringLiteral("正在检查连接…"), QStringLiteral("Checking your connection…"),
                                  QStringLiteral("正在檢查連線…"));
        case T::summaryPassed:
            return diagnosticText(locale, QStringLiteral("当前连接正常"), QStringLiteral("Your connection is working"),
                                  QStringLiteral("目前連線正常"));
        // Claims that the service was reached although a check found something, unlike
        // summaryAttention, which does not say whether the service answered. Mixing up the two
        // tells the user something false about the connection.
        case T::summaryPartial:
            return diagnosticText(locale, QStringLiteral("服务可连接，部分检查需留意"),
                                  QStringLiteral("Connected, with a check to review"),
                                  QStringLiteral("服務可連線，部分檢查需留意"));
        case T::summaryAttention:
            return diagnosticText(locale, QStringLiteral("连接检查发现问题"),
                                  QStringLiteral("A connection check needs attention"),
                                  QStringLiteral("連線檢查發現問題"));
        case T::summaryIncomplete:
            return diagnosticText(locale, QStringLiteral("检查未完成"), QStringLiteral("The check did not finish"),
                                  QStringLiteral("檢查未完成"));
        case T::summaryNotRun:
            return diagnosticText(locale, QStringLiteral("遇到连接问题？"),
                                  QStringLiteral("Having trouble connecting?"), QStringLiteral("遇到連線問題？"));
        // The 45 seconds match the default of DiagnosticPageOptions::checkLimit: 45000 ms / 1000 =
        // 45. The figure is typed into each wording, so a new default has to be carried into all
        // three. The last sentence is a promise about the check: a step that signs in or requests
        // a code would make it untrue.
        case T::detailRunning:
            return diagnosticText(
                locale, QStringLiteral("通常需要几秒钟，网络较慢时最多约 45 秒。不会登录或发送验证码。"),
                QStringLiteral(
                    "Usually a few seconds, or up to 45 seconds on a slow connection. No sign-in or verification code is sent."),
                QStringLiteral("通常需要幾秒鐘，網路較慢時最多約 45 秒。不會登入或傳送驗證碼。"));
        // Limits what a pass means: it speaks of the connection now, while the user's original
        // trouble may have been a rejected sign-in or submission. Hence the advice to retry that
        // action first and to report only if it fails again.
        case T::detailPassed:
            return diagnosticText(
                locale,
                QStringLiteral(
                    "应用现在能够安全连接服务器。请返回重试原操作；若仍有问题，可向技术支持报告。检查通过不代表登录或提交已成功。"),
                QStringLiteral(
                    "The app can securely reach the server now. Return and retry your original action. If it still fails, report it to support. This check does not confirm a sign-in or submission."),
                QStringLiteral(
                    "應用現在能安全連線伺服器。請返回重試原操作；若仍有問題，可向技術支援回報。檢查通過不代表登入或提交已成功。"));
        // Both halves matter: the valid response is evidence for this run only, and the issue
        // found must not be read as the cause of an earlier failure. "Below" relies on the page
        // placing the advice under this text.
        case T::detailPartial:
            return diagnosticText(
                locale,
                QStringLiteral(
                    "应用本次已收到有效服务响应，但独立检查仍有异常。请查看下方建议；这不能解释之前的失败。"),
                QStringLiteral(
                    "The app received a valid service response, but a separate check found an issue. Review the advice below; this does not explain an earlier failure."),
                QStringLiteral(
                    "應用本次已收到有效服務回應，但獨立檢查仍有異常。請查看下方建議；這不能解釋先前的失敗。"));
        case T::detailAttention:
            return diagnosticText(
                locale,
                QStringLiteral("下方标出了未通过的环节。不必反复重启或清除数据；可以直接复制报告发给技术支持。"),
                QStringLiteral(
                    "The checks below show where trouble occurred. Repeated restarts or clearing data are not needed. Copy the report to support for help."),
                QStringLiteral("下方標出了未通過的環節。不必反覆重啟或清除資料；可直接複製報告給技術支援。"));
        case T::detailIncomplete:
            return diagnosticText(
                locale, QStringLiteral("已有日志仍保留。可以重新检查，或直接复制报告联系技术支持。"),
                QStringLiteral("Existing logs are safe. Try the check again, or copy the report for support."),
                QStringLiteral("既有日誌仍保留。可以重新檢查，或直接複製報告聯絡技術支援。"));
        case T::detailNotRun:
            return diagnosticText(locale, QStringLiteral("无需登录即可检查连接。"),
                                  QStringLiteral("You can check the connection while signed out."),
                                  QStringLiteral("無需登入即可檢查連線。"));
        case T::checkTime:
            return diagnosticText(locale, QStringLiteral("检查时间"), QStringLiteral("Checked"),
                                  QStringLiteral("檢查時間"));
        case T::copyButton:
            return diagnosticText(locale, QStringLiteral("复制诊断报告"), QStringLiteral("Copy diagnostic report"),
                                  QStringLiteral("複製診斷報告"));
        case T::runButton:
            return diagnosticText(locale, QStringLiteral("检查连接"), QStringLiteral("Check connection"),
                                  QStringLiteral("檢查連線"));
        case T::runButtonRunning:
            return diagnosticText(locale, QStringLiteral("检查中…"), QStringLiteral("Checking…"),
                                  QStringLiteral("檢查中…"));
        case T::resultsHeading:
            return diagnosticText(locale, QStringLiteral("检查结果"), QStringLiteral("Check results"),
                                  QStringLiteral("檢查結果"));
        case T::passed:
            return diagnosticText(locale, QStringLiteral("正常"), QStringLiteral("Passed"), QStringLiteral("正常"));
        case T::notPassed:
            return diagnosticText(locale, QStringLiteral("需留意"), QStringLiteral("Needs attention"),
                                  QStringLiteral("需留意"));
        case T::recordsTitle:
            return diagnosticText(locale, QStringLiteral("技术记录"), QStringLiteral("Technical records"),
                                  QStringLiteral("技術記錄"));
        case T::recordsSubtitle:
            return diagnosticText(locale, QStringLiteral("供支持人员查看，无需自行理解"),
                                  QStringLiteral("For support; no technical knowledge needed"),
                                  QStringLiteral("供支援人員查看，無需自行理解"));
        // The 30 repeats DiagnosticPage::kShownEvents, a separate constant, so changing it means
        // editing all three wordings. The 7 days and 400 events describe what is kept, not what is
        // listed: with 100 retained events the text promises 30 on screen and all 100 in the
        // report. The upload sentence is a commitment to the user, so a new way of sending logs
        // has to ask first.
        case T::retention:
            return diagnosticText(
                locale,
                QStringLiteral(
                    "日志默认保存在本机，保留 7 天、最多 400 条，仅在你确认发送时上传。此处展示最近 30 条；报告包含全部保留记录及本次检查结果。"),
                QStringLiteral(
                    "Logs stay on this device for 7 days, up to 400 events, and are uploaded only when you choose to send. The latest 30 appear here. Reports include all retained events and this check."),
                QStringLiteral(
                    "日誌預設保存在本機，保留 7 天、最多 400 條，僅在你確認傳送時上傳。此處顯示最近 30 條；報告包含全部保留記錄及本次檢查結果。"));
        // Asks for the copy before the app closes because events that cannot be written to the
        // device last no longer than the process.
        case T::cannotSave:
            return diagnosticText(
                locale, QStringLiteral("本机暂不能保存日志。请在退出应用前复制报告，避免丢失本次记录。"),
                QStringLiteral(
                    "Logs cannot be saved on this device right now. Copy the report before closing the app."),
                QStringLiteral("本機暫不能儲存日誌。請在結束應用前複製報告，以免遺失本次記錄。"));
        case T::damagedFile:
            return diagnosticText(
                locale, QStringLiteral("旧诊断文件无法读取，账号和业务记录不受影响。"),
                QStringLiteral("An older diagnostic file could not be read. Your account and records are unaffected."),
                QStringLiteral("舊診斷檔案無法讀取，帳號與業務記錄不受影響。"));
        case T::noEvents:
            return diagnosticText(
                locale, QStringLiteral("暂无记录。可先检查连接，或在出现问题后再来复制报告。"),
                QStringLiteral(
                    "No events yet. Check the connection, or return to copy a report after the problem occurs."),
                QStringLiteral("暫無記錄。可先檢查連線，或在出現問題後再來複製報告。"));
        case T::saveButton:
            return diagnosticText(locale, QStringLiteral("另存为文件"), QStringLiteral("Save as a file"),
                                  QStringLiteral("另存為檔案"));
        case T::clearButton:
            return diagnosticText(locale, QStringLiteral("清除本机日志"), QStringLiteral("Clear local logs"),
                                  QStringLiteral("清除本機日誌"));
        case T::copied:
            return diagnosticText(locale, QStringLiteral("报告已复制，可直接粘贴发送给技术支持。"),
                                  QStringLiteral("Report copied. Paste it into a message to support."),
                                  QStringLiteral("報告已複製，可直接貼上傳送給技術支援。"));
        // Quotes the saveButton label word for word in each language, so that the user can find
        // the button by its text. If that label is renamed, this sentence has to follow, or it
        // points to a button nobody can find.
        case T::copyFailed:
            return diagnosticText(locale, QStringLiteral("无法复制，请重试或选择“另存为文件”。"),
                                  QStringLiteral("Could not copy. Try again or choose “Save as a file”."),
                                  QStringLiteral("無法複製，請重試或選擇「另存為檔案」。"));
        // The counterpart of copyFailed: when writing a file fails, it sends the user to the
        // clipboard and quotes copyButton exactly. "Above" in all three wordings also ties it to
        // the copy button being higher on the page than the message.
        case T::saveFailed:
            return diagnosticText(
                locale, QStringLiteral("未能保存文件，记录仍在。请使用上方的“复制诊断报告”。"),
                QStringLiteral("The file could not be saved. Logs are safe; use “Copy diagnostic report” above."),
                QStringLiteral("未能儲存檔案，記錄仍在。請使用上方的「複製診斷報告」。"));
        case T::clearTitle:
            return diagnosticText(locale, QStringLiteral("清除诊断日志？"), QStringLiteral("Clear diagnostic logs?"),
                                  QStringLiteral("清除診斷日誌？"));
        // Advises copying first since a report made after clearing can no longer contain the
        // removed events.
        case T::clearText:
            return diagnosticText(
                locale, QStringLiteral("仅删除本机技术日志，不影响账号、草稿或业务记录。请先复制需要保留的报告。"),
                QStringLiteral(
                    "Only local technical logs are removed, not accounts, drafts or records. Copy any report you need first."),
                QStringLiteral("僅刪除本機技術日誌，不影響帳號、草稿或業務記錄。請先複製需要保留的報告。"));
        case T::clearCancel:
            return diagnosticText(locale, QStringLiteral("取消"), QStringLiteral("Cancel"), QStringLiteral("取消"));
        case T::clearConfirm:
            return diagnosticText(locale, QStringLiteral("清除"), QStringLiteral("Clear"), QStringLiteral("清除"));
        case T::stageClock:
            return diagnosticText(locale, QStringLiteral("设备时间"), QStringLiteral("Device time"),
                                  QStringLiteral("裝置時間"));
        case T::stageDns:
            return diagnosticText(locale, QStringLiteral("找到服务器地址"), QStringLiteral("Find the server"),
                                  QStringLiteral("找到伺服器位址"));
        case T::stageTcp:
            return diagnosticText(locale, QStringLiteral("连接到服务器"), QStringLiteral("Reach the server"),
                                  QStringLiteral("連線到伺服器"));
        case T::stageTls:
            return diagnosticText(locale, QStringLiteral("建立安全连接"), QStringLiteral("Secure the connection"),
                                  QStringLiteral("建立安全連線"));
        // Worded as the app service's answer, not as a neutral fallback, so a stage that is
        // something else needs a row of its own.
        case T::stageOther:
            return diagnosticText(locale, QStringLiteral("应用服务响应"), QStringLiteral("Check the app service"),
                                  QStringLiteral("應用服務回應"));
        case T::entry:
            return diagnosticText(locale, QStringLiteral("连接遇到问题？检查一下"),
                                  QStringLiteral("Connection trouble? Get help"),
                                  QStringLiteral("連線遇到問題？檢查一下"));
        // The server answered, so the network path works and nothing points at the session; that
        // is why this sends the user to support and not to another network or a new sign-in.
        case T::adviceNoPing:
            return diagnosticText(
                locale, QStringLiteral("服务器有响应，但暂不支持这项检查。请复制报告联系技术支持，不必重新登录。"),
                QStringLiteral(
                    "The server responded but does not offer this check. Copy the report for support; signing in again is not needed."),
                QStringLiteral("伺服器有回應，但暫不支援這項檢查。請複製報告聯絡技術支援，不必重新登入。"));
        case T::adviceService:
            return diagnosticText(
                locale, QStringLiteral("服务暂时未能正常响应。请稍后重试；若持续发生，复制报告联系技术支持。"),
                QStringLiteral(
                    "The service could not respond normally. Try again later; if it continues, copy the report for support."),
                QStringLiteral("服務暫時未能正常回應。請稍後重試；若持續發生，複製報告聯絡技術支援。"));
        // Mentions date and time because a certificate is valid only between two dates and is
        // judged by the device clock: a clock set years back puts a good certificate before its
        // start date. Turning verification off would hide the failure and remove the protection,
        // hence the closing warning.
        case T::adviceSecurity:
            return diagnosticText(
                locale,
                QStringLiteral("安全验证未通过。请检查系统日期、时间和更新；仍失败时联系技术支持，不要关闭证书验证。"),
                QStringLiteral(
                    "Security verification failed. Check your system date, time and updates. Contact support if it continues; do not disable certificate verification."),
                QStringLiteral("安全驗證未通過。請檢查系統日期、時間與更新；仍失敗時聯絡技術支援，不要關閉憑證驗證。"));
        case T::adviceClock:
            return diagnosticText(
                locale, QStringLiteral("设备时间与服务器相差较大。请开启系统的自动日期与时间后重试。"),
                QStringLiteral(
                    "The device clock differs substantially from the server. Turn on automatic date and time, then retry."),
                QStringLiteral("裝置時間與伺服器相差較大。請開啟系統自動日期與時間後重試。"));
        // A timeout leaves the outcome unknown: the server may have stored a submitted record
        // although no response arrived. Creating it again could then leave two, so the text asks
        // to keep the draft and look for the result first.
        case T::adviceSlow:
            return diagnosticText(
                locale,
                QStringLiteral(
                    "等待时间过长。可换一个网络再试；若原操作是提交记录，请保留原稿并核对结果，不要重复新建。"),
                QStringLiteral(
                    "The response took too long. Try another connection. For a record submission, keep the draft and check its result instead of creating duplicates."),
                QStringLiteral(
                    "等候時間過長。可換一個網路再試；若原操作是提交記錄，請保留原稿並核對結果，不要重複新增。"));
        case T::adviceComponent:
            return diagnosticText(
                locale, QStringLiteral("应用网络组件未能启动。请复制报告联系技术支持，保留应用数据。"),
                QStringLiteral(
                    "The app’s networking component could not start. Copy the report for support and keep your app data."),
                QStringLiteral("應用網路元件未能啟動。請複製報告聯絡技術支援，保留應用資料。"));
        case T::adviceResponse:
            return diagnosticText(
                locale, QStringLiteral("收到的响应无法识别。请复制报告，由技术支持检查网络或服务。"),
                QStringLiteral(
                    "The response could not be understood. Copy the report so support can check the network or service."),
                QStringLiteral("收到的回應無法辨識。請複製報告，由技術支援檢查網路或服務。"));
        // Names no cause; a failure whose cause is known is better served by one of the more exact
        // rows above.
        case T::adviceGeneral:
            return diagnosticText(
                locale, QStringLiteral("本次未能完成。可尝试切换网络；若仍有问题，复制报告联系技术支持。"),
                QStringLiteral(
                    "This check could not complete. Try another connection; if the problem continues, copy the report for support."),
                QStringLiteral("本次未能完成。可嘗試切換網路；若仍有問題，複製報告聯絡技術支援。"));
    }
    // Reached only when row holds a value outside the enumerators, for example one cast from an
    // integer, since every enumerator returns above. The result is then a null QString, which a
    // label shows as blank.
    return {};
}

}  // namespace verdane
