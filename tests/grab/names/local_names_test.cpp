#include "grab/names/local_names.h"

#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "grab/names/resolve.h"
#include "grab/names/short_hash.h"

namespace lumivex {
namespace {

// The hash that ends a long name is FNV-1a 64, so a copy made again, on
// another machine, gives the same names (published test values).
TEST(ShortHash, IsFnv1a64InHexadecimal) {
  EXPECT_EQ(ShortHash(""), "cbf29ce484222325");
  EXPECT_EQ(ShortHash("a"), "af63dc4c8601ec8c");
  EXPECT_EQ(ShortHash("foobar"), "85944171f73967e8");
}

// A stylesheet's name ends in ".css" and a framed document's in ".html",
// appended after the address's own extension; other resources keep theirs.
TEST(LocalName, EndsInTheExtensionItsKindNeeds) {
  struct Case {
    const char* url;
    NameKind kind;
    const char* expected;
  };
  const Case cases[] = {
      {"http://h/theme/css", NameKind::stylesheet, "themecss.css"},
      {"http://h/skin/style.php?theme=blue&v=2", NameKind::stylesheet, "skinstyle_theme=blue_v=2.php.css"},
      {"http://h/css/site.css?v=3", NameKind::stylesheet, "csssite_v=3.css"},
      {"http://h/css/SITE.CSS", NameKind::stylesheet, "cssSITE.CSS"},
      {"http://h/img/", NameKind::stylesheet, "img.css"},
      {"http://h//", NameKind::stylesheet, "_.css"},
      {"http://h//.css", NameKind::stylesheet, "_.css"},
      {"http://h/frames/left.asp?id=2", NameKind::document, "framesleft_id=2.asp.html"},
      {"http://h/frames/top.html", NameKind::document, "framestop.html"},
      {"http://h/frames/top.htm", NameKind::document, "framestop.htm.html"},
      {"http://h/frames/", NameKind::document, "frames.html"},
      {"http://h/theme/css", NameKind::resource, "themecss"},
      {"http://h/js/app.php", NameKind::resource, "jsapp.php"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.url);
    EXPECT_EQ(LocalName(row.url, row.kind), Text(row.expected));
  }
}

// A name that Windows keeps for a device (whatever follows its first ".",
// whatever the case) gets "_" in front, so the copy can move to any disk.
TEST(LocalName, DeviceNamesGetAnUnderscoreInFront) {
  struct Case {
    const char* url;
    NameKind kind;
    const char* expected;
  };
  const Case cases[] = {
      {"http://h/co/n.txt", NameKind::resource, "_con.txt"},
      {"http://h/a/ux.css", NameKind::stylesheet, "_aux.css"},
      {"http://h/l/pt1.png", NameKind::resource, "_lpt1.png"},
      {"http://h/C/OM9", NameKind::resource, "_COM9"},
      {"http://h/P/rn.tar.gz", NameKind::resource, "_Prn.tar.gz"},
      {"http://h//nul", NameKind::stylesheet, "_nul.css"},
      {"http://h//Nul", NameKind::document, "_Nul.html"},
      {"http://h/co/m10.png", NameKind::resource, "com10.png"},
      {"http://h/co/nsole.png", NameKind::resource, "console.png"},
      {"http://h/a/ux-1.css", NameKind::resource, "aux-1.css"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.url);
    EXPECT_EQ(LocalName(row.url, row.kind), Text(row.expected));
  }
}

// No name is longer than 200 bytes: a longer one is cut on the character
// bounds of the charset its bytes are in (whatever the process's code page),
// keeps its extension (".css" for a stylesheet) and ends in the hash of its
// address.
TEST(LocalName, LongNamesAreCutOnCharacterBoundsOfTheirCharset) {
  const std::string gbkChar = "\xB0\xA1";   // 啊 in GBK
  const std::string utf8Char = "\xE5\x95\x8A";  // 啊 in UTF-8
  std::string gbkName = "a";
  for (int i = 0; i < 120; ++i) gbkName += gbkChar;
  std::string utf8Name = "ab";
  for (int i = 0; i < 120; ++i) utf8Name += utf8Char;
  const std::string longQuery = "http://h/skin/style.php?" + std::string(300, 'q');
  struct Case {
    const char* name;
    std::string url;
    NameKind kind;
    CodePage charset;
    std::string expected;  // before the hash
    const char* extension;
  };
  const std::vector<Case> cases = {
      // "h" + "a" and 88 two-byte characters fill 178 of the 179 bytes left.
      {"GBK", "http://h/" + gbkName + ".jpg", NameKind::resource, CodePage::DoubleByte,
       "ha" + std::string(gbkName.substr(1, 176)), ".jpg"},
      // "h" + "ab" and 58 three-byte characters fill 177 of the 179 bytes left.
      {"UTF-8", "http://h/" + utf8Name + ".jpg", NameKind::resource, CodePage::Utf8,
       "hab" + std::string(utf8Name.substr(2, 174)), ".jpg"},
      {"stylesheet with a long query", longQuery, NameKind::stylesheet, CodePage::Utf8,
       "skinstyle_" + std::string(169, 'q'), ".css"},
      {"extension too long to be one", "http://h/d/x." + std::string(250, 'e'), NameKind::resource,
       CodePage::Utf8, "dx." + std::string(180, 'e'), ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const Text name = LocalName(Text(row.url.c_str()), row.kind, row.charset);
    EXPECT_EQ(name.str(), row.expected + "-" + ShortHash(row.url) + row.extension);
    EXPECT_LE(name.str().size(), 200u);
  }
  // Two addresses that differ only past the cut keep names of their own.
  EXPECT_NE(LocalName(Text((longQuery + "1").c_str()), NameKind::stylesheet),
            LocalName(Text((longQuery + "2").c_str()), NameKind::stylesheet));
}

// Names are told apart with their letter case folded by Unicode, not by
// ASCII alone: a case-blind disk would take "Ä.png" and "ä.png" for one file.
TEST(LocalNames, FoldsTheCaseOfEveryLetter) {
  struct Case {
    const char* name;
    std::vector<const char*> urls;  // named in this order
    std::vector<const char*> expected;
    CodePage charset;
  };
  const std::vector<Case> cases = {
      {"ASCII", {"http://h/d/A.png", "http://h/d/a.png"}, {"dA.png", "da-2.png"}, CodePage::Utf8},
      {"Latin", {"http://h/d/\xC3\x84.png", "http://h/d/\xC3\xA4.png"}, {"d\xC3\x84.png", "d\xC3\xA4-2.png"},
       CodePage::Utf8},
      {"Greek final sigma", {"http://h/d/\xCE\xA3.png", "http://h/d/\xCF\x82.png", "http://h/d/\xCF\x83.png"},
       {"d\xCE\xA3.png", "d\xCF\x82-2.png", "d\xCF\x83-3.png"}, CodePage::Utf8},
      {"Cyrillic", {"http://h/d/\xD0\x96.gif", "http://h/d/\xD0\xB6.gif"}, {"d\xD0\x96.gif", "d\xD0\xB6-2.gif"},
       CodePage::Utf8},
      {"full-width in GBK", {"http://h/d/\xA3\xC1.gif", "http://h/d/\xA3\xE1.gif"},
       {"d\xA3\xC1.gif", "d\xA3\xE1-2.gif"}, CodePage::DoubleByte},
      {"Chinese has no case", {"http://h/d/\xB0\xA1.gif", "http://h/d/\xB0\xA2.gif"},
       {"d\xB0\xA1.gif", "d\xB0\xA2.gif"}, CodePage::DoubleByte},
      {"not a character", {"http://h/d/\xC3.png", "http://h/d/\xE3.png"}, {"d\xC3.png", "d\xE3.png"},
       CodePage::Utf8},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    LocalNames names;
    for (std::size_t i = 0; i < row.urls.size(); ++i) {
      EXPECT_EQ(names.NameFor(row.urls[i], row.urls[i], NameKind::resource, row.charset), Text(row.expected[i]));
    }
  }
}

// One accented letter may be written as one character (NFC) or as a letter
// and combining marks (NFD), which a browser shows alike and a normalising
// file system stores as one name: such names are told apart as one, with
// their case folded too. The name itself stays as the address spells it.
TEST(LocalNames, TakesCanonicallyEquivalentNamesForOne) {
  struct Case {
    const char* name;
    std::vector<const char*> urls;  // named in this order
    std::vector<const char*> expected;
  };
  const std::vector<Case> cases = {
      {"precomposed and decomposed",
       {"http://h/d/\xC3\xA9t\xC3\xA9.png", "http://h/d/e\xCC\x81te\xCC\x81.png"},
       {"d\xC3\xA9t\xC3\xA9.png", "de\xCC\x81te\xCC\x81-2.png"}},
      {"capital and decomposed small", {"http://h/d/\xC3\x89.png", "http://h/d/e\xCC\x81.png"},
       {"d\xC3\x89.png", "de\xCC\x81-2.png"}},
      {"two marks in either order", {"http://h/d/\xE1\xBA\xA1\xCC\x81.png", "http://h/d/a\xCC\x81\xCC\xA3.png"},
       {"d\xE1\xBA\xA1\xCC\x81.png", "da\xCC\x81\xCC\xA3-2.png"}},
      {"a Hangul syllable and its letters",
       {"http://h/d/\xED\x95\x9C.png", "http://h/d/\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB.png"},
       {"d\xED\x95\x9C.png", "d\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB-2.png"}},
      {"other accents stay apart", {"http://h/d/\xC3\xA9.png", "http://h/d/\xC3\xA8.png", "http://h/d/e.png"},
       {"d\xC3\xA9.png", "d\xC3\xA8.png", "de.png"}},
      {"a mark in a query", {"http://h/d/a.png?t=\xC3\xB1", "http://h/d/a.png?t=n\xCC\x83"},
       {"da_t=\xC3\xB1.png", "da_t=n\xCC\x83-2.png"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    LocalNames names;
    for (std::size_t i = 0; i < row.urls.size(); ++i) {
      EXPECT_EQ(names.NameFor(row.urls[i], row.urls[i]), Text(row.expected[i]));
    }
  }
}

// Each wanted name keeps its next number; a number that a literal name took
// is skipped, and every address keeps the name it got first.
TEST(LocalNames, NumbersEachWantedNameOnFromWhereItStopped) {
  LocalNames names;
  const auto nameOf = [&](const char* url) { return names.NameFor(url, url).str(); };
  EXPECT_EQ(nameOf("http://h/img/a.png"), "imga.png");
  EXPECT_EQ(nameOf("http://h/x/img/a.png"), "imga-2.png");
  EXPECT_EQ(nameOf("http://h/img/a-3.png"), "imga-3.png");
  EXPECT_EQ(nameOf("http://h/y/img/a.png"), "imga-4.png");
  EXPECT_EQ(nameOf("http://h/z/IMG/A.PNG"), "IMGA-5.PNG");
  EXPECT_EQ(nameOf("http://h/x/img/a-3.png"), "imga-3-2.png");
  EXPECT_EQ(nameOf("http://h/x/img/a.png"), "imga-2.png");

  // Many addresses that want one name: each gets the next number, none twice.
  std::unordered_set<std::string> given;
  for (int i = 0; i < 3000; ++i) {
    const std::string url = "http://h/many" + std::to_string(i) + "/p/q.gif";
    const std::string name = names.NameFor(url, Text(url.c_str())).str();
    EXPECT_EQ(name, i == 0 ? "pq.gif" : "pq-" + std::to_string(i + 1) + ".gif");
    EXPECT_TRUE(given.insert(name).second);
  }
}

// Tagged names (a batch's) carry a hash of their key, so an address gets one
// name whatever else was named before it: two runs naming different sets
// of addresses agree on every address they share, and their folders merge.
TEST(LocalNames, TaggedNamesDependOnTheAddressAlone) {
  const std::vector<std::string> urls = {"http://h/img/a.png", "http://h/x/img/a.png", "http://h/img/A.png",
                                         "http://h/css/site.css", "http://h/noextension"};
  const auto tagOf = [](const std::string& url) { return ShortHash(url).substr(0, 8); };
  LocalNames forward(/*tagged=*/true);
  LocalNames backward(/*tagged=*/true);
  std::vector<std::string> forwardNames;
  for (const std::string& url : urls) forwardNames.push_back(forward.NameFor(url, Text(url.c_str())).str());
  for (std::size_t i = urls.size(); i-- > 0;) {
    SCOPED_TRACE(urls[i]);
    EXPECT_EQ(backward.NameFor(urls[i], Text(urls[i].c_str())).str(), forwardNames[i]);
  }
  EXPECT_EQ(forwardNames[0], "imga-" + tagOf(urls[0]) + ".png");
  EXPECT_EQ(forwardNames[1], "imga-" + tagOf(urls[1]) + ".png");
  EXPECT_EQ(forwardNames[4], "hnoextension-" + tagOf(urls[4]));
  // A stylesheet keeps ".css" last; a long name keeps the length limit.
  LocalNames names(/*tagged=*/true);
  EXPECT_EQ(names.NameFor(urls[3], Text(urls[3].c_str()), NameKind::stylesheet).str(),
            "csssite-" + tagOf(urls[3]) + ".css");
  const std::string longUrl = "http://h/d/" + std::string(400, 'n') + ".png";
  const std::string longName = names.NameFor(longUrl, Text(longUrl.c_str())).str();
  EXPECT_LE(longName.size(), 200u);
  EXPECT_TRUE(longName.ends_with("-" + tagOf(longUrl) + ".png")) << longName;
}

}  // namespace
}  // namespace lumivex
