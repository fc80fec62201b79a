#pragma once

// One analysis hop against its FFT floor, per tracking mode and sample rate (HopBench.cpp).
void registerHopBenchmarks();
