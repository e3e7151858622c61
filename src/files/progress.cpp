// The progress line: the terminal test is the one difference between the
// systems.

#include "files/progress.h"

#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace ncabs {

namespace {

using Clock = std::chrono::steady_clock;

bool error_stream_is_terminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) == 1;
#endif
}

// A count with a comma between thousands.
void write_count(char* into, std::size_t room, long long count) {
    char digits[32];
    int n = std::snprintf(digits, sizeof digits, "%lld", count);
    std::size_t at = 0;
    for (int i = 0; i < n && at + 1 < room; ++i) {
        if (i > 0 && (n - i) % 3 == 0 && at + 2 < room) into[at++] = ',';
        into[at++] = digits[i];
    }
    into[at] = '\0';
}

// The seconds a run lasts before its line shows: NCABS_PROGRESS_AFTER, or
// about one.
double seconds_before_showing() {
    const char* text = std::getenv("NCABS_PROGRESS_AFTER");
    if (text == nullptr || *text == '\0') return 1.0;
    char* end = nullptr;
    double seconds = std::strtod(text, &end);
    return *end == '\0' && seconds >= 0.0 && seconds < 1e9 ? seconds : 1.0;
}

// The end of a long name: the line fits a terminal of 80 columns.
const char* shown_name(const char* name) {
    std::size_t length = std::strlen(name);
    return length > 32 ? name + length - 32 : name;
}

// Where the input's end is, for the share read; the input is left where it
// was.
void measure_input(Progress& progress, std::FILE* input) {
    progress.input = input;
    long here = std::ftell(input);
    if (here >= 0 && std::fseek(input, 0, SEEK_END) == 0) {
        progress.input_size = std::ftell(input);
        std::fseek(input, here, SEEK_SET);
    }
}

// The percent of the input read. It is read again for a proof: the share is
// of the most read so far.
int share_read(Progress& progress) {
    long long read = std::ftell(progress.input);
    if (read > progress.most_read) progress.most_read = read;
    if (progress.input_size <= 0) return 100;
    int share =
        static_cast<int>(100.0 * static_cast<double>(progress.most_read) / static_cast<double>(progress.input_size));
    return share > 100 ? 100 : share;
}

}  // namespace

void begin_progress(Progress& progress, const char* name, std::FILE* input, const char* counted) {
    progress = Progress{};
    progress.on = error_stream_is_terminal() && input != nullptr;
    if (!progress.on) return;
    progress.name = shown_name(name);
    progress.counted = counted;
    progress.delay =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds_before_showing()));
    measure_input(progress, input);
    progress.began = Clock::now();
    progress.last_shown = progress.began - std::chrono::seconds(1);
}

void begin_filter_progress(Progress& progress, std::FILE* input) {
    progress = Progress{};
    progress.on = std::getenv("AXIS_PROGRESS_BAR") != nullptr && input != nullptr;
    if (!progress.on) return;
    progress.filter = true;
    measure_input(progress, input);
    progress.began = Clock::now();
    progress.last_shown = progress.began;
    progress.last_share = 0;
    std::fputs("FILTER_PROGRESS=0\n", stderr);
    std::fflush(stderr);
}

namespace {

void tell_filter(Progress& progress, Clock::time_point now) {
    // 100 is said once, at the end.
    int share = share_read(progress);
    if (share > 99) share = 99;
    if (share == progress.last_share) return;
    progress.last_share = share;
    progress.last_shown = now;
    std::fprintf(stderr, "FILTER_PROGRESS=%d\n", share);
    std::fflush(stderr);
}

}  // namespace

void tell_progress(Progress& progress, long long count) {
    if (!progress.on || ++progress.calls % 64 != 0) return;
    Clock::time_point now = Clock::now();
    if (progress.filter) {
        if (now - progress.last_shown >= std::chrono::milliseconds(250)) tell_filter(progress, now);
        return;
    }
    if (now - progress.began < progress.delay || now - progress.last_shown < std::chrono::milliseconds(250)) return;
    progress.last_shown = now;
    int share = share_read(progress);
    char counted[40];
    write_count(counted, sizeof counted, count);
    long long seconds = std::chrono::duration_cast<std::chrono::seconds>(now - progress.began).count();
    // Spaces, not a terminal's escape, cover what the line held before:
    // every console understands a carriage return.
    char size[32];
    if (progress.input_size < 1000000)
        std::snprintf(size, sizeof size, "%lld bytes", progress.input_size);
    else
        std::snprintf(size, sizeof size, "%.1f MB", static_cast<double>(progress.input_size) / 1e6);
    int length = std::fprintf(stderr, "\r%s: %d%% of %s read, %s %s, %lld s", progress.name, share, size, counted,
                              progress.counted, seconds) -
                 1;
    if (length < progress.length) std::fprintf(stderr, "%*s", progress.length - length, "");
    progress.length = length;
    std::fflush(stderr);
    progress.shown = true;
}

void end_progress(Progress& progress) {
    if (progress.filter) {
        if (progress.last_share < 100) std::fputs("FILTER_PROGRESS=100\n", stderr);
        progress.last_share = 100;
        std::fflush(stderr);
        return;
    }
    if (!progress.shown) return;
    std::fprintf(stderr, "\r%*s\r", progress.length, "");
    std::fflush(stderr);
    progress.shown = false;
}

}  // namespace ncabs
