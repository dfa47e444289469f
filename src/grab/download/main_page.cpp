#include "grab/download/main_page.h"

#include "grab/scan/charset.h"
#include "grab/download/download_report.h"
#include "grab/run_controls.h"

namespace lumivex {

MainPage DownloadMainPage(RunControls& controls, const Text& pageAddress, const Text& mainPagePath,
                          const RunOptions& options) {
  AppendStatus(controls, "开始下载网页");
  const FetchResult fetched = FetchUrl(pageAddress, options.fetch);

  MainPage page;
  page.finalUrl = fetched.finalUrl;
  // The charset and every collector read this one body: a page that changes
  // from request to request is scanned exactly as it was saved.
  if (fetched.Succeeded()) page.text = BytesToText(fetched.body);

  AppendStatus(controls, "开始获取网页编码");
  if (TextEquals(DetectPageCharset(page.text), "GBK")) {
    AppendStatus(controls, "网页编码为： GBK2312");
  } else {
    AppendStatus(controls, "网页编码为： UTF-8");
  }

  const Text failure = SaveFetchedBody(fetched, mainPagePath);
  page.saved = failure.empty();
  AppendStatus(controls, DownloadLine(pageAddress, failure));
  return page;
}

}  // namespace lumivex
