/*
 * Table checks of two helpers: AnswersWithHtml judges an answer HTML from a usable Content-Type,
 * or else by sniffing the body's head, and ExtensionToKeepType gives the extension a saved file
 * needs so its type survives on disk, empty when the address's own extension can stay.
 */
#include "grab/download/answer_type.h"

#include <gtest/gtest.h>

#include <string>

namespace lumivex {
namespace {

// Without a usable type, a body is HTML when, after white space, it opens with
// one of the tags browsers sniff for, followed by a space or ">".
TEST(AnswerTypeTest, SniffsHtmlOnlyWithoutAUsableType) {
  struct Row {
    const char* contentType;
    std::string head;
    bool html;
  };
  // A type that parses decides alone, whatever its case or spacing; a comment needs a space after
  // "<!--", and "<p>" counts while "<pre>" and "<br/>" do not, since the tag must be followed by a
  // space or ">".
  const Row rows[] = {
      {"", "<!DOCTYPE html><p>", true},
      {"", "\t\r\n\f <HtMl lang=en>", true},
      {"", "<!-- note -->", true},
      {"", "<!--note-->", false},
      {"", "<p>text", true},
      {"", "<pre>text", false},
      {"", "<br/>", false},
      {"", "<B>bold", true},
      {"", "<iframe src=x>", true},
      {"", "<scrip", false},
      {"", "\xEF\xBB\xBF<html>", false},
      {"", "text <html>", false},
      {"", "", false},
      {"not a type", "<html>", true},
      {"text/plain", "<html>", false},
      {"application/json", "<script>", false},
      {" text/html ; charset=gbk", "{}", true},
      {"APPLICATION/XHTML+XML", "", true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(AnswersWithHtml(row.contentType, row.head), row.html) << row.contentType << " | " << row.head;
  }
}

TEST(AnswerTypeTest, ExtensionKeepsTheTypeOnDisk) {
  struct Row {
    const char* contentType;
    const char* address;
    const char* extension;
  };
  // An address ending in an HTML-like extension gets ".bin" or ".txt" added so it is never opened
  // as a page; only the last path segment's extension counts, and a query or fragment is ignored.
  const Row rows[] = {
      {"text/javascript; charset=utf-8", "http://h/a.php", ".js"},
      {"application/x-javascript", "http://h/a", ".js"},
      {"application/json", "http://h/a.html", ".json"},
      {"text/plain", "http://h/a.htm?x", ".txt"},
      {"image/png", "http://h/a.gif", ".png"},
      {"application/x-odd", "http://h/a.dat", ""},
      {"application/x-odd", "http://h/a.XHTML", ".bin"},
      {"", "http://h/a.shtml#f", ".txt"},
      {"", "http://h/a.txt", ""},
      {"", "http://h/html/a", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ExtensionToKeepType(row.contentType, row.address), row.extension)
        << row.contentType << " " << row.address;
  }
}

}  // namespace
}  // namespace lumivex
