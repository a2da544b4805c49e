#!/usr/bin/env python3
"""Writes the seed corpora of the tar and gzip fuzz targets next to this script.

The seeds are small: a few tar files of the shapes the engine must read (plain and
compressed members, zero blocks, "./" names, a GNU long name, a directory member, a cut-off
file) and gzip members with each optional header field, several members, and damage.
"""
import io
import os
import struct
import tarfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT = b"The lantern by the river burned until morning.\n" * 20


def gzip_member(data, flags=0, extra=b"", name=b"", comment=b""):
    header = b"\x1f\x8b\x08" + bytes([flags]) + struct.pack("<I", 1700000000) + b"\x00\x03"
    if flags & 0x04:
        header += struct.pack("<H", len(extra)) + extra
    if flags & 0x08:
        header += name + b"\x00"
    if flags & 0x10:
        header += comment + b"\x00"
    if flags & 0x02:
        header += struct.pack("<H", zlib.crc32(header) & 0xFFFF)
    squeeze = zlib.compressobj(6, zlib.DEFLATED, -15)
    body = squeeze.compress(data) + squeeze.flush()
    return header + body + struct.pack("<II", zlib.crc32(data), len(data) & 0xFFFFFFFF)


def tar_file(members, fmt=tarfile.GNU_FORMAT):
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=fmt) as tar:
        for name, data in members:
            info = tarfile.TarInfo(name)
            if data is None:
                info.type = tarfile.DIRTYPE
                tar.addfile(info)
            else:
                info.size = len(data)
                tar.addfile(info, io.BytesIO(data))
    # Keep two zero blocks at the end instead of padding to a whole 10 KiB record.
    body = out.getvalue().rstrip(b"\x00")
    return body + b"\x00" * (-len(body) % 512 + 1024)


def write(folder, name, data):
    path = os.path.join(HERE, folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


def main():
    plain = tar_file([("start", b"@Good morning.\n"), ("Layers.xml", b"<Layers/>")])
    write("tar_source", "plain.tar", plain)
    write("tar_source", "compressed.tar",
          tar_file([("bg01.png", gzip_member(TEXT)), ("empty", b""), ("s512", b"x" * 512)]))
    write("tar_source", "dotslash.tar", tar_file([("./ta/start", b"@Hi.\n"), ("./ta/", None)]))
    write("tar_source", "longname.tar", tar_file([("images/" + "l" * 120 + ".png", b"long")]))
    write("tar_source", "ustar-prefix.tar",
          tar_file([("deep/" * 30 + "x.png", b"split")], fmt=tarfile.USTAR_FORMAT))
    write("tar_source", "cut.tar", plain[:700])

    write("gzip_layer", "plain.txt", TEXT[:100])
    write("gzip_layer", "member.gz", gzip_member(TEXT))
    write("gzip_layer", "all-fields.gz",
          gzip_member(TEXT, 0x1E, extra=b"AB\x02\x00hi", name=b"start", comment=b"seed"))
    write("gzip_layer", "two-members.gz", gzip_member(b"first") + gzip_member(TEXT))
    write("gzip_layer", "zeros.gz", gzip_member(b"\x00" * 200000))
    member = bytearray(gzip_member(TEXT))
    member[len(member) // 2] ^= 0xFF
    write("gzip_layer", "damaged.gz", bytes(member))
    write("gzip_layer", "signature-only", b"\x1f\x8b")


if __name__ == "__main__":
    main()
