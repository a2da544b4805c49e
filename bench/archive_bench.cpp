// Reading archive entries, each figure beside its reference measured in the same run: a plain
// entry (directory and tar) beside fread of the same file, a compressed entry beside zlib's own
// inflate of the same gzip file. Fixtures are made once in a temporary directory.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "resources/archive.h"
#include "resources/game_archive.h"
#include "support/gzip_builder.h"
#include "support/tar_builder.h"

namespace {

constexpr size_t kEntrySize = 4 << 20;
constexpr int kChunk = 65536;

// Text-like bytes that compress about as well as scenario files and XML documents do.
std::string sampleBytes() {
  static const char* words[] = {
      "lantern ", "river ",   "<Layer name=\"bg\"/>\n", "the ", "of ", "quiet ", "\n", "stone ",
      "a ",       "morning, "};
  std::string text;
  unsigned seed = 1;
  while (text.size() < kEntrySize) {
    seed = seed * 1103515245u + 12345u;
    text += words[(seed >> 16) % 10];
  }
  text.resize(kEntrySize);
  return text;
}

void writeBytes(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

struct Fixture {
  std::string directory;
  Archive* plainArchive;
  Archive* tarArchive;
};

const Fixture& fixture() {
  static Fixture made = [] {
    char pattern[] = "/tmp/tirnel-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    std::string root = pattern;
    std::string data = sampleBytes();
    std::string packed = gzipBytes(data);
    mkdir((root + "/ga").c_str(), 0755);
    writeBytes(root + "/ga/plain", data);
    writeBytes(root + "/ga/packed", packed);
    writeBytes(root + "/ta", makeTar({TarMember("plain", data)}));
    return Fixture{root, openGameArchive((root + "/ga").c_str()),
                   openGameArchive((root + "/ta").c_str())};
  }();
  return made;
}

void readEntry(benchmark::State& state, Archive* archive, const char* name) {
  std::vector<char> buffer(kChunk);
  for (auto _ : state) {
    if (archiveOpenEntry(archive, name) != ArchiveOk) {
      state.SkipWithError("cannot open the entry");
      return;
    }
    size_t total = 0;
    for (int got; (got = archiveRead(archive, buffer.data(), 1, kChunk)) > 0;) total += got;
    archiveCloseEntry(archive);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntrySize);
}

void BM_PlainDirectoryEntry(benchmark::State& state) {
  readEntry(state, fixture().plainArchive, "plain");
}

void BM_PlainTarEntry(benchmark::State& state) { readEntry(state, fixture().tarArchive, "plain"); }

void BM_CompressedEntry(benchmark::State& state) {
  readEntry(state, fixture().plainArchive, "packed");
}

void BM_ReferenceFread(benchmark::State& state) {
  std::string path = fixture().directory + "/ga/plain";
  std::vector<char> buffer(kChunk);
  for (auto _ : state) {
    FILE* file = std::fopen(path.c_str(), "rb");
    size_t total = 0;
    for (size_t got; (got = std::fread(buffer.data(), 1, kChunk, file)) > 0;) total += got;
    std::fclose(file);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntrySize);
}

// zlib decoding the same gzip file itself: fread pieces in, a 64 KiB window out. Like the
// engine it inflates the raw deflate data after the 10-byte header and checks no CRC.
void BM_ReferenceZlibInflate(benchmark::State& state) {
  std::string path = fixture().directory + "/ga/packed";
  std::vector<unsigned char> input(16384), output(kChunk);
  for (auto _ : state) {
    FILE* file = std::fopen(path.c_str(), "rb");
    std::fseek(file, 10, SEEK_SET);
    z_stream stream = {};
    inflateInit2(&stream, -MAX_WBITS);
    size_t total = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
      if (stream.avail_in == 0) {
        stream.avail_in = static_cast<uInt>(std::fread(input.data(), 1, input.size(), file));
        stream.next_in = input.data();
        if (stream.avail_in == 0) break;
      }
      stream.next_out = output.data();
      stream.avail_out = kChunk;
      result = inflate(&stream, Z_NO_FLUSH);
      if (result != Z_OK && result != Z_STREAM_END) break;
      total += kChunk - stream.avail_out;
    }
    inflateEnd(&stream);
    std::fclose(file);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntrySize);
}

}  // namespace

BENCHMARK(BM_ReferenceFread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDirectoryEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTarEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceZlibInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressedEntry)->Unit(benchmark::kMillisecond);
