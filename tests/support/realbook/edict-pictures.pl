#!/usr/bin/perl
# Draws the external characters of the EDICT book as XBM pictures, in the
# two heights an EPWING book carries (16 and 24 dots), and writes the lists
# fpwmake reads (halfchar.txt, fullchar.txt):
#   half width (8x16, 16x24): the accented letters JIS X 0208 lacks;
#   full width (16x16, 24x24): "copyright" (a C in a ring), "popular"
#   (a P in a ring, for EDICT's (P) mark).
#   perl edict-pictures.pl FOLDER
use strict;
use warnings;

my $out = shift @ARGV or die "usage: $0 FOLDER\n";

# Letters on a 5x10 grid: accent on top, the letter standing on row 9.
my %half = (
    'e-acute' => [qw(...X. ..X.. ..... ..... ..... .XXX. X...X XXXXX X.... .XXX.)],
    'e-grave' => [qw(.X... ..X.. ..... ..... ..... .XXX. X...X XXXXX X.... .XXX.)],
    'n-tilde' => [qw(.X..X X.XX. ..... ..... ..... X.XX. XX..X X...X X...X X...X)],
    'o-acute' => [qw(...X. ..X.. ..... ..... ..... .XXX. X...X X...X X...X .XXX.)],
    'o-macron' => [qw(..... XXXXX ..... ..... ..... .XXX. X...X X...X X...X .XXX.)],
    'u-macron' => [qw(..... XXXXX ..... ..... ..... X...X X...X X...X X..XX .XX.X)],
    'cap-o-macron' => [qw(XXXXX ..... ..... .XXX. X...X X...X X...X X...X X...X .XXX.)],
);
# Letters inside the ring, on a 5x7 grid.
my %ringed = (
    copyright => [qw(.XXX. X...X X.... X.... X.... X...X .XXX.)],
    popular => [qw(XXXX. X...X X...X XXXX. X.... X.... X....)],
);

# An empty width x height picture, as rows of 0/1.
sub blank { my ($w, $h) = @_; return [map { [(0) x $w] } 1 .. $h] }

# Sets the glyph's dots into the picture, each as a scale x scale square.
sub stamp {
    my ($pic, $glyph, $x0, $y0, $scale) = @_;
    for my $y (0 .. $#$glyph) {
        my @dots = split //, $glyph->[$y];
        for my $x (0 .. $#dots) {
            next unless $dots[$x] eq 'X';
            for my $dy (0 .. $scale - 1) {
                for my $dx (0 .. $scale - 1) { $pic->[$y0 + $y * $scale + $dy][$x0 + $x * $scale + $dx] = 1 }
            }
        }
    }
}

# A ring as wide as the square picture, a dot or two thick.
sub ring {
    my ($pic, $size) = @_;
    my $c = ($size - 1) / 2;
    my $r = $size / 2 - 1.2;
    my $thick = $size >= 24 ? 1.6 : 1.0;
    for my $y (0 .. $size - 1) {
        for my $x (0 .. $size - 1) {
            my $d = sqrt(($x - $c) ** 2 + ($y - $c) ** 2);
            $pic->[$y][$x] = 1 if abs($d - $r) <= $thick / 2 + ($size >= 24 ? 0.25 : 0.1);
        }
    }
}

# XBM: rows of bytes, the leftmost dot in the lowest bit.
sub write_xbm {
    my ($path, $pic) = @_;
    my ($h, $w) = (scalar @$pic, scalar @{$pic->[0]});
    my @bytes;
    for my $row (@$pic) {
        for (my $x = 0; $x < $w; $x += 8) {
            my $b = 0;
            for my $i (0 .. 7) { $b |= 1 << $i if $x + $i < $w && $row->[$x + $i] }
            push @bytes, sprintf('0x%02x', $b);
        }
    }
    open my $f, '>', $path or die "$0: $path: $!\n";
    print $f "#define pic_width $w\n#define pic_height $h\nstatic unsigned char pic_bits[] = {\n   ",
        join(', ', @bytes), "};\n";
    close $f;
}

mkdir $out;
open my $hl, '>', "$out/halfchar.txt" or die "$0: $out/halfchar.txt: $!\n";
for my $name (sort keys %half) {
    my $p16 = blank(8, 16);
    stamp($p16, $half{$name}, 1, 3, 1);
    my $p24 = blank(16, 24);
    stamp($p24, $half{$name}, 3, 2, 2);
    write_xbm("$out/$name-16.xbm", $p16);
    write_xbm("$out/$name-24.xbm", $p24);
    print $hl "$name $out/$name-16.xbm $out/$name-24.xbm\n";
}
close $hl;
open my $fl, '>', "$out/fullchar.txt" or die "$0: $out/fullchar.txt: $!\n";
for my $name (sort keys %ringed) {
    my $p16 = blank(16, 16);
    ring($p16, 16);
    stamp($p16, $ringed{$name}, 6, 4, 1);
    my $p24 = blank(24, 24);
    ring($p24, 24);
    stamp($p24, $ringed{$name}, 7, 5, 2);
    write_xbm("$out/$name-16.xbm", $p16);
    write_xbm("$out/$name-24.xbm", $p24);
    print $fl "$name $out/$name-16.xbm $out/$name-24.xbm\n";
}
close $fl;
