// Stage timers.
//
// How it works: a TIMER accumulates the wall time between start() and stop()
// read from a monotonic clock into seconds and microseconds. It prints as
// "<sec>.<usec padded to six digits>", or "TIMING ERROR." when negative.
// TIMER is a plain aggregate, so the timer table is constant-initialised.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace velmor {

class TIMER {
public:
    int32_t sec = 0;
    int32_t usec = 0;  // 0..999999 after normalisation
    bool running = false;
    int64_t startedAt = 0;  // monotonic clock reading at start(), microseconds

    void start();
    // Adds the time since start() and clears `running`; nothing when not
    // running.
    void stop();
    void reset() {
        sec = 0;
        usec = 0;
        running = false;
        startedAt = 0;
    }

    // Sum of two timers (microseconds carried/borrowed); keeps this timer's
    // running flag.
    TIMER operator+(const TIMER& o) const;
    TIMER& operator+=(const TIMER& o);
    // Seconds as a double (for statistics that print rates).
    double seconds() const { return sec + usec / 1e6; }
};

std::ostream& operator<<(std::ostream& out, const TIMER& t);

}  // namespace velmor
