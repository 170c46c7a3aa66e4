/*
 * Accumulates elapsed wall time over repeated start() and stop() pairs. Sums are formed in 64
 * bits, carried into the microsecond range, then narrowed to the stored 32-bit fields.
 */
#include "core/timer.h"

#include <chrono>
#include <cstdio>
#include <ostream>

namespace velmor {

namespace {
int64_t nowMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void normalise(int64_t& sec, int64_t& usec) {
    while (usec < 0) {
        usec += 1000000;
        --sec;
    }
    while (usec >= 1000000) {
        usec -= 1000000;
        ++sec;
    }
}
}  // namespace

void TIMER::start() {
    // Starting a running timer drops its unfinished interval but keeps the accumulated total.
    running = true;
    startedAt = nowMicroseconds();
}

void TIMER::stop() {
    if (!running)
        return;
    running = false;
    int64_t elapsed = nowMicroseconds() - startedAt;
    if (elapsed < 0)
        elapsed = 0;
    // With 1.500000 stored and 2700000 elapsed, s is 3 and u is 1200000, which normalise turns
    // into 4.200000.
    int64_t s = sec + elapsed / 1000000, u = usec + elapsed % 1000000;
    normalise(s, u);
    sec = static_cast<int32_t>(s);
    usec = static_cast<int32_t>(u);
}

TIMER TIMER::operator+(const TIMER& o) const {
    TIMER r = *this;
    r += o;
    return r;
}

TIMER& TIMER::operator+=(const TIMER& o) {
    int64_t s = int64_t(sec) + o.sec, u = int64_t(usec) + o.usec;
    // One carry is enough while both operands are normalised, since their microseconds add up to
    // at most 1999998.
    if (u < 0) {
        u += 1000000;
        --s;
    } else if (u >= 1000000) {
        u -= 1000000;
        ++s;
    }
    sec = static_cast<int32_t>(s);
    usec = static_cast<int32_t>(u);
    return *this;
}

std::ostream& operator<<(std::ostream& out, const TIMER& t) {
    if (t.sec < 0 || t.usec < 0)
        return out << "TIMING ERROR.";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%06d", static_cast<int>(t.sec), static_cast<int>(t.usec));
    return out << buf;
}

}  // namespace velmor
