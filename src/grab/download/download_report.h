// Saving what a fetch brought and saying how it went, in the words of the status log.
#pragma once

#include "primitives/fetch.h"

namespace lumivex {

// Why a fetch did not bring a resource: "HTTP <status>" for an error status,
// else a short phrase for the failed transfer. Empty when it succeeded.
Text FailureReason(const FetchResult& fetched);

// Writes the body to `path` only when the fetch succeeded, so that an error
// page or a broken transfer never replaces a file. Returns the failure reason,
// "无法写入文件" when the write failed, or the empty text when saved.
Text SaveFetchedBody(const FetchResult& fetched, const Text& path);

// "<reference> 下载成功！" for an empty reason, else "<reference> 下载失败！（<reason>）".
Text DownloadLine(const Text& reference, const Text& failureReason);

}  // namespace lumivex
