// Saying how a fetch went, in the words of the status log.
#pragma once

#include "primitives/fetch/fetch_session.h"

namespace lumivex {

// Why a fetch did not bring a resource: "HTTP <status>" for an error status,
// 204 or 205 (an empty 200 is an empty file, no failure), else a short phrase for the failed transfer. Empty
// when it succeeded.
Text FailureReason(const FetchedFile& fetched);

// "<reference> 下载成功！" for an empty reason, else "<reference> 下载失败！（<reason>）".
Text DownloadLine(const Text& reference, const Text& failureReason);

// The line of a file kept from `fetched`: "<reference> 下载成功！", or
// "未改变：<address>" when an update kept the earlier copy's file.
Text KeptLine(const Text& reference, const Text& address, const FetchedFile& fetched);

// "<reference> 未下载（由脚本文字猜测的地址：<reason>）": an address guessed
// from a script's text that brought nothing. The copy lacks nothing a browser
// asks for, so it is no failure (and quiet runs do not show it).
Text GuessNotFoundLine(const Text& reference, const Text& failureReason);

}  // namespace lumivex
