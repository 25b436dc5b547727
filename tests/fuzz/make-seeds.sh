#!/usr/bin/env bash
# Remakes the seed inputs of the JPEG fuzz targets from the program's own pictures and the
# decoder's test fixtures: small (a few kB), and between them every coding the decoder meets
# (baseline and progressive, 4:2:0, 4:2:2, 4:4:4, greyscale, restart markers, arithmetic,
# optimised tables); and those of the user's pictures (PNG of every colour type, JPEG with each
# EXIF orientation), the EXIF reader and the folder listing, and the HEIF and WebP pictures (the
# decoders' fixtures). Seeds are named seed-*; the other files of a corpus are what fuzzing found.
# Needs djpeg and cjpeg (libjpeg-turbo-progs), convert (ImageMagick) and python3.
set -euo pipefail
cd "$(dirname "$0")"
top=../..
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for t in jpeg_picture jpeg_mask user_picture exif_orientation folder_listing heif_picture webp_picture; do
  mkdir -p corpus/$t
  rm -f corpus/$t/seed-*
done

# Three photographs at an eighth of their size (128 x 96), each coded a few ways.
n=0
for photo in "$top"/resources/photos/photo-0{0,7}-*.jpg "$top"/resources/photos/photo-23-*.jpg; do
  djpeg -scale 1/8 -outfile "$tmp/p.ppm" "$photo"
  djpeg -scale 1/8 -grayscale -outfile "$tmp/p.pgm" "$photo"
  cjpeg -quality 75 -sample 2x2 -outfile corpus/jpeg_picture/seed-photo$n-420.jpg "$tmp/p.ppm"
  cjpeg -quality 90 -sample 2x1 -restart 1 -outfile corpus/jpeg_picture/seed-photo$n-422-restart.jpg "$tmp/p.ppm"
  cjpeg -quality 95 -sample 1x1 -optimize -outfile corpus/jpeg_picture/seed-photo$n-444-optimised.jpg "$tmp/p.ppm"
  cjpeg -quality 80 -progressive -outfile corpus/jpeg_picture/seed-photo$n-progressive.jpg "$tmp/p.ppm"
  cjpeg -quality 80 -arithmetic -outfile corpus/jpeg_picture/seed-photo$n-arithmetic.jpg "$tmp/p.ppm"
  cjpeg -quality 85 -outfile corpus/jpeg_picture/seed-photo$n-grey.jpg "$tmp/p.pgm"
  cjpeg -quality 85 -progressive -outfile corpus/jpeg_mask/seed-photo$n-grey-progressive.jpg "$tmp/p.pgm"
  n=$((n + 1))
done
for f in "$top"/resources/preview.jpg "$top"/resources/dialog.jpg "$top"/tests/fixtures/*.jpg; do
  cp "$f" corpus/jpeg_picture/seed-"$(basename "$f")"
done

# A progressive picture of 16 x 16 pixels with its last scan repeated 600 times: past the
# decoder's limit on scans. Needs perl.
awk 'BEGIN { print "P2"; print 16, 16; print 255; for (i = 0; i < 256; i++) print (i * 37) % 256 }' >"$tmp/small.pgm"
cjpeg -progressive -outfile "$tmp/small.jpg" "$tmp/small.pgm"
perl -e '
  local $/; open(my $f, "<:raw", $ARGV[0]) or die; my $d = <$f>;
  my $last = rindex($d, "\xFF\xDA");
  my $scan = substr($d, $last, length($d) - 2 - $last);
  substr($d, length($d) - 2, 0) = $scan x 600;
  open(my $o, ">:raw", $ARGV[1]) or die; print $o $d;' "$tmp/small.jpg" corpus/jpeg_picture/seed-many-scans.jpg
cp corpus/jpeg_picture/seed-many-scans.jpg corpus/jpeg_mask/

# The masks at their own sizes (greyscale, up to 666 x 523), which the mask path takes at 8 bits.
for f in "$top"/resources/masks/*.jpg "$top"/tests/fixtures/grey.jpg "$top"/tests/fixtures/colour-420.jpg; do
  cp "$f" corpus/jpeg_mask/seed-"$(basename "$f")"
done

# The user's pictures: PNG of the colour types and bit depths libpng meets, interlaced too, and
# transparency.
djpeg -scale 1/8 -outfile "$tmp/p.ppm" "$top"/resources/photos/photo-23-*.jpg
convert "$tmp/p.ppm" -resize 48x36 PNG24:corpus/user_picture/seed-rgb.png
convert "$tmp/p.ppm" -resize 40x30 -alpha set -channel A -evaluate set 50% +channel PNG32:corpus/user_picture/seed-rgba.png
convert "$tmp/p.ppm" -resize 32x24 -colorspace Gray PNG8:corpus/user_picture/seed-grey.png
convert "$tmp/p.ppm" -resize 32x24 -colors 16 PNG8:corpus/user_picture/seed-palette.png
convert "$tmp/p.ppm" -resize 24x18 -depth 16 PNG48:corpus/user_picture/seed-rgb16.png
convert "$tmp/p.ppm" -resize 36x27 -interlace PNG PNG24:corpus/user_picture/seed-interlaced.png
convert "$tmp/p.ppm" -resize 16x48 PNG24:corpus/user_picture/seed-portrait.png
# The same PNG declaring 20000 x 20000 pixels in a well-formed header: past the pixel budget.
python3 - corpus/user_picture/seed-rgb.png corpus/user_picture/seed-over-budget.png <<'EOF'
import struct, sys, zlib
d = bytearray(open(sys.argv[1], 'rb').read())
d[16:24] = struct.pack('>II', 20000, 20000)
d[29:33] = struct.pack('>I', zlib.crc32(bytes(d[12:29])))
open(sys.argv[2], 'wb').write(d)
EOF
# JPEG with each of the eight EXIF orientations in both byte orders; the EXIF reader also gets
# the bare TIFF bodies. And folder listings in the input format of folder_listing.cpp.
convert "$tmp/p.ppm" -resize 64x48 "$tmp/small.ppm"
cjpeg -quality 80 -outfile "$tmp/base.jpg" "$tmp/small.ppm"
python3 - "$tmp/base.jpg" <<'EOF'
import struct, sys
base = open(sys.argv[1], 'rb').read()
def app1(orientation, little):
    e = '<' if little else '>'
    tiff = (b'II*\0' if little else b'MM\0*') + struct.pack(e + 'I', 8)
    tiff += struct.pack(e + 'H', 1) + struct.pack(e + 'HHI', 0x0112, 3, 1) + struct.pack(e + 'HH', orientation, 0)
    tiff += struct.pack(e + 'I', 0)
    body = b'Exif\0\0' + tiff
    return b'\xff\xe1' + struct.pack('>H', len(body) + 2) + body
for o in range(1, 9):
    for little in (True, False):
        name = 'seed-exif-%d-%s' % (o, 'ii' if little else 'mm')
        seg = app1(o, little)
        open('corpus/user_picture/%s.jpg' % name, 'wb').write(base[:2] + seg + base[2:])
        open('corpus/exif_orientation/%s.jpg' % name, 'wb').write(base[:2] + seg + base[2:])
        open('corpus/exif_orientation/%s.tiff' % name, 'wb').write(seg[10:])
# The date a photograph was taken (DateTimeOriginal with OffsetTimeOriginal, in an EXIF
# directory that the first one points to) in a JPEG, a PNG and a WebP file, in both byte orders.
def dated(little, values):
    e = '<' if little else '>'
    tiff = (b'II*\0' if little else b'MM\0*') + struct.pack(e + 'I', 8)
    exif_at = 8 + 2 + 12 + 4
    tiff += struct.pack(e + 'H', 1) + struct.pack(e + 'HHII', 0x8769, 4, 1, exif_at) + struct.pack(e + 'I', 0)
    text_at, texts = exif_at + 2 + 12 * len(values) + 4, b''
    tiff += struct.pack(e + 'H', len(values))
    for tag, text in values:
        t = text.encode() + b'\0'
        tiff += struct.pack(e + 'HHII', tag, 2, len(t), text_at + len(texts))
        texts += t
    return tiff + struct.pack(e + 'I', 0) + texts
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + b'\0\0\0\0'
for little in (True, False):
    order = 'ii' if little else 'mm'
    tiff = dated(little, [(0x9003, '2024:07:14 09:30:00'), (0x9011, '+09:00')])
    body = b'Exif\0\0' + tiff
    open('corpus/exif_orientation/seed-date-%s.jpg' % order, 'wb').write(
        base[:2] + b'\xff\xe1' + struct.pack('>H', len(body) + 2) + body + base[2:])
    open('corpus/exif_orientation/seed-date-%s.png' % order, 'wb').write(
        b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', b'\1' * 13) + chunk(b'eXIf', tiff) + chunk(b'IEND', b''))
    riff = b'WEBP' + b'EXIF' + struct.pack('<I', len(body)) + body + (b'\0' if len(body) % 2 else b'')
    open('corpus/exif_orientation/seed-date-%s.webp' % order, 'wb').write(b'RIFF' + struct.pack('<I', len(riff)) + riff)
# An entry: a byte of flags (1 folder, 2 hidden, 4 system, 8 reparse point; 0x80 ends the
# folder), a byte of length, the name in UTF-16.
def entry(name, flags=0):
    units = name.encode('utf-16-le')
    return bytes([flags, len(units) // 2]) + units
end = bytes([0x80, 0])
listings = {
    'flat': entry('a.jpg') + entry('B.JPEG') + entry('c.png') + entry('notes.txt') + entry('d.jpg.bak') + end,
    'nested': entry('sub', 1) + entry('top.jpg') + end + entry('deep', 1) + entry('mid.png') + end + entry('x.jpg') + end,
    'skipped': entry('hidden.jpg', 2) + entry('system.jpg', 4) + entry('link', 9) + entry('.', 1) + entry('..', 1)
               + entry('') + entry('.jpg') + entry('shown.jpg') + end,
    'names': entry('Fotos \u00c6r\u00f8', 1) + entry('\u0141\u00f3d\u017a.jpg') + entry('\u5199\u771f.PNG')
             + entry('x' * 60 + '.jpeg') + end + entry('\U0001f600.jpg') + end,
    'single': entry('only.jpg') + end,
}
for name, data in listings.items():
    open('corpus/folder_listing/seed-' + name, 'wb').write(data)
EOF

# Files made the way attackers and broken cameras make them: a PNG whose image data goes on
# after the last row, PNGs whose ancillary chunks declare a gigabyte, 16-bit interlaced and
# untagged 16-bit PNGs, JPEGs that end early with an end-of-image marker, a greyscale JPEG,
# a 12-bit JPEG header and a larger progressive picture with many repeated scans.
python3 - "$top/tests/fixtures" <<'PYEOF'
import struct, sys, zlib
fixtures = sys.argv[1]
def chunk(t, d, declared=None):
    n = len(d) if declared is None else declared
    return struct.pack('>I', n) + t + d + struct.pack('>I', zlib.crc32(t + d))
sig = b'\x89PNG\r\n\x1a\n'
def png(w, h, depth, colour, rows, interlaced=0, extra=b'', trailing=0):
    c = zlib.compressobj(9)
    data = c.compress(rows) + c.flush(zlib.Z_SYNC_FLUSH)
    zeros = bytes(1 << 20)
    for _ in range(trailing):
        data += c.compress(zeros)
    data += c.flush()
    idat = b''.join(chunk(b'IDAT', data[i:i + 8192]) for i in range(0, len(data), 8192))
    return (sig + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, colour, 0, 0, interlaced)) + extra + idat
            + chunk(b'IEND', b''))
def samples(w, h, bpp, seed):
    out = bytearray()
    for i in range(w * h * bpp):
        seed = (seed * 1103515245 + 12345) & 0xFFFFFFFF
        out.append(seed >> 16 & 255)
    return bytes(out)
def rows(w, h, bpp, s, interlaced):
    passes = [(0, 0, 1, 1)] if not interlaced else [
        (0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    out = bytearray()
    for x0, y0, dx, dy in passes:
        if x0 >= w:
            continue
        for y in range(y0, h, dy):
            out.append(0)
            for x in range(x0, w, dx):
                out += s[(y * w + x) * bpp:(y * w + x + 1) * bpp]
    return bytes(out)
u = 'corpus/user_picture/'
rgb = samples(16, 8, 3, 3)
open(u + 'seed-trailing-idat.png', 'wb').write(png(16, 8, 8, 2, rows(16, 8, 3, rgb, 0), trailing=16))
for t in (b'tEXt', b'zTXt', b'iTXt', b'iCCP', b'sPLT', b'pCAL', b'sCAL'):
    head = sig + chunk(b'IHDR', struct.pack('>IIBBBBB', 100, 100, 8, 2, 0, 0, 0))
    open(u + 'seed-huge-%s.png' % t.decode(), 'wb').write(head + chunk(t, b'k\0x\0', (1 << 30) - 1)[:12])
s16 = samples(13, 11, 6, 7)
for il in (0, 1):
    open(u + 'seed-rgb16-%s.png' % ('interlaced' if il else 'plain'), 'wb').write(png(13, 11, 16, 2, rows(13, 11, 6, s16, il), il))
ga16 = samples(9, 7, 4, 9)
open(u + 'seed-grey-alpha16-interlaced.png', 'wb').write(png(9, 7, 16, 4, rows(9, 7, 4, ga16, 1), 1))
open(u + 'seed-gamma-linear.png', 'wb').write(png(16, 8, 8, 2, rows(16, 8, 3, rgb, 0), extra=chunk(b'gAMA', struct.pack('>I', 100000))))
pal = chunk(b'PLTE', bytes([10, 20, 30, 200, 100, 50, 255, 255, 255])) + chunk(b'tRNS', bytes([255, 64]))
open(u + 'seed-palette-alpha.png', 'wb').write(png(3, 1, 8, 3, b'\0\0\1\2', extra=pal))

# JPEGs: end of image appended to a cut file, and right after the start of scan.
def scans(d):
    return [i for i in range(2, len(d) - 1) if d[i] == 0xFF and d[i + 1] == 0xDA]
base = open(fixtures + '/colour-420.jpg', 'rb').read()
prog = open(fixtures + '/progressive.jpg', 'rb').read()
sos = scans(base)[0]
cuts = {
    'half-then-eoi': base[:len(base) // 2],
    'sos-then-eoi': base[:sos + 2 + base[sos + 3]],
    'progressive-half-then-eoi': prog[:len(prog) // 2],
    'progressive-dc-only': prog[:scans(prog)[1]],
}
for name, d in cuts.items():
    for target in ('jpeg_picture', 'user_picture'):
        open('corpus/%s/seed-%s.jpg' % (target, name), 'wb').write(d + b'\xff\xd9')
twelve = bytearray(base)
p = 2
while twelve[p + 1] != 0xC0:
    p += 2 + (twelve[p + 2] << 8 | twelve[p + 3])
twelve[p + 4] = 12
for target in ('jpeg_picture', 'user_picture'):
    open('corpus/%s/seed-12-bit.jpg' % target, 'wb').write(bytes(twelve))
open(u + 'seed-grey.jpg', 'wb').write(open(fixtures + '/grey.jpg', 'rb').read())
PYEOF
# A flat 512 x 512 progressive picture with an AC scan repeated 300 times: many scans of
# real size, within both limits.
awk 'BEGIN { print "P2"; print 512, 512; print 255; for (i = 0; i < 512 * 512; i++) print 100 }' >"$tmp/flat.pgm"
cjpeg -progressive -outfile "$tmp/flat.jpg" "$tmp/flat.pgm"
perl -e '
  local $/; open(my $f, "<:raw", $ARGV[0]) or die; my $d = <$f>;
  my @s; while ($d =~ /\xFF\xDA/g) { push @s, pos($d) - 2; }
  my $scan = substr($d, $s[1], $s[2] - $s[1]);
  substr($d, length($d) - 2, 0) = $scan x 300;
  open(my $o, ">:raw", $ARGV[1]) or die; print $o $d;' "$tmp/flat.jpg" corpus/user_picture/seed-flat-repeated-scans.jpg

# HEIC and AVIF (8 and 10 bits, alpha, rotation and mirror), WebP (lossy, lossless, alpha,
# animated, with EXIF): the fixtures of the decoders' tests.
for f in "$top"/tests/fixtures/photo/*.heic "$top"/tests/fixtures/photo/*.avif; do
  cp "$f" corpus/heif_picture/seed-"$(basename "$f")"
done
for f in "$top"/tests/fixtures/photo/*.webp; do
  cp "$f" corpus/webp_picture/seed-"$(basename "$f")"
done
