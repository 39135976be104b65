// A test fixture with a store and one perch set up.
#pragma once

#include <runner/test.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/temp_dir.h"
#include "inbox.h"
#include "store.h"

namespace corvel::testing {

// The identity a test spells out; the text is known to be valid.
inline Identity id(const char* text) {
  return *Identity::parse(text);
}

// A store in a temporary directory with the perch "bird" set up, for tests of the inbox and
// of claims (RUNNER_TEST_F).
struct PerchFixture {
  void set_up() {
    PerchRecord record;
    record.corvel_id = "bird";
    store.setup(bird, record);
  }

  // Commits a message whose id is its body.
  void send(const std::string& from, const std::string& body, bool deferred = false) {
    MessageHeader header;
    header.id = body;
    header.from = from;
    header.deferred = deferred;
    runner::check_eq(commit_message(store, bird, header, body), CommitOutcome::committed,
                     "committing " + body);
  }

  // The ids (here: bodies) of the waiting messages, in order of arrival.
  std::vector<std::string> pending_ids() {
    std::vector<std::string> ids;
    for (const auto& message : pending_messages(perch, warnings)) ids.push_back(message.header.id);
    return ids;
  }

  base::TempDir temp;
  Store store{temp.path() / "corvelery"};
  Identity bird = *Identity::parse("bird");
  PerchPaths perch = store.perch(bird);
  std::ostringstream warnings;
};

}  // namespace corvel::testing
