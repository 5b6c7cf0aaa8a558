// Harmonic rhythm: how often the chords change, counted in beats. Bars begin with new chords far
// more often than they begin anywhere else, so the beats between chord changes tell how many beats
// a bar holds at a given metrical level.
#pragma once

#include "audio/chroma.h"

#include <vector>

namespace tracknook {

// How much the harmony changes from each beat to the next: one minus the cosine similarity of the
// two beats' mean chroma (0 for the same chord, up to 1 for chords with no pitch class in
// common). Beats are beat_frames long and the first starts at first_beat (both in chromagram
// frames, between whole frames); the beats that fit wholly in the chromagram are read.
std::vector<double> chord_changes(const Chromagram& chroma, double first_beat, double beat_frames);

// How much of the change falls on one beat in every: the mean change at the best of the every
// positions, over the mean change at all beats. About 1 when chords change evenly at every beat
// (or at random), about every when they change only every every beats; 0 when they never change.
double change_concentration(const std::vector<double>& changes, int every);

}  // namespace tracknook
