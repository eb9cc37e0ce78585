// Turns a sound recipe into PCM: the recipe is read into voices (one per note), each voice is
// mixed in floats a block at a time, and each block is soft-clipped into 16-bit samples.
#include "frontend/synth.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>
#include <optional>
#include <string>

#include "platform/json_errors.h"

namespace gemtide {
namespace {

using Json = nlohmann::json;

constexpr int kRate = kSampleRate;
constexpr double kNyquist = kRate / 2.0;
constexpr double kMaxSeconds = kMaxClipSeconds;
constexpr int kMaxRepeat = 1000;
constexpr double kTwoPi = 2 * std::numbers::pi;
// The mix is made this many frames at a time, in floats, before it becomes 16-bit samples.
constexpr size_t kBlockFrames = 4096;

// The reader throws the Error and Synthesize returns it: nothing thrown here leaves this file.
using json_errors::Fail;
using json_errors::Quoted;
using json_errors::Shown;
using json_errors::Unexpected;

std::string FormatNumber(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

enum class Bound { NonNegative, Positive, Fraction, Pan, Duty, Audible };

void CheckBound(double value, Bound bound, const std::string& at) {
  const auto [ok, rule] = [&]() -> std::pair<bool, std::string> {
    switch (bound) {
      case Bound::NonNegative:
        return {value >= 0, "must not be negative"};
      case Bound::Positive:
        return {value > 0, "must be positive"};
      case Bound::Fraction:
        return {value >= 0 && value <= 1, "must be within 0..1"};
      case Bound::Pan:
        return {value >= -1 && value <= 1, "must be within -1..1"};
      case Bound::Duty:
        return {value > 0 && value < 1, "must be between 0 and 1"};
      case Bound::Audible:
        return {value > 0 && value <= kNyquist,
                "must be within 0.." + FormatNumber(kNyquist) + " Hz"};
    }
    return {true, ""};
  }();
  if (!ok) Fail(at, rule + ", got " + FormatNumber(value));
}

// A JSON object whose keys are ticked off as they are read, so a misspelt key is reported
// instead of quietly falling back to its default.
class Fields {
 public:
  Fields(const Json& object, std::string at, std::string_view what)
      : object_(object), at_(std::move(at)) {
    if (!object_.is_object()) Unexpected(at_, what, object_);
  }

  std::string At(std::string_view key) const {
    return at_.empty() ? std::string(key) : at_ + "." + std::string(key);
  }
  bool Has(std::string_view key) const { return object_.contains(key); }

  const Json* Find(std::string_view key) {
    const auto it = object_.find(key);
    if (it == object_.end()) return nullptr;
    read_.emplace_back(key);
    return &*it;
  }
  const Json& Require(std::string_view key) {
    const Json* value = Find(key);
    if (!value) Fail(at_, "missing key " + Quoted(key));
    return *value;
  }

  double Number(std::string_view key, std::optional<double> fallback, Bound bound) {
    const Json* value = fallback ? Find(key) : &Require(key);
    if (!value) return *fallback;
    if (!value->is_number()) Unexpected(At(key), "a number", *value);
    const double number = value->get<double>();
    CheckBound(number, bound, At(key));
    return number;
  }

  // Every key must have been read by now.
  void CheckNoOthers() const {
    for (const auto& item : object_.items())
      if (std::ranges::find(read_, item.key()) == read_.end())
        Fail(at_, "unknown key " + Quoted(item.key()));
  }

 private:
  const Json& object_;
  std::string at_;
  std::vector<std::string> read_;
};

// "A4" is 440 Hz; sharps with '#', flats with 'b', octaves 0 to 9.
std::optional<double> NoteFrequency(std::string_view name) {
  constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return std::nullopt;
  int semitone = kSemitones[name[0] - 'A'];
  size_t at = 1;
  if (name[at] == '#' || name[at] == 'b') semitone += name[at++] == '#' ? 1 : -1;
  if (at + 1 != name.size() || name[at] < '0' || name[at] > '9') return std::nullopt;
  const int midi = 12 * (name[at] - '0' + 1) + semitone;
  return 440.0 * std::exp2((midi - 69) / 12.0);
}

[[noreturn]] void UnknownNote(const Json& value, const std::string& at) {
  Fail(at, "unknown note " + Shown(value) + " (a name such as \"A4\", \"C#5\", \"Eb3\")");
}

double Frequency(const Json& value, const std::string& at) {
  if (value.is_string()) {
    const auto hz = NoteFrequency(value.get<std::string>());
    if (!hz) UnknownNote(value, at);
    return *hz;
  }
  if (!value.is_number()) Unexpected(at, "a frequency in Hz or a note name", value);
  CheckBound(value.get<double>(), Bound::Audible, at);
  return value.get<double>();
}

enum class Wave { Sine, Square, Triangle, Saw, Noise };

Wave ReadWave(const Json& value, const std::string& at) {
  static constexpr std::pair<std::string_view, Wave> kWaves[] = {{"sine", Wave::Sine},
                                                                 {"square", Wave::Square},
                                                                 {"triangle", Wave::Triangle},
                                                                 {"saw", Wave::Saw},
                                                                 {"noise", Wave::Noise}};
  if (!value.is_string()) Unexpected(at, "a wave name", value);
  for (const auto& [name, wave] : kWaves)
    if (value.get<std::string>() == name) return wave;
  Fail(at, "unknown wave " + Shown(value) + " (sine, square, triangle, saw, noise)");
}

struct Wobble {
  double rate = 0;   // Hz
  double depth = 0;  // vibrato: fraction of the pitch; tremolo: fraction of the loudness
};

Wobble ReadWobble(Fields& part, std::string_view key, Bound depthBound) {
  const Json* value = part.Find(key);
  if (!value) return {};
  Fields fields(*value, part.At(key), "an object {\"rate\": Hz, \"depth\": amount}");
  Wobble wobble{fields.Number("rate", std::nullopt, Bound::NonNegative),
                fields.Number("depth", std::nullopt, depthBound)};
  fields.CheckNoOthers();
  return wobble;
}

// One sounding note: a part yields one per note, per chord member and per repeat.
struct Voice {
  Wave wave = Wave::Sine;
  double freq = 0;  // Hz; 0 for noise means a fresh value every sample
  double to = 0;    // where the pitch has glided by the end of the duration
  double start = 0, duration = 0;
  double attack = 0, decay = 0, sustain = 1, release = 0;
  double gain = 1, pan = 0, duty = 0.5;
  double cutoff = 0, cutoffTo = 0;  // Hz; 0 for no filter
  Wobble vibrato, tremolo;
  uint32_t seed = 0;

  double held() const { return start + duration; }
  double end() const { return held() + release; }
};

// A note entry: "C5", "C4+E4+G4" (a chord), "-" (a rest), each optionally ":K" steps long.
struct NoteEntry {
  std::vector<double> freqs;  // empty for a rest
  double steps = 1;
};

NoteEntry ReadNoteEntry(const Json& value, const std::string& at) {
  if (!value.is_string()) Unexpected(at, "a note name, a chord \"C4+E4\" or a rest \"-\"", value);
  const std::string text = value.get<std::string>();
  NoteEntry entry;
  std::string_view names = text;
  if (const size_t colon = names.find(':'); colon != std::string_view::npos) {
    const std::string_view count = names.substr(colon + 1);
    const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), entry.steps);
    if (ec != std::errc() || end != count.data() + count.size() || !(entry.steps > 0))
      Fail(at, "bad length in " + Shown(value) + " (a positive number of steps after ':')");
    names = names.substr(0, colon);
  }
  if (names == "-") return entry;
  while (true) {
    const size_t plus = names.find('+');
    const auto hz = NoteFrequency(names.substr(0, plus));
    if (!hz) UnknownNote(value, at);
    entry.freqs.push_back(*hz);
    if (plus == std::string_view::npos) return entry;
    names = names.substr(plus + 1);
  }
}

struct Recipe {
  double gain = 1;
  bool loop = false;
  std::optional<double> length;  // seconds
  std::vector<Voice> voices;
};

class RecipeReader {
 public:
  Recipe Read(const Json& root) {
    Fields top(root, "", "a recipe object");
    recipe_.gain = top.Number("gain", 1, Bound::NonNegative);
    if (const Json* loop = top.Find("loop")) {
      if (!loop->is_boolean()) Unexpected(top.At("loop"), "true or false", *loop);
      recipe_.loop = loop->get<bool>();
    }
    if (top.Has("tempo")) beat_ = 60 / top.Number("tempo", std::nullopt, Bound::Positive);
    if (top.Has("length"))
      recipe_.length = beat_ * top.Number("length", std::nullopt, Bound::Positive);
    const Json& parts = top.Require("parts");
    if (!parts.is_array() || parts.empty())
      Unexpected("parts", "a non-empty array of parts", parts);
    for (size_t i = 0; i < parts.size(); ++i)
      ReadPart(parts[i], "parts[" + std::to_string(i) + "]");
    top.CheckNoOthers();
    return std::move(recipe_);
  }

 private:
  // The keys that shape how each of the part's notes sounds.
  static void ReadTimbre(Fields& part, Voice& voice) {
    voice.attack = part.Number("attack", 0.002, Bound::NonNegative);
    voice.decay = part.Number("decay", 0, Bound::NonNegative);
    voice.sustain = part.Number("sustain", 1, Bound::Fraction);
    voice.release = part.Number("release", 0.02, Bound::NonNegative);
    voice.gain = part.Number("gain", 1, Bound::NonNegative);
    voice.pan = part.Number("pan", 0, Bound::Pan);
    voice.duty = part.Number("duty", 0.5, Bound::Duty);
    if (part.Has("cutoff")) {
      voice.cutoff = Frequency(*part.Find("cutoff"), part.At("cutoff"));
      voice.cutoffTo = voice.cutoff;
    }
    if (const Json* cutoffTo = part.Find("cutoffTo")) {
      if (voice.cutoff == 0)
        Fail(part.At("cutoffTo"), "sweeps from \"cutoff\", which is not given");
      voice.cutoffTo = Frequency(*cutoffTo, part.At("cutoffTo"));
    }
    voice.vibrato = ReadWobble(part, "vibrato", Bound::Fraction);
    voice.tremolo = ReadWobble(part, "tremolo", Bound::Fraction);
  }

  void ReadPart(const Json& json, const std::string& at) {
    Fields part(json, at, "a part object");
    Voice voice;
    voice.wave = ReadWave(part.Require("wave"), part.At("wave"));
    const Json* freq = part.Find("freq");
    const Json* notes = part.Find("notes");
    if (freq && notes) Fail(at, "give either \"freq\" or \"notes\", not both");
    if (!freq && !notes && voice.wave != Wave::Noise)
      Fail(at, "missing key \"freq\" (or \"notes\" for a melody)");
    if (freq) voice.freq = Frequency(*freq, part.At("freq"));
    voice.to = voice.freq;
    if (const Json* to = part.Find("to")) {
      if (!freq) Fail(part.At("to"), "glides from \"freq\", which is not given");
      voice.to = Frequency(*to, part.At("to"));
    }
    voice.start = beat_ * part.Number("start", 0, Bound::NonNegative);
    voice.duration = beat_ * part.Number("duration", std::nullopt, Bound::Positive);
    ReadTimbre(part, voice);

    std::vector<NoteEntry> entries;
    double step = 0, span = voice.duration;
    if (notes) {
      if (!notes->is_array() || notes->empty())
        Unexpected(part.At("notes"), "a non-empty array of notes", *notes);
      for (size_t i = 0; i < notes->size(); ++i)
        entries.push_back(ReadNoteEntry((*notes)[i], part.At("notes[" + std::to_string(i) + "]")));
      step = beat_ * part.Number("step", std::nullopt, Bound::Positive);
      span = 0;
      for (const NoteEntry& entry : entries) span += entry.steps * step;
    } else if (part.Has("step")) {
      Fail(part.At("step"), "spaces \"notes\", which are not given");
    }
    int repeat = 1;
    if (const Json* count = part.Find("repeat")) {
      if (!count->is_number_integer() || count->get<int64_t>() < 1 ||
          count->get<int64_t>() > kMaxRepeat)
        Unexpected(part.At("repeat"), "a whole number from 1 to " + std::to_string(kMaxRepeat),
                   *count);
      repeat = count->get<int>();
    }
    const double every =
        part.Has("every") ? beat_ * part.Number("every", std::nullopt, Bound::Positive) : span;
    part.CheckNoOthers();

    for (int r = 0; r < repeat; ++r) {
      Voice copy = voice;
      copy.start += r * every;
      if (!notes) {
        Add(copy, at);
        continue;
      }
      double cursor = copy.start;
      for (const NoteEntry& entry : entries) {
        for (const double hz : entry.freqs) {
          Voice note = copy;
          note.start = cursor;
          note.duration = copy.duration * entry.steps;
          note.freq = note.to = hz;
          Add(note, at);
        }
        cursor += entry.steps * step;
      }
    }
  }

  void Add(Voice voice, const std::string& at) {
    if (voice.end() > kMaxSeconds)
      Fail(at, "sounds until " + FormatNumber(voice.end()) + " s, past the " +
                   FormatNumber(kMaxSeconds) + " s limit");
    // Each voice draws its own noise, so two noise parts never cancel or double.
    voice.seed = 0x9E3779B9u * static_cast<uint32_t>(recipe_.voices.size() + 1);
    recipe_.voices.push_back(voice);
  }

  Recipe recipe_;
  double beat_ = 1;  // seconds per unit of "start", "duration", "step", "every", "length"
};

// Fast at first and gentle at the end, the way a struck or plucked thing fades.
double Fade(double x) {
  return (1 - x) * (1 - x);
}

double Envelope(const Voice& v, double t) {
  const auto held = [&v](double at) {
    if (at < v.attack) return at / v.attack;
    const double x = at - v.attack;
    if (x < v.decay) return v.sustain + (1 - v.sustain) * Fade(x / v.decay);
    return v.sustain;
  };
  if (t < v.duration) return held(t);
  if (v.release <= 0) return 0.0;
  const double x = (t - v.duration) / v.release;
  return x >= 1 ? 0.0 : held(v.duration) * Fade(x);
}

// Rounds off the jump of a square or saw edge, so high notes do not alias into a hiss.
double Blep(double phase, double dt) {
  if (phase < dt) {
    const double x = phase / dt;
    return x + x - x * x - 1;
  }
  if (phase > 1 - dt) {
    const double x = (phase - 1) / dt;
    return x * x + x + x + 1;
  }
  return 0;
}

// A generator of the synthesiser's own, so the game's random draws never change a sound.
// A xorshift step; the state must not be zero.
double NextNoise(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state / 2147483648.0 - 1;
}

// One voice made a sample at a time, in order: the mix is made a block at a time, and each
// voice carries on into the next block from where it was.
class VoiceSound {
 public:
  explicit VoiceSound(const Voice& v)
      : v_(&v),
        glide_(std::log(v.to > 0 ? v.to / v.freq : 1)),
        sweep_(std::log(v.cutoff > 0 ? v.cutoffTo / v.cutoff : 1)),
        left_(std::min(1.0, 1 - v.pan)),
        right_(std::min(1.0, 1 + v.pan)),
        noise_(v.seed | 1),
        phase_(v.wave == Wave::Saw ? 0.5 : 0),  // every wave starts from zero
        held_(NextNoise(noise_)) {}

  // The next sample's two sides, as the mix adds them.
  std::pair<float, float> Next() {
    const Voice& v = *v_;
    const double t = static_cast<double>(made_++) / kRate;
    const double progress = std::min(t / v.duration, 1.0);
    double hz = v.freq * std::exp(glide_ * progress);
    if (v.vibrato.depth > 0) hz *= 1 + v.vibrato.depth * std::sin(kTwoPi * v.vibrato.rate * t);
    const double dt = std::min(hz / kRate, 0.5);
    double s = 0;
    switch (v.wave) {
      case Wave::Sine:
        s = std::sin(kTwoPi * phase_);
        break;
      case Wave::Square:
        s = (phase_ < v.duty ? 1 : -1) + Blep(phase_, dt) -
            Blep(std::fmod(phase_ + 1 - v.duty, 1.0), dt);
        break;
      case Wave::Triangle:
        s = phase_ < 0.25 ? 4 * phase_ : phase_ < 0.75 ? 2 - 4 * phase_ : 4 * phase_ - 4;
        break;
      case Wave::Saw:
        s = 2 * phase_ - 1 - Blep(phase_, dt);
        break;
      case Wave::Noise:
        if (v.freq == 0) held_ = NextNoise(noise_);
        s = held_;
        break;
    }
    phase_ += dt;
    if (phase_ >= 1) {
      phase_ -= 1;
      if (v.wave == Wave::Noise) held_ = NextNoise(noise_);
    }
    if (v.cutoff > 0) {
      const double hzCut = v.cutoff * std::exp(sweep_ * progress);
      const double a = 1 - std::exp(-kTwoPi * hzCut / kRate);
      low1_ += a * (s - low1_);
      low2_ += a * (low1_ - low2_);
      s = low2_;
    }
    double amp = Envelope(v, t) * v.gain;
    if (v.tremolo.depth > 0)
      amp *= 1 - v.tremolo.depth * 0.5 * (1 - std::cos(kTwoPi * v.tremolo.rate * t));
    return {static_cast<float>(s * amp * left_), static_cast<float>(s * amp * right_)};
  }

 private:
  const Voice* v_;
  double glide_, sweep_, left_, right_;
  uint32_t noise_;
  double phase_, held_, low1_ = 0, low2_ = 0;
  size_t made_ = 0;  // samples
};

// A stretch of one voice that lands on the clip without wrapping: a looping clip wraps a voice
// that rings past its end round to its start, once or more, each a run of its own.
struct Run {
  VoiceSound sound;
  size_t frame = 0;  // where its next sample lands
  size_t left = 0;   // samples
};

// The runs of a voice in the order it sounds them. Each starts where the one before left off,
// so a run past the first is reached by making (and dropping) the samples before it.
void AddRuns(const Voice& v, size_t frames, bool loop, std::vector<Run>& runs) {
  const size_t first = static_cast<size_t>(std::llround(v.start * kRate));
  const size_t count = static_cast<size_t>(std::ceil((v.duration + v.release) * kRate));
  if (!loop) {
    if (first < frames) runs.push_back({VoiceSound(v), first, std::min(count, frames - first)});
    return;
  }
  VoiceSound sound(v);
  for (size_t made = 0; made < count;) {
    const size_t frame = (first + made) % frames;
    const size_t length = std::min(count - made, frames - frame);
    runs.push_back({sound, frame, length});
    made += length;
    if (made < count)
      for (size_t i = 0; i < length; ++i) sound.Next();
  }
}

// Linear up to the knee, then bends smoothly towards full scale, which it never reaches.
double SoftClip(double x) {
  constexpr double kKnee = 0.8;
  const double size = std::abs(x);
  if (size <= kKnee) return x;
  return std::copysign(kKnee + (1 - kKnee) * std::tanh((size - kKnee) / (1 - kKnee)), x);
}

Pcm Mixdown(const Recipe& recipe) {
  double seconds = 0;
  for (const Voice& v : recipe.voices)
    seconds = std::max(seconds, recipe.loop ? v.held() : v.end());
  seconds = recipe.length.value_or(seconds);
  if (seconds > kMaxSeconds)
    Fail("length",
         FormatNumber(seconds) + " s is past the " + FormatNumber(kMaxSeconds) + " s limit");
  const size_t frames = std::max<size_t>(1, std::llround(seconds * kRate));
  std::vector<Run> runs;
  for (const Voice& v : recipe.voices) AddRuns(v, frames, recipe.loop, runs);

  Pcm pcm;
  pcm.rate = kRate;
  pcm.channels = 2;
  pcm.loop = recipe.loop;
  pcm.samples.resize(2 * frames);
  // Voice after voice within a block, run after run within a voice: each sample sums its
  // voices in the order a whole-length mix would, so the rounding, and the clip, are the same.
  std::vector<float> mix(2 * std::min(frames, kBlockFrames));
  for (size_t from = 0; from < frames; from += kBlockFrames) {
    const size_t to = std::min(frames, from + kBlockFrames);
    std::ranges::fill(mix, 0.0f);
    for (Run& run : runs)
      for (; run.left > 0 && run.frame < to; --run.left, ++run.frame) {
        const auto [left, right] = run.sound.Next();
        mix[2 * (run.frame - from)] += left;
        mix[2 * (run.frame - from) + 1] += right;
      }
    std::transform(mix.begin(), mix.begin() + static_cast<std::ptrdiff_t>(2 * (to - from)),
                   pcm.samples.begin() + static_cast<std::ptrdiff_t>(2 * from), [&](float s) {
                     return static_cast<int16_t>(std::lround(32767 * SoftClip(s * recipe.gain)));
                   });
  }
  return pcm;
}

}  // namespace

Result<Pcm> Synthesize(std::string_view recipeJson) {
  try {
    const Json root = Json::parse(recipeJson.begin(), recipeJson.end());
    return Mixdown(RecipeReader().Read(root));
  } catch (const Error& fault) {
    return fault;
  } catch (const Json::exception& e) {
    // What follows the library's "[json.exception.parse_error.101] " tag.
    const std::string what = e.what();
    const size_t tag = what.find("] ");
    return Error{"malformed JSON: " + (tag == std::string::npos ? what : what.substr(tag + 2))};
  }
}

}  // namespace gemtide
