// A small library for the listener example: a table of open sessions whose Session objects
// count themselves, so that a test run can tell whether a test left one behind.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace sessions {

class Session {
 public:
  explicit Session(std::string user) : user_(std::move(user)) { ++live_count; }
  ~Session() { --live_count; }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  const std::string& user() const { return user_; }

  // Sessions alive in the process: what the leak check compares before and after tests.
  static inline std::atomic<std::ptrdiff_t> live_count{0};

 private:
  std::string user_;
};

// Open sessions by id; closing one destroys it.
class SessionTable {
 public:
  // The new session's id.
  int open(const std::string& user) {
    sessions_[next_id_] = std::make_unique<Session>(user);
    return next_id_++;
  }
  // False when no session has this id.
  bool close(int id) { return sessions_.erase(id) == 1; }
  const Session* find(int id) const {
    auto found = sessions_.find(id);
    return found == sessions_.end() ? nullptr : found->second.get();
  }
  std::size_t size() const { return sessions_.size(); }
  // Hands the session over to the caller, who must destroy it.
  Session* release(int id) {
    auto found = sessions_.find(id);
    if (found == sessions_.end()) return nullptr;
    Session* session = found->second.release();
    sessions_.erase(found);
    return session;
  }

 private:
  std::map<int, std::unique_ptr<Session>> sessions_;
  int next_id_ = 1;
};

}  // namespace sessions
