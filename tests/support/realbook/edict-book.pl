#!/usr/bin/perl
# The FreePWING parser of the EDICT book: EDICT lines (EUC-JP) in, the work
# files of one EPWING sub-book out. fpwmake runs it (see
# build-edict-book.sh) with -workdir before the options:
#   edict-book.pl -workdir W --limit N --title TEXT --stop FILE
#                 --stats FILE --links FILE EDICT
#
# Each EDICT line "HEAD [READING] /gloss/.../" becomes one entry:
#   heading  HEAD【READING】, or HEAD alone
#   text     HEAD between keyword marks; 【READING】; then, indented, a line
#            per gloss: its leading tags ("(n) (1) ") in italics, "(P)" as
#            the full-width external character "popular" and (P) in
#            emphasis, letters JIS X 0208 lacks as half-width external
#            characters
#   words    HEAD and READING, as forward and backward search words
#   keywords the English words of the glosses (tags left out), lower case,
#            accents taken off, three letters or more, not in the stop list,
#            each once per entry
# Lines without a gloss, and headwords or readings with a letter JIS X 0208
# lacks, are left out and counted.
use strict;
use warnings;
use utf8;
use FreePWING::FPWUtils::FPWParser;
use Getopt::Long qw(GetOptionsFromArray);
use Encode qw(encode decode);
use Unicode::Normalize qw(NFD);

our ($fpwtext, $fpwheading, $fpwword2, $fpwkeyword, $fpwmenu, $fpwcopyright);

my %opt = (limit => 2000, title => 'EDICT');
GetOptionsFromArray(\@ARGV, \%opt, 'limit=i', 'title=s', 'stop=s', 'stats=s', 'links=s')
    or die "$0: unknown option\n";
my $edict = shift @ARGV or die "$0: no EDICT file\n";
my $title = decode('UTF-8', $opt{title});

sub euc { encode('euc-jp', $_[0]) }
sub check { my ($done, $obj) = @_; $done or die "$0: " . $obj->error_message() . "\n" }

# The letters written as half-width external characters, by the names of
# edict-pictures.pl.
my %half_name = ("\x{E9}" => 'e-acute', "\x{E8}" => 'e-grave', "\x{F1}" => 'n-tilde', "\x{F3}" => 'o-acute',
                 "\x{14D}" => 'o-macron', "\x{16B}" => 'u-macron', "\x{14C}" => 'cap-o-macron');

my %stop;
if ($opt{stop}) {
    open my $s, '<', $opt{stop} or die "$0: $opt{stop}: $!\n";
    while (<$s>) { chomp; $stop{$_} = 1 if /^[a-z]+$/ }
}

# A text as pieces: ['t', EUC-JP bytes] or ['g', external character name].
# undef when it holds a letter neither JIS X 0208 nor the pictures have.
sub pieces {
    my ($bytes) = @_;
    my @out;
    while ($bytes =~ /\G(?:([\x00-\x7f]|[\xa1-\xfe][\xa1-\xfe]|\x8e[\xa1-\xdf])|\x8f([\xa1-\xfe][\xa1-\xfe])|(.))/gs) {
        return undef if defined $3;
        if (defined $1) {
            if (@out && $out[-1][0] eq 't') { $out[-1][1] .= $1 } else { push @out, ['t', $1] }
            next;
        }
        my $name = $half_name{decode('euc-jp', "\x8f$2")};
        return undef unless $name;
        push @out, ['g', $name];
    }
    return \@out;
}

# FreePWING files the upper-case full-width letters of a search word under
# wrong codes; as ASCII it files them right (as full-width capitals).
sub search_form {
    my ($bytes) = @_;
    return join '', map { /^\xa3([\xc1-\xda\xe1-\xfa])$/ ? chr(ord($1) - 0x80) : $_ }
        $bytes =~ /([\x00-\x7f]|\x8e.|\x8f..|..)/gs;
}

# Whether FreePWING keeps anything of a search word: it drops spaces,
# apostrophes, hyphens and the JIS marks 　’−・‐.
sub leaves_something {
    my $w = decode('euc-jp', $_[0]);
    $w =~ s/[ '\-\x{3000}\x{2019}\x{2212}\x{30FB}\x{2010}]//g;
    return length $w;
}

my $tags = qr/^((?:(?:\([A-Za-z0-9,:\-]+\)|\{[A-Za-z0-9,:\-]+\}) *)+)/;

sub keywords {
    my ($gloss) = @_;                      # characters
    $gloss =~ s/$tags//;
    (my $plain = NFD($gloss)) =~ s/\p{Mn}//g;
    $plain =~ tr/\x{FF01}-\x{FF5E}/\x{21}-\x{7E}/;
    return grep { length >= 3 && !$stop{$_} } split /[^a-z]+/, lc $plain;
}

# ---- the entries
open my $in, '<:raw', $edict or die "$0: $edict: $!\n";
my $header = <$in>;
$header =~ s/\r?\n$//;
my (@entries, %count);
while (my $line = <$in>) {
    last if $opt{limit} && $count{'lines read'} && $count{'lines read'} >= $opt{limit};
    $count{'lines read'}++;
    $line =~ s/\r?\n$//;
    my ($head, $reading, $body) = $line =~ m{^(\S+) (?:\[(\S+)\] )?/(.*)$} or do { $count{'lines left out'}++; next };
    my @glosses = grep { length } split m{/}, $body;
    my $hp = pieces($head);
    my $rp = defined $reading ? pieces($reading) : [];
    my @gp = map { pieces($_) } @glosses;
    if (!@glosses || !$hp || !$rp || grep({ $_->[0] ne 't' } @$hp, @$rp) || grep { !defined } @gp) {
        $count{'lines left out'}++;
        next;
    }
    push @entries, {head => $head, reading => $reading, glosses => \@glosses, pieces => \@gp};
}
close $in;
die "$0: no entries\n" unless @entries;

initialize_fpwparser('text' => \$fpwtext, 'heading' => \$fpwheading, 'word2' => \$fpwword2,
                     'keyword' => \$fpwkeyword, 'menu' => \$fpwmenu, 'copyright' => \$fpwcopyright);

sub write_pieces {
    my ($obj, $pieces) = @_;
    for my $p (@$pieces) {
        if ($p->[0] eq 't') { check($obj->add_text($p->[1]), $obj) if length $p->[1] }
        else { check($obj->add_half_user_character($p->[1]), $obj); $count{'half-width external characters'}++ }
    }
}
sub heading { my $e = shift; defined $e->{reading} ? $e->{head} . euc('【') . $e->{reading} . euc('】') : $e->{head} }

# The menu links to eight entries spread over the book.
my @linked = map { int($_ * $#entries / 7) } 0 .. 7;
$entries[$linked[$_]]{tag} = "sample$_" for 0 .. 7;

for my $e (@entries) {
    check($fpwheading->new_entry(), $fpwheading);
    check($fpwtext->new_entry(), $fpwtext);
    check($fpwtext->add_entry_tag($e->{tag}), $fpwtext) if $e->{tag};
    check($fpwheading->add_text(heading($e)), $fpwheading);
    check($fpwtext->add_keyword_start(), $fpwtext);
    check($fpwtext->add_text($e->{head}), $fpwtext);
    check($fpwtext->add_keyword_end(), $fpwtext);
    check($fpwtext->add_newline(), $fpwtext);
    if (defined $e->{reading}) {
        check($fpwtext->add_text(euc('【') . $e->{reading} . euc('】')), $fpwtext);
        check($fpwtext->add_newline(), $fpwtext);
    }
    check($fpwtext->add_indent_level(2), $fpwtext);
    my %own;
    for my $i (0 .. $#{$e->{glosses}}) {
        my ($gloss, $pieces) = ($e->{glosses}[$i], $e->{pieces}[$i]);
        if ($gloss eq '(P)') {
            check($fpwtext->add_emphasis_start(), $fpwtext);
            check($fpwtext->add_full_user_character('popular'), $fpwtext);
            check($fpwtext->add_text('(P)'), $fpwtext);
            check($fpwtext->add_emphasis_end(), $fpwtext);
            $count{'entries marked (P)'}++;
        } else {
            my @rest = @$pieces;
            if ($rest[0][0] eq 't' && $rest[0][1] =~ $tags) {
                my $t = $1;
                check($fpwtext->add_font_start('italic'), $fpwtext);
                check($fpwtext->add_text($t), $fpwtext);
                check($fpwtext->add_font_end(), $fpwtext);
                $rest[0] = ['t', substr($rest[0][1], length $t)];
            }
            write_pieces($fpwtext, \@rest);
            # The letters written as pictures count as their plain letters.
            my $chars = join '', map { $_->[0] eq 't' ? decode('euc-jp', $_->[1])
                                    : {reverse %half_name}->{$_->[1]} } @$pieces;
            $own{$_} = 1 for keywords($chars);
        }
        check($fpwtext->add_newline(), $fpwtext);
    }
    my ($hpos, $tpos) = ($fpwheading->entry_position(), $fpwtext->entry_position());
    for my $word ($e->{head}, defined $e->{reading} ? $e->{reading} : ()) {
        my $w = search_form($word);
        unless (leaves_something($w)) { $count{'search words of marks only'}++; next }
        check($fpwword2->add_entry($w, $hpos, $tpos), $fpwword2);
        $count{'search words'}++;
    }
    for my $k (sort keys %own) {
        check($fpwkeyword->add_entry($k, $hpos, $tpos), $fpwkeyword);
        $count{'keywords'}++;
    }
    $count{'entries'}++;
}

# ---- the menu: a top page and three pages it links to
sub line { my ($obj, $text) = @_; check($obj->add_text(euc($text)), $obj) if length $text; check($obj->add_newline(), $obj) }
sub link_line {
    my ($obj, $label, $tag) = @_;
    check($obj->add_reference_start(), $obj);
    check($obj->add_text($label), $obj);
    check($obj->add_reference_end($tag), $obj);
    check($obj->add_newline(), $obj);
}
sub page_title {
    my ($obj, $text, $tag) = @_;
    check($obj->new_context(), $obj) if $tag;
    check($obj->add_entry_tag($tag), $obj) if $tag;
    check($obj->add_keyword_start(), $obj);
    check($obj->add_text(euc($text)), $obj);
    check($obj->add_keyword_end(), $obj);
    check($obj->add_newline(), $obj);
}
page_title($fpwmenu, $title);
link_line($fpwmenu, euc('この辞書について'), 'about');
link_line($fpwmenu, euc('記号の説明'), 'marks');
link_line($fpwmenu, euc('収録語の例'), 'samples');
page_title($fpwmenu, 'この辞書について', 'about');
line($fpwmenu, "EDICT, the Japanese-English dictionary file of the EDRDG, as an EPWING book made with FreePWING.");
line($fpwmenu, sprintf('%d entries.', scalar @entries));
page_title($fpwmenu, '記号の説明', 'marks');
check($fpwmenu->add_full_user_character('popular'), $fpwmenu);
line($fpwmenu, ' (P) common word');
for my $c (sort keys %half_name) {
    check($fpwmenu->add_half_user_character($half_name{$c}), $fpwmenu);
    line($fpwmenu, sprintf(' U+%04X', ord $c));
}
page_title($fpwmenu, '収録語の例', 'samples');
link_line($fpwmenu, heading($entries[$_]), $entries[$_]{tag}) for @linked;

# ---- the copyright page: EDICT's header line, then its licence
check($fpwcopyright->add_keyword_start(), $fpwcopyright);
check($fpwcopyright->add_text(euc($title)), $fpwcopyright);
check($fpwcopyright->add_keyword_end(), $fpwcopyright);
check($fpwcopyright->add_newline(), $fpwcopyright);
my (undef, @parts) = grep { length } split m{/}, $header;
for my $part (@parts) {
    my $p = pieces($part) or next;
    if ($part =~ /^Copyright /) {
        check($fpwcopyright->add_full_user_character('copyright'), $fpwcopyright);
        check($fpwcopyright->add_text(' '), $fpwcopyright);
    }
    write_pieces($fpwcopyright, $p);
    check($fpwcopyright->add_newline(), $fpwcopyright);
}
line($fpwcopyright, 'EDICT is the property of the Electronic Dictionary Research and Development Group');
line($fpwcopyright, 'and is used under its licence (Creative Commons Attribution-ShareAlike 3.0).');

finalize_fpwparser('text' => \$fpwtext, 'heading' => \$fpwheading, 'word2' => \$fpwword2,
                   'keyword' => \$fpwkeyword, 'menu' => \$fpwmenu, 'copyright' => \$fpwcopyright);

if ($opt{stats}) {
    open my $s, '>', $opt{stats} or die "$0: $opt{stats}: $!\n";
    print $s "$_\t", $count{$_} // 0, "\n" for sort keys %count;
}
if ($opt{links}) {
    open my $s, '>:encoding(UTF-8)', $opt{links} or die "$0: $opt{links}: $!\n";
    print $s "$entries[$_]{tag}\t", decode('euc-jp', heading($entries[$_])), "\n" for @linked;
}
