/*
 * Google Benchmark timings of money formatting: one currency with an amount that keeps changing,
 * and four currency codes taken in turn.
 */
#include "core/utils/currency_formatter.h"

#include <benchmark/benchmark.h>

// Per-call cost of formatting money once each currency's formatter is cached.
static void BM_FormatRupees(benchmark::State &state)
{
    double amount = 123456.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CurrencyFormatter::format(amount));
        // Each iteration formats a slightly different amount, so no two calls get the same input.
        amount += 0.01;
    }
}
BENCHMARK(BM_FormatRupees);

static void BM_FormatMixedCurrencies(benchmark::State &state)
{
    const QString codes[] = {QStringLiteral("INR"), QStringLiteral("USD"), QStringLiteral("JPY"), QStringLiteral("KWD")};
    int i = 0;
    for (auto _ : state) {
        // `i & 3` cycles indexes 0 to 3, so every fourth call repeats a currency while the amount
        // rises by one.
        benchmark::DoNotOptimize(CurrencyFormatter::format(1234.5 + i, codes[i & 3]));
        ++i;
    }
}
BENCHMARK(BM_FormatMixedCurrencies);

BENCHMARK_MAIN();
