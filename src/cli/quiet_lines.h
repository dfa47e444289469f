// Which status lines --quiet keeps: what a person must see when nothing else
// is shown.
#pragma once

#include <string_view>

namespace lumivex::cli {

// The summary ("共保存 …" or "主页面未保存：…"), the offline check ("离线检查：…")
// and what it says of an incomplete copy ("副本不完整：…"), and every line that
// says something failed ("…下载失败！…", "…失败…") or that the run was cut off
// ("引用过多：…"). Each failure is printed once, as it happens: the list of
// failures after the summary ("失败：…", "……共 M 个") is left out.
// `line` is without its line end.
bool KeptWhenQuiet(std::string_view line);

}  // namespace lumivex::cli
