// A file system in memory for the save's decisions, with three kinds of
// trouble at the Nth primitive call: the call fails, the world stops there
// (a write that is hit is torn: half its bytes land), or a termination
// signal arrives. What the world holds afterwards is what a restarted
// program finds.
#pragma once

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sheetfix/storage/file_system.hpp"

namespace test_support {

class FakeFileSystem final : public sheetfix::FileSystem {
 public:
  using Bytes = std::vector<std::uint8_t>;
  using Failure = sheetfix::Failure;
  using Fault = sheetfix::Fault;
  using FileStatus = sheetfix::FileStatus;

  enum class Trouble : std::uint8_t { None, Fail, Crash, Terminate };

  // The world stopped: thrown out of the call it stopped in.
  struct Crash {};

  // A file's bytes and what it has beside them.
  struct Node {
    Bytes data;
    std::string metadata = "mode 0640, owner 1000, user.x=1";
    std::uint64_t version = 1;  // stands in for the times
    sheetfix::FileKind kind = sheetfix::FileKind::Regular;
  };

  // Puts a file under `path` ("/d/HERO.vok"), or another name of one.
  void put(const std::string& path, const Bytes& data,
           sheetfix::FileKind kind = sheetfix::FileKind::Regular) {
    auto node = std::make_shared<Node>();
    node->data = data;
    node->kind = kind;
    names_[path] = node;
  }
  void hardLink(const std::string& existing, const std::string& path) {
    names_[path] = names_.at(existing);
  }
  bool has(const std::string& path) const { return names_.count(path) != 0; }
  const Bytes& bytes(const std::string& path) const { return names_.at(path)->data; }
  const std::string& metadata(const std::string& path) const { return names_.at(path)->metadata; }
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& entry : names_) all.push_back(entry.first);
    return all;
  }

  // Another program's doing, just before the next call of the primitive
  // named `call` ("lock", "rename", ...), once.
  void whenCalled(const std::string& call, std::function<void()> meanwhile) {
    when_[call] = std::move(meanwhile);
  }
  // Another program that takes no lock writes `data` over the file `path`
  // in place, as at call `n` (1-based) of the primitives.
  void meddleAt(std::size_t n, const std::string& path, Bytes data) {
    meddleAt_ = n;
    meddlePath_ = path;
    meddleData_ = std::move(data);
  }
  bool meddled() const { return meddled_; }

  // Trouble at call `n` (1-based) of the primitives that can fail.
  void troubleAt(std::size_t n, Trouble trouble) {
    troubleAt_ = n;
    trouble_ = trouble;
  }
  std::size_t calls() const { return calls_; }
  bool troubleCame() const { return troubleCame_; }
  // The primitive the trouble came at ("write", "rename", ...).
  const std::string& troubledCall() const { return troubledCall_; }
  // Temporaries without a name until named (as O_TMPFILE gives them), or
  // named from the start.
  void unnamedTemporaries(bool unnamed) { unnamedTemporaries_ = unnamed; }

  // The program is gone: its open files close, its unnamed files vanish,
  // its locks go, and the next run starts without trouble.
  void restart() {
    handles_.clear();
    trouble_ = Trouble::None;
    troubleCame_ = false;
    dead_ = false;
    pending_ = 0;
    held_ = 0;
  }

  Failure resolve(const std::string& name, std::string& target) override {
    if (Failure failed = step("resolve")) return failed;
    if (!has(name)) return notFound();
    target = name;
    return {};
  }

  Failure status(const std::string& path, sheetfix::Links, FileStatus& status) override {
    if (Failure failed = step("status")) return failed;
    if (!has(path)) return notFound();
    status = statusOf(names_.at(path));
    return {};
  }

  Failure list(const std::string& folder, std::vector<std::string>& names) override {
    if (Failure failed = step("list")) return failed;
    for (const auto& entry : names_) {
      const std::string& path = entry.first;
      if (path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
          path[folder.size()] == '/' && path.find('/', folder.size() + 1) == std::string::npos) {
        names.push_back(path.substr(folder.size() + 1));
      }
    }
    return {};
  }

  Failure open(const std::string& path, sheetfix::Access access, Handle& file) override {
    if (Failure failed = step("open")) return failed;
    if (!has(path)) return notFound();
    file = next_++;
    const bool writable = access == sheetfix::Access::ReadWrite;
    handles_[file] = Open{names_.at(path), writable, path, false, true};
    return {};
  }

  void close(Handle file) override { handles_.erase(file); }

  // Locks never make this single world wait; what another program does
  // while a lock is awaited is a whenCalled("lock", ...).
  Failure lock(Handle file, sheetfix::LockKind kind) override {
    if (Failure failed = step("lock")) return failed;
    if (kind == sheetfix::LockKind::Exclusive && !handles_.at(file).writable) {
      return {Fault::Other, 57, "Bad file descriptor"};
    }
    ++locks_;
    return {};
  }
  std::size_t locks() const { return locks_; }

  Failure status(Handle file, FileStatus& status) override {
    if (Failure failed = step("status")) return failed;
    status = statusOf(node(file));
    return {};
  }

  Failure read(Handle file, std::uint64_t offset, std::span<std::uint8_t> into,
               std::size_t& got) override {
    if (Failure failed = step("read")) return failed;
    const Bytes& data = node(file)->data;
    got = offset >= data.size()
              ? 0
              : std::min<std::size_t>(into.size(), data.size() - static_cast<std::size_t>(offset));
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), got, into.begin());
    return {};
  }

  Failure write(Handle file, std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    // A write that the crash hits is torn: half of it lands.
    const bool torn = !dead_ && hits(Trouble::Crash);
    if (torn) troubledCall_ = "write";
    if (!torn) {
      if (Failure failed = step("write")) return failed;
    }
    Node& target = *node(file);
    const std::size_t count = torn ? bytes.size() / 2 : bytes.size();
    if (target.data.size() < offset + count) target.data.resize(offset + count);
    std::copy_n(bytes.begin(), count, target.data.begin() + static_cast<std::ptrdiff_t>(offset));
    ++target.version;
    if (torn) {
      troubleCame_ = true;
      dead_ = true;
      throw Crash{};
    }
    return {};
  }

  Failure truncate(Handle file, std::uint64_t size) override {
    if (Failure failed = step("truncate")) return failed;
    node(file)->data.resize(size);
    ++node(file)->version;
    return {};
  }

  Failure flush(Handle) override { return step("flush"); }

  Failure copyMetadata(Handle from, Handle to) override {
    if (Failure failed = step("copyMetadata")) return failed;
    node(to)->metadata = node(from)->metadata;
    return {};
  }

  Failure createTemporary(const std::string& path, Handle& file, bool& named) override {
    if (Failure failed = step("createTemporary")) return failed;
    if (has(path)) return exists();
    auto created = std::make_shared<Node>();
    created->metadata = "new";
    named = !unnamedTemporaries_;
    if (named) names_[path] = created;
    file = next_++;
    handles_[file] = Open{created, true, path, true, named};
    return {};
  }

  Failure nameTemporary(Handle file) override {
    if (Failure failed = step("nameTemporary")) return failed;
    Open& open = handles_.at(file);
    if (has(open.path)) return exists();
    names_[open.path] = open.node;
    open.named = true;
    return {};
  }

  Failure link(Handle file, const std::string& path) override {
    if (Failure failed = step("link")) return failed;
    if (has(path)) return exists();
    names_[path] = node(file);
    return {};
  }

  Failure rename(const std::string& from, const std::string& to) override {
    if (Failure failed = step("rename")) return failed;
    if (!has(from)) return notFound();
    names_[to] = names_.at(from);
    names_.erase(from);
    return {};
  }

  Failure remove(const std::string& path) override {
    if (Failure failed = step("remove")) return failed;
    if (!has(path)) return notFound();
    names_.erase(path);
    return {};
  }

  Failure removeIfAbandoned(const std::string& path) override {
    if (Failure failed = step("removeIfAbandoned")) return failed;
    for (const auto& [handle, open] : handles_) {
      if (open.temporary && open.path == path) return {};
    }
    names_.erase(path);
    return {};
  }

  Failure syncFolder(const std::string&) override { return step("syncFolder"); }

  void holdTermination() override { ++held_; }
  int pendingTermination() override { return pending_; }
  int dismissTermination() override { return std::exchange(pending_, 0); }
  void releaseTermination() override { --held_; }
  bool terminationHeld() const { return held_ > 0; }

 private:
  struct Open {
    std::shared_ptr<Node> node;
    bool writable = false;
    std::string path;
    bool temporary = false;
    bool named = true;
  };

  static Failure notFound() { return {Fault::NotFound, 53, "No such file or directory"}; }
  static Failure exists() { return {Fault::Exists, 58, "File exists"}; }

  bool hits(Trouble trouble) const { return trouble_ == trouble && calls_ + 1 == troubleAt_; }

  // One primitive call: what another program does first, if it was
  // waiting for this call; then the trouble, if this is its call.
  Failure step(const std::string& call) {
    // A stopped world does nothing more: what its unwinding tries to tidy
    // up stays as it was.
    if (dead_) return {Fault::Other, 57, "stopped"};
    if (const auto waiting = when_.find(call); waiting != when_.end()) {
      const std::function<void()> meanwhile = std::move(waiting->second);
      when_.erase(waiting);
      meanwhile();
    }
    ++calls_;
    if (calls_ == meddleAt_ && has(meddlePath_)) {
      Node& meddled = *names_.at(meddlePath_);
      meddled.data = meddleData_;
      ++meddled.version;
      meddled_ = true;
    }
    if (calls_ != troubleAt_ || trouble_ == Trouble::None) return {};
    troubleCame_ = true;
    troubledCall_ = call;
    switch (trouble_) {
      case Trouble::Fail: return {Fault::Other, 57, "Input/output error"};
      case Trouble::Crash: dead_ = true; throw Crash{};
      case Trouble::Terminate: pending_ = SIGTERM; return {};
      case Trouble::None: break;
    }
    return {};
  }

  std::shared_ptr<Node> node(Handle file) const { return handles_.at(file).node; }

  FileStatus statusOf(const std::shared_ptr<Node>& target) const {
    FileStatus status;
    status.stamp.device = 1;
    status.stamp.inode = reinterpret_cast<std::uintptr_t>(target.get());
    status.stamp.size = target->data.size();
    status.stamp.modified = static_cast<std::int64_t>(target->version);
    status.stamp.changed = static_cast<std::int64_t>(target->version);
    status.links = static_cast<std::uint32_t>(std::count_if(
        names_.begin(), names_.end(), [&](const auto& entry) { return entry.second == target; }));
    status.kind = target->kind;
    return status;
  }

  std::map<std::string, std::shared_ptr<Node>> names_;
  std::map<Handle, Open> handles_;
  Handle next_ = 3;
  std::size_t calls_ = 0;
  std::size_t troubleAt_ = 0;
  Trouble trouble_ = Trouble::None;
  bool troubleCame_ = false;
  std::string troubledCall_;
  bool unnamedTemporaries_ = false;
  int pending_ = 0;
  int held_ = 0;
  bool dead_ = false;
  std::size_t locks_ = 0;
  std::map<std::string, std::function<void()>> when_;
  std::size_t meddleAt_ = 0;
  std::string meddlePath_;
  Bytes meddleData_;
  bool meddled_ = false;
};

}  // namespace test_support
