/*
 * Lets the runs of one batch share fetched files and transfer slots under one mutex. A run Claims
 * an address key, and only the first claimant fetches it; Publish moves the body into the hold
 * folder, from which Take hands each run its own copy. Every state change bumps a change counter
 * and wakes waiters, so a run reads Changes, looks at the state, then calls WaitForChange with the
 * count it read. TakeSlot and GiveSlot bound the transfers in flight across the batch, both in all
 * and per host.
 */
#include "grab/run/shared_files.h"

#include <cstdio>

#include "primitives/files/files.h"

namespace lumivex {

SharedFiles::SharedFiles(Text holdFolder, FetchLimits limits) : holdFolder_(std::move(holdFolder)), limits_(limits) {
  // Held files are named by appending a number to this folder, so it must end in a slash.
  if (!holdFolder_.str().ends_with('/')) holdFolder_ = ConcatText(holdFolder_, "/");
}

const Text& SharedFiles::NameFor(const std::string& key, const Text& urlForName, NameKind kind, CodePage charset,
                                 std::string_view ending) {
  const std::lock_guard lock(mutex_);
  return names_.NameFor(key, urlForName, kind, charset, ending);
}

bool SharedFiles::Claim(const std::string& key) {
  const std::lock_guard lock(mutex_);
  return entries_.try_emplace(key).second;
}

FetchedFile SharedFiles::Publish(const std::string& key, FetchedFile fetched, const Text& folder) {
  // Erasing the entry makes Take report released, so a waiting run may Claim the address and fetch
  // it itself.
  if (fetched.error == FetchError::Cancelled) {
    // Cancelled by its run (a stop, a cut-off): another run may still want it.
    DiscardTemporaryFile(fetched.temporaryPath);
    {
      const std::lock_guard lock(mutex_);
      entries_.erase(key);
      ++changes_;
    }
    changed_.notify_all();
    return fetched;
  }
  FetchedFile kept = fetched;
  if (fetched.Succeeded()) {
    std::unique_lock lock(mutex_);
    // Only the name counter needs the lock; the rename runs after the lock is dropped, so other
    // runs are not held up by it.
    const Text held = ConcatText(holdFolder_, Text::FromBytesUpToZero(std::to_string(nextHeld_++)));
    lock.unlock();
    if (std::rename(fetched.temporaryPath.c_str(), held.c_str()) == 0) {
      kept.temporaryPath = held;
    } else {
      // The hold folder cannot take it: the body stays the caller's alone,
      // and the other runs find the address failed to write.
      kept.temporaryPath = {};
      kept.error = FetchError::CannotWrite;
      const std::lock_guard relock(mutex_);
      entries_[key] = Entry{true, kept};
      ++changes_;
      changed_.notify_all();
      // The caller gets its own body back unchanged, with its temporary path intact.
      return fetched;
    }
  }
  {
    const std::lock_guard lock(mutex_);
    if (kept.Succeeded()) {
      ++filesKept_;
      bytesKept_ += kept.size;
    }
    // A failed fetch is stored as done with its error, so waiting runs see the failure rather than
    // fetching again.
    entries_[key] = Entry{true, kept};
    ++changes_;
  }
  changed_.notify_all();
  FetchedFile mine;
  // The publishing run takes a copy like any other run, and the held file stays for the rest.
  Take(key, folder, mine);
  return mine;
}

SharedFiles::State SharedFiles::Take(const std::string& key, const Text& folder, FetchedFile& outcome) {
  FetchedFile held;
  {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(key);
    // No entry means the key was never claimed, or was dropped after a cancel.
    if (found == entries_.end()) return State::released;
    if (!found->second.done) return State::pending;
    held = found->second.outcome;
  }
  outcome = held;
  if (held.Succeeded()) {
    outcome.temporaryPath = CopyAsTemporaryFile(held.temporaryPath, folder);
    if (outcome.temporaryPath.empty()) outcome.error = FetchError::CannotWrite;
  }
  return State::done;
}

bool SharedFiles::TakeSlot(const std::string& host) {
  const std::lock_guard lock(mutex_);
  // Neither count moves unless both limits allow. For example, with total 8 and perHost 6, six
  // transfers to one host refuse a seventh there but not one to another host.
  if (inFlight_ >= limits_.total) return false;
  int& toHost = inFlightTo_[host];
  if (toHost >= limits_.perHost) return false;
  ++toHost;
  ++inFlight_;
  return true;
}

void SharedFiles::GiveSlot(const std::string& host) {
  {
    const std::lock_guard lock(mutex_);
    --inFlight_;
    if (const auto found = inFlightTo_.find(host); found != inFlightTo_.end() && --found->second <= 0) {
      // A host's entry is removed at zero, so the map holds only hosts with transfers in flight.
      inFlightTo_.erase(found);
    }
    // A freed slot counts as a change, so runs waiting for a slot wake.
    ++changes_;
  }
  changed_.notify_all();
}

std::uint64_t SharedFiles::Changes() const {
  const std::lock_guard lock(mutex_);
  return changes_;
}

void SharedFiles::WaitForChange(std::uint64_t seen, std::chrono::milliseconds most) {
  std::unique_lock lock(mutex_);
  // The predicate compares against the count the caller saw, so a change made before the wait
  // began returns at once rather than being missed.
  changed_.wait_for(lock, most, [&] { return changes_ != seen; });
}

std::uint64_t SharedFiles::FilesKept() const {
  const std::lock_guard lock(mutex_);
  return filesKept_;
}

std::uint64_t SharedFiles::BytesKept() const {
  const std::lock_guard lock(mutex_);
  return bytesKept_;
}

}  // namespace lumivex
