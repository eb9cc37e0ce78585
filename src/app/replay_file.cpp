/*
 * Reads, writes and prunes recorded rounds kept as text files, and hashes the scenes they were
 * played on. Loading goes from LoadReplay through ParseReplay's size limit to a Parser, which
 * takes the header lines itself and hands what follows "events" to ParseInputScript. Saving checks
 * the fields first, then FormatReplay makes the text and WriteAtomically puts it in place; after
 * that the folder is read again to choose what to remove. No index is kept: ReadFolder parses the
 * replay files anew for each listing, and Best reorders its result by score.
 */
#include "app/replay_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <system_error>

#include "platform/files.h"

namespace gemtide {

namespace {

constexpr std::string_view kMagic = "gemtide replay 1";
constexpr std::string_view kExtension = ".replay";

constexpr std::pair<std::string_view, Replay::End> kEnds[] = {
    {"score-board", Replay::End::ScoreBoard},
    {"left", Replay::End::SceneLeft},
    {"stopped", Replay::End::RunStopped}};

// The words that each take one value, in the order a file writes them.
enum class Field {
  Version,
  Scene,
  SceneHash,
  Seed,
  Developer,
  Date,
  RoundStart,
  End,
  Score,
  Level,
  Frames
};
// Parse looks a line's first word up here, and at the events line walks the table in order, so the
// first missing field listed is the one the error names. A new single-value field needs a row here
// and a case in Read.
constexpr std::pair<std::string_view, Field> kFields[] = {{"version", Field::Version},
                                                          {"scene", Field::Scene},
                                                          {"scene-hash", Field::SceneHash},
                                                          {"seed", Field::Seed},
                                                          {"developer", Field::Developer},
                                                          {"date", Field::Date},
                                                          {"round-start", Field::RoundStart},
                                                          {"end", Field::End},
                                                          {"score", Field::Score},
                                                          {"level", Field::Level},
                                                          {"frames", Field::Frames}};

// A value the format writes as one word: no space, nothing a line could not hold.
bool OneWord(std::string_view text) {
  // NextLine cuts a line at '#', so a value holding one would come back shortened; a space or tab
  // would split it into two words.
  return !text.empty() && std::ranges::none_of(text, [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#';
  });
}

// A set's text may hold spaces (a string value): the rest of the line is its own.
bool OneLine(std::string_view text) {
  return !text.empty() && text.find_first_of("\r\n#") == std::string_view::npos;
}

// Parses one replay, once: Events moves the result out at the end. It holds a view of the text and
// a reference to the file name, so both must outlive it.
class Parser {
 public:
  Parser(std::string_view text, const std::string& file) : text_(text), file_(file) {}

  Result<Replay> Parse() {
    if (text_.starts_with("\xef\xbb\xbf")) text_.remove_prefix(3);
    if (!NextLine()) return Error{file_ + ": empty file, not a replay"};
    // Compared with any comment still on, so the magic followed by a '#' remark is refused, while
    // blanks around it and a carriage return are trimmed away.
    if (Trimmed(whole_) != kMagic)
      return Fail("not a replay: expected \"" + std::string(kMagic) + "\", got " +
                  QuotedWord(Trimmed(whole_)));
    std::map<Field, bool> seen;
    while (NextLine()) {
      const std::vector<std::string_view> words = SplitWords(line_);
      if (words.empty()) continue;
      const std::string_view word = words[0];
      if (word == "events") {
        if (words.size() != 1) return Fail("events takes nothing after it");
        for (const auto& [name, field] : kFields) {
          // A file without a developer line is accepted and keeps the default, false.
          if (field != Field::Developer && !seen[field])
            return Fail("missing \"" + std::string(name) + "\" before the events");
        }
        return Events();
      }
      if (word == "set") {
        // Taken from the line and not from the split words, so a value's inner spaces survive:
        // "set A.b=x y" gives "A.b=x y". The search finds the word itself, as only blanks can
        // stand before it.
        const std::string_view rest = Trimmed(line_.substr(line_.find("set") + 3));
        if (rest.empty()) return Fail("set takes Behaviour.field=VALUE");
        replay_.sets.emplace_back(rest);
        continue;
      }
      if (word == "stored") {
        int value = 0;
        if (words.size() != 3 || !ParseWholeNumber(words[2], value))
          return Fail("stored takes a key and a whole number");
        if (!replay_.stored.empty() && replay_.stored.back().first >= words[1])
          return Fail("stored keys must be sorted and each named once");
        replay_.stored.emplace_back(words[1], value);
        continue;
      }
      if (word == "adverts") {
        uint64_t frame = 0;
        if (words.size() != 3 || !ParseWholeNumber(words[1], frame) ||
            (words[2] != "on" && words[2] != "off"))
          return Fail("adverts takes a frame and on or off");
        // The first switch must be at frame 0, so that the state is known from the start; later
        // ones must move forward. Frames 0, 40, 90 pass; 0, 40, 40 do not.
        if (replay_.adverts.empty() ? frame != 0 : frame <= replay_.adverts.back().first)
          return Fail("adverts must start at frame 0 and go in frame order");
        replay_.adverts.emplace_back(frame, words[2] == "on");
        continue;
      }
      const auto* named =
          std::ranges::find(kFields, word, &std::pair<std::string_view, Field>::first);
      if (named == std::end(kFields)) return Fail("unknown line " + QuotedWord(word));
      if (words.size() != 2) return Fail(std::string(word) + " takes one value");
      if (seen[named->second]) return Fail(std::string(word) + " given twice");
      seen[named->second] = true;
      if (Status read = Read(named->second, words[1]); !read)
        return read.message().empty() ? Fail("bad value") : Fail(read.message());
    }
    return Fail("no events line: the file ends early");
  }

 private:
  Status Read(Field field, std::string_view value) {
    const auto number = [&](auto& out) -> Status {
      if (ParseWholeNumber(value, out)) return Status::Ok();
      return Error{"expected a whole number, got " + QuotedWord(value)};
    };
    switch (field) {
      case Field::Version:
        replay_.version = value;
        return Status::Ok();
      case Field::Scene:
        replay_.scene = value;
        return Status::Ok();
      case Field::SceneHash:
        replay_.sceneHash = value;
        return Status::Ok();
      case Field::Date:
        replay_.date = value;
        return Status::Ok();
      case Field::Developer:
        if (value != "yes" && value != "no")
          return Error{"developer takes yes or no, got " + QuotedWord(value)};
        replay_.developer = value == "yes";
        return Status::Ok();
      case Field::End: {
        const auto* named =
            std::ranges::find(kEnds, value, &std::pair<std::string_view, Replay::End>::first);
        if (named == std::end(kEnds))
          return Error{"end takes score-board, left or stopped, got " + QuotedWord(value)};
        replay_.end = named->second;
        return Status::Ok();
      }
      case Field::Seed:
        return number(replay_.seed);
      case Field::RoundStart:
        return number(replay_.roundStart);
      case Field::Score:
        return number(replay_.score);
      case Field::Level:
        return number(replay_.level);
      case Field::Frames:
        return number(replay_.frames);
    }
    return Status::Ok();
  }

  Result<Replay> Events() {
    Result<std::vector<ScriptEvent>> events = ParseInputScript(text_, file_, lineNumber_ + 1);
    if (!events) return events.error();
    replay_.events = std::move(*events);
    // Frames count from 0, so with 100 frames the last is 99: a round start of 99 passes, 100 does
    // not. Zero frames can never pass.
    if (replay_.roundStart >= replay_.frames)
      return Error{file_ + ": the round starts at frame " + std::to_string(replay_.roundStart) +
                   ", not before its last (frames " + std::to_string(replay_.frames) + ")"};
    // Only the last event is compared, which covers the earlier ones as long as the events are in
    // frame order.
    if (!replay_.events.empty() && replay_.events.back().frame >= replay_.frames)
      return Error{file_ + ": an event at frame " + std::to_string(replay_.events.back().frame) +
                   ", past the round's " + std::to_string(replay_.frames) + " frames"};
    return std::move(replay_);
  }

  static std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
  }

  // The next line without its comment; false at the end.
  bool NextLine() {
    // A newline at the end of the text leaves nothing behind it, so it makes no extra empty line.
    if (text_.empty()) return false;
    ++lineNumber_;
    const size_t end = text_.find('\n');
    whole_ = line_ = text_.substr(0, end);
    text_ = end == std::string_view::npos ? std::string_view{} : text_.substr(end + 1);
    if (const size_t hash = line_.find('#'); hash != std::string_view::npos)
      line_ = line_.substr(0, hash);
    return true;
  }

  Error Fail(const std::string& why) const {
    return Error{file_ + ":" + std::to_string(lineNumber_) + ": " + why};
  }

  std::string_view text_;
  const std::string& file_;
  std::string_view whole_;  // the line as it is
  std::string_view line_;   // without its comment
  size_t lineNumber_ = 0;
  Replay replay_;
};

// 64-bit FNV-1a. The running hash goes in and comes out, so calls can be chained over several
// pieces as if they were one run of bytes.
uint64_t Fnv1a(uint64_t hash, std::string_view bytes) {
  for (const char c : bytes) {
    // Without the cast, a byte from 0x80 up would sign-extend where char is signed and change the
    // upper bits too, giving other hashes on other platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string Hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Writes `text` to `path` through a file beside it, synced, then renamed over it: a reader
// finds the whole file or none.
Status WriteAtomically(const std::filesystem::path& path, std::string_view text) {
  // In the same folder, so the rename stays on one file system. The name ends in ".part", so
  // ReadFolder passes over one left by a crash.
  const std::filesystem::path temporary = path.string() + ".part";
  if (Status written = WriteWholeFile(temporary, text, "the replay"); !written) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return written;
  }
  // The data must reach the disk before the new name does, or a crash could leave the name on an
  // empty file. fsync works on the file, not on the descriptor that wrote it, so opening it again
  // to read is enough.
  const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  // Kept before close, which may overwrite errno; it is only used when the open or the sync
  // failed.
  const int syncError = errno;
  if (fd >= 0) ::close(fd);
  std::error_code renamed;
  if (synced) std::filesystem::rename(temporary, path, renamed);
  if (!synced || renamed) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return Error{path.string() + ": cannot write the replay: " +
                 (synced ? renamed.message() : std::strerror(syncError))};
  }
  return Status::Ok();
}

struct Kept {
  ReplayEntry entry;
  std::string name;  // the file's name, the last word between equal dates
};

// Every replay of the folder, the most recent first; damaged ones are said in `warnings`.
std::vector<Kept> ReadFolder(const std::filesystem::path& folder,
                             std::vector<std::string>* warnings) {
  std::vector<Kept> kept;
  std::error_code error;
  // A folder that is missing or cannot be opened sets the error at once, so the loop does not run
  // and the list is empty; an error midway ends the list there.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::filesystem::path& path = it->path();
    if (path.extension() != kExtension) continue;
    Result<Replay> replay = LoadReplay(path);
    if (!replay) {
      if (warnings) warnings->push_back(replay.error().message);
      continue;
    }
    kept.push_back({{path, replay->score, replay->level, replay->date}, path.filename().string()});
  }
  std::ranges::sort(kept, [](const Kept& a, const Kept& b) {
    return std::tie(a.entry.date, a.name) > std::tie(b.entry.date, b.name);
  });
  return kept;
}

// Best first; among equal scores, the more recent. `recentFirst` is in ReadFolder's order.
std::vector<Kept> Best(std::vector<Kept> recentFirst) {
  // Stable, so replays with equal scores keep the recent-first order they arrive in.
  std::ranges::stable_sort(
      recentFirst, [](const Kept& a, const Kept& b) { return a.entry.score > b.entry.score; });
  return recentFirst;
}

// A name that sorts by date and says the score: 20250131T180405Z-1234.replay, with a count
// added when two rounds end within one second.
std::filesystem::path NewName(const std::filesystem::path& folder, const Replay& replay) {
  std::string stamp;
  for (const char c : replay.date)
    if (c != '-' && c != ':') stamp += c;
  // A date of nothing but dashes and colons strips to an empty stamp, and a slash would point into
  // another folder; both become "undated".
  if (!OneWord(stamp) || stamp.find('/') != std::string::npos) stamp = "undated";
  const std::string base = stamp + "-" + std::to_string(replay.score);
  std::filesystem::path path = folder / (base + std::string(kExtension));
  // WriteAtomically's rename replaces whatever has the name, so taken names are passed over: the
  // second round of 1234 points in one second ends in "-1234-2", the third in "-1234-3".
  for (int n = 2; std::filesystem::exists(path); ++n)
    path = folder / (base + "-" + std::to_string(n) + std::string(kExtension));
  return path;
}

}  // namespace

Result<Replay> ParseReplay(std::string_view text, const std::string& file) {
  if (text.size() > kMaxReplayBytes)
    return Error{file + ": larger than " + std::to_string(kMaxReplayBytes >> 20) +
                 " MiB, the most a replay may hold"};
  return Parser(text, file).Parse();
}

Result<Replay> LoadReplay(const std::filesystem::path& path) {
  Result<std::optional<std::string>> text = ReadOptionalFile(path, kMaxReplayBytes);
  if (!text) return text.error();
  if (!*text) return Error{path.string() + ": no such replay"};
  return ParseReplay(**text, path.string());
}

std::string FormatReplay(const Replay& replay) {
  std::string text(kMagic);
  text += '\n';
  auto line = [&text](std::string_view word, std::string_view value) {
    text.append(word).append(" ").append(value).append("\n");
  };
  line("version", replay.version);
  line("scene", replay.scene);
  line("scene-hash", replay.sceneHash);
  line("seed", std::to_string(replay.seed));
  line("developer", replay.developer ? "yes" : "no");
  for (const std::string& set : replay.sets) line("set", set);
  for (const auto& [key, value] : replay.stored) line("stored", key + " " + std::to_string(value));
  for (const auto& [frame, on] : replay.adverts)
    line("adverts", std::to_string(frame) + (on ? " on" : " off"));
  line("date", replay.date);
  line("round-start", std::to_string(replay.roundStart));
  // The found row is used without a test, so each value of Replay::End must have one in kEnds.
  line("end",
       std::ranges::find(kEnds, replay.end, &std::pair<std::string_view, Replay::End>::second)
           ->first);
  line("score", std::to_string(replay.score));
  line("level", std::to_string(replay.level));
  line("frames", std::to_string(replay.frames));
  text += "events\n";
  for (const ScriptEvent& event : replay.events) text += FormatScriptEvent(event) + '\n';
  return text;
}

Result<std::string> SceneHash(const std::filesystem::path& sceneFolder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(sceneFolder, error), end;
       !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error)) files.push_back(it->path());
  }
  if (error) return Error{sceneFolder.string() + ": cannot read the scenes: " + error.message()};
  // Directory order is unspecified; sorting makes the same files hash alike on each run.
  std::ranges::sort(files);
  constexpr uintmax_t kMostSceneBytes = uintmax_t{64} << 20;
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const std::filesystem::path& file : files) {
    Result<std::optional<std::string>> bytes = ReadOptionalFile(file, kMostSceneBytes);
    if (!bytes) return bytes.error();
    if (!*bytes) continue;  // gone since it was listed
    // Relative to the folder and with forward slashes, so the hash does not change with where the
    // scenes are installed.
    const std::string name = file.lexically_relative(sceneFolder).generic_string();
    // The zero byte ends the name and the size announces the content, so bytes cannot shift
    // between neighbours unnoticed: a file "a" holding "xyz" feeds in a, zero, 3:xyz. The view
    // needs its length given, as the literal alone would measure as empty.
    hash = Fnv1a(Fnv1a(hash, name), std::string_view("\0", 1));
    hash = Fnv1a(Fnv1a(hash, std::to_string((*bytes)->size()) + ":"), **bytes);
  }
  return Hex(hash);
}

std::filesystem::path ReplayFolder(const Environment& env) {
  return UserFolder(UserFolderKind::Data, env) / "replays";
}

Status SaveReplay(const std::filesystem::path& folder, const Replay& replay) {
  // What the parser would refuse is never written: the file would be lost.
  if (!OneWord(replay.version) || !OneWord(replay.scene) || !OneWord(replay.sceneHash) ||
      !OneWord(replay.date) || !std::ranges::all_of(replay.sets, OneLine) ||
      !std::ranges::all_of(replay.stored, [](const auto& kept) { return OneWord(kept.first); }))
    return Error{folder.string() + ": a replay with an empty or unwritable field is not kept"};
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return Error{folder.string() + ": cannot make the replay folder: " + error.message()};
  const std::string text = FormatReplay(replay);
  if (text.size() > kMaxReplayBytes)
    return Error{folder.string() + ": a replay larger than " +
                 std::to_string(kMaxReplayBytes >> 20) + " MiB is not kept: it could not be read"};
  if (Status written = WriteAtomically(NewName(folder, replay), text); !written) return written;

  // Read after the write, so the new replay takes part in the choice. Damaged files are not in the
  // list and therefore never reach the removal below.
  const std::vector<Kept> recent = ReadFolder(folder, nullptr);
  std::vector<std::filesystem::path> keep;
  for (size_t i = 0; i < recent.size() && i < kKeptRecentReplays; ++i)
    keep.push_back(recent[i].entry.path);
  const std::vector<Kept> best = Best(recent);
  // A replay may be both recent and among the best and then stands twice in keep, which does no
  // harm as keep is only searched. So with 80 readable replays, between 50 and 60 remain.
  for (size_t i = 0; i < best.size() && i < kKeptBestReplays; ++i)
    keep.push_back(best[i].entry.path);
  for (const Kept& k : recent) {
    if (std::ranges::find(keep, k.entry.path) != keep.end()) continue;
    if (!std::filesystem::remove(k.entry.path, error))
      return Error{k.entry.path.string() + ": cannot remove an old replay: " + error.message()};
  }
  return Status::Ok();
}

std::vector<ReplayEntry> BestReplays(const std::filesystem::path& folder, size_t count,
                                     std::vector<std::string>* warnings) {
  std::vector<ReplayEntry> entries;
  for (const Kept& k : Best(ReadFolder(folder, warnings))) {
    if (entries.size() == count) break;
    entries.push_back(k.entry);
  }
  return entries;
}

// The first in ReadFolder's order, by the date written inside the replay and not the file's own
// time, so a copied file keeps its place.
std::optional<std::filesystem::path> LastReplay(const std::filesystem::path& folder) {
  const std::vector<Kept> recent = ReadFolder(folder, nullptr);
  if (recent.empty()) return std::nullopt;
  return recent.front().entry.path;
}

}  // namespace gemtide
