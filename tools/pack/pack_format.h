// The bytes tirnel-pack writes: ustar headers that carry nothing but the entry's name and
// size (every other field fixed), and gzip members without a time, a name or the host's
// mark, so that an archive's bytes depend only on the files packed into it.
#pragma once

#include <cstddef>
#include <string>

// The tar header's name field; the engine's tar source reads an entry's name from it alone.
constexpr size_t kTarNameBytes = 100;
constexpr size_t kTarBlock = 512;

// True when the data starts with the signature of a format that is compressed already (PNG,
// JPEG, Ogg) or of a gzip member: deflating it again gains nothing, and a gzip member must
// stay as it is, since the engine inflates an entry once.
bool isCompressedAlready(const std::string& data);

// The data as one gzip member: deflate at the highest level, no modification time, no file
// name, the "unknown" operating system, then the CRC-32 and the size. False when zlib fails
// (short memory) or the data is too large for a 32-bit size.
bool makeGzipMember(const std::string& data, std::string* member);

// The header block of a regular file of that name and size: mode 0644, owner and group 0
// without names, time 0. The name must fit the name field (at most kTarNameBytes; a name of
// exactly that length fills the field without a terminating zero).
std::string makeTarHeader(const std::string& name, size_t size);

// The zero bytes that fill an entry of that size up to a whole block.
size_t tarPadding(size_t size);
