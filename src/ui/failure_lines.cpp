#include "ui/failure_lines.h"

#include <QColor>
#include <QTextCharFormat>

namespace lumivex::ui {

bool IsFailureLine(const QString& line) {
  // "<reference> 下载失败！（<reason>）" in the passes; after the offline
  // check, "副本不完整：…" of a copy that lacks resources; after the summary,
  // "失败：<address>（<reason>）" and the count "……共 M 个" of a long list.
  return line.contains(QStringLiteral(" 下载失败！（")) || line.startsWith(QStringLiteral("失败：")) ||
         line.startsWith(QStringLiteral("……共 ")) || line.startsWith(QStringLiteral("副本不完整："));
}

FailureLineColours::FailureLineColours(QTextDocument* document) : QSyntaxHighlighter(document) {}

void FailureLineColours::highlightBlock(const QString& text) {
  if (!IsFailureLine(text)) return;
  QTextCharFormat red;
  red.setForeground(QColor(0xC0, 0x00, 0x00));
  setFormat(0, static_cast<int>(text.size()), red);
}

}  // namespace lumivex::ui
