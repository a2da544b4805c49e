// Makes gzip data with zlib, so that tests, benchmarks and the demo packer compress their own
// fixtures. The optional header fields are written exactly as RFC 1952 lays them out; a file
// of several members is the concatenation of several gzipBytes results. Options are set in a
// chain: gzipBytes(data, GzipOptions().withName("a.txt").withHeaderCrc()).
#pragma once

#include <optional>
#include <string>
#include <utility>

struct GzipOptions {
  std::optional<std::string> extra;    // FEXTRA: the field's bytes (its length is added)
  std::optional<std::string> name;     // FNAME: written with its terminating NUL
  std::optional<std::string> comment;  // FCOMMENT: likewise
  bool headerCrc = false;              // FHCRC: the low 16 bits of the header's CRC-32
  int level = 6;                       // zlib's compression level, 0 to 9

  GzipOptions& withExtra(std::string bytes) {
    extra = std::move(bytes);
    return *this;
  }
  GzipOptions& withName(std::string text) {
    name = std::move(text);
    return *this;
  }
  GzipOptions& withComment(std::string text) {
    comment = std::move(text);
    return *this;
  }
  GzipOptions& withHeaderCrc() {
    headerCrc = true;
    return *this;
  }
  GzipOptions& withLevel(int value) {
    level = value;
    return *this;
  }
};

// One gzip member holding data.
std::string gzipBytes(const std::string& data, const GzipOptions& options = {});
// The raw deflate stream of data (no header or trailer), as it sits inside a member.
std::string deflateRaw(const std::string& data, int level = 6);
