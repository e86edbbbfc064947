#!/bin/sh
# Writes the PTO fixtures with Hugin's tools (hugin-tools) from small
# generated images: one script per lens kind, with poses, shifts, shears,
# distortion, vignetting, an unlinked field of view, a panorama crop, a
# second lens, image crops, and a CR LF copy.
# Usage: make_fixtures.sh <output directory>
set -eu
out=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
for name in a b c; do
    printf 'P6 40 30 255\n' >"$name.ppm"
    head -c 3600 /dev/zero >>"$name.ppm"
done
for f in 0 2 3 4 10 21; do
    pto_gen -p $f -f 100 -o "f$f.pto" a.ppm b.ppm c.ppm >/dev/null 2>&1
done
pto_var --set 'y0=30,p0=-20,r0=10,y1=-45,p1=5,r1=0,TrX2=1,TrY2=2,TrZ2=3' -o pose.pto f0.pto >/dev/null
pto_var --set 'd0=4,e0=-5,g0=0.01,t0=0.02,a0=0.01,b0=-0.02,c0=0.03' -o lens.pto f0.pto >/dev/null
pto_var --set 'Va0=2,Vb0=0.1,Vc0=-0.05,Vd0=0.01,Vx0=3,Vy0=-2' -o vignetting.pto f3.pto >/dev/null
pto_var --unlink v1 -o unlinked.pto f0.pto >/dev/null
pto_var --set v1=80 -o unlinked_v.pto unlinked.pto >/dev/null
pano_modify --projection=0 --fov=120x80 --canvas=800x600 --crop=10,790,20,580 -o modified.pto pose.pto >/dev/null
pto_lensstack --new-lens i2 -o two_lenses.pto f0.pto >/dev/null
sed 's/^\(i .*\) n"/\1 S2,38,1,29 n"/' f2.pto >cropped_f2.pto
sed 's/^\(i .*\) n"/\1 S5,30,3,27 n"/' f0.pto >cropped_f0.pto
sed 's/$/\r/' pose.pto >crlf.pto
rm -f unlinked.pto
cp ./*.pto "$out"/
