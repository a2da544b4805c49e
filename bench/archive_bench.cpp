// Reading archive entries, each figure beside its reference measured in the same run: a plain
// entry (directory and tar) beside fread of the same file, a compressed entry beside zlib's own
// inflate of the same gzip file with 64 KiB buffers. Finding an entry by name is measured in
// tar files of 100, 10,000 and 100,000 members, each size the reference of the others, beside
// a comparison of every name in order; opening a tar file of 10,000 members beside reading
// the whole file once with fread. Fixtures are made once in a temporary directory.
//
// Opening hostile archives, each beside the least the same run can do with the same files: a
// sparse tar file of 4 GiB of zeros, a tar file of a million empty members beside reading its
// first 128 MiB (the headers the bound on members lets the pass take) with fread, and a folder
// of a million empty files beside listing its names with readdir. Each reports the memory the
// open archive holds (malloc's bytes in use while it is open, mapped blocks included) and the
// entries it kept.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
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

void removeBenchDirectory();

// The fixtures' directory, removed again when the program ends (the tar files of many members
// take some 70 MB). The removal is registered once the name is made, so that it runs before
// the name is destroyed.
const std::string& benchDirectory() {
  static const std::string root = [] {
    char pattern[] = "/tmp/tirnel-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    return std::string(pattern);
  }();
  static const int registered = std::atexit(removeBenchDirectory);
  (void)registered;
  return root;
}

void removeBenchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(benchDirectory(), ignored);
}

// Writes the bytes to a file of the fixtures' directory and returns its path.
std::string benchFile(const std::string& name, const std::string& bytes) {
  std::string path = benchDirectory() + "/" + name;
  writeBytes(path, bytes);
  return path;
}

const Fixture& fixture() {
  static Fixture made = [] {
    std::string root = benchDirectory();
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

// zlib decoding the same gzip file itself: 64 KiB fread pieces in, a 64 KiB window out. Like the
// engine it inflates the raw deflate data after the 10-byte header and checks no CRC.
void BM_ReferenceZlibInflate(benchmark::State& state) {
  std::string path = fixture().directory + "/ga/packed";
  std::vector<unsigned char> input(kChunk), output(kChunk);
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

// ---- Many members ----

unsigned nextRandom(unsigned* seed) {
  *seed = *seed * 1103515245u + 12345u;
  return *seed >> 16;
}

// Names as a game's image archive has them: a folder per chapter, a numbered file in each.
std::string memberName(int i) {
  return "chapter" + std::to_string(i % 12) + "/image" + std::to_string(i) + ".png";
}

// A tar file of count members under memberName, each with up to dataLimit bytes of data (a
// data limit of 0 makes every member empty), and every member name once in a shuffled order,
// the names side by side in one block so that walking them costs the look-ups no misses.
struct ManyMembers {
  std::string path;
  std::string shuffled;  // the names, each ended by a NUL
  std::vector<size_t> starts;
};

const ManyMembers& manyMembers(int count, int dataLimit) {
  static std::map<std::pair<int, int>, ManyMembers> made;
  auto found = made.find({count, dataLimit});
  if (found != made.end()) return found->second;
  std::vector<TarMember> members;
  std::vector<int> order;
  unsigned seed = 7;
  for (int i = 0; i < count; ++i) {
    size_t size = dataLimit > 0 ? nextRandom(&seed) % dataLimit : 0;
    members.emplace_back(memberName(i), std::string(size, 'd'));
    order.push_back(i);
  }
  for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[nextRandom(&seed) % i]);
  ManyMembers many;
  for (int i : order) {
    many.starts.push_back(many.shuffled.size());
    many.shuffled += memberName(i) + '\0';
  }
  many.path = benchFile("many-" + std::to_string(count) + "-" + std::to_string(dataLimit),
                        makeTar(members));
  return made.emplace(std::make_pair(count, dataLimit), std::move(many)).first->second;
}

// The names of 64 members spread evenly over an archive of count members.
std::vector<std::string> spreadNames(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < 64; ++i) names.push_back(memberName(static_cast<int>(1LL * i * count / 64)));
  return names;
}

Archive* openMany(benchmark::State& state) {
  const ManyMembers& many = manyMembers(static_cast<int>(state.range(0)), 0);
  Archive* archive = openGameArchive(many.path.c_str());
  if (!archive || archiveEntryCount(archive) != state.range(0)) {
    state.SkipWithError("cannot open the tar file");
    archiveDestroy(archive);
    return nullptr;
  }
  return archive;
}

// The cost of a look-up itself: 64 names spread over the archive, found in turn, so that what
// they touch stays in the cache whatever the archive's size.
void BM_FindEntry(benchmark::State& state) {
  Archive* archive = openMany(state);
  if (!archive) return;
  std::vector<std::string> names = spreadNames(static_cast<int>(state.range(0)));
  size_t next = 0;
  for (auto _ : state) {
    int index = archiveFindEntry(archive, names[next].c_str());
    benchmark::DoNotOptimize(index);
    next = (next + 1) % names.size();
  }
  archiveDestroy(archive);
}

// The reference: the same look-ups as a comparison of every member's name in order.
void BM_ReferenceCompareInOrder(benchmark::State& state) {
  std::vector<std::string> inOrder;
  for (int i = 0; i < state.range(0); ++i) inOrder.push_back(memberName(i));
  std::vector<std::string> names = spreadNames(static_cast<int>(state.range(0)));
  size_t next = 0;
  for (auto _ : state) {
    const std::string& name = names[next];
    int index = -1;
    for (size_t i = 0; i < inOrder.size(); ++i) {
      if (inOrder[i] == name) {
        index = static_cast<int>(i);
        break;
      }
    }
    benchmark::DoNotOptimize(index);
    next = (next + 1) % names.size();
  }
}

// Every member once, in a shuffled order: in a large archive each look-up then also waits for
// memory that no earlier look-up brought into the cache.
void BM_FindEntryShuffled(benchmark::State& state) {
  Archive* archive = openMany(state);
  if (!archive) return;
  const ManyMembers& many = manyMembers(static_cast<int>(state.range(0)), 0);
  size_t next = 0;
  for (auto _ : state) {
    int index = archiveFindEntry(archive, many.shuffled.data() + many.starts[next]);
    benchmark::DoNotOptimize(index);
    if (++next == many.starts.size()) next = 0;
  }
  archiveDestroy(archive);
}

// Opening (and destroying) a tar file of members with up to 2 KiB of data each.
void BM_OpenTar(benchmark::State& state) {
  const ManyMembers& many = manyMembers(static_cast<int>(state.range(0)), 2048);
  for (auto _ : state) {
    Archive* archive = openGameArchive(many.path.c_str());
    bool whole = archiveEntryCount(archive) == state.range(0);
    archiveDestroy(archive);
    if (!whole) {
      state.SkipWithError("the tar file lost members");
      return;
    }
  }
}

// The reference: reading the same file once from start to end with fread in 64 KiB pieces.
void BM_ReferenceFreadTar(benchmark::State& state) {
  const ManyMembers& many = manyMembers(static_cast<int>(state.range(0)), 2048);
  std::vector<char> buffer(kChunk);
  for (auto _ : state) {
    FILE* file = std::fopen(many.path.c_str(), "rb");
    size_t total = 0;
    for (size_t got; (got = std::fread(buffer.data(), 1, kChunk, file)) > 0;) total += got;
    std::fclose(file);
    benchmark::DoNotOptimize(total);
  }
}

// ---- Hostile archives ----

constexpr int kMillion = 1000000;

// A tar file of 4 GiB that holds nothing but zeros, as ftruncate makes it: no disk is used.
const std::string& sparseTar() {
  static const std::string path = [] {
    std::string made = benchDirectory() + "/sparse-ma";
    int fd = open(made.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ftruncate(fd, 4LL << 30) != 0) std::abort();
    close(fd);
    return made;
  }();
  return path;
}

// A tar file of a million empty members, written header by header (512 MB).
const std::string& millionMemberTar() {
  static const std::string path = [] {
    std::string made = benchDirectory() + "/million-members";
    std::string header = makeTar({TarMember("m", "")}, TarOptions{false, 0});
    FILE* file = std::fopen(made.c_str(), "wb");
    if (!file) std::abort();
    for (int i = 0; i < kMillion; ++i) {
      std::string name = "voice/v" + std::to_string(i) + ".ogg";
      std::memset(header.data(), 0, 100);
      std::memcpy(header.data(), name.data(), name.size());
      std::fwrite(header.data(), 1, header.size(), file);
    }
    std::fclose(file);
    return made;
  }();
  return path;
}

// A folder of a million empty files.
const std::string& millionFileFolder() {
  static const std::string path = [] {
    std::string made = benchDirectory() + "/sa";
    mkdir(made.c_str(), 0755);
    int dir = open(made.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir < 0) std::abort();
    for (int i = 0; i < kMillion; ++i) {
      std::string name = "s" + std::to_string(i) + ".ogg";
      int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT, 0644);
      if (fd < 0) std::abort();
      close(fd);
    }
    close(dir);
    return made;
  }();
  return path;
}

// malloc's bytes in use, the large blocks it maps apart included.
long long heapInUse() {
  struct mallinfo2 info = mallinfo2();
  return static_cast<long long>(info.uordblks) + static_cast<long long>(info.hblkhd);
}

// Opening and destroying the archive, with what the open archive holds as counters.
void openHostile(benchmark::State& state, const std::string& path) {
  long long held = 0;
  int entries = 0;
  for (auto _ : state) {
    long long before = heapInUse();
    Archive* archive = openGameArchive(path.c_str());
    held = heapInUse() - before;
    entries = archiveEntryCount(archive);
    archiveDestroy(archive);
  }
  state.counters["entries"] = entries;
  state.counters["heldMiB"] = static_cast<double>(held) / (1 << 20);
}

void BM_OpenSparseTar4GiB(benchmark::State& state) { openHostile(state, sparseTar()); }

void BM_OpenTarOfAMillionMembers(benchmark::State& state) {
  openHostile(state, millionMemberTar());
}

void BM_OpenFolderOfAMillionFiles(benchmark::State& state) {
  openHostile(state, millionFileFolder());
}

// The reference: the first range(0) MiB of the million-member tar file read with fread.
void BM_ReferenceFreadTarHeaders(benchmark::State& state) {
  const std::string& path = millionMemberTar();
  std::vector<char> buffer(kChunk);
  const size_t wanted = static_cast<size_t>(state.range(0)) << 20;
  for (auto _ : state) {
    FILE* file = std::fopen(path.c_str(), "rb");
    size_t total = 0;
    for (size_t got; total < wanted && (got = std::fread(buffer.data(), 1, kChunk, file)) > 0;) {
      total += got;
    }
    std::fclose(file);
    benchmark::DoNotOptimize(total);
  }
}

// The reference: the names of the million-file folder, listed with readdir and nothing else.
void BM_ReferenceReaddirMillionFiles(benchmark::State& state) {
  const std::string& path = millionFileFolder();
  for (auto _ : state) {
    DIR* dir = opendir(path.c_str());
    int count = 0;
    while (readdir(dir)) ++count;
    closedir(dir);
    benchmark::DoNotOptimize(count);
  }
}

}  // namespace

BENCHMARK(BM_OpenSparseTar4GiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceFreadTarHeaders)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTarOfAMillionMembers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceReaddirMillionFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFolderOfAMillionFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindEntry)->Arg(100)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ReferenceCompareInOrder)->Arg(100)->Arg(10000)->Arg(100000);
BENCHMARK(BM_FindEntryShuffled)->Arg(100)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ReferenceFreadTar)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTar)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceFread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDirectoryEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTarEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceZlibInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressedEntry)->Unit(benchmark::kMillisecond);
