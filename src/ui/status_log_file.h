// 保存运行状态…: the status log as a file.
#pragma once

#include <QString>

namespace lumivex::ui {

// Writes `shown` (the status box's text) to `path` in UTF-8 with the log's
// own CR LF line ends, replacing the file whole; false when it could not be
// written.
bool WriteStatusLog(const QString& path, const QString& shown);

}  // namespace lumivex::ui
