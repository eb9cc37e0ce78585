/*
 * Turns measured figures and a list of targets into a judged Markdown table. The targets are
 * parsed first, because reading benchmark output needs their units; frame times and hand-given
 * values become figures of the same kind, and ratios are derived from the figures gathered.
 * Compare then joins targets, figures and peer figures by name into rows, which the table prints
 * and Missed judges. Bad input comes back as an Error naming the entry at fault, while a figure
 * that is merely absent is carried through as not measured. Rows keep pointers to their targets,
 * so the target list has to outlive them.
 */
#include "report/report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

namespace gemtide::bench {

namespace {

using nlohmann::json;

// Nanoseconds in one of Google Benchmark's time units.
std::optional<double> UnitNanoseconds(const std::string& unit) {
  // An unknown unit gives nullopt, which ParseBenchmarks uses to tell times from other units.
  if (unit == "ns") return 1.0;
  if (unit == "us") return 1e3;
  if (unit == "ms") return 1e6;
  if (unit == "s") return 1e9;
  return std::nullopt;
}

// "DrawFullBoard/1/0/repeats:5/real_time" -> "DrawFullBoard/1/0": what a target is named by.
std::string BaseName(const std::string& runName) {
  std::string base;
  size_t start = 0;
  // The bound is inclusive so that the last part is handled too: there `end` is the text's size,
  // and the next start, one past it, ends the loop.
  while (start <= runName.size()) {
    const size_t end = std::min(runName.find('/', start), runName.size());
    const std::string part = runName.substr(start, end - start);
    const bool suffix = part == "real_time" || part.starts_with("repeats:") ||
                        part.starts_with("min_time:") || part.starts_with("iterations:") ||
                        part.starts_with("threads:");
    // The separator goes in front of a kept part unless it is the first, so dropping a suffix
    // leaves no stray slash.
    if (!suffix) base += (base.empty() ? "" : "/") + part;
    start = end + 1;
  }
  return base;
}

// Takes a copy, since it sorts. The list must not be empty. For {3, 1, 10, 2} the sorted middle
// pair is 2 and 3, giving 2.5.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Reads one key as a T and tells a missing key from one of the wrong type. `where` begins the
// message, so the reader can find the entry.
template <class T>
Result<T> Field(const json& object, const char* key, const std::string& where) {
  const auto it = object.find(key);
  if (it == object.end()) return Error{where + ": missing \"" + key + "\""};
  try {
    return it->get<T>();
  } catch (const json::exception&) {
    return Error{where + ": \"" + key + "\" has the wrong type"};
  }
}

}  // namespace

// Stops at the first fault, so the caller gets either the whole list or one message.
Result<std::vector<Target>> ParseTargets(const json& data) {
  if (!data.is_object() || !data.contains("targets") || !data["targets"].is_array())
    return Error{"targets: expected an object with a \"targets\" array"};
  std::vector<Target> targets;
  for (const json& entry : data["targets"]) {
    // Each earlier entry was either pushed or ended the parse, so the size plus one is this
    // entry's place, counted from 1.
    const std::string where = "target " + std::to_string(targets.size() + 1);
    if (!entry.is_object()) return Error{where + ": expected an object"};
    Target t;
    const std::pair<const char*, std::string*> texts[] = {
        {"name", &t.name}, {"what", &t.what}, {"unit", &t.unit}};
    for (auto [key, out] : texts) {
      Result<std::string> text = Field<std::string>(entry, key, where);
      if (!text) return text.error();
      *out = *text;
    }
    // From here on messages can carry the target's name too, as it has now been read.
    const std::string named = where + " (" + t.name + ")";
    const std::pair<const char*, std::optional<double>*> bounds[] = {{"below", &t.below},
                                                                     {"atMost", &t.atMost},
                                                                     {"atLeast", &t.atLeast},
                                                                     {"peerAtMost", &t.peerAtMost}};
    const char* ownBound = nullptr;  // the first of the figure's own bounds given
    for (auto [key, out] : bounds) {
      if (!entry.contains(key)) continue;
      Result<double> bound = Field<double>(entry, key, named);
      if (!bound) return bound.error();
      *out = *bound;
      // The peer bound is not one of the figure's own, so it may stand beside one of them: "below"
      // with "peerAtMost" is accepted, "below" with "atLeast" is not.
      if (out == &t.peerAtMost) continue;
      if (ownBound)
        return Error{named + ": give one of \"" + ownBound + "\" and \"" + key + "\", not both"};
      ownBound = key;
    }
    if (t.peerAtMost && !(*t.peerAtMost > 0))
      return Error{named + ": \"peerAtMost\" must be above 0"};
    if (entry.contains("withPeer")) {
      Result<bool> withPeer = Field<bool>(entry, "withPeer", named);
      if (!withPeer) return withPeer.error();
      t.withPeer = *withPeer;
    }
    // A peer bound implies measuring beside the peer: leaving "withPeer" out turns it on, while an
    // explicit false contradicts the bound and is refused.
    if (t.peerAtMost && !t.withPeer) {
      if (entry.contains("withPeer"))
        return Error{named + ": \"peerAtMost\" needs the peer: \"withPeer\" cannot be false"};
      t.withPeer = true;
    }
    if (entry.contains("ratio")) {
      const json& ratio = entry["ratio"];
      if (!ratio.is_array() || ratio.size() != 2 || !ratio[0].is_string() || !ratio[1].is_string())
        return Error{where + " (" + t.name + "): \"ratio\" names two figures"};
      // The two names are not looked up here; Ratios leaves the target without a figure if one of
      // them was not measured.
      t.ratio = {ratio[0].get<std::string>(), ratio[1].get<std::string>()};
      if (entry.contains("per")) {
        Result<double> per = Field<double>(entry, "per", where + " (" + t.name + ")");
        if (!per) return per.error();
        // Ratios divides by this number, so zero must not get through.
        if (!(*per > 0)) return Error{where + " (" + t.name + "): \"per\" must be above 0"};
        t.per = *per;
      }
    }
    targets.push_back(t);
  }
  return targets;
}

// Gathers the entries of each benchmark under its base name, then makes one figure of each,
// converted to its target's unit. Benchmarks without a target keep the unit they were reported in.
Result<std::vector<Figure>> ParseBenchmarks(const json& data, const std::vector<Target>& targets) {
  if (!data.is_object() || !data.contains("benchmarks") || !data["benchmarks"].is_array())
    return Error{"benchmarks: expected Google Benchmark's JSON output"};
  struct Runs {
    std::optional<double> median;  // the aggregate, when the run was repeated
    std::vector<double> each;
    std::string unit;
  };
  // The map sorts by name, so this list keeps the order in which the benchmarks first appeared.
  std::vector<std::string> order;
  std::map<std::string, Runs> byName;
  for (const json& entry : data["benchmarks"]) {
    Result<std::string> runName = Field<std::string>(entry, "run_name", "benchmark");
    if (!runName) return runName.error();
    if (entry.value("error_occurred", false)) continue;  // shown as not measured
    // A benchmark timed by the wall clock has this suffix in its run name; the others are judged
    // by CPU time. It must be looked for before BaseName strips it.
    const bool wall = runName->find("/real_time") != std::string::npos;
    Result<double> time = Field<double>(entry, wall ? "real_time" : "cpu_time", *runName);
    Result<std::string> unit = Field<std::string>(entry, "time_unit", *runName);
    if (!time) return time.error();
    if (!unit) return unit.error();
    const std::string name = BaseName(*runName);
    if (!byName.contains(name)) order.push_back(name);
    Runs& runs = byName[name];
    // Times are stored unconverted and the last entry's unit stands for them all, so the entries
    // of one name need to share a unit.
    runs.unit = *unit;
    // Of the aggregates the median alone is used; a mean or a deviation must not be mixed in with
    // the single runs.
    if (entry.value("run_type", "") == "aggregate") {
      if (entry.value("aggregate_name", "") == "median") runs.median = *time;
    } else {
      runs.each.push_back(*time);
    }
  }
  std::vector<Figure> figures;
  for (const std::string& name : order) {
    const Runs& runs = byName[name];
    // A benchmark that reported other aggregates but neither a median nor single runs has nothing
    // to show, and Median cannot take an empty list.
    if (!runs.median && runs.each.empty()) continue;
    Figure f{name, runs.median ? *runs.median : Median(runs.each), runs.unit};
    const auto target = std::find_if(targets.begin(), targets.end(),
                                     [&](const Target& t) { return t.name == name; });
    const std::optional<double> from = UnitNanoseconds(f.unit);
    if (target != targets.end() && from) {
      const std::optional<double> to = UnitNanoseconds(target->unit);
      if (!to) return Error{name + ": its target's unit \"" + target->unit + "\" is not a time"};
      // Goes through nanoseconds: 2500 us for a target in ms is 2500 * 1e3 / 1e6 = 2.5.
      f.value = f.value * *from / *to;
      f.unit = target->unit;
    }
    figures.push_back(f);
  }
  return figures;
}

// All six values are required: one missing or mistyped fails the whole file. The names given here
// are the ones targets must use.
Result<std::vector<Figure>> ParseFrameTimes(const json& data) {
  const std::string where = "frame times";
  if (!data.is_object()) return Error{where + ": expected an object"};
  std::vector<Figure> figures;
  auto add = [&](const char* name, const json& from, const char* key, const char* unit) -> Status {
    Result<double> value = Field<double>(from, key, where);
    if (!value) return value.error();
    figures.push_back({name, *value, unit});
    return Status::Ok();
  };
  // Both objects are checked before they are indexed below, because indexing a const json object
  // with a missing key is undefined.
  for (const char* part : {"intervalMs", "workMs"}) {
    if (!data.contains(part) || !data[part].is_object())
      return Error{where + ": missing \"" + part + "\""};
  }
  // The braces run all six calls, in this order, before the loop looks at the first status. After
  // a failure the figures already added are dropped with the error.
  for (Status s : {add("window.intervalMedian", data["intervalMs"], "median", "ms"),
                   add("window.intervalP99", data["intervalMs"], "p99", "ms"),
                   add("window.dropped", data, "dropped", "frames"),
                   add("window.shown", data, "shown", "frames"),
                   add("window.workMedian", data["workMs"], "median", "ms"),
                   add("window.workP99", data["workMs"], "p99", "ms")}) {
    if (!s) return Error{s.message()};
  }
  return figures;
}

Result<Figure> ParseValue(const std::string& text) {
  // Splits at the first '=', so a name cannot contain one, and an empty name is refused.
  const size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0)
    return Error{"\"" + text + "\": expected name=number [unit]"};
  Figure f;
  f.name = text.substr(0, equals);
  const std::string rest = text.substr(equals + 1);
  const char* end = rest.data() + rest.size();
  // from_chars takes no leading space or plus sign and ignores the locale. It does read "inf" and
  // "nan", hence the finite check.
  const auto [stop, ec] = std::from_chars(rest.data(), end, f.value);
  if (ec != std::errc() || !std::isfinite(f.value))
    return Error{"\"" + text + "\": expected a number after '='"};
  if (stop != end) {
    // What follows the number must be a space and a unit: "3.2 ms" passes, "3.2ms" and "3.2 " do
    // not.
    if (*stop != ' ' || stop + 1 == end)
      return Error{"\"" + text + "\": expected a number after '='"};
    f.unit = std::string(stop + 1, end);
  }
  return f;
}

Status CheckPeerFigures(const std::vector<Target>& targets, const std::vector<Figure>& peer) {
  for (const Figure& f : peer) {
    const auto t = std::find_if(targets.begin(), targets.end(),
                                [&](const Target& t) { return t.name == f.name; });
    // A peer figure nobody compares would vanish from the table without a word, so a misspelt name
    // is an error here.
    if (t == targets.end() || !t->withPeer)
      return Error{"peer figure " + f.name + ": no target is measured beside the peer"};
    // Compare sets the two values side by side without converting them, so the units must be the
    // same text.
    if (f.unit != t->unit)
      return Error{"peer figure " + f.name + ": in \"" + f.unit + "\", its target in \"" + t->unit +
                   "\""};
  }
  return Status::Ok();
}

std::vector<Figure> Ratios(const std::vector<Target>& targets, const std::vector<Figure>& figures) {
  auto find = [&](const std::string& name) -> const Figure* {
    const auto f = std::find_if(figures.begin(), figures.end(),
                                [&](const Figure& f) { return f.name == name; });
    return f == figures.end() ? nullptr : &*f;
  };
  std::vector<Figure> ratios;
  for (const Target& t : targets) {
    if (!t.ratio) continue;
    const Figure* numerator = find(t.ratio->first);
    const Figure* denominator = find(t.ratio->second);
    // Figures in different units, or a zero, make no ratio: the row shows it as not measured.
    if (!numerator || !denominator || numerator->unit != denominator->unit ||
        denominator->value == 0)
      continue;
    // With "per" 64, figures of 640 us and 8 us give 640 / 8 / 64 = 1.25: the growth beyond what
    // 64 times the work explains.
    ratios.push_back({t.name, numerator->value / denominator->value / t.per, t.unit});
  }
  return ratios;
}

// Gives one row for each target, in the targets' order and measured or not, followed by the
// figures that no target names.
std::vector<Row> Compare(const std::vector<Target>& targets, const std::vector<Figure>& figures,
                         const std::vector<Figure>& peer) {
  auto named = [](const std::vector<Figure>& all, const std::string& name) {
    const auto f =
        std::find_if(all.begin(), all.end(), [&](const Figure& f) { return f.name == name; });
    return f == all.end() ? std::nullopt : std::optional<Figure>(*f);
  };
  std::vector<Row> rows;
  for (const Target& t : targets) {
    // Keeps the address of the caller's target, not a copy.
    Row row{t.name, t.what, named(figures, t.name), std::nullopt, &t, false, false};
    if (t.withPeer) row.peer = named(peer, t.name);
    // Without a figure `met` and `awaitsPeer` both stay false, which Missed counts as a miss if
    // the target has a bound.
    if (row.figure) {
      const double v = row.figure->value;
      // ParseTargets lets through one own bound at most, so the order of these tests does not
      // matter. At a value equal to the limit, "below" fails and the other two pass.
      const bool own = t.below     ? v < *t.below
                       : t.atMost  ? v <= *t.atMost
                       : t.atLeast ? v >= *t.atLeast
                                   : true;
      // With "peerAtMost" 1.5 and a peer at 4, values up to 6 pass. A missing peer figure does not
      // fail the row here; the next line decides whether it can be judged at all.
      const bool besidePeer = !t.peerAtMost || !row.peer || v <= *t.peerAtMost * row.peer->value;
      // A target that also has a bound of its own is judged by that one when the peer has no
      // figure.
      row.awaitsPeer = t.peerAtMost && !row.peer && !t.OwnBound();
      row.met = !row.awaitsPeer && own && besidePeer;
    }
    rows.push_back(row);
  }
  for (const Figure& f : figures) {
    const bool hasTarget = std::any_of(targets.begin(), targets.end(),
                                       [&](const Target& t) { return t.name == f.name; });
    if (!hasTarget) rows.push_back({f.name, "", f, std::nullopt, nullptr, false, false});
  }
  return rows;
}

// There is no ratio without both figures or with a peer of zero. The two are divided as they
// stand, so they need to be in one unit.
std::optional<double> Ratio(const Row& row) {
  if (!row.figure || !row.peer || row.peer->value == 0) return std::nullopt;
  return row.figure->value / row.peer->value;
}

// A target without a bound cannot be missed, and one waiting for its peer figure is left out.
bool Missed(const Row& row) {
  return row.target && row.target->Bounded() && !row.met && !row.awaitsPeer;
}

std::string FormatNumber(double value) {
  // Three significant figures, and thousands grouped, so that a column reads at a glance.
  const double magnitude = std::fabs(value);
  // Gives 12450 as "12,450", 45.67 as "45.7" and 3.14159 as "3.14". Below 1 the places stay at
  // three, so 0.0123 shows as "0.012".
  const int decimals = magnitude >= 100 || magnitude == 0 ? 0
                       : magnitude >= 10                  ? 1
                       : magnitude >= 1                   ? 2
                                                          : 3;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  const std::string text = buffer;
  // The sign is kept out of the grouping; counted as a digit it would turn -123 into "-,123".
  const size_t sign = text[0] == '-' ? 1 : 0;
  // With no decimal point this is the text's end, and the tail appended on return is empty.
  const size_t point = std::min(text.find('.'), text.size());
  std::string grouped = text.substr(0, sign);
  for (size_t i = sign; i < point; ++i) {
    grouped += text[i];
    // Counts the whole digits still to come: in 12450 three are left after the 2, so the comma
    // goes there, and none follows the last digit.
    const size_t left = point - i - 1;
    if (left > 0 && left % 3 == 0) grouped += ',';
  }
  return grouped + text.substr(point);
}

std::string MarkdownTable(const std::vector<Row>& rows, const std::string& peerNote) {
  auto withUnit = [](double value, const std::string& unit) {
    // The unit changes in the text alone; figures and targets keep "us", which the unit
    // comparisons rely on.
    const std::string shown = unit == "us" ? "µs" : unit;
    return FormatNumber(value) + (shown.empty() ? "" : " " + shown);
  };
  // A table without a figure measured beside the peer keeps to the columns it needs.
  const bool peerColumns = std::any_of(rows.begin(), rows.end(),
                                       [](const Row& r) { return r.target && r.target->withPeer; });
  // The header's column count, seven or five, must match the cells each row writes below.
  std::string out = peerColumns
                        ? "| measure | what | measured | peer | ratio | target | |\n"
                          "|---|---|---|---|---|---|---|\n"
                        : "| measure | what | measured | target | |\n|---|---|---|---|---|\n";
  for (const Row& row : rows) {
    std::string target = "—", verdict;
    if (row.target && row.target->Bounded()) {
      const Target& t = *row.target;
      std::vector<std::string> bounds;
      if (t.below) bounds.push_back("< " + withUnit(*t.below, t.unit));
      if (t.atMost) bounds.push_back("≤ " + withUnit(*t.atMost, t.unit));
      if (t.atLeast) bounds.push_back("≥ " + withUnit(*t.atLeast, t.unit));
      if (t.peerAtMost)
        bounds.push_back(*t.peerAtMost == 1 ? "≤ peer"
                                            : "≤ " + FormatNumber(*t.peerAtMost) + " × peer");
      // Bounded targets are taken to have at least one bound. Two is the most there can be, one of
      // the figure's own and the peer's.
      target = bounds[0] + (bounds.size() > 1 ? ", " + bounds[1] : "");
      // Waiting for the peer is tested first, because `met` is false then too and would read as a
      // miss.
      verdict = row.awaitsPeer ? "no peer figure" : row.met ? "met" : "**not met**";
    }
    const std::string measured =
        row.figure ? withUnit(row.figure->value, row.figure->unit) : "not measured";
    out += "| `" + row.name + "` | " + row.what + " | " + measured + " | ";
    if (peerColumns) {
      std::string peer, ratio;
      // Rows not measured beside the peer leave both cells blank, while a missing peer figure
      // shows the note and a dash.
      if (row.target && row.target->withPeer) {
        peer = row.peer ? withUnit(row.peer->value, row.peer->unit) : peerNote;
        const std::optional<double> r = Ratio(row);
        ratio = r ? FormatNumber(*r) : "—";
      }
      out += peer + " | " + ratio + " | ";
    }
    out += target + " | " + verdict + " |\n";
  }
  return out;
}

}  // namespace gemtide::bench
