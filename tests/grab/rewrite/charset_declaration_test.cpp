/*
 * Checks the edits that add a charset declaration to a saved page or stylesheet whose charset was
 * taken from the response header. CharsetDeclarationEdits answers a list of edits, each a span and
 * its replacement, and Applied makes them on the bytes so each case compares whole texts.
 */
#include "grab/rewrite/charset_declaration.h"

#include <gtest/gtest.h>

#include <string>

namespace lumivex {
namespace {

// `bytes` with `edits` made, for edits that do not overlap (these do not).
std::string Applied(std::string bytes, const std::vector<Edit>& edits) {
  // Working from the last edit back keeps the offsets of earlier spans valid while replacements
  // change the length; this needs the edits in position order, without overlap.
  for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
    bytes.replace(edit->span.begin, edit->span.size(), edit->replacement);
  }
  return bytes;
}

SavedDocument FromHeader(Charset charset) {
  SavedDocument document;
  document.base.charset = charset;
  // Only a charset marked as from the header asks for a declaration; the last test turns this off
  // to see none made.
  document.charsetFromHeader = true;
  return document;
}

// The declaration goes first in <head>, where a browser meets it before any
// declaration of the page's own; without <head>, before the first element.
TEST(CharsetDeclaration, MetaGoesAtTheStartOfHeadElseBeforeTheFirstElement) {
  struct Row {
    std::string page;
    std::string copy;
  };
  // Markup inside a comment and a <head> after <body> are not taken as the head, and a ">" inside
  // a quoted attribute does not end the tag.
  const Row rows[] = {
      {"<!DOCTYPE html><html><head><title>t</title>",
       "<!DOCTYPE html><html><head><meta charset=\"GBK\"><title>t</title>"},
      {"<html lang=zh>\n<HEAD class=\"a>b\"><meta charset=utf-8>",
       "<html lang=zh>\n<HEAD class=\"a>b\"><meta charset=\"GBK\"><meta charset=utf-8>"},
      {"<!-- <head> --><p>text", "<!-- <head> --><meta charset=\"GBK\"><p>text"},
      {"<html><body><p>", "<meta charset=\"GBK\"><html><body><p>"},
      {"<body><head>", "<meta charset=\"GBK\"><body><head>"},
      {"plain words", "<meta charset=\"GBK\">plain words"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Applied(row.page, CharsetDeclarationEdits(FromHeader(Charset::Gbk), row.page, SavedKind::document)),
              row.copy);
  }
}

TEST(CharsetDeclaration, StylesheetRuleReplacesItsOwn) {
  const SavedDocument utf8 = FromHeader(Charset::Utf8);
  // A stylesheet without a rule gets one at its very start; one with its own has it replaced by
  // the header's charset.
  EXPECT_EQ(Applied("a{}", CharsetDeclarationEdits(utf8, "a{}", SavedKind::stylesheet)), "@charset \"UTF-8\";a{}");
  const std::string own = "@charset \"gbk\";a{}";
  EXPECT_EQ(Applied(own, CharsetDeclarationEdits(utf8, own, SavedKind::stylesheet)), "@charset \"UTF-8\";a{}");
}

TEST(CharsetDeclaration, NothingWhenTheFileNamesItsCharsetItself) {
  SavedDocument document = FromHeader(Charset::Gbk);
  document.charsetFromHeader = false;
  EXPECT_TRUE(CharsetDeclarationEdits(document, "<head>", SavedKind::document).empty());
  EXPECT_TRUE(CharsetDeclarationEdits(document, "a{}", SavedKind::stylesheet).empty());
}

}  // namespace
}  // namespace lumivex
