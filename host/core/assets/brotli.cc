/*
 * Wraps the Brotli library for whole buffers in memory: decompression runs the streaming decoder
 * into a growing string, compression is a single call.
 */
#include "brotli.h"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <memory>

namespace kithra {

std::optional<std::string> brotli_decompress(std::span<const uint8_t> compressed) {
  // The unique_ptr frees the decoder on each of the returns below.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::string out;
  // Most files are fonts that Brotli barely shrinks, so start near the compressed size.
  out.resize(compressed.size() + compressed.size() / 2 + 1024);
  size_t avail_in = compressed.size();
  const uint8_t* next_in = compressed.data();
  size_t written = 0;
  for (;;) {
    size_t avail_out = out.size() - written;
    auto* next_out = reinterpret_cast<uint8_t*>(out.data() + written);
    auto rc = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // The decoder lowers avail_out by what it wrote, so the rest of the buffer is filled. Input
    // position lives in next_in and avail_in across rounds, but next_out is taken afresh each time
    // because resize may move the buffer.
    written = out.size() - avail_out;
    if (rc == BROTLI_DECODER_RESULT_SUCCESS) {
      if (avail_in != 0) return std::nullopt;  // trailing garbage
      out.resize(written);
      return out;
    }
    if (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      out.resize(out.size() * 2);
      continue;
    }
    return std::nullopt;  // error, or the stream ended early
  }
}

std::string brotli_compress(std::string_view data, int quality) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
  size_t size = out.size();
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    // An empty result means failure, since even empty input compresses to at least one byte.
    return {};
  }
  out.resize(size);
  return out;
}

}  // namespace kithra
