// Opening a page in headless Chromium the way a user would open a copy, and
// observing what it did: a screenshot, the network requests the page made
// (from the browser's NetLog) and the local files it read (inotify).
#pragma once

#include <set>
#include <string>
#include <vector>

namespace lumivex::test {

inline constexpr const char* kChromiumPath = "/usr/bin/chromium";
inline constexpr int kScreenWidth = 800;
inline constexpr int kScreenHeight = 600;

struct RenderSettings {
  // A folder of the test's own for the profile, the NetLog and the screenshot.
  std::string workFolder;
  // Trust the test servers' certificate (only for pages that are served).
  bool acceptAnyCertificate = false;
  // Folders whose file opens are recorded while the page loads.
  std::vector<std::string> watchedFolders;
};

struct PageRender {
  bool rendered = false;      // the browser ran and wrote its screenshot
  std::string screenshot;     // PNG, kScreenWidth x kScreenHeight
  // Network addresses (http, https, ws, wss) the page itself asked for. The
  // browser's own background requests are not the page's and are left out.
  std::vector<std::string> pageRequests;
  // Full paths of the files opened in the watched folders.
  std::set<std::string> openedFiles;
  std::string browserLog;     // for failure messages
};

// Opens `url` in a fresh profile with an 800 x 600 window, waits until it has
// loaded and settled, and reports what happened.
PageRender RenderPage(const std::string& url, const RenderSettings& settings);

// The network requests made by pages in a Chromium NetLog (JSON, one event a line).
std::vector<std::string> PageRequestsInNetLog(const std::string& netLog);

struct PixelDifference {
  long differing = -1;  // -1 when the images could not be compared
  long total = 0;
  std::string error;
};

// The colour of the pixel at (x, y) of a PNG file as ImageMagick names it
// ("srgb(0,170,0)"), or "" when it cannot be read.
std::string PixelColour(const std::string& png, int x, int y);

// Counts the pixels that differ between two PNG files of the same size, out of
// the first one's pixels (ImageMagick).
PixelDifference ComparePngs(const std::string& first, const std::string& second);

}  // namespace lumivex::test
