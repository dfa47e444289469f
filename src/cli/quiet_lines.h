// Which status lines --quiet keeps: what a person must see when nothing else
// is shown.
#pragma once

#include <string_view>

namespace lumivex::cli {

// The summary ("共保存 …" or "主页面未保存：…"), the offline check ("离线检查：…")
// and every line that says something failed ("…下载失败！…", "…失败…") or
// that the run was cut off ("引用过多：…").
// `line` is without its line end.
bool KeptWhenQuiet(std::string_view line);

}  // namespace lumivex::cli
