// The status box shows the lines that say something failed in red: the
// download lines that failed, the line of an incomplete copy and the failure
// list after a run's summary.
#pragma once

#include <QSyntaxHighlighter>

class QTextDocument;

namespace lumivex::ui {

// Whether a line of the status log says that something failed.
bool IsFailureLine(const QString& line);

// Colours the failure lines of `document` as they are written; owned by it.
class FailureLineColours final : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  explicit FailureLineColours(QTextDocument* document);

 protected:
  void highlightBlock(const QString& text) override;
};

}  // namespace lumivex::ui
