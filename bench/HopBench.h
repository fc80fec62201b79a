#pragma once

// The FFT floor and the whole hop, per tracking mode (HopBench.cpp).
void registerHopBenchmarks();
