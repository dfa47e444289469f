#include "grab/download/download_report.h"

namespace lumivex {
namespace {

Text TransferFailurePhrase(FetchError error) {
  switch (error) {
    case FetchError::CannotResolve: return "无法解析主机";
    case FetchError::CannotConnect: return "无法连接";
    case FetchError::TimedOut: return "超时";
    case FetchError::Tls: return "证书无效";
    case FetchError::TooLarge: return kTooMuchData;
    case FetchError::BadUrl: return "无效地址";
    case FetchError::Cancelled: return "已取消";
    case FetchError::CannotWrite: return kCannotWrite;
    case FetchError::None:
    case FetchError::Other: break;
  }
  return "网络错误";
}

}  // namespace

Text FailureReason(const FetchedFile& fetched) {
  if (fetched.Succeeded()) return "";
  if (fetched.error != FetchError::None) return TransferFailurePhrase(fetched.error);
  return ConcatText("HTTP ", NumberToText(static_cast<double>(fetched.status)));
}

Text DownloadLine(const Text& reference, const Text& failureReason) {
  if (failureReason.empty()) return ConcatText(reference, " 下载成功！");
  return ConcatText(reference, " 下载失败！（", failureReason, "）");
}

Text GuessNotFoundLine(const Text& reference, const Text& failureReason) {
  return ConcatText(reference, " 未下载（由脚本文字猜测的地址：", failureReason, "）");
}

}  // namespace lumivex
