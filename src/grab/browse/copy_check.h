// The copy checked in the browser: the original page opened from the
// network, then the copy opened from disk with every request to the network
// refused, and what the copy did that the original did not reported.
#pragma once

#include <optional>

#include "grab/browse/copy_check_findings.h"
#include "grab/browse/run_browser.h"

namespace lumivex {

// Logs "浏览器检查：加载失败 F 个，联网请求 N 个，脚本错误 E 个" and the
// findings as a failure list; when a step could not be done one line
// "浏览器检查已跳过：<reason>" and no findings. Without a browser the same line,
// unless `sayNoBrowser` is false (another step said so already).
std::optional<CopyCheckFindings> CheckCopyInBrowser(Run& run, RunBrowser& browser, const Text& originalAddress,
                                                    const Text& copyPath, bool sayNoBrowser = true);

// `path` (made absolute) as a file: address, every byte but letters, digits,
// "-._~/" percent-encoded.
std::string FileAddress(const Text& path);

}  // namespace lumivex
