#pragma once

// The machine's OpenBLAS sgemm rate, the bound the prefill and encoder
// figures are measured against. For benchmarks that link BLAS.

#include "BenchSupport.h"

#include <algorithm>
#include <cblas.h>
#include <vector>

namespace kr::bench {

// GFLOP/s of C (m x n) = A (m x k) times B (n x k) transposed, the layout of a
// linear layer's product; best of twelve, with the library on `threads`
// threads (a process-wide setting that it leaves so).
inline double sgemmGflops(int threads, int m, int n, int k) {
    openblas_set_num_threads(threads);
    std::vector<float> a(static_cast<std::size_t>(m) * k, 0.5f),
        b(static_cast<std::size_t>(n) * k, 0.25f), c(static_cast<std::size_t>(m) * n);
    double best = 0.0;
    for (int round = 0; round < 12; ++round) {
        const auto start = Clock::now();
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, m, n, k, 1.0f, a.data(), k, b.data(),
                    k, 0.0f, c.data(), n);
        best = std::max(best, 2.0 * m * n * k / secondsSince(start) / 1e9);
    }
    return best;
}

} // namespace kr::bench
