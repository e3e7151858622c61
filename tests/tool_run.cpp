/*
 * Helpers for end-to-end tests that run the built tools as child processes. TempDir makes a
 * uniquely named folder and removes it with everything inside. run_binary builds one shell command
 * that enters the work folder, feeds standard input from a file or closes it, and sends standard
 * output and standard error to files in a second TempDir. The public wrappers choose the binary
 * and whether the captured text passes through report_text. peak_rss_kib reuses run_tool with a
 * timing prefix.
 */
#include "tool_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace ncabs_test {

TempDir::TempDir() {
    // create_directory returns false when the name exists already, so the loop draws another
    // number; other errors throw.
    std::random_device rd;
    for (;;) {
        path_ = std::filesystem::temp_directory_path() / ("ncabs-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // Owner permissions are restored before removal so that a test that took them away cannot
    // block the cleanup; the error_code forms keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    write_file(path_ / name, bytes);
}

std::string TempDir::read(const std::string& name) const {
    return read_file(path_ / name);
}

bool TempDir::exists(const std::string& name) const {
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling symlink still counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path_ / name, ec));
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        // Each quote becomes '\'': close the quoting, add an escaped quote, reopen; it's becomes
        // 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        // A CR is added before every LF, even one already preceded by CR, so "a\r\n" becomes
        // "a\r\r\n".
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string console_text(const std::string& text) {
    return kToolsOnWindows ? crlf(text) : text;
}

std::string report_text(const std::string& console) {
    if (!kToolsOnWindows) return console;
    std::string text;
    for (std::size_t i = 0; i < console.size(); ++i) {
        // For a CR LF pair the CR is skipped and only the LF is appended below; a lone CR is kept.
        if (console[i] == '\r' && i + 1 < console.size() && console[i + 1] == '\n')
            ++i;
        else if (console[i] == '\n')
            ADD_FAILURE() << "a LF without CR at " << i << " of the console text:\n" << console;
        text += console[i];
    }
    return text;
}

namespace {

ToolRun run_binary(const char* binary, const TempDir& dir, const std::string& args, const Stdin& input,
                   const std::string& prefix) {
    // The run's own files sit in a folder beside the work folder, so that
    // the tool's view of its folder holds only what the test put there.
    TempDir io;
    io.write("stdin", input.bytes);
    // The prefix goes in unquoted, as shell text; " <&-" closes the tool's standard input instead
    // of redirecting it.
    std::string command = "cd " + shell_quote(dir.path().string()) + " && " + prefix + shell_quote(binary) + " " +
                          args + (input.closed ? " <&-" : " < " + shell_quote((io / "stdin").string())) + " > " +
                          shell_quote((io / "stdout").string()) + " 2> " + shell_quote((io / "stderr").string());
    int raw = std::system(command.c_str());
    ToolRun run;
    // A signal death maps to 128 plus the signal number, as shells report it, so SIGKILL gives
    // 137.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    run.console = io.read("stdout");
    run.errors = io.read("stderr");
    return run;
}

}  // namespace

ToolRun run_tool(const TempDir& dir, const std::string& args, const Stdin& input, const std::string& prefix) {
    return run_binary(NCABS_BINARY, dir, args, input, prefix);
}

ToolRun run_check_tool(const TempDir& dir, const std::string& args) {
    // {} is a Stdin with no bytes and not closed, so the tool reads an empty file.
    ToolRun run = run_binary(NCABS_CHECK_BINARY, dir, args, {}, "");
    run.console = report_text(run.console);
    return run;
}

ToolRun run_expand_tool(const TempDir& dir, const std::string& args) {
    ToolRun run = run_binary(NCABS_EXPAND_BINARY, dir, args, {}, "");
    run.console = report_text(run.console);
    return run;
}

ToolRun run_program(const char* binary, const TempDir& dir, const std::string& args) {
    return run_binary(binary, dir, args, {}, "");
}

ToolRun run_check_tool(const TempDir& dir, const std::string& args, const Stdin& input) {
    ToolRun run = run_binary(NCABS_CHECK_BINARY, dir, args, input, "");
    run.console = report_text(run.console);
    // Both streams are read back as reports here, and a bare LF in either fails the test on the
    // Windows build.
    run.errors = report_text(run.errors);
    return run;
}

// Standard output may hold a program's bytes here: only the report on
// standard error is read as text.
ToolRun run_expand_tool(const TempDir& dir, const std::string& args, const Stdin& input) {
    ToolRun run = run_binary(NCABS_EXPAND_BINARY, dir, args, input, "");
    run.errors = report_text(run.errors);
    return run;
}

}  // namespace ncabs_test

namespace ncabs_test {

long peak_rss_kib(const TempDir& dir, const std::string& args) {
    if (!std::filesystem::exists("/usr/bin/time")) return -1;
    TempDir io;
    std::string report = (io / "rss").string();
    // -o sends the figure to a file so that it does not mix with the tool's standard error; %M is
    // the peak resident set in KiB.
    ToolRun run = run_tool(dir, args, {}, "/usr/bin/time -f %M -o " + shell_quote(report) + " ");
    // A failed run also gives -1, so callers cannot tell it from a missing timer.
    if (run.status != 0) return -1;
    return std::atol(read_file(report).c_str());
}

}  // namespace ncabs_test
