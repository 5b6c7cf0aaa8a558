// Harmonic rhythm: how often the chords change, counted in beats. Chords change at the start of a
// bar far more often than anywhere else in it, so the beats between chord changes tell how many
// beats a bar holds at a given metrical level.
#pragma once

#include "audio/chroma.h"

#include <vector>

namespace tracknook {

// How much the harmony changes from each beat to the one `apart` beats later (the next, unless
// given): one minus the cosine similarity of the two beats' mean chroma (0 for the same chord, up
// to 1 for chords with no pitch class in common; a silent beat beside a sounding one counts 1).
// Beats are beat_frames long and the first starts at first_beat (both in chromagram frames,
// between whole frames); the beats that fit wholly in the chromagram are read. Empty when a beat
// is shorter than a frame.
std::vector<double> chord_changes(const Chromagram& chroma, double first_beat, double beat_frames,
                                  int apart = 1);

// How much of the change gathers on one beat in each group of `every`: the mean change at the best
// of the `every` positions, over the mean change at all beats. About 1 when chords change evenly
// at every beat (or at random), about `every` when they change only once in `every` beats; 0 when
// they never change or fewer than `every` changes are given.
double change_concentration(const std::vector<double>& changes, int every);

}  // namespace tracknook
