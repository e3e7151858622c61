// Micro-benchmarks in pairs: every fast path of the conversion against the
// slow path it replaces, on the same input. Run with
//   build/bench/bench/ncabs_micro_bench --benchmark_repetitions=5
// and compare the medians of each pair.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "conversion/body_pass.h"
#include "conversion/line_facts.h"
#include "program_text.h"
#include "text/output_stream.h"
#include "words/number_text.h"
#include "words/render.h"
#include "words/word_format.h"

using namespace ncabs;

namespace {

// Words as the benchmark program writes them, each followed by a line end
// and slack, as in a line buffer.
const std::vector<std::string> kWords = {"X1.234", "Y-0.5", "Z12500",  "I-1.05",   "J0.037",
                                         "X424",   "Y3458", "Z-0.483", "X123.456", "Y-2."};

// Numbers as typed at the start prompts.
const std::vector<std::string> kTypedNumbers = {"1.23456789", "-12345.6789", "123456789",      "50.",   "0", "1e3",
                                                "1.e3",       "-2.5E-2",     "12345678901234", "0.1235"};

const std::vector<double> kValues = {1.234, -0.5, 12.5, -1.05, 0.037, 124.3, -3458.125, 0.1235, 2.9995, 10.0};

// The benchmark program (4 MB), generated once.
const std::string& program() {
    static std::string text;
    if (text.empty()) {
        std::string pending;
        ncabs_bench::make_program_text(4000000, pending, [](std::string& s) {
            text += s;
            s.clear();
        });
        text += pending;
    }
    return text;
}

// --- Reading the number after a word letter --------------------------------

// The exact reading the fast ones replace: the number text, then its
// correctly rounded value by the standard conversion, then the rule.
const char* read_word_number_exactly(const char* letter, const char* line_end, double& value) {
    NumberText text;
    const char* after = scan_number_text(letter, line_end, text);
    value = detail::text_value_slowly(text.begin, text.end);
    if (std::memchr(text.begin, '.', static_cast<std::size_t>(text.end - text.begin)) == nullptr) value /= 1000.0;
    return after;
}

enum class Reading { Common, Fallback, Exact };

template <Reading kReading>
void read_numbers(benchmark::State& state) {
    std::vector<std::string> padded;
    for (const std::string& w : kWords) padded.push_back(w + "\n" + std::string(kBlockSlack, 'x'));
    for (auto _ : state) {
        for (std::size_t i = 0; i < padded.size(); ++i) {
            const char* letter = padded[i].data();
            const char* line_end = letter + kWords[i].size();
            double value = 0.0;
            const char* after = nullptr;
            if constexpr (kReading == Reading::Common) {
                after = read_word_number(letter, line_end, value);
            } else if constexpr (kReading == Reading::Fallback) {
                after = detail::read_word_number_slowly(letter, line_end, value);
            } else {
                after = read_word_number_exactly(letter, line_end, value);
            }
            benchmark::DoNotOptimize(after);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(kWords.size()));
}
// The common reading, the reading it falls back to (the number text, then
// its value), and the exact one.
void BM_ReadWordNumber(benchmark::State& state) {
    read_numbers<Reading::Common>(state);
}
void BM_ReadWordNumberSlowly(benchmark::State& state) {
    read_numbers<Reading::Fallback>(state);
}
void BM_ReadWordNumberExactly(benchmark::State& state) {
    read_numbers<Reading::Exact>(state);
}
BENCHMARK(BM_ReadWordNumber);
BENCHMARK(BM_ReadWordNumberSlowly);
BENCHMARK(BM_ReadWordNumberExactly);

template <double (*Value)(const char*, const char*)>
void values_of(benchmark::State& state, const std::vector<std::string>& texts) {
    for (auto _ : state) {
        for (const std::string& t : texts) benchmark::DoNotOptimize(Value(t.data(), t.data() + t.size()));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(texts.size()));
}
void BM_TextValue(benchmark::State& state) {
    values_of<text_value>(state, kTypedNumbers);
}
void BM_TextValueSlowly(benchmark::State& state) {
    values_of<detail::text_value_slowly>(state, kTypedNumbers);
}
BENCHMARK(BM_TextValue);
BENCHMARK(BM_TextValueSlowly);

// --- Writing values ----------------------------------------------------------

template <std::size_t (*Render)(double, int, char*)>
void render_values(benchmark::State& state) {
    int decimals = static_cast<int>(state.range(0));
    char buf[kRenderedCapacity];
    for (auto _ : state) {
        for (double v : kValues) benchmark::DoNotOptimize(Render(v, decimals, buf));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(kValues.size()));
}
void BM_RenderFixed(benchmark::State& state) {
    render_values<render_fixed>(state);
}
void BM_RenderFixedSlowly(benchmark::State& state) {
    render_values<render_fixed_slowly>(state);
}
BENCHMARK(BM_RenderFixed)->Arg(3)->Arg(0);
BENCHMARK(BM_RenderFixedSlowly)->Arg(3)->Arg(0);

template <std::uint64_t (*Thousandths)(double)>
void thousandths_of(benchmark::State& state) {
    for (auto _ : state) {
        for (double v : kValues) benchmark::DoNotOptimize(Thousandths(v < 0 ? -v : v));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(kValues.size()));
}
void BM_RuleThousandths(benchmark::State& state) {
    thousandths_of<rule_thousandths>(state);
}
void BM_RuleThousandthsSlowly(benchmark::State& state) {
    thousandths_of<detail::rule_thousandths_slowly>(state);
}
BENCHMARK(BM_RuleThousandths);
BENCHMARK(BM_RuleThousandthsSlowly);

template <char* (*Write)(char*, char, double)>
void write_words(benchmark::State& state) {
    char buf[kWordRoom * 10];
    for (auto _ : state) {
        char* q = buf;
        for (double v : kValues) q = Write(q, 'X', v);
        benchmark::DoNotOptimize(q);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(kValues.size()));
}
void BM_WriteAxisWord(benchmark::State& state) {
    write_words<write_axis_word>(state);
}
void BM_WriteAxisWordSlowly(benchmark::State& state) {
    write_words<detail::write_axis_word_slowly>(state);
}
void BM_WriteArcWord(benchmark::State& state) {
    write_words<write_arc_word>(state);
}
void BM_WriteArcWordSlowly(benchmark::State& state) {
    write_words<detail::write_arc_word_slowly>(state);
}
BENCHMARK(BM_WriteAxisWord);
BENCHMARK(BM_WriteAxisWordSlowly);
BENCHMARK(BM_WriteArcWord);
BENCHMARK(BM_WriteArcWordSlowly);

// --- Lines -------------------------------------------------------------------

template <LineFacts (*Scan)(const char*, std::size_t)>
void facts_of_lines(benchmark::State& state) {
    const std::string& text = program();
    for (auto _ : state) {
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at) + 1;
            benchmark::DoNotOptimize(Scan(text.data() + at, end - at));
            at = end;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}
void BM_ScanLineFacts(benchmark::State& state) {
    facts_of_lines<scan_line_facts>(state);
}
void BM_ScanLineFactsSlowly(benchmark::State& state) {
    facts_of_lines<scan_line_facts_slowly>(state);
}
BENCHMARK(BM_ScanLineFacts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanLineFactsSlowly)->Unit(benchmark::kMillisecond);

// Reading the program's lines: as views into the input block, or copied
// character by character into the line's storage.
template <bool (*Read)(InputStream&, LineBuffer&)>
void read_lines(benchmark::State& state) {
    std::string text = program();
    auto in = std::make_unique<InputStream>();
    auto line = std::make_unique<LineBuffer>();
    for (auto _ : state) {
        std::FILE* file = fmemopen(text.data(), text.size(), "rb");
        attach_input(*in, file);
        while (Read(*in, *line)) benchmark::DoNotOptimize(line->text);
        std::fclose(file);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}
void BM_ReadInputLine(benchmark::State& state) {
    read_lines<read_input_line>(state);
}
void BM_ReadInputLineSlowly(benchmark::State& state) {
    read_lines<detail::read_input_line_slowly>(state);
}
BENCHMARK(BM_ReadInputLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadInputLineSlowly)->Unit(benchmark::kMillisecond);

// Copying the plain runs between words, of the lengths the program holds:
// one wide copy into the slack, against a copy of the exact length.
template <bool kWide>
void copy_runs(benchmark::State& state) {
    const std::size_t lengths[] = {1, 1, 4, 1, 5, 1, 1, 8, 2, 1, 13, 1};
    std::string text(4096, 'N');
    char to[4096 + kBlockSlack];
    for (auto _ : state) {
        char* w = to;
        const char* from = text.data();
        for (int round = 0; round < 64; ++round) {
            for (std::size_t n : lengths) {
                if constexpr (kWide) {
                    w = copy_run(w, from, n);
                } else {
                    std::memcpy(w, from, n);
                    w += n;
                }
                from += n;
            }
            benchmark::DoNotOptimize(w);
            w = to;
            from = text.data();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 64 * static_cast<long>(std::size(lengths)));
}
void BM_CopyRun(benchmark::State& state) {
    copy_runs<true>(state);
}
void BM_CopyRunExactly(benchmark::State& state) {
    copy_runs<false>(state);
}
BENCHMARK(BM_CopyRun);
BENCHMARK(BM_CopyRunExactly);

// The body pass over the benchmark program, read from memory and written
// nowhere: the conversion's own cost, without the file system's. As built
// (the walk in the input block first), and every line by the full route.
template <void (*Pass)(RunFiles&, LineBuffer&, ConversionState&)>
void body_pass(benchmark::State& state) {
    std::string text = program();
    auto files = std::make_unique<RunFiles>();
    auto line = std::make_unique<LineBuffer>();
    for (auto _ : state) {
        std::FILE* in = fmemopen(text.data(), text.size(), "rb");
        attach_input(files->input, in);
        attach_output(files->output, nullptr);  // flushing discards
        ConversionState conversion;
        conversion.mode = InputMode::Incremental;
        Pass(*files, *line, conversion);
        benchmark::DoNotOptimize(conversion);
        std::fclose(in);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}
void BM_BodyPass(benchmark::State& state) {
    body_pass<run_body_pass>(state);
}
void BM_BodyPassLineByLine(benchmark::State& state) {
    body_pass<run_body_pass_line_by_line>(state);
}
BENCHMARK(BM_BodyPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BodyPassLineByLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
