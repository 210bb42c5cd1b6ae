// Where the now-playing screen places its widgets.
#pragma once

#include "screens/common/Layout.h"

namespace tavro {

struct PlayingLayout {
    layout::Box cover;
    layout::Box statusbar;
    // The action buttons a tap on the cover shows.
    layout::Box songInformation, addToPlaylist, deleteSong;
    // "n/m" over the cover's foot, then the song's title, play mode, artist and album.
    layout::Box songCount, title, playMode, artist, album;
    layout::Box progress;
    layout::Box streamFigures, playTime, totalTime;
    // Over the cover's middle: a scan's percentage, the time a seek goes to.
    layout::Box scanPercent, seekTime;
    layout::Box previous, play, next;
};

const PlayingLayout kPlayingLayout = {
    {0, 0, 480, 480},      // cover
    layout::kStatusbar,    // statusbar
    {0, 42, 160, 100},     // songInformation
    {160, 42, 160, 100},   // addToPlaylist
    {320, 42, 160, 100},   // deleteSong
    {0, 430, 480, 50},     // songCount
    {8, 495, 470, 50},     // title
    {400, 567, 73, 46},    // playMode
    {8, 540, 360, 40},     // artist
    {8, 580, 360, 40},     // album
    {30, 620, 420, 70},    // progress
    {180, 662, 120, 20},   // streamFigures
    {30, 662, 50, 20},     // playTime
    {400, 662, 50, 20},    // totalTime
    {140, 165, 200, 200},  // scanPercent
    {140, 165, 200, 200},  // seekTime
    {42, 698, 93, 93},     // previous
    {190, 698, 100, 100},  // play
    {345, 698, 93, 93},    // next
};

}  // namespace tavro
