// The synthesiser: lengths, pitch, envelope, clipping, loops, faults, and the game's own clips.
// GEMTIDE_SOUND_RECIPES may name a JSON file of clip name -> recipe to check beside the scenes'.
#include "frontend/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace gemtide {
namespace {

// A recipe that fails records the fault and yields an empty clip, so the test runs on. Peak and
// ZeroCrossings give 0 for such a clip, and later checks may fail as a result of the first.
Pcm Synth(std::string_view recipe) {
  Result<Pcm> pcm = Synthesize(recipe);
  if (!pcm) {
    ADD_FAILURE() << recipe << "\n  -> " << pcm.error().message;
    return {};
  }
  return std::move(pcm.value());
}

// Rounds to the nearest frame, since a product such as 0.3 * 44100 may land just under 13230 and
// would lose a frame if cut off.
size_t FrameAt(double seconds) {
  return static_cast<size_t>(std::llround(seconds * 44100));
}

// Loudest sample of one channel over [from, to) seconds.
int Peak(const Pcm& pcm, double from, double to, int channel = 0) {
  int peak = 0;
  // Samples are interleaved, left then right, so frame f sits at 2 * f. The end is held to the
  // clip's length, and a range wholly past the end gives 0, the same as silence; callers that
  // expect 0 should know the clip reaches that far.
  for (size_t f = FrameAt(from); f < std::min(FrameAt(to), pcm.frames()); ++f)
    peak = std::max(peak, std::abs(int{pcm.samples[2 * f + channel]}));
  return peak;
}

// Counts sign changes in the left channel. Zero samples are passed over and the last real sign is
// kept, so 5, 0, -3 is one crossing, not two, and 5, 0, 4 is none. Silence before the first sound
// counts for nothing.
int ZeroCrossings(const Pcm& pcm) {
  int crossings = 0, sign = 0;
  for (size_t f = 0; f < pcm.frames(); ++f) {
    const int s = pcm.samples[2 * f];
    // Gives 1, 0 or -1.
    const int now = (s > 0) - (s < 0);
    if (now != 0 && sign != 0 && now != sign) ++crossings;
    if (now != 0) sign = now;
  }
  return crossings;
}

TEST(SynthTest, LengthFollowsTheRecipe) {
  struct Case {
    const char* recipe;
    double seconds;
  };
  // Where no release is given, 0.02 s is added: 0.1 + 0.2 + 0.02 = 0.32. With notes, the last
  // start counts: three notes 0.1 apart lasting 0.05 end at 0.25. A suffix such as :2 holds a note
  // for more steps, and rests at the end add nothing. At tempo 120 times are in beats of half a
  // second, so 1 + 1 beats is 1 s. Three repeats every 0.25 s start last at 0.5 and end at 0.6. In
  // a loop the release wraps round instead of adding length.
  const Case cases[] = {
      {R"({"parts": [{"wave": "sine", "freq": 440, "duration": 0.2, "release": 0.1}]})", 0.3},
      {R"({"parts": [{"wave": "sine", "freq": 440, "start": 0.1, "duration": 0.2}]})", 0.32},
      {R"({"parts": [{"wave": "saw", "notes": ["C5", "E5", "G5"], "step": 0.1, "duration": 0.05,
                      "release": 0}]})",
       0.25},
      {R"({"parts": [{"wave": "sine", "notes": ["A4:2", "B4"], "step": 0.1, "duration": 0.1,
                      "release": 0}]})",
       0.3},
      {R"({"parts": [{"wave": "sine", "notes": ["A4:3"], "step": 0.1, "duration": 0.1,
                      "release": 0}]})",
       0.3},
      {R"({"parts": [{"wave": "sine", "notes": ["-", "A4", "-:3"], "step": 0.1, "duration": 0.1,
                      "release": 0}]})",
       0.2},
      {R"({"tempo": 120, "parts": [{"wave": "sine", "freq": 440, "start": 1, "duration": 1,
                                     "release": 0}]})",
       1.0},
      {R"({"parts": [{"wave": "noise", "duration": 0.1, "release": 0, "repeat": 3,
                      "every": 0.25}]})",
       0.6},
      {R"({"parts": [{"wave": "square", "notes": ["A4", "B4"], "step": 0.1, "duration": 0.1,
                      "release": 0, "repeat": 2}]})",
       0.4},
      {R"({"length": 0.5, "parts": [{"wave": "sine", "freq": 440, "duration": 0.1}]})", 0.5},
      {R"({"loop": true, "parts": [{"wave": "sine", "freq": 440, "duration": 0.4,
                                     "release": 0.3}]})",
       0.4},
  };
  for (const Case& c : cases) {
    const Pcm pcm = Synth(c.recipe);
    EXPECT_EQ(pcm.rate, 44100);
    EXPECT_EQ(pcm.channels, 2);
    // One frame either way is allowed for rounding seconds to frames.
    EXPECT_NEAR(static_cast<double>(pcm.frames()), c.seconds * 44100, 1.0) << c.recipe;
  }
}

// Noise is the part that could vary between runs, so the recipe holds two noise parts beside a
// gliding, filtered saw. Both clips are made in one process, which would also show up random state
// carried over from the first call.
TEST(SynthTest, TheSameRecipeGivesTheSameSamples) {
  constexpr const char* kRecipe = R"({"parts": [
      {"wave": "noise", "duration": 0.2, "pan": -1},
      {"wave": "noise", "duration": 0.2, "pan": 1},
      {"wave": "saw", "freq": 300, "to": 90, "duration": 0.2, "vibrato": {"rate": 6, "depth": 0.1},
       "cutoff": 2000, "cutoffTo": 300}]})";
  const Pcm first = Synth(kRecipe);
  const Pcm second = Synth(kRecipe);
  // Two failed recipes would both be empty and so compare equal.
  ASSERT_FALSE(first.samples.empty());
  EXPECT_EQ(first.samples, second.samples);

  // Each noise part draws its own noise: panned apart, the two sides must differ.
  const Pcm noise = Synth(R"({"parts": [{"wave": "noise", "duration": 0.1, "pan": -1},
                                        {"wave": "noise", "duration": 0.1, "pan": 1}]})");
  // Splits the interleaved samples into sides; with the parts panned to -1 and 1, each side holds
  // one part's noise.
  std::vector<int16_t> left, right;
  for (size_t f = 0; f < noise.frames(); ++f) {
    left.push_back(noise.samples[2 * f]);
    right.push_back(noise.samples[2 * f + 1]);
  }
  EXPECT_NE(left, right);
  // Makes sure that the left side really sounds, so that the difference was not found against
  // silence.
  EXPECT_GT(Peak(noise, 0, 0.1), 1000);
}

// The same recipe at a fiftieth of the gain serves as a reference for the sign of each sample, as
// it is quiet enough not to reach full scale.
TEST(SynthTest, LoudRecipesBendInsteadOfWrapping) {
  const char* loud[] = {
      R"({"gain": 8, "parts": [{"wave": "square", "freq": 200, "duration": 0.1, "attack": 0}]})",
      R"({"parts": [{"wave": "saw", "notes": ["A3+A3+A3+A3+A3+A3"], "step": 0.1, "duration": 0.1,
                     "gain": 2}]})",
      R"({"gain": 20, "parts": [{"wave": "noise", "duration": 0.1}]})",
  };
  for (const char* recipe : loud) {
    nlohmann::json json = nlohmann::json::parse(recipe);
    // A recipe without its own gain counts as 1, so the three references play at 0.16, 0.02 and
    // 0.4.
    json["gain"] = json.value("gain", 1.0) / 50;
    const Pcm big = Synth(recipe);
    const Pcm small = Synth(json.dump());
    // The loop below walks both clips by one index, so their lengths must agree first; gain must
    // not change length.
    ASSERT_EQ(big.samples.size(), small.samples.size());
    EXPECT_GT(Peak(big, 0, 1), 30000) << recipe;
    // A sample that wrapped past full scale would come out with the wrong sign.
    for (size_t i = 0; i < big.samples.size(); ++i) {
      // Near a crossing the quiet copy has been rounded to a few units and its sign says little,
      // so those samples are left out.
      if (std::abs(small.samples[i]) < 50) continue;
      ASSERT_EQ(big.samples[i] > 0, small.samples[i] > 0) << recipe << " sample " << i;
    }
  }
  // Quiet sounds pass through unbent: a fifth of the gain gives a fifth of the level.
  const Pcm full =
      Synth(R"({"gain": 0.5, "parts": [{"wave": "sine", "freq": 100, "duration": 0.1}]})");
  const Pcm fifth =
      Synth(R"({"gain": 0.1, "parts": [{"wave": "sine", "freq": 100, "duration": 0.1}]})");
  // The quiet peak is rounded to a whole unit, and multiplying it by five multiplies that error
  // too, hence a margin of 10 instead of equality.
  EXPECT_NEAR(Peak(full, 0, 1), 5 * Peak(fifth, 0, 1), 10);
}

TEST(SynthTest, EnvelopeShapesTheLoudness) {
  // Kept below the clipping knee, so levels compare linearly.
  const Pcm pcm = Synth(R"({"length": 0.7, "gain": 0.7, "parts": [{"wave": "sine", "freq": 1000,
      "start": 0.1, "duration": 0.4, "attack": 0.05, "decay": 0.1, "sustain": 0.5, "release": 0.1}]})");
  // The part starts at 0.1 and its attack ends at 0.15, so this window spans the crest. From there
  // it decays until 0.25, holds half level until 0.5 and is released by 0.6. With a gain of 0.7
  // the crest is near 0.7 * 32767, about 22900. The later checks measure against this level.
  const int top = Peak(pcm, 0.14, 0.16);
  EXPECT_GT(top, 20000);
  EXPECT_EQ(Peak(pcm, 0, 0.1), 0) << "nothing before the start";
  EXPECT_LT(Peak(pcm, 0.1, 0.102), top / 10) << "the attack starts from silence";
  EXPECT_LT(Peak(pcm, 0.1, 0.12), Peak(pcm, 0.13, 0.15)) << "and rises";
  // Sustain is a share of the crest, 0.5 here, and the margin is a tenth of the expected level.
  EXPECT_NEAR(Peak(pcm, 0.3, 0.5), top / 2, top / 20) << "held at the sustain level";
  EXPECT_GT(Peak(pcm, 0.5, 0.52), Peak(pcm, 0.55, 0.58)) << "the release falls";
  // The recipe's length of 0.7 leaves 0.1 s of clip after the release, so there are real samples
  // here to find silent.
  EXPECT_EQ(Peak(pcm, 0.6, 0.7), 0) << "silent once released";

  // A note that ends during its attack is released from where it got to, without a jump.
  const Pcm cut = Synth(R"({"parts": [{"wave": "sine", "freq": 1000, "duration": 0.05,
      "attack": 0.1, "release": 0.05}]})");
  // Half of a 0.1 s attack reaches half level, about 16400. The bounds are about 18000 and 13100,
  // so a release that began from full level would break the upper one, and one that dropped at
  // once the lower.
  EXPECT_LT(Peak(cut, 0.045, 0.055), 32767 * 0.55);
  EXPECT_GT(Peak(cut, 0.045, 0.055), 32767 * 0.4);
}

// Each clip lasts one second, so its crossings are twice its mean frequency. Attack and release
// are 0 so that no fade adds or hides samples at the ends.
TEST(SynthTest, PitchFollowsFrequencyNotesAndGlides) {
  struct Case {
    const char* recipe;
    double crossings;  // two per cycle over one second
  };
  // The two-note case plays each note for half a second: 440 crossings from A4 and 880 from A5.
  // The glide's mean of about 634.8 Hz gives some 1270. At tempo 30 a beat is 2 s, so half a beat
  // fills the second while the pitch stays at 440 Hz: tempo stretches time only.
  const Case cases[] = {
      {R"({"parts": [{"wave": "sine", "freq": 440, "duration": 1, "attack": 0, "release": 0}]})",
       880},
      {R"({"parts": [{"wave": "sine", "freq": "A5", "duration": 1, "attack": 0, "release": 0}]})",
       1760},
      {R"({"parts": [{"wave": "sine", "freq": "C#4", "duration": 1, "attack": 0, "release": 0}]})",
       2 * 277.18},
      {R"({"parts": [{"wave": "triangle", "freq": "Eb3", "duration": 1, "attack": 0,
                      "release": 0}]})",
       2 * 155.56},
      {R"({"parts": [{"wave": "square", "freq": 220, "duration": 1, "attack": 0, "release": 0}]})",
       440},
      {R"({"parts": [{"wave": "saw", "freq": 100, "duration": 1, "attack": 0, "release": 0}]})",
       200},
      // Held noise draws 500 values a second, and half of the draws change the sign.
      {R"({"parts": [{"wave": "noise", "freq": 500, "duration": 1, "attack": 0, "release": 0}]})",
       250},
      // Glides are even in pitch, not in hertz: the mean of 440..880 is 440 / ln 2.
      {R"({"parts": [{"wave": "sine", "freq": 440, "to": 880, "duration": 1, "attack": 0,
                      "release": 0}]})",
       2 * 440 / std::log(2.0)},
      {R"({"parts": [{"wave": "sine", "notes": ["A4", "A5"], "step": 0.5, "duration": 0.5,
                      "attack": 0, "release": 0}]})",
       440 + 880},
      {R"({"tempo": 30, "parts": [{"wave": "sine", "freq": "A4", "duration": 0.5, "attack": 0,
                                    "release": 0}]})",
       880},
  };
  for (const Case& c : cases) {
    const Pcm pcm = Synth(c.recipe);
    // Noise is picked out by the text of its recipe and may miss by 15 percent, 37.5 crossings of
    // 250, as its changes of sign are a matter of chance. Steady tones may miss by 3.
    const double tolerance =
        std::string_view(c.recipe).find("noise") != std::string_view::npos ? c.crossings * 0.15 : 3;
    EXPECT_NEAR(ZeroCrossings(pcm), c.crossings, tolerance) << c.recipe;
  }
}

TEST(SynthTest, FiltersModulationAndPanShapeTheSound) {
  // The saw's lowest partial is 3000 Hz, ten times the cutoff used below, so the filter has
  // nothing under its cutoff to let through.
  const Pcm open = Synth(R"({"parts": [{"wave": "saw", "freq": 3000, "duration": 0.2}]})");
  const Pcm filtered =
      Synth(R"({"parts": [{"wave": "saw", "freq": 3000, "duration": 0.2, "cutoff": 300}]})");
  // Measured from 0.05 s on, to keep the filter's settling at the start out of the comparison.
  EXPECT_LT(Peak(filtered, 0.05, 0.2), Peak(open, 0.05, 0.2) / 10) << "a low cutoff muffles";

  const Pcm tremolo = Synth(R"({"parts": [{"wave": "sine", "freq": 2000, "duration": 1,
      "tremolo": {"rate": 2, "depth": 1}}]})");
  // At rate 2 one swing takes half a second, so level falls from the crest at 0 to the trough at
  // 0.25 and is back at 0.5. The windows are narrow because the level climbs quickly on both sides
  // of the trough. At depth 1 the trough is silence.
  EXPECT_LT(Peak(tremolo, 0.245, 0.255), Peak(tremolo, 0.0, 0.02) / 20) << "the trough at 1/4 s";
  EXPECT_GT(Peak(tremolo, 0.49, 0.51), 30000 * 0.9) << "the crest at 1/2 s";

  const Pcm left =
      Synth(R"({"parts": [{"wave": "sine", "freq": 500, "duration": 0.1, "pan": -1}]})");
  EXPECT_GT(Peak(left, 0, 0.1, 0), 30000 * 0.9);
  // A full pan must leave the other side at exactly 0, not merely quiet.
  EXPECT_EQ(Peak(left, 0, 0.1, 1), 0);
  const Pcm half = Synth(
      R"({"gain": 0.5, "parts": [{"wave": "sine", "freq": 500, "duration": 0.1, "pan": 0.5}]})");
  // Halfway right, the left side falls to half of the right. The gain of 0.5 keeps both sides low
  // enough that bending cannot squeeze the ratio.
  EXPECT_NEAR(Peak(half, 0, 0.1, 0), Peak(half, 0, 0.1, 1) / 2, 200);
}

TEST(SynthTest, LoopingClipsWrapTheirTailsToTheStart) {
  constexpr const char* kPart = R"({"wave": "sine", "freq": 600, "start": 0.9, "duration": 0.05,
                                     "release": 0.2})";
  // The note ends at 0.95 and its release at 1.15, while the loop is 1 s long, so the last 0.15 s
  // is mixed into the start.
  const Pcm loop = Synth(std::string(R"({"loop": true, "length": 1, "parts": [)") + kPart + "]}");
  EXPECT_TRUE(loop.loop);
  EXPECT_EQ(loop.frames(), 44100u);
  EXPECT_GT(Peak(loop, 0, 0.05), 1000) << "the release rings on at the start";
  // Between the wrapped tail, done by 0.15, and the note at 0.9 nothing sounds, which shows the
  // tail is added once and does not go round again.
  EXPECT_EQ(Peak(loop, 0.2, 0.9), 0);

  const Pcm once = Synth(std::string(R"({"parts": [)") + kPart + "]}");
  EXPECT_FALSE(once.loop);
  // Without the loop the same part keeps its tail at the end: 0.9 + 0.05 + 0.2.
  EXPECT_NEAR(once.seconds(), 1.15, 1e-4);
  EXPECT_EQ(Peak(once, 0, 0.9), 0);
}

// FNV-1a over the samples: a mix made another way must give these same bits.
uint64_t Fingerprint(const Pcm& pcm) {
  uint64_t hash = 14695981039346656037u;
  for (const int16_t sample : pcm.samples) {
    // Going through uint16_t keeps a negative sample from spreading its sign over the upper bits
    // of the hash. The product is meant to overflow, which is well defined for unsigned numbers.
    // Whole samples are folded in, not bytes, so the result does not hang on byte order.
    hash = (hash ^ static_cast<uint16_t>(sample)) * 1099511628211u;
  }
  return hash;
}

// Taken from the mix made whole in one float buffer, before it was made in blocks: many voices
// on one sample (their sum's rounding follows their order), tails wrapped once and many times
// round a loop, a voice starting past a loop's end, and clips longer than a block.
TEST(SynthTest, TheMixKeepsItsSamplesBitForBit) {
  struct Case {
    const char* recipe;
    uint64_t fingerprint;
  };
  // In the second recipe the square sounds until 0.2 + 0.08 + 0.15 = 0.43 s in a 0.3 s loop and
  // wraps once. In the third the sine lasts 0.25 s, five turns of a 0.05 s loop, and the square
  // starts at 0.12, which is 0.02 into its third turn.
  const Case cases[] = {
      {R"({"gain": 0.7, "parts": [
          {"wave": "saw", "notes": ["A3+C4+E4+G4+B4", "D4+F4+A4"], "step": 0.15, "duration": 0.2,
           "release": 0.1, "cutoff": 3000, "cutoffTo": 800, "pan": 0.3},
          {"wave": "noise", "duration": 0.4, "gain": 0.2, "pan": -0.6},
          {"wave": "sine", "freq": 330, "to": 990, "duration": 0.35, "tremolo": {"rate": 9,
           "depth": 0.5}, "vibrato": {"rate": 4, "depth": 0.02}}]})",
       1498812343808712973u},
      {R"({"loop": true, "length": 0.3, "parts": [
          {"wave": "square", "freq": 220, "duty": 0.3, "start": 0.2, "duration": 0.08,
           "release": 0.15},
          {"wave": "triangle", "notes": ["C5", "E5", "G5"], "step": 0.1, "duration": 0.1,
           "release": 0.05, "pan": -0.4},
          {"wave": "noise", "freq": 2000, "start": 0.25, "duration": 0.1, "gain": 0.3}]})",
       12037536166483354977u},
      {R"({"loop": true, "length": 0.05, "parts": [
          {"wave": "sine", "freq": 500, "duration": 0.2, "release": 0.05},
          {"wave": "saw", "freq": 150, "start": 0.03, "duration": 0.04, "pan": 0.5},
          {"wave": "square", "freq": 700, "start": 0.12, "duration": 0.02, "pan": -1}]})",
       3359431473993578118u},
  };
  // A fingerprint says that samples differ, not where or by how much. Even a change of one unit in
  // one sample fails here, so a deliberate change of sound needs new numbers.
  for (const Case& c : cases) EXPECT_EQ(Fingerprint(Synth(c.recipe)), c.fingerprint) << c.recipe;
}

// A message has to lead the writer of a recipe to the spot: it carries the path, such as
// parts[1].wave, and where it helps the value that was found.
TEST(SynthTest, BadRecipesNameTheirFault) {
  struct Case {
    const char* recipe;
    const char* message;
  };
  // Mostly one fault to a recipe, so that the expected message does not depend on which check runs
  // first. The too-long case shows the default release at work: 900 + 0.02 gives the 900.02 s in
  // its message.
  const Case cases[] = {
      {R"({"parts": [)", "malformed JSON: "},
      {R"([1, 2])", "expected a recipe object, got [1,2]"},
      {R"({"gain": 0.5})", "missing key \"parts\""},
      {R"({"parts": []})", "parts: expected a non-empty array of parts"},
      {R"({"parts": [{"freq": 440, "duration": 1}]})", "parts[0]: missing key \"wave\""},
      {R"({"parts": [{"wave": "sine", "freq": 440, "duration": 1},
                     {"wave": "sinus", "freq": 440, "duration": 1}]})",
       "parts[1].wave: unknown wave \"sinus\""},
      {R"({"parts": [{"wave": "sine", "freq": 440}]})", "parts[0]: missing key \"duration\""},
      {R"({"parts": [{"wave": "sine", "freq": 440, "duration": -0.1}]})",
       "parts[0].duration: must be positive, got -0.1"},
      {R"({"parts": [{"wave": "sine", "freq": 440, "duration": 1, "release": -1}]})",
       "parts[0].release: must not be negative"},
      {R"({"parts": [{"wave": "sine", "duration": 1}]})", "parts[0]: missing key \"freq\""},
      {R"({"parts": [{"wave": "sine", "freq": "H4", "duration": 1}]})",
       "parts[0].freq: unknown note \"H4\""},
      {R"({"parts": [{"wave": "sine", "freq": 0, "duration": 1}]})",
       "parts[0].freq: must be within 0..22050 Hz"},
      {R"({"parts": [{"wave": "sine", "notes": ["C4", "C4+X9"], "step": 0.1, "duration": 1}]})",
       "parts[0].notes[1]: unknown note \"C4+X9\""},
      {R"({"parts": [{"wave": "sine", "notes": ["C4:0"], "step": 0.1, "duration": 1}]})",
       "parts[0].notes[0]: bad length"},
      {R"({"parts": [{"wave": "sine", "notes": ["C4"], "duration": 1}]})",
       "parts[0]: missing key \"step\""},
      {R"({"parts": [{"wave": "sine", "freq": 440, "notes": ["C4"], "step": 1, "duration": 1}]})",
       "parts[0]: give either \"freq\" or \"notes\""},
      {R"({"parts": [{"wave": "sine", "freq": 440, "duration": 1, "sustian": 0.5}]})",
       "parts[0]: unknown key \"sustian\""},
      {R"({"parts": [{"wave": "sine", "freq": 440, "duration": 1}], "volume": 1})",
       "unknown key \"volume\""},
      {R"({"gain": "loud", "parts": [{"wave": "sine", "freq": 440, "duration": 1}]})",
       "gain: expected a number, got \"loud\""},
      {R"({"parts": [{"wave": "sine", "freq": 440, "duration": 1, "sustain": 1.5}]})",
       "parts[0].sustain: must be within 0..1"},
      {R"({"parts": [{"wave": "sine", "freq": 440, "duration": 1, "vibrato": {"rate": 5}}]})",
       "parts[0].vibrato: missing key \"depth\""},
      {R"({"parts": [{"wave": "noise", "to": 300, "duration": 1}]})",
       "parts[0].to: glides from \"freq\""},
      {R"({"parts": [{"wave": "sine", "freq": 440, "duration": 1, "repeat": 0}]})",
       "parts[0].repeat: expected a whole number"},
      {R"({"parts": [{"wave": "sine", "freq": 440, "duration": 900}]})",
       "parts[0]: sounds until 900.02 s, past the 60 s limit"},
      {R"({"loop": "yes", "parts": [{"wave": "sine", "freq": 440, "duration": 1}]})",
       "loop: expected true or false"},
  };
  for (const Case& c : cases) {
    const Result<Pcm> pcm = Synthesize(c.recipe);
    // Stops at the first recipe that is wrongly accepted, since there is no error to read from it.
    ASSERT_FALSE(pcm.ok()) << c.recipe;
    // Looks for the text anywhere in the message, so wording around it may change; for malformed
    // JSON the parser's own words after the colon are left free.
    EXPECT_NE(pcm.error().message.find(c.message), std::string::npos)
        << c.recipe << "\n  gave: " << pcm.error().message << "\n  wanted: " << c.message;
  }
}

// Every set of clip recipes the game carries: each scene's "sounds", and the file that
// GEMTIDE_SOUND_RECIPES names.
std::map<std::string, nlohmann::json> RecipeSets() {
  std::map<std::string, nlohmann::json> sets;
  const auto add = [&sets](const std::filesystem::path& file, bool wholeFile) {
    std::ifstream in(file);
    // The last argument turns exceptions off: a file that is missing or not JSON gives a discarded
    // value, which is reported on the next line.
    nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded()) ADD_FAILURE() << file << " is not JSON";
    // A scene without "sounds" becomes null and is passed over below without a failure, and so is
    // a discarded value. The file named by the variable is itself the map of clips and is taken
    // whole.
    if (!wholeFile) json = json.is_object() ? json.value("sounds", nlohmann::json()) : nullptr;
    // Keyed by path, so failures can name the file a clip came from.
    if (json.is_object() && !json.empty()) sets[file.string()] = json;
  };
  const std::filesystem::path scenes = std::filesystem::path(GEMTIDE_SOURCE_DIR) / "scenes";
  std::error_code ec;
  // With the error code given, a scenes folder that cannot be opened yields an empty range instead
  // of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(scenes, ec))
    if (entry.path().extension() == ".json") add(entry.path(), false);
  if (const char* file = std::getenv("GEMTIDE_SOUND_RECIPES")) add(file, true);
  return sets;
}

// How alike two clips sound, from 1 (the same) down: the normalised correlation of their
// mono mixes, the shorter one padded with silence.
double Likeness(const Pcm& a, const Pcm& b) {
  // Adds both sides without halving, as a common factor cancels out in the result. Past the clip's
  // end it gives 0, which is the padding.
  const auto mono = [](const Pcm& p, size_t f) {
    return f < p.frames() ? static_cast<double>(p.samples[2 * f]) + p.samples[2 * f + 1] : 0.0;
  };
  double ab = 0, aa = 0, bb = 0;
  for (size_t f = 0; f < std::max(a.frames(), b.frames()); ++f) {
    const double x = mono(a, f), y = mono(b, f);
    ab += x * y;
    aa += x * x;
    bb += y * y;
  }
  // Loudness cancels out: a clip against itself at half volume gives 0.5 / sqrt(1 * 0.25) = 1. The
  // clips are compared frame by frame from their starts, so the same sound begun later scores
  // lower. If either is silent the answer is 1, which also keeps the division from meeting zero
  // and makes a silent clip fail as a copy.
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 1.0;
}

// Holds the game's real recipes to rules that single-recipe tests cannot: each must synthesise, be
// heard, suit its use in length and be told apart from the others in its file.
TEST(SynthTest, TheGamesClipsSynthesiseFitTheirLengthsAndDiffer) {
  const auto sets = RecipeSets();
  if (sets.empty()) GTEST_SKIP() << "no scene declares sounds yet";
  for (const auto& [file, recipes] : sets) {
    std::vector<std::pair<std::string, Pcm>> clips;
    for (const auto& [name, recipe] : recipes.items()) {
      // Synthesize takes text, so the parsed recipe is written out as JSON again.
      Result<Pcm> pcm = Synthesize(recipe.dump());
      ASSERT_TRUE(pcm.ok()) << file << ": " << name << ": " << pcm.error().message;
      // Loops must last 8 to 16 s, and clips that play once less than 1.5 s.
      if (pcm->loop) {
        EXPECT_GE(pcm->seconds(), 8.0) << file << ": " << name;
        EXPECT_LE(pcm->seconds(), 16.0) << file << ": " << name;
      } else {
        EXPECT_LT(pcm->seconds(), 1.5) << file << ": " << name << " is too long for an effect";
      }
      EXPECT_GT(Peak(*pcm, 0, pcm->seconds()), 1000) << file << ": " << name << " is silent";
      // The clip is moved out here, so any check that reads pcm must come before this line.
      clips.emplace_back(name, std::move(pcm.value()));
    }
    // Compares each pair once, and only within one file; two scenes may carry the same clip. The
    // clips are all kept until now because the comparison needs both sides at hand.
    for (size_t i = 0; i < clips.size(); ++i)
      for (size_t j = i + 1; j < clips.size(); ++j)
        EXPECT_LT(Likeness(clips[i].second, clips[j].second), 0.9)
            << file << ": " << clips[i].first << " sounds like " << clips[j].first;
  }
}

}  // namespace
}  // namespace gemtide
