#!/bin/sh
# Draws the window's background picture (210 x 250) and the program icon (32 x 32) in the 16 colours
# of the classic palette, without anti-aliasing, into src/app/resources/. Run from the repository root
# after changing the drawing; the PNGs are committed so that building needs no ImageMagick.
set -eu
out=src/app/resources

# A night sky over a globe, a signal coming down to a modem on a desk, its cable running off the edge.
convert -size 210x250 xc:white +antialias \
    -fill '#000080' -stroke black -strokewidth 1 -draw 'rectangle 0,0 209,249' \
    -fill yellow -stroke none \
    -draw 'point 14,12' -draw 'point 40,30' -draw 'point 75,9' -draw 'point 181,18' -draw 'point 196,52' \
    -draw 'point 22,70' -draw 'point 160,8' -draw 'point 120,22' -draw 'point 9,110' -draw 'point 200,96' \
    -draw 'rectangle 57,18 58,19' -draw 'rectangle 170,38 171,39' -draw 'rectangle 30,45 31,46' \
    -fill '#008080' -stroke cyan -draw 'circle 105,72 105,20' \
    -fill none -stroke cyan -draw 'ellipse 105,72 26,52 0,360' -draw 'ellipse 105,72 52,16 0,360' \
    -draw 'line 53,72 157,72' -draw 'line 105,20 105,124' \
    -fill '#008000' -stroke lime \
    -draw 'polygon 72,44 92,36 100,48 94,60 84,58 80,70 70,64 66,52' \
    -draw 'polygon 112,62 132,56 144,66 138,88 124,100 116,90 118,76' \
    -draw 'polygon 90,86 100,92 96,108 86,102' \
    -fill none -stroke yellow -strokewidth 2 \
    -draw 'polyline 105,128 95,140 115,150 95,160 115,170 105,180' \
    -stroke white -strokewidth 1 \
    -draw 'arc 75,150 135,200 200,340' -draw 'arc 85,160 125,190 200,340' \
    -fill '#808080' -stroke black -draw 'rectangle 0,222 209,249' \
    -fill silver -stroke black -draw 'roundrectangle 40,190 170,224 4,4' \
    -fill '#808080' -draw 'rectangle 48,214 162,220' \
    -fill black -draw 'rectangle 56,198 120,202' \
    -fill red -stroke none -draw 'rectangle 130,198 134,202' \
    -fill lime -draw 'rectangle 140,198 144,202' -fill yellow -draw 'rectangle 150,198 154,202' \
    -fill none -stroke black -strokewidth 2 -draw 'bezier 170,210 190,212 196,236 209,238' \
    -type Palette -colors 16 "PNG8:$out/picture.png"

# The icon: a small modem under a signal bolt on a teal disc.
convert -size 32x32 xc:none +antialias \
    -fill '#008080' -stroke '#000080' -strokewidth 1 -draw 'circle 15,15 15,1' \
    -fill none -stroke yellow -strokewidth 2 -draw 'polyline 16,3 11,10 19,12 13,19' \
    -fill silver -stroke black -strokewidth 1 -draw 'rectangle 5,19 26,26' \
    -fill red -stroke none -draw 'rectangle 8,22 9,23' -fill lime -draw 'rectangle 12,22 13,23' \
    -fill black -draw 'rectangle 17,22 23,23' \
    -colors 16 "PNG8:$out/icon.png"

# The icon at 128 x 128 for the desktop's menus and launchers, each pixel four times as large so it
# stays crisp; installed into the hicolor theme next to the 32 x 32 one.
convert "$out/icon.png" -filter point -resize 400% "PNG8:data/tarvu-128.png"
