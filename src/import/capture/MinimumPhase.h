#pragma once

#include <complex>
#include <vector>

/**
    Direct (not fast) discrete Fourier transforms with their twiddle tables, the minimum-phase
    spectrum by the real cepstrum, minimum-phase FIR filters of a given length and the correction
    the post FIR design applies. Single precision, sums in index order, as the device's tools do.
*/
class MinimumPhase
{
public:
    using Complex = std::complex<float>;

    struct Twiddles
    {
        std::vector<float> sinTable;
        std::vector<float> cosTable;
    };

    /** sin and cos of i x 2 pi / n for i below n / 2, the negated values in the upper half (n even). */
    static Twiddles dftTwiddles (int n);

    /** X[k] = sum x[n] e^(-j 2 pi k n / N), unscaled. */
    static void forwardDftOfReal (const float* x, Complex* out, int n, const Twiddles& tables);
    static void forwardDftComplex (const Complex* x, Complex* out, int n, const Twiddles& tables);
    /** X[k] = (1 / N) sum x[n] e^(+j 2 pi k n / N). */
    static void inverseDftOfReal (const float* x, Complex* out, int n, const Twiddles& tables);
    /** x[n] = (1 / N) Re sum X[k] e^(+j 2 pi k n / N). */
    static void inverseDftReal (const Complex* x, float* out, int n, const Twiddles& tables);

    /** The minimum-phase spectrum of n magnitudes (the full spectrum), floored at -100 dB. */
    static void minimumPhaseSpectrum (const float* magnitudes, int n, Complex* out);

    /** Folds a complex cepstrum onto its causal half: bin 0 kept, bins 1 to below n / 2 added to the
        conjugates of their mirrors, bin n / 2 conjugated, the rest zero. */
    static void foldCepstrum (const Complex* cepstrum, int n, Complex* out);

    /** `taps` taps (at most 2a - 2) of the minimum-phase filter of the half spectrum's a magnitudes,
        DC removed, with the energy of the full response. */
    static void minimumPhaseFir (const float* halfSpectrum, int a, int taps, float* out);

    /** Convolves the FIR with the 256-tap minimum-phase filter of the gains (gainCount values on an
        axis from 0 to the Nyquist frequency, mel-smoothed to 256), keeps its length, removes DC. */
    static void applyCorrection (float* fir, const float* gains, const float* axis, int gainCount,
                                 int firLength);
};
