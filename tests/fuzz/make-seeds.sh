#!/usr/bin/env bash
# Remakes the seed inputs of the JPEG fuzz targets from the program's own pictures and the
# decoder's test fixtures: small (a few kB), and between them every coding the decoder meets
# (baseline and progressive, 4:2:0, 4:2:2, 4:4:4, greyscale, restart markers, arithmetic,
# optimised tables). Seeds are named seed-*; the other files of a corpus are what fuzzing found.
# Needs djpeg and cjpeg (libjpeg-turbo-progs).
set -euo pipefail
cd "$(dirname "$0")"
top=../..
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p corpus/jpeg_picture corpus/jpeg_mask
rm -f corpus/jpeg_picture/seed-* corpus/jpeg_mask/seed-*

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
