#pragma once
// Code lengths and canonical codes for our encoder's Huffman codes.
#include <cstdint>

namespace archive {

// Huffman code lengths for the frequencies, none longer than maxLength.
// Unused symbols get 0. With fewer than two used symbols every length is 0
// (the caller sends such a code as its single symbol).
void BuildCodeLengths(const uint32_t* frequencies, unsigned count, unsigned maxLength, uint8_t* lengths);

// Canonical codes (shorter codes first, within a length in symbol order),
// the order the decoder assigns them in.
void MakeCanonicalCodes(const uint8_t* lengths, unsigned count, uint16_t* codes);

}  // namespace archive
