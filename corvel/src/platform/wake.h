// Wake-ups between corvel processes: a loopback datagram socket that a sender pokes.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <utility>

#include "base/owned_handle.h"

namespace corvel {

// The receiving end of wake-ups: a datagram socket on the loopback interface. A wake-up carries
// no data; it only tells the owner to look at its inbox again, so a stray datagram is harmless.
class WakeListener {
 public:
  // Binds to an ephemeral loopback port. Throws std::system_error on failure.
  static WakeListener open();

  WakeListener(WakeListener&& other) noexcept = default;
  WakeListener& operator=(WakeListener&& other) noexcept = default;

  // The port that senders address.
  std::uint16_t port() const { return port_; }

  enum class Outcome { woken, timed_out, interrupted };

  // Sleeps until a wake-up arrives, the timeout passes or a signal interrupts the wait. All
  // wake-ups queued so far are consumed. Throws std::system_error on failure.
  Outcome wait(std::chrono::milliseconds timeout);

 private:
  WakeListener(base::OwnedHandle socket, std::uint16_t port)
      : socket_(std::move(socket)), port_(port) {}

  base::OwnedHandle socket_;
  std::uint16_t port_;
};

// Sends one wake-up to each loopback port. Best effort: a port that nobody listens on any more
// is simply skipped.
void send_wakes(std::span<const std::uint16_t> ports) noexcept;

}  // namespace corvel
