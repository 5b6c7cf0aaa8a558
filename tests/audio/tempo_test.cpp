#include "audio/tempo.h"
#include "audio/onset.h"

#include "audio_fixtures.h"

#include <gtest/gtest.h>

namespace tracknook {
namespace {

constexpr int RATE = 22050;

// Click tracks land on their tempo with both autocorrelation windows, off the whole-lag grid
// (at a 512-sample hop, whole lags would read 120 as 117.45 and 140 as 143.55). At 156 and 168
// the beat falls about halfway between whole lags and its double almost on one: the beat's peak
// must not lose height for that and hand the choice to half the tempo.
TEST(TempoTest, ClickTrackGivesItsTempoBetweenWholeLags) {
  for (const double bpm : {90.0, 100.0, 120.0, 133.0, 140.0, 156.0, 160.0, 168.0}) {
    SCOPED_TRACE(testing::Message() << bpm << " BPM");
    const std::vector<float> envelope =
        onset_strength(test::click_track(bpm, 30.0, RATE, 0.25), RATE);
    for (const double window : {8.0, 12.0})
      EXPECT_NEAR(estimate_tempo(envelope, RATE, ONSET_HOP, window), bpm, 0.004 * bpm)
          << window << " s window";
  }
}

// A slow piece whose off-beats are marked more softly keeps its beat rather than doubling.
TEST(TempoTest, AccentedBeatsWinOverSofterOffBeats) {
  std::vector<float> clip = test::click_track(80.0, 30.0, RATE, 0.1);
  const std::vector<float> off_beats = test::click_track(80.0, 30.0, RATE, 0.1 + 60.0 / 160.0);
  for (std::size_t i = 0; i < clip.size(); ++i)
    clip[i] += 0.3f * off_beats[i];
  const std::vector<float> envelope = onset_strength(clip, RATE);
  EXPECT_NEAR(estimate_tempo(envelope, RATE, ONSET_HOP, 8.0), 80.0, 0.5);
}

// Whatever the balance between beats and off-beats, the two windows read the same metrical level:
// an estimate at the beat and another at its double would have a median that is neither.
TEST(TempoTest, BothWindowsAgreeOnTheMetricalLevel) {
  for (const double bpm : {68.0, 72.0, 76.0, 88.0, 104.0, 126.0, 150.0}) {
    const std::vector<float> beats = test::click_track(bpm, 30.0, RATE, 0.1);
    const std::vector<float> off_beats = test::click_track(bpm, 30.0, RATE, 0.1 + 30.0 / bpm);
    for (const double gain : {0.0, 0.3, 0.5, 0.6, 0.8, 1.0}) {
      SCOPED_TRACE(testing::Message() << bpm << " BPM, off-beats at " << gain);
      std::vector<float> clip = beats;
      for (std::size_t i = 0; i < clip.size(); ++i)
        clip[i] += static_cast<float>(gain) * off_beats[i];
      const std::vector<float> envelope = onset_strength(clip, RATE);
      const double short_window = estimate_tempo(envelope, RATE, ONSET_HOP, 8.0);
      const double long_window = estimate_tempo(envelope, RATE, ONSET_HOP, 12.0);
      EXPECT_NEAR(short_window / long_window, 1.0, 0.04) << short_window << " vs " << long_window;
      const double reading = median_bpm(short_window, long_window);
      if (gain <= 0.3) {
        EXPECT_NEAR(reading, bpm, 0.04 * bpm);
      }
    }
  }
}

// The reading of a clip as the analysis makes it.
int reading(const std::vector<float>& clip) {
  return tempo_reading(onset_strength_bands(clip, RATE), chroma_cqt(clip, RATE), RATE, ONSET_HOP);
}

// Hi-hats on every eighth of a bar of four.
std::vector<test::DrumHit> eighth_hats() {
  std::vector<test::DrumHit> bar;
  for (int eighth = 0; eighth < 8; ++eighth)
    bar.push_back({eighth / 2.0, test::Drum::HiHat});
  return bar;
}

// The hits of a bar of four with hi-hats added on every eighth.
std::vector<test::DrumHit> with_eighth_hats(std::vector<test::DrumHit> bar) {
  const std::vector<test::DrumHit> hats = eighth_hats();
  bar.insert(bar.end(), hats.begin(), hats.end());
  return bar;
}

// Kick on one and three, snare on two and four, hi-hats on every eighth.
std::vector<test::DrumHit> backbeat_with_eighth_hats() {
  using test::Drum;
  return with_eighth_hats({{0, Drum::Kick}, {1, Drum::Snare}, {2, Drum::Kick}, {3, Drum::Snare}});
}

// Kick on one, snare on three, hi-hats on every eighth.
std::vector<test::DrumHit> half_time_with_eighth_hats() {
  using test::Drum;
  return with_eighth_hats({{0, Drum::Kick}, {2, Drum::Snare}});
}

// Kick on one and after three, snare on two and four, hi-hats on every eighth.
std::vector<test::DrumHit> two_step_with_eighth_hats() {
  using test::Drum;
  return with_eighth_hats({{0, Drum::Kick}, {1, Drum::Snare}, {2.5, Drum::Kick}, {3, Drum::Snare}});
}

const std::vector<std::vector<int>> C_F_G_AM = {
    {48, 52, 55}, {53, 57, 60}, {55, 59, 62}, {45, 48, 52}};

// Kick on one and three, snare on two and four, a hi-hat with each.
std::vector<test::DrumHit> backbeat_with_hats_on_its_beats() {
  using test::Drum;
  return {{0, Drum::Kick}, {0, Drum::HiHat}, {1, Drum::Snare}, {1, Drum::HiHat},
          {2, Drum::Kick}, {2, Drum::HiHat}, {3, Drum::Snare}, {3, Drum::HiHat}};
}

// Hi-hats half-way between the beats of a bar of four.
std::vector<test::DrumHit> hats_half_way() {
  using test::Drum;
  return {{0.5, Drum::HiHat}, {1.5, Drum::HiHat}, {2.5, Drum::HiHat}, {3.5, Drum::HiHat}};
}

// 30 s of a drum bar looped at drum_bpm under triads (C, F, G and A minor unless given), one every
// chord_beats of its beats.
std::vector<float> drums_under_chords(double drum_bpm, double beats_per_bar,
                                      const std::vector<test::DrumHit>& bar, double chord_beats,
                                      const std::vector<std::vector<int>>& chords = C_F_G_AM) {
  std::vector<float> clip = test::drum_loop(drum_bpm, beats_per_bar, bar, 30.0, RATE);
  const std::vector<float> harmony =
      test::chord_loop(chords, 30.0, chord_beats * 60.0 / drum_bpm, RATE);
  for (std::size_t i = 0; i < clip.size(); ++i)
    clip[i] += harmony[i];
  return clip;
}

// Kick and snare taking turns mark the beat, however fast: a backbeat at 170 is read at 170, not
// at the 85 that the alternation repeats at, and slow backbeats are not doubled. A fast 3/4 of
// kick, snare, snare is read at its beat, not at every second beat, which no bar of three holds.
// The beat of 6/8 and 12/8 is the dotted quarter, three hi-hat eighths to it; swing delays every
// second eighth.
TEST(TempoTest, DrumKitBeatGivesItsTempo) {
  using test::Drum;
  struct Case {
    const char* metre;
    double beats_per_bar;
    std::vector<test::DrumHit> bar;
    std::vector<double> tempi;
  };
  const auto with_hats = [](std::vector<test::DrumHit> bar, std::vector<double> at) {
    for (const double beat : at)
      bar.push_back({beat, Drum::HiHat});
    return bar;
  };
  const std::vector<test::DrumHit> backbeat = {
      {0, Drum::Kick}, {1, Drum::Snare}, {2, Drum::Kick}, {3, Drum::Snare}};
  const Case cases[] = {
      {"4/4",
       4,
       with_hats(backbeat, {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5}),
       {86, 96, 120, 150, 160, 170, 176}},
      {"4/4 swing",
       4,
       with_hats(backbeat, {0, 2 / 3.0, 1, 5 / 3.0, 2, 8 / 3.0, 3, 11 / 3.0}),
       {92, 124, 168}},
      {"3/4",
       3,
       with_hats({{0, Drum::Kick}, {1, Drum::Snare}, {2, Drum::Snare}}, {0, 0.5, 1, 1.5, 2, 2.5}),
       {72, 96, 132, 160, 176}},
      {"6/8",
       2,
       with_hats({{0, Drum::Kick}, {1, Drum::Snare}}, {0, 1 / 3.0, 2 / 3.0, 1, 4 / 3.0, 5 / 3.0}),
       {66, 92, 120}},
      {"12/8",
       4,
       with_hats(backbeat, {0, 1 / 3.0, 2 / 3.0, 1, 4 / 3.0, 5 / 3.0, 2, 7 / 3.0, 8 / 3.0, 3,
                            10 / 3.0, 11 / 3.0}),
       {64, 84, 110}},
  };
  for (const Case& c : cases)
    for (const double bpm : c.tempi) {
      SCOPED_TRACE(testing::Message() << c.metre << " at " << bpm << " BPM");
      EXPECT_NEAR(reading(test::drum_loop(bpm, c.beats_per_bar, c.bar, 30.0, RATE)), bpm,
                  0.04 * bpm);
    }
}

// Strong off-beats of the same sound as the beats are not a drum kit taking turns: a slow piece
// in even notes keeps its beat.
TEST(TempoTest, EvenNotesOfOneSoundKeepTheirBeat) {
  for (const double bpm : {80.0, 88.0}) {
    SCOPED_TRACE(testing::Message() << bpm << " BPM");
    std::vector<float> clip = test::click_track(bpm, 30.0, RATE, 0.1);
    const std::vector<float> off_beats = test::click_track(bpm, 30.0, RATE, 0.1 + 30.0 / bpm);
    for (std::size_t i = 0; i < clip.size(); ++i)
      clip[i] += 0.5f * off_beats[i];
    EXPECT_NEAR(reading(clip), bpm, 0.04 * bpm);
  }
}

// Sustained sounds over a noise floor (bowed strings, a choir, hiss) give an envelope that never
// falls between notes, whose autocorrelation lies nearly level at every lag: the notes' own
// repetition must still set the tempo, not the prior's favourite or a multiple of the beat.
TEST(TempoTest, LegatoLineOverANoiseFloorKeepsItsBeat) {
  const std::vector<int> tune = {60, 62, 64, 65, 67, 65, 64, 62, 60, 55, 57, 59};
  for (const double noise : {0.05, 0.1})
    for (const double bpm : {64.0, 70.0, 80.0, 100.0, 140.0, 176.0}) {
      SCOPED_TRACE(testing::Message() << bpm << " BPM, noise at " << noise);
      std::vector<float> clip = test::legato_line(bpm, tune, 30.0, RATE);
      test::add_noise(clip, noise);
      EXPECT_NEAR(reading(clip), bpm, 0.04 * bpm);
    }
}

// The same drums read at two tempi: kick and snare on alternate beats at T/2, with hi-hats on
// its eighths, are also a half-time feel at T, kick on one and snare on three. The chords tell
// which: changing every bar of T, they make it a half-time feel at T; every bar of T/2, a
// backbeat at T/2. Bars of two beats are no such sign where the beats divide in three (6/8) or the
// chords fall in threes (3/4).
TEST(TempoTest, ChordsTellAHalfTimeFeelFromASlowBackbeat) {
  using test::Drum;
  struct Case {
    const char* feel;
    double drum_bpm;
    double beats_per_bar;
    std::vector<test::DrumHit> bar;
    double chord_beats;  // beats of the drums' tempo per chord
    double bpm;
  };
  const std::vector<test::DrumHit> backbeat = backbeat_with_eighth_hats();
  const std::vector<test::DrumHit> six_eight = {
      {0, Drum::Kick},  {0, Drum::HiHat}, {1 / 3.0, Drum::HiHat}, {2 / 3.0, Drum::HiHat},
      {1, Drum::Snare}, {1, Drum::HiHat}, {4 / 3.0, Drum::HiHat}, {5 / 3.0, Drum::HiHat}};
  const std::vector<test::DrumHit> three_four = {
      {0, Drum::Kick},    {0, Drum::HiHat}, {0.5, Drum::HiHat}, {1, Drum::Snare},  {1, Drum::HiHat},
      {1.5, Drum::HiHat}, {2, Drum::Snare}, {2, Drum::HiHat},   {2.5, Drum::HiHat}};
  const Case cases[] = {
      {"half-time at 144", 72, 4, backbeat, 2, 144}, {"half-time at 164", 82, 4, backbeat, 2, 164},
      {"half-time at 176", 88, 4, backbeat, 2, 176}, {"backbeat at 72", 72, 4, backbeat, 4, 72},
      {"backbeat at 88", 88, 4, backbeat, 4, 88},    {"6/8 at 66", 66, 2, six_eight, 2, 66},
      {"3/4 at 76", 76, 3, three_four, 3, 76},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feel);
    EXPECT_NEAR(reading(drums_under_chords(c.drum_bpm, c.beats_per_bar, c.bar, c.chord_beats)),
                c.bpm, 0.04 * c.bpm);
  }
}

// The same drums once more, read first at the faster tempo: a bass and a line on every eighth of
// a slow backbeat make its eighths the strongest pulse. Chords changing every bar of the slow
// backbeat halve the level. Other drums keep the fast level, even where the chords change only
// every two of its bars: a backbeat at the fast tempo, a two-step (its snares fall half-way
// between the beats of the half), a half-time feel with a chord to each bar.
TEST(TempoTest, ChordsTellASlowBackbeatReadAtItsEighths) {
  const std::vector<test::DrumHit> two_step = two_step_with_eighth_hats();
  const std::vector<test::DrumHit> half_time = half_time_with_eighth_hats();
  const std::vector<test::DrumHit> backbeat = backbeat_with_eighth_hats();
  struct Case {
    const char* feel;
    double bpm;
    const std::vector<test::DrumHit>& bar;
    double chord_beats;
    double bass_level;  // of a bass on every eighth; 0 for none
  };
  const Case cases[] = {
      {"slow backbeat", 64, backbeat, 4, 0.3},    {"slow backbeat", 74, backbeat, 4, 0.3},
      {"slow backbeat", 64, backbeat, 4, 0.15},   {"backbeat", 120, backbeat, 8, 0.3},
      {"two-step", 140, two_step, 8, 0.0},        {"two-step", 140, two_step, 8, 0.3},
      {"half-time feel", 140, half_time, 4, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.feel << " at " << c.bpm << ", bass at " << c.bass_level);
    std::vector<float> clip = drums_under_chords(c.bpm, 4, c.bar, c.chord_beats);
    const double eighth = 30.0 / c.bpm;
    int index = 0;
    for (double t = 0.0; t < 30.0; t += eighth, ++index) {
      const std::vector<int>& chord =
          C_F_G_AM[static_cast<std::size_t>(t / (2 * c.chord_beats * eighth)) % C_F_G_AM.size()];
      test::add_tone(clip, chord[index % 3] + 12, t, t + 0.9 * eighth, 0.12, RATE);
      if (c.bass_level > 0.0)
        test::add_tone(clip, chord[0] % 12 + 24, t, t + 0.8 * eighth, c.bass_level, RATE);
    }
    EXPECT_NEAR(reading(clip), c.bpm, 0.04 * c.bpm);
  }
}

// Hats as loud as the kit between the beats of a slow backbeat or half-time feel make its eighths
// the stronger pulse, and the level is read at twice the tempo first; the drums still land on the
// slow beats and the chords change every four of them, so the level is halved.
TEST(TempoTest, LoudHatsBetweenSlowBeatsStillHalve) {
  using test::Drum;
  struct Case {
    const char* feel;
    std::vector<test::DrumHit> bar;
  };
  const Case cases[] = {
      {"backbeat", {{0, Drum::Kick}, {1, Drum::Snare}, {2, Drum::Kick}, {3, Drum::Snare}}},
      {"half-time feel", {{0, Drum::Kick}, {2, Drum::Snare}}},
  };
  constexpr double bpm = 62.0;
  const std::vector<float> hats = test::drum_loop(bpm, 4, eighth_hats(), 30.0, RATE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feel);
    std::vector<float> clip = drums_under_chords(bpm, 4, c.bar, 4);
    for (std::size_t i = 0; i < clip.size(); ++i)
      clip[i] += 3.0f * hats[i];
    const double beat = 60.0 / bpm;
    int index = 0;
    for (double t = 0.0; t < 30.0; t += beat, ++index) {
      const std::vector<int>& chord =
          C_F_G_AM[static_cast<std::size_t>(index / 4) % C_F_G_AM.size()];
      test::add_tone(clip, chord[0] % 12 + 36, t, t + 0.9 * beat, 0.2, RATE);
    }
    EXPECT_NEAR(reading(clip), bpm, 0.04 * bpm);
  }
}

// A line stepping from each chord's third to a neighbour note and back, a beat on each, changes
// the harmony at every beat of a slow backbeat. With it and a bass on every eighth, the level is
// read at the eighths first; compared with the beat two before, the chords still change only at
// the bar lines, and the level is halved. Over a half-time feel with a chord to each of its bars,
// the same line and bass leave the fast level.
TEST(TempoTest, ALineComingRoundEveryTwoBeatsKeepsTheBars) {
  const std::vector<test::DrumHit> half_time = half_time_with_eighth_hats();
  struct Case {
    const char* feel;
    double bpm;
    const std::vector<test::DrumHit>& bar;
    int step;  // semitones from the third to its neighbour
  };
  const std::vector<test::DrumHit> backbeat = backbeat_with_eighth_hats();
  const Case cases[] = {
      {"slow backbeat", 62, backbeat, 1},
      {"slow backbeat", 66, backbeat, 2},
      {"half-time feel", 132, half_time, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.feel << " at " << c.bpm << ", step " << c.step);
    std::vector<float> clip = drums_under_chords(c.bpm, 4, c.bar, 4);
    // The line and a bass move in eighths of the slower count, however the drums are counted.
    const double slow_beat = 60.0 / (c.bpm > 100.0 ? c.bpm / 2.0 : c.bpm);
    const double chord_seconds = 4 * 60.0 / c.bpm;
    int index = 0;
    for (double t = 0.0; t < 30.0; t += slow_beat / 2.0, ++index) {
      const std::vector<int>& chord =
          C_F_G_AM[static_cast<std::size_t>(t / chord_seconds) % C_F_G_AM.size()];
      const int third = chord[1] + 24;
      test::add_tone(clip, (index / 2) % 2 == 0 ? third : third + c.step, t, t + 0.45 * slow_beat,
                     0.25, RATE);
      test::add_tone(clip, chord[0] % 12 + 24, t, t + 0.4 * slow_beat, 0.15, RATE);
    }
    EXPECT_NEAR(reading(clip), c.bpm, 0.04 * c.bpm);
  }
}

// The chords double a slow level by its own peak: a softer pulse a few percent away from twice
// the level is another part, not the beat. Here a shaker at 171 plays over a half-time feel at 164
// (a kick on every beat at 82, chords changing every two of them) whose hats, even but soft, are
// quieter than the shaker.
TEST(TempoTest, HalfTimeReadsTwiceItsLevelPastANearbyPulse) {
  using test::Drum;
  std::vector<float> clip = drums_under_chords(
      82.0, 4, {{0, Drum::Kick}, {1, Drum::Kick}, {2, Drum::Kick}, {3, Drum::Kick}}, 2);
  const std::vector<float> soft_hats = test::drum_loop(82.0, 4, eighth_hats(), 30.0, RATE);
  const std::vector<float> shaker = test::click_track(171.0, 30.0, RATE, 0.05);
  for (std::size_t i = 0; i < clip.size(); ++i)
    clip[i] += 0.05f * soft_hats[i] + 0.2f * shaker[i];
  EXPECT_NEAR(reading(clip), 164, 1.0);
}

// A harp picking triplets over a half-time feel puts its notes at the thirds of the slow beat,
// where a 6/8's eighths would be; the hats still split the beat in two, and it still doubles.
TEST(TempoTest, HalfTimeUnderTripletsStillDoubles) {
  const double beat = 60.0 / 72.0;
  std::vector<float> clip = drums_under_chords(72.0, 4, backbeat_with_eighth_hats(), 2);
  for (double t = 0.0; t < 30.0; t += beat)
    for (const double third : {1.0 / 3.0, 2.0 / 3.0})
      test::add_tone(clip, third < 0.5 ? 67 : 72, t + third * beat, t + third * beat + 0.1, 0.15,
                     RATE);
  EXPECT_NEAR(reading(clip), 144, 0.04 * 144);
}

// Over kick and snare taking turns, only the hats tell a half-time feel from a slow backbeat with
// two chords to the bar. Hats that split each slow beat evenly count the faster beat: chords that
// change every two slow beats double the level, even where the progression also comes round
// every two bars (C, A minor, D minor, G; A minor, F, C, G) and so gathers the changes on every
// fourth slow beat too. With the hats half-way much softer than on the beat, the same drums and
// chords stay a backbeat at the slow tempo.
TEST(TempoTest, EvenHatsTellAHalfTimeFeelFromABackbeatWithTwoChordsToTheBar) {
  const std::vector<std::vector<int>> c_am_dm_g = {
      {48, 52, 55}, {45, 48, 52}, {50, 53, 57}, {55, 59, 62}};
  const std::vector<std::vector<int>> am_f_c_g = {
      {45, 48, 52}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
  const std::vector<test::DrumHit> on_beats = backbeat_with_hats_on_its_beats();
  const std::vector<test::DrumHit> half_way = hats_half_way();
  struct Case {
    double drum_bpm;
    const std::vector<std::vector<int>>& chords;
    float half_way_level;
    double bpm;
  };
  const Case cases[] = {
      {72, C_F_G_AM, 1.0f, 144}, {72, C_F_G_AM, 0.3f, 72},  {86, c_am_dm_g, 1.0f, 172},
      {86, c_am_dm_g, 0.3f, 86}, {80, am_f_c_g, 1.0f, 160}, {80, am_f_c_g, 0.3f, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "drums at " << c.drum_bpm << ", hats half-way at " << c.half_way_level);
    std::vector<float> clip = drums_under_chords(c.drum_bpm, 4, on_beats, 2, c.chords);
    const std::vector<float> hats = test::drum_loop(c.drum_bpm, 4, half_way, 30.0, RATE);
    for (std::size_t i = 0; i < clip.size(); ++i)
      clip[i] += c.half_way_level * hats[i];
    EXPECT_NEAR(reading(clip), c.bpm, 0.04 * c.bpm);
  }
}

// Whether the hats split the beat evenly does not hang on where the tempo puts their onsets among
// the envelope's frames: hats half-way at 0.4 of the beat's keep a slow backbeat with two chords
// to the bar at every tempo, and even hats double it at every tempo.
TEST(TempoTest, HatsReadAlikeAtEveryTempo) {
  const std::vector<test::DrumHit> on_beats = backbeat_with_hats_on_its_beats();
  const std::vector<test::DrumHit> half_way = hats_half_way();
  for (double bpm = 63.0; bpm <= 90.0; bpm += 3.0) {
    const std::vector<float> backbeat = drums_under_chords(bpm, 4, on_beats, 2);
    const std::vector<float> hats = test::drum_loop(bpm, 4, half_way, 30.0, RATE);
    for (const double level : {0.4, 1.0}) {
      SCOPED_TRACE(testing::Message() << bpm << " BPM, hats half-way at " << level);
      std::vector<float> clip = backbeat;
      for (std::size_t i = 0; i < clip.size(); ++i)
        clip[i] += static_cast<float>(level) * hats[i];
      const double expected = level < 1.0 ? bpm : 2.0 * bpm;
      EXPECT_NEAR(reading(clip), expected, 0.04 * expected);
    }
  }
}

// A half-time feel at a slow tempo (kick on one, snare on three, hats on the eighths) puts its
// strong hits only every four beats of twice its tempo, where the hats alone would otherwise set
// the level; it is read at its own tempo, with or without a kick before the bar line. A two-step
// (kick on one and after three, snares on two and four) is read at its fast level and keeps it:
// its snares fall two beats apart. So does a lone kick on one under eighth hats with a chord to
// each of its bars: at half the tempo, the chords would change every two beats.
TEST(TempoTest, HitsOnlyEveryFourBeatsHalveTheLevel) {
  using test::Drum;
  const std::vector<test::DrumHit> half_time = half_time_with_eighth_hats();
  const std::vector<test::DrumHit> with_pickup =
      with_eighth_hats({{0, Drum::Kick}, {2, Drum::Snare}, {3.5, Drum::Kick}});
  const std::vector<test::DrumHit> two_step = two_step_with_eighth_hats();
  const std::vector<test::DrumHit> kick_on_one = with_eighth_hats({{0, Drum::Kick}});
  struct Case {
    const char* feel;
    const std::vector<test::DrumHit>& bar;
    double bpm;
  };
  const Case cases[] = {
      {"half-time", half_time, 64},   {"half-time", half_time, 72},
      {"half-time", with_pickup, 80}, {"half-time", with_pickup, 88},
      {"two-step", two_step, 130},    {"kick on one", kick_on_one, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.feel << " at " << c.bpm);
    EXPECT_NEAR(reading(drums_under_chords(c.bpm, 4, c.bar, 4)), c.bpm, 0.04 * c.bpm);
  }
}

// A half-time feel whose hats are soft or absent has its kick and snare, two beats apart, for its
// strongest pulse: under 55 BPM, slower than producers name a tempo, the level holds two beats.
TEST(TempoTest, NoReadingSlowerThanATempoIsNamed) {
  using test::Drum;
  for (const double bpm : {84.0, 92.0, 100.0})
    for (const float hats : {0.0f, 0.2f}) {
      SCOPED_TRACE(testing::Message() << "half-time at " << bpm << ", hats at " << hats);
      std::vector<float> clip = drums_under_chords(bpm, 4, {{0, Drum::Kick}, {2, Drum::Snare}}, 4);
      const std::vector<float> on_beats = test::drum_loop(
          bpm, 4, {{0, Drum::HiHat}, {1, Drum::HiHat}, {2, Drum::HiHat}, {3, Drum::HiHat}}, 30.0,
          RATE);
      for (std::size_t i = 0; i < clip.size(); ++i)
        clip[i] += hats * on_beats[i];
      EXPECT_NEAR(reading(clip), bpm, 0.04 * bpm);
    }
}

TEST(TempoTest, NoRhythmGivesZero) {
  EXPECT_EQ(estimate_tempo(std::vector<float>{}, RATE, ONSET_HOP, 8.0), 0.0);
  EXPECT_EQ(estimate_tempo(OnsetBands{}, RATE, ONSET_HOP, 8.0), 0.0);
  EXPECT_EQ(estimate_tempo(std::vector<float>(1300, 0.0f), RATE, ONSET_HOP, 8.0), 0.0);
  EXPECT_EQ(estimate_tempo(onset_strength(std::vector<float>(RATE * 10, 0.0f), RATE), RATE,
                           ONSET_HOP, 12.0),
            0.0);
}

TEST(TempoTest, MedianOfTwoEstimatesRoundsHalfUp) {
  struct Case {
    double first, second;
    int bpm;
  };
  const Case cases[] = {{119.6, 120.4, 120}, {120.0, 121.0, 121}, {119.49, 119.49, 119},
                        {119.5, 119.5, 120}, {60.0, 180.0, 120},  {87.25, 87.24, 87}};
  for (const Case& c : cases)
    EXPECT_EQ(median_bpm(c.first, c.second), c.bpm) << c.first << ", " << c.second;
}

}  // namespace
}  // namespace tracknook
