#include "driver/output_check.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "driver/interrupt.h"

namespace velmor::driver {

namespace {

// The buffer of standard output (see the header). What a signal handler
// reads is published with relaxed atomic stores after a signal fence, so
// the bytes before `whole` are in place whenever the handler sees it.
class LineOutput final : public std::streambuf {
public:
    LineOutput() : lineBuffered(::isatty(STDOUT_FILENO) == 1) { grow(kInitialCapacity); }

    bool busy() const { return busyNow.load(std::memory_order_relaxed); }
    bool failed() const { return failedErrno != 0; }
    int failure() const { return failedErrno; }

    void writeWholeLinesAtSignal() const {
        const size_t lines = whole.load(std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_acquire);
        const char* text = data.load(std::memory_order_relaxed);
        bool insideLine = writtenInsideLine.load(std::memory_order_relaxed);
        if (lines != 0 && failedErrno == 0 && writeAll(text, lines))
            insideLine = false;
        if (insideLine)
            writeAll("\n", 1);
    }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return append(&ch, 1) ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        return append(s, static_cast<size_t>(n)) ? n : 0;
    }
    int sync() override { return writeOut(used) ? 0 : -1; }

private:
    static constexpr size_t kInitialCapacity = size_t(1) << 16;
    // The buffer grows for a long line up to this size; the rest of a
    // longer line is written as it comes, so the memory of the output does
    // not grow with the size of a model.
    static constexpr size_t kLongestHeldLine = size_t(1) << 22;

    const bool lineBuffered;  // a terminal: each line goes out as it ends
    std::atomic<char*> data{nullptr};
    size_t capacity = 0;
    size_t used = 0;               // bytes held
    std::atomic<size_t> whole{0};  // the held bytes up to the last line end
    std::atomic<bool> busyNow{false};
    std::atomic<bool> writtenInsideLine{false};  // the last byte written is no line end
    int failedErrno = 0;

    static bool writeAll(const char* text, size_t n) {
        while (n != 0) {
            const ssize_t done = ::write(STDOUT_FILENO, text, n);
            if (done < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            text += done;
            n -= static_cast<size_t>(done);
        }
        return true;
    }

    void setBusy(bool busy) {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        busyNow.store(busy, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }

    // Publishes the held length and the whole lines in it.
    void publish(size_t held, size_t lines) {
        std::atomic_signal_fence(std::memory_order_release);
        used = held;
        whole.store(lines, std::memory_order_relaxed);
    }

    void grow(size_t needed) {
        size_t size = capacity == 0 ? kInitialCapacity : capacity;
        while (size < needed)
            size *= 2;
        setBusy(true);
        char* old = data.load(std::memory_order_relaxed);
        char* bigger = new char[size];
        if (used != 0)
            std::memcpy(bigger, old, used);
        std::atomic_signal_fence(std::memory_order_release);
        data.store(bigger, std::memory_order_relaxed);
        capacity = size;
        delete[] old;
        setBusy(false);
        ActOnWaitingSignal();
    }

    // Writes the first `n` held bytes and keeps the rest at the front.
    bool writeOut(size_t n) {
        if (failedErrno != 0)
            return false;
        if (n == 0)
            return true;
        char* text = data.load(std::memory_order_relaxed);
        setBusy(true);
        const bool ok = writeAll(text, n);
        if (ok) {
            writtenInsideLine.store(text[n - 1] != '\n', std::memory_order_relaxed);
            const size_t lines = whole.load(std::memory_order_relaxed);
            std::memmove(text, text + n, used - n);
            publish(used - n, lines > n ? lines - n : 0);
        } else {
            failedErrno = errno != 0 ? errno : EIO;
            publish(0, 0);
        }
        setBusy(false);
        ActOnWaitingSignal();
        return ok;
    }

    bool append(const char* s, size_t n) {
        if (failedErrno != 0)
            return false;
        if (used + n > capacity) {
            if (!writeOut(whole.load(std::memory_order_relaxed)))
                return false;
            // A line too long to hold goes out in pieces.
            if (used + n > capacity && capacity >= kLongestHeldLine && !writeOut(used))
                return false;
            if (used + n > capacity)
                grow(used + n);
        }
        char* text = data.load(std::memory_order_relaxed);
        std::memcpy(text + used, s, n);
        const void* end = n != 0 ? ::memrchr(s, '\n', n) : nullptr;
        const size_t lines = end != nullptr
                                 ? used + static_cast<size_t>(static_cast<const char*>(end) - s) + 1
                                 : whole.load(std::memory_order_relaxed);
        publish(used + n, lines);
        return !lineBuffered || end == nullptr || writeOut(lines);
    }
};

// The process's standard output, not a record of one run: it is installed
// before the argument pass and outlives the pipeline, and the signal
// handler (through WriteWholeLinesAtSignal) and the new-handler (through
// CheckOutputAtEnd) reach it, neither of which takes an argument.
LineOutput* gLineOutput = nullptr;

// Whether a write of standard output was lost, and whether that was said:
// the new-handler's end of the run checks the output too (CheckOutputAtEnd),
// so the note is the process's like the buffer.
bool gLost = false;
int gLostErrno = 0;  // 0 when the failing write left no error number
bool gReported = false;

}  // namespace

void InstallLineOutput() {
    if (gLineOutput != nullptr)
        return;
    std::fflush(stdout);
    // Never destroyed: std::cout writes through it until the process ends.
    gLineOutput = new LineOutput();
    std::cout.rdbuf(gLineOutput);
}

bool OutputBusy() { return gLineOutput != nullptr && gLineOutput->busy(); }

void WriteWholeLinesAtSignal() {
    if (gLineOutput != nullptr)
        gLineOutput->writeWholeLinesAtSignal();
}

bool OutputLost() {
    if (gLost)
        return true;
    const bool bufferFailed = gLineOutput != nullptr && gLineOutput->failed();
    if (!bufferFailed && !std::cout.fail() && std::ferror(stdout) == 0)
        return false;
    gLost = true;
    gLostErrno = bufferFailed ? gLineOutput->failure() : errno;
    return true;
}

bool FlushOutput() {
    // A flush retries what is still buffered, so a failure met here leaves
    // its own error number even when an earlier write failed unnoticed.
    errno = 0;
    std::cout.flush();
    std::fflush(stdout);
    return !OutputLost();
}

int CheckOutputAtEnd(int code) {
    if (FlushOutput())
        return code;
    if (!gReported) {
        gReported = true;
        std::cerr << "Error: the output could not be written";
        if (gLostErrno != 0)
            std::cerr << " (" << std::strerror(gLostErrno) << ')';
        std::cerr << '.' << std::endl;
    }
    return code == 0 ? kExitOutputLost : code;
}

}  // namespace velmor::driver
