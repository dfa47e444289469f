// Settings of one run that the front ends may change.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "primitives/fetch/exchange_observer.h"
#include "primitives/fetch/fetch.h"

namespace lumivex {

class SharedFiles;

struct RunOptions {
  // Pause of the scanning loops per handled tag, block or value; 0 turns it off.
  int scanPauseMs = 1;
  // Connect and stall limits, the per-body size cap and the proxy rule of every fetch.
  FetchSettings fetch;
  // Overall time one fetch may take, from its start to its last byte.
  std::chrono::milliseconds pageDeadline{std::chrono::minutes(5)};
  std::chrono::milliseconds resourceDeadline{std::chrono::minutes(2)};
  // What the whole run may download: every byte written to its temporary
  // files counts, the page's and refused or abandoned bodies' included; past
  // it the remaining references are not fetched.
  std::uint64_t runByteBudget = std::uint64_t{1} << 30;
  // Transfers in flight at once, in all and to one host; 1 fetches one at a time.
  int jobs = 8;
  int jobsPerHost = 6;
  // Called after the links are rewritten and before the copy is checked (tests
  // use it to spoil a copy on purpose).
  std::function<void()> beforeOfflineCheck;
  // Progress reports come at most this often, the last one always.
  std::chrono::milliseconds progressInterval{100};
  // The most references a run records (the page's and its saved stylesheets'
  // together), and so the most fetches it plans; past it "引用过多" is said
  // once and nothing more is fetched.
  std::size_t maxPendingReferences = 250000;
  // Set by the front end (from another thread or a signal handler) to stop
  // the run: nothing more is fetched and the copy is finished from what was
  // saved. Null: the run cannot be stopped.
  const std::atomic<bool>* stopRequested = nullptr;
  // The whole run's time; past it nothing more is fetched, as after a stop.
  std::chrono::seconds runTimeout{3600};
  // How long a run waits for another run into the same page path to finish
  // before it gives up, saving nothing; a stop or the run's time end the
  // wait sooner.
  std::chrono::milliseconds pathLockWait{std::chrono::hours(1)};
  // Called during the commit, after the new data folder is in place and before
  // the page is (tests hold a run there).
  std::function<void()> betweenCommitMoves;
  // Module pages carry their modules in an import map of data: addresses, so
  // that the copy runs when opened from disk; false keeps them plain files.
  bool moduleInlining = true;
  // The offline check lists the network resources and hyperlinks of the copy
  // in RunOutcome::offline; false counts them only, so that a copy of
  // millions of links holds nothing per link (lumivex-cli lists them for -v).
  bool listOfflineAddresses = true;
  // A path that holds an earlier copy of the same page address is updated:
  // what that copy stored validators for is asked for conditionally, and an
  // answer "not modified" keeps the earlier file rather than fetching it again.
  bool update = false;
  // Told every byte each transfer of the run sends and receives (a WARC
  // archive of the run); null: none. A batch may hand one to all its runs.
  ExchangeObserver* exchanges = nullptr;
  // After the static passes the original page is loaded in a browser, and
  // what it asks for while it runs is fetched in one more pass; the copy then
  // answers its code's requests from the saved files. Without a browser the
  // step is skipped with one status line.
  bool browser = false;
  // The batch this run is one page of (shared_files.h): its resources go to
  // the batch's one data folder, named and fetched once across the batch.
  // Null: a run of its own, with a data folder of its own.
  SharedFiles* sharedFiles = nullptr;
  // The page saved is the browser's document once its scripts ran and it was
  // scrolled through (scripts and handlers left out), not the fetched bytes;
  // the copy is then checked in the browser too.
  bool rendered = false;
  // After the commit, the original and the copy opened in the browser, and
  // what the copy does that the original did not reported (also with
  // `browser` and `rendered`).
  bool checkInBrowser = false;
};

}  // namespace lumivex
