#ifndef STORES_OFFLOAD_TRACECOMPRESSION_H
#define STORES_OFFLOAD_TRACECOMPRESSION_H

#include <cstdint>

// The 16-bit compression of offload trace samples: the routines that pack a
// trace of float32 samples into 16-bit integers with a float32 scale factor,
// and unpack it again. Every routine keeps no state, allocates nothing and
// raises no error on any data (bad arguments of the block-form writer aside).
//
// Scaled form (the routines ending in an underscore, every argument by
// address): a trace of n samples is one scale factor s and n 16-bit values
// q = x * s truncated toward zero, read back as q * (1 / s). s = 32766 / peak
// (peak the largest magnitude; 1.0 for an all-zero trace, 3.2766e34 for a
// peak at or below 1.0e-30), carried unrounded in double precision through
// the compression and stored rounded to float32. The twins "withswap" keep
// the values of each pair of positions exchanged (position j holds sample
// j ^ 1, counting from 0): they read or write m = n rounded up to even
// values; the plain routines exactly n.
//
//   float scale;
//   std::vector<int16_t> packed(n + 1);
//   ds_float32toint16_(&scale, packed.data(), samples, &n);
//   ds_int16tofloat32_(&scale, packed.data(), samples, &n);
//
// Compression of a trace that holds a NaN or an infinity: a product that is
// not a number stores 0, one beyond the 16-bit range the nearest bound
// (-32768 or 32767); no other trace meets either case.
//
// Block form (compression_moffld_int16): an area of 16-bit words; the float
// at position p is the float32 in words p and p + 1 (this machine's order).
// The float at 0, h, is the trace's one scale factor when h >= 0 (or NaN),
// with the samples from position 2; when h < 0, w = -h truncated is the
// number of samples per block, nb = (n - 1) / w + 1 blocks have their scale
// factors at 2, 4, ... 2 * nb and their samples from 2 + 2 * nb on, block by
// block. A scale factor at or below 1.0e-20 (or NaN) reads as zeros.

extern "C" {

// Compresses n samples x into q: the scale factor (float32) into *scale.
void ds_float32toint16_(float* scale, int16_t* q, float const* x, int32_t const* n);
void ds_float32toint16withswap_(float* scale, int16_t* q, float const* x, int32_t const* n);
// Decompresses n samples of q into x. The plain routine gives zeros for a
// scale below 1.0e-20 (or NaN), the exchanging one for a scale at or below it.
void ds_int16tofloat32_(float const* scale, int16_t const* q, float* x, int32_t const* n);
void ds_int16tofloat32withswap_(float const* scale, int16_t const* q, float* x, int32_t const* n);

// The block form of n samples. direction >= 1 compresses the values into the
// area (of compression_moffld_int16Tlen(n, samplesPerBlock) 32-bit words);
// samplesPerBlock 0 (or not less than n) makes one block; a negative count,
// or an odd one that makes more than one block (whose pairs would overlap
// the next block's), is fatal. direction <= 0 reads the area, trusting it to
// hold the size its own first float asks for; samplesPerBlock is not used.
// exchanged not 0: the values of each pair of positions stand exchanged.
void compression_moffld_int16(int32_t n, float* values, int32_t exchanged, int16_t* words, int32_t samplesPerBlock,
                              int32_t direction);
// The size of a block-form area in 32-bit words: (n - 1) / 2 + 2, plus the
// number of blocks when there are several. Fatal beyond the int32 range.
int32_t compression_moffld_int16Tlen(int32_t n, int32_t samplesPerBlock);
// The same by address: *result receives the size, which is also returned.
int32_t compression_moffld_int16tlen_(int32_t const* n, int32_t const* samplesPerBlock, int32_t* result);
}

// Reads a block-form area of areaWords 16-bit words into n values, as
// compression_moffld_int16 reads it, never beyond the area: a value or scale
// factor whose position lies outside it reads as 0.0 (an area too short for
// its first float, all zeros).
void compression_moffld_int16read(int32_t n, float* values, int32_t exchanged, int16_t const* words,
                                  int64_t areaWords);

#endif
