// The words of the status log, in one place: every stage writes its lines
// from these, and lines that carry numbers, paths or addresses are built
// where they are written from the pieces below. The front ends and the tests
// read the log byte for byte, so a change here is a change of the log.
#pragma once

namespace lumivex::status {

// The run's frame.
inline constexpr const char* kNoCertificateCheck = "注意：本次运行不校验 HTTPS 证书";
inline constexpr const char* kRunFinished = "运行完成！";
inline constexpr const char* kNoDefaultSavePath = "未指定默认保存地址";
inline constexpr const char* kCounterFileBusy = "默认文件名编号文件被占用，未指定默认保存地址";

// The main page.
inline constexpr const char* kPageHeader = "开始下载网页";
inline constexpr const char* kCharsetHeader = "开始获取网页编码";
inline constexpr const char* kCharsetGbk = "网页编码为： GBK2312";
inline constexpr const char* kCharsetUtf8 = "网页编码为： UTF-8";
inline constexpr const char* kEmptyPage = "网页为空";

// The headers of the framed documents' step and of the passes, in pass order.
inline constexpr const char* kFramedDocumentsHeader = "开始下载框架网页";
inline constexpr const char* kStylesheetsHeader = "开始下载CSS文件";
inline constexpr const char* kScriptsHeader = "开始下载JS文件";
inline constexpr const char* kImagesHeader = "开始下载IMG图片";
inline constexpr const char* kPageBackgroundsHeader = "开始下载网页内CSS背景图片";
inline constexpr const char* kFlashMoviesHeader = "开始下载网页内SWF文件";
inline constexpr const char* kOtherResourcesHeader = "开始下载其他资源";
inline constexpr const char* kStylesheetBackgroundsHeader = "开始下载CSS文件内背景图片";
// After the passes, what the page asked for while it ran in a browser.
inline constexpr const char* kRuntimeResourcesHeader = "开始下载运行时资源";
// "未找到浏览器，跳过浏览器步骤：<why>", "浏览器步骤未完成：<why>".
inline constexpr const char* kNoBrowser = "未找到浏览器，跳过浏览器步骤：";
inline constexpr const char* kBrowserStepFailed = "浏览器步骤未完成：";

// Why the run ends early, and why a file was not kept. The cut-off's words
// (run_cut_off.h) and the fetch failures share these.
inline constexpr const char* kStopped = "已停止";
inline constexpr const char* kTimedOut = "超时";
inline constexpr const char* kTooMuchData = "数据过大";
inline constexpr const char* kTooManyReferences = "引用过多";
inline constexpr const char* kCannotWrite = "无法写入文件";

// Why a transfer failed.
inline constexpr const char* kCannotResolve = "无法解析主机";
inline constexpr const char* kCannotConnect = "无法连接";
inline constexpr const char* kBadCertificate = "证书无效";
inline constexpr const char* kBadAddress = "无效地址";
inline constexpr const char* kCancelled = "已取消";
inline constexpr const char* kNetworkError = "网络错误";
inline constexpr const char* kHttpStatus = "HTTP ";  // + the status

// "<reference> 下载成功！", "<reference> 下载失败！（<reason>）",
// "<reference> 未下载（由脚本文字猜测的地址：<reason>）".
inline constexpr const char* kSaved = " 下载成功！";
inline constexpr const char* kFailedOpen = " 下载失败！（";
inline constexpr const char* kGuessNotFoundOpen = " 未下载（由脚本文字猜测的地址：";
inline constexpr const char* kClose = "）";

// "数据保存地址不是可用的文件夹，未保存任何资源：<path>".
inline constexpr const char* kDataFolderUnusable = "数据保存地址不是可用的文件夹，未保存任何资源：";
// "引用过多：已记录 N 个引用，其余引用不再下载".
inline constexpr const char* kReferencesRecorded = "：已记录 ";
inline constexpr const char* kReferencesDropped = " 个引用，其余引用不再下载";
// "已停止：未下载 N 个文件", "超时：运行超过 S 秒，未下载 N 个文件".
inline constexpr const char* kRunTimeOver = "：运行超过 ";
inline constexpr const char* kSecondsThen = " 秒，";
inline constexpr const char* kNotFetched = "未下载 ";
inline constexpr const char* kFiles = " 个文件";

// An update: "未改变：<address>" for each file kept from the earlier copy after
// a "not modified" answer, then "更新：未改变 N 个文件" after the passes.
inline constexpr const char* kUnchanged = "未改变：";
inline constexpr const char* kUpdateUnchanged = "更新：未改变 ";

// "<path> 链接未改写（…）" and "<path> 模块未内联（…）", with their reasons.
inline constexpr const char* kLinksNotRewritten = " 链接未改写（";
inline constexpr const char* kModulesNotInlined = " 模块未内联（";
inline constexpr const char* kOverSizeLimit = "改写后超过大小上限";
inline constexpr const char* kOverRunBudget = "超过下载总量上限";

// "模块内联：N 个模块写入网页的导入映射，网页增大 B 字节".
inline constexpr const char* kModulesInlined = "模块内联：";
inline constexpr const char* kModulesInlinedGrowth = " 个模块写入网页的导入映射，网页增大 ";
inline constexpr const char* kBytes = " 字节";
// "模块代码中离线副本无法跟随、原样保留的：运行时计算的导入 N 处，…".
inline constexpr const char* kModuleLimits = "模块代码中离线副本无法跟随、原样保留的：";
inline constexpr const char* kComputedImports = "运行时计算的导入 ";
inline constexpr const char* kDataFetches = "JSON/WASM 文件 ";
inline constexpr const char* kAttributeImports = "JSON/CSS 模块导入 ";
inline constexpr const char* kModuleWorkers = "模块 Worker ";
inline constexpr const char* kUnsavedModules = "未保存的模块 ";
inline constexpr const char* kUnreadableModules = "无法读完的模块 ";
inline constexpr const char* kPlaces = " 处";
inline constexpr const char* kListSeparator = "，";

// "离线检查：本地 L 个，缺失 X 个，网络资源 K 个，外部链接 H 个".
inline constexpr const char* kOfflineCheckLocal = "离线检查：本地 ";
inline constexpr const char* kOfflineCheckMissing = " 个，缺失 ";
inline constexpr const char* kOfflineCheckNetwork = " 个，网络资源 ";
inline constexpr const char* kOfflineCheckLinks = " 个，外部链接 ";
inline constexpr const char* kCount = " 个";

// The rendered copy: one line when the page saved is the browser's document,
// and why it is the fetched one after all: "未能保存浏览器显示的网页，保存的是下载的网页：<reason>".
inline constexpr const char* kRenderedCopy = "保存的是浏览器显示的网页（已运行脚本）";
inline constexpr const char* kRenderedCopyFailed = "未能保存浏览器显示的网页，保存的是下载的网页：";
// "浏览器检查：加载失败 F 个，联网请求 N 个，脚本错误 E 个", each finding then
// listed as a failure with one of the reasons below; "浏览器检查已跳过：<reason>".
inline constexpr const char* kBrowserCheckFailedLoads = "浏览器检查：加载失败 ";
inline constexpr const char* kBrowserCheckRequests = " 个，联网请求 ";
inline constexpr const char* kBrowserCheckErrors = " 个，脚本错误 ";
inline constexpr const char* kBrowserCheckSkipped = "浏览器检查已跳过：";
inline constexpr const char* kBrowserLoadFailed = "加载失败";
inline constexpr const char* kBrowserNetworkRequest = "联网请求";
inline constexpr const char* kBrowserScriptError = "脚本错误";

// "共保存 N 个文件，失败 M 个；主页面：<path>", "主页面未保存：<reason>", and
// "已停止：" before either after a stop.
inline constexpr const char* kSummarySaved = "共保存 ";
inline constexpr const char* kSummaryFailed = " 个文件，失败 ";
inline constexpr const char* kSummaryPage = " 个；主页面：";
inline constexpr const char* kPageNotSaved = "主页面未保存：";
inline constexpr const char* kReasonSeparator = "：";
// "失败：<address>（<reason>）" for the first failures, then "……共 M 个".
inline constexpr const char* kFailureLine = "失败：";
inline constexpr const char* kReasonOpen = "（";
inline constexpr const char* kFailuresInAll = "……共 ";

// A run cut short over an older copy: "已停止：原有副本未改动", "超时：原有副本未改动".
inline constexpr const char* kOlderCopyKept = "原有副本未改动";
// One run at a time per page path: "等待另一个运行完成：<path>" while waiting,
// "主页面未保存：另一个运行仍在写入此路径" when the wait ran out.
inline constexpr const char* kWaitingForOtherRun = "等待另一个运行完成：";
inline constexpr const char* kAnotherRunWriting = "另一个运行仍在写入此路径";
// A leftover in the page's folder that is not provably a staging folder of ours.
inline constexpr const char* kForeignLeftover = "遗留文件未处理（不是本程序留下的暂存）：";

// The progress: "已完成 n / N 个文件，失败 F 个，x MB" (sizes under 1 MB in KB,
// under 1 KB in bytes).
inline constexpr const char* kProgressDone = "已完成 ";
inline constexpr const char* kProgressOf = " / ";
inline constexpr const char* kProgressFiles = " 个文件，";
inline constexpr const char* kProgressFailed = "失败 ";
inline constexpr const char* kProgressFailedEnd = " 个，";
inline constexpr const char* kMegabytes = " MB";
inline constexpr const char* kKilobytes = " KB";
// After the offline check of a copy that lacks resources:
// "副本不完整：未保存 N 个资源，打开时需联网".
inline constexpr const char* kIncompleteCopy = "副本不完整：未保存 ";
inline constexpr const char* kIncompleteCopyEnd = " 个资源，打开时需联网";

}  // namespace lumivex::status
