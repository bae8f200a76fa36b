/*
 * Maps a diagnostic code to advice in Chinese or English. Both texts of a code sit together in one
 * constant table that is built on first use; a lookup picks the entry, or a fallback kept outside
 * the table, and then converts the wanted language to a QString. Nothing changes after the table
 * is built, so calls do not affect each other.
 */
#include "core/diagnostics/diagnostic_explanation.h"

#include <QHash>

namespace verdane {
namespace {

// Holds bare pointers and owns nothing, so both must point at text that lives as long as the
// program, as string literals do. A pointer left out of an entry would be null, and fromUtf8 would
// turn it into an empty message.
struct Explanation {
    const char* chinese;
    const char* english;
};

// Keys match exactly, including case, and a key listed twice keeps the later entry. The texts for
// send and receive timeouts and for a reset connection call the outcome uncertain, because the
// request may already have reached the server; a new code of that kind should not simply invite a
// retry, or the user may submit twice.
const QHash<QString, Explanation>& explanations() {
    // A function-local static is initialised once even when threads race for the first call, and
    // it outlives the returned reference.
    static const QHash<QString, Explanation> table{
        {QStringLiteral("NET_TRANSPORT_UNAVAILABLE"),
         {"应用的安全网络组件未能加载。请保留应用数据，重新安装完整安装包，或复制错误详情联系支持人员。",
          "The secure networking component could not load. Keep your app data and reinstall the complete installer, or copy the error details to support."}},
        {QStringLiteral("NET_DNS_FAILED"),
         {"未能找到服务器地址。请切换网络后重试。", "The server address could not be resolved. Try another network."}},
        {QStringLiteral("NET_TLS_HANDSHAKE"),
         {"与服务器的安全连接协商失败。请检查系统时间、系统更新或网络代理，并提供诊断报告；不要关闭证书验证。",
          "The secure connection handshake failed. Check the system clock, OS updates or network proxy and share a report. Do not disable certificate validation."}},
        {QStringLiteral("NET_CERTIFICATE_REJECTED"),
         {"服务器证书验证未通过。请检查系统时间并提供诊断报告；不要跳过证书验证。",
          "Server certificate validation failed. Check the system clock and share a report; do not bypass verification."}},
        {QStringLiteral("NET_CONNECT_TIMEOUT"),
         {"连接服务器超时，请稍后重试或运行连接检查。",
          "Connecting to the server timed out. Try later or run connection checks."}},
        {QStringLiteral("NET_SEND_TIMEOUT"),
         {"发送请求超时，结果可能不确定。请保留当前内容，不要反复提交。",
          "Sending timed out; the outcome may be uncertain. Keep your content and avoid repeated submissions."}},
        {QStringLiteral("NET_RECEIVE_TIMEOUT"),
         {"等待服务器响应超时，结果可能不确定。请保留当前内容并查询原请求结果。",
          "Waiting for the server timed out; the outcome may be uncertain. Keep your content and recover the original request."}},
        {QStringLiteral("NET_CONNECTION_REFUSED"),
         {"连接被拒绝。请提供诊断报告，以核对服务端、代理或安全软件。",
          "The connection was refused. Share a report to check the server, proxy or security software."}},
        {QStringLiteral("NET_CONNECTION_RESET"),
         {"连接被中途断开，结果可能不确定。请保留当前内容并提供诊断报告。",
          "The connection was reset; the outcome may be uncertain. Keep your content and share a report."}},
        {QStringLiteral("NET_RESPONSE_INVALID"),
         {"服务器返回了无法识别的响应，请提供诊断报告。",
          "The server returned an unrecognized response. Please share a report."}},
        {QStringLiteral("NETWORK_UNAVAILABLE"),
         {"未能连接到服务器。请检查网络连接后重试，已填写的内容会保留。",
          "Could not reach the server. Check your network connection and try again; what you entered is kept."}},
        {QStringLiteral("HTTP_ERROR"),
         {"服务器或网关返回错误，请提供诊断编号。",
          "The server or gateway returned an error. Please provide the diagnostic ID."}},
        {QStringLiteral("CLIENT_ENDPOINT_BLOCKED"),
         {"客户端阻止了不符合当前环境的请求，请联系支持人员。",
          "The app blocked an endpoint outside the current environment. Contact support."}},
        {QStringLiteral("CLIENT_LOCAL_ERROR"),
         {"客户端处理时发生错误。请查看错误详情，复制后发送给客服；不要清除应用数据。",
          "An error occurred in the app. View the error details and copy them to support; do not clear app data."}},
        {QStringLiteral("REQUEST_CANCELLED"), {"请求已取消", "Request cancelled"}},
        {QStringLiteral("CLOCK_DIFFERENCE"),
         {"本机时间与服务器相差超过五分钟，可能影响安全连接与登录。请核对系统日期、时间及时区。",
          "The device and server clocks differ by over five minutes. Check the system date, time and time zone; this can affect TLS and sign-in."}},
        {QStringLiteral("SMS_PROVIDER_UNAVAILABLE"),
         {"服务器连接短信平台失败，发送结果暂无法确认。请先留意已收到的短信，稍后再试或使用密码登录。",
          "The server could not confirm the SMS provider result. Check for an arriving code before trying later, or sign in with your password."}},
        {QStringLiteral("SMS_PROVIDER_REJECTED"),
         {"短信平台暂未接受发送，请提供诊断编号；也可使用密码登录。",
          "The SMS provider did not accept the request. Provide the diagnostic ID or use password sign-in."}},
        {QStringLiteral("SMS_RATE_LIMITED"),
         {"短信发送过于频繁，请稍后重试；也可使用密码登录。",
          "SMS requests are too frequent. Try later or use password sign-in."}},
    };
    return table;
}

constexpr Explanation kDefault{
    "请求未完成，暂无法确定原因。请运行连接检查并提供诊断报告，不必反复重启。",
    "The request failed for an undetermined reason. Run connection checks and share the diagnostic report; repeated restarts are not needed."};

}  // namespace

QString diagnosticExplanation(const QString& code, bool english) {
    const auto found = explanations().constFind(code);
    // Both choices are lvalues of the same const type, so the reference binds to the static object
    // without a copy. "NET_DNS_FAILED" finds its entry; an empty or differently cased code reaches
    // the end and takes kDefault.
    const Explanation& text = found == explanations().constEnd() ? kDefault : *found;
    // The literals are read as UTF-8, so the compiler must emit them in that encoding or the
    // Chinese text breaks.
    return QString::fromUtf8(english ? text.english : text.chinese);
}

}  // namespace verdane
