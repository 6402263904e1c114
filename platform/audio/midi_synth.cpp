// FluidSynth as the mixer voice of the music devices.
#include "platform/audio/midi_synth.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <utility>

#include "platform/audio/mix_kernel.h"
#include "platform/dynload/fluidsynth_api.h"
#include "platform/win/missing.h"
#include "platform/win/path.h"

namespace plat::audio {

namespace {

// General MIDI fonts as Debian installs them, the small one first: every device loads
// its font when it opens.
constexpr const char* kSoundFonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf3/default-GM.sf3",
};

std::atomic<MidiFileReader> fileReader{nullptr};

// The synthesiser of the last device destroyed, reset and out of the mixer, with the
// font it loaded: the next device made takes it instead of loading the font again,
// which is most of what opening a device costs. At most one is kept.
struct Engine {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  const char* font = nullptr;
};
std::mutex spareMutex;
Engine spare;

bool spareKept() {
  std::lock_guard<std::mutex> guard(spareMutex);
  return spare.synth != nullptr;
}

Engine takeSpare(const char* font) {
  std::lock_guard<std::mutex> guard(spareMutex);
  if (spare.synth == nullptr || spare.font != font) return {};
  return std::exchange(spare, Engine{});
}

// Makes a used synthesiser sound as a new one would: every channel, controller and
// tuning reset and no voice left (the reset), and its effects' tail rendered away
// until it is below the output's last bit (the reset leaves reverb and chorus
// sounding). `written` frames were handed out in all; the synthesiser renders whole
// blocks, so the rest of the last one goes first, and the next piece starts on a
// block edge as on a new synthesiser. False when the tail does not fade.
bool quieten(const fluid::Api& f, fluid_synth_t* synth, std::uint64_t written) {
  f.fluid_synth_system_reset(synth);
  const int block = f.fluid_synth_get_internal_bufsize(synth);
  if (block <= 0 || block > 4096) return false;
  constexpr int kMaxBlocks = 8192;  // 12 s at 44.1 kHz and 64-frame blocks
  constexpr float kQuiet = 0.25f / 32768.0f;
  std::vector<float> scratch(2 * static_cast<std::size_t>(block));
  int rest = static_cast<int>((block - written % static_cast<std::uint64_t>(block)) % block);
  if (rest > 0) f.fluid_synth_write_float(synth, rest, scratch.data(), 0, 2, scratch.data(), 1, 2);
  for (int i = 0; i < kMaxBlocks; ++i) {
    f.fluid_synth_write_float(synth, block, scratch.data(), 0, 2, scratch.data(), 1, 2);
    float peak = 0.0f;
    for (float v : scratch) peak = std::max(peak, std::abs(v));
    if (peak < kQuiet) return true;
  }
  return false;
}

// Keeps the engine as the spare, or deletes it when one is kept already.
void keepOrDelete(const fluid::Api& f, Engine engine) {
  {
    std::lock_guard<std::mutex> guard(spareMutex);
    if (spare.synth == nullptr) {
      spare = engine;
      return;
    }
  }
  f.delete_fluid_synth(engine.synth);
  f.delete_fluid_settings(engine.settings);
}

const fluid::Api* api() {
  if (win::IsStandInMissing("fluidsynth")) return nullptr;
  return fluid::TryApi();
}

bool readFromDisk(const char16_t* path, std::vector<std::uint8_t>* bytes) {
  std::string posix;
  if (!win::mapPath(path, posix, false)) return false;
  std::FILE* file = std::fopen(posix.c_str(), "rb");
  if (file == nullptr) return false;
  bytes->clear();
  std::uint8_t chunk[65536];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

// How a track's events are written out for the synthesiser's reader.
struct TrackForm {
  // Tempo events carry this (microseconds a quarter) instead of their own: a file timed
  // in SMPTE frames is given ticks a quarter that make its tempo fixed. 0 keeps them.
  std::uint32_t tempo = 0;
};

// Where a walk of a track's events stopped: past its last whole event, whether that
// event ended the track, and whether the walk met an event it does not know (a system
// message other than an exclusive one or a meta event, or data with no status).
struct TrackWalk {
  std::size_t end = 0;
  bool ended = false;
  bool stuck = false;
};

// What a walk carries on to the next walk of the same track.
struct TrackState {
  std::uint8_t status = 0;  // the running status
  // Ticks of events that were read but wrote nothing (an escape of bytes that play
  // nothing): the next event written waits them too, so that later events keep their time.
  std::uint64_t carried = 0;
  // An exclusive message begun and not ended by its 0xF7 (the first packet of a divided
  // message, or one opened inside an escape), with the bytes after its 0xF0 so far.
  bool open = false;
  std::vector<std::uint8_t> exclusive;
};

void putNumber(std::vector<std::uint8_t>* out, std::uint32_t value) {  // a variable-length quantity
  std::uint8_t bytes[4];
  int n = 0;
  do {
    bytes[n++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0 && n < 4);
  while (n > 0) {
    --n;
    out->push_back(static_cast<std::uint8_t>(bytes[n] | (n > 0 ? 0x80 : 0)));
  }
}

// The delta time of an event about to be written: its own bytes as they were, or, with
// ticks carried, the sum (a sum past the largest delta a file can hold goes first in
// empty sequencer-specific events, which play nothing).
void putDelta(std::vector<std::uint8_t>* out, TrackState* state, const std::uint8_t* own, std::size_t ownBytes,
              std::uint32_t ownValue) {
  if (state->carried == 0) {
    out->insert(out->end(), own, own + ownBytes);
    return;
  }
  constexpr std::uint32_t kLargest = 0x0FFFFFFF;
  std::uint64_t total = state->carried + ownValue;
  state->carried = 0;
  for (; total > kLargest; total -= kLargest) {
    putNumber(out, kLargest);
    out->insert(out->end(), {0xFF, 0x7F, 0x00});
  }
  putNumber(out, static_cast<std::uint32_t>(total));
}

// An escape event's bytes go to the device as they stand, but the synthesiser's reader
// takes no escape events: they are written as the events that send the same messages.
// Channel messages become channel events (running status inside the escape is the
// escape's own); an exclusive message, whole in the escape or ended by it (the later
// packets of a divided message), becomes an exclusive event of the whole message at the
// escape's time; real-time and system common messages, which a synthesiser does
// nothing with, and a message the escape leaves unfinished write nothing. With nothing
// written, the escape's ticks are carried to the next event.
void writeEscape(const std::uint8_t* data, std::size_t length, const std::uint8_t* delta, std::size_t deltaBytes,
                 std::uint32_t deltaValue, std::vector<std::uint8_t>* out, TrackState* state) {
  bool first = true;
  const auto event = [&](std::initializer_list<std::uint8_t> head, const std::vector<std::uint8_t>* body) {
    if (first) {
      putDelta(out, state, delta, deltaBytes, deltaValue);
      first = false;
    } else {
      out->push_back(0x00);
    }
    out->insert(out->end(), head);
    if (body != nullptr) {
      putNumber(out, static_cast<std::uint32_t>(body->size()));
      out->insert(out->end(), body->begin(), body->end());
    }
  };
  std::uint8_t status = 0, message[2] = {};
  int have = 0, skip = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t b = data[i];
    if (b >= 0xF8) continue;  // real time, between the bytes of any message
    if (state->open) {
      if (b < 0x80) {
        state->exclusive.push_back(b);
        continue;
      }
      state->open = false;
      if (b == 0xF7) {
        state->exclusive.push_back(0xF7);
        event({0xF0}, &state->exclusive);
        state->exclusive.clear();
        continue;
      }
      state->exclusive.clear();  // cut off by another status: not a message
    }
    if (b == 0xF0) {
      state->open = true;
      state->exclusive.clear();
      status = 0;
    } else if (b >= 0xF1) {
      status = 0;  // system common: its data bytes are skipped
      skip = b == 0xF2 ? 2 : (b == 0xF1 || b == 0xF3) ? 1 : 0;
    } else if (b >= 0x80) {
      status = b;
      have = 0;
      skip = 0;
    } else if (skip > 0) {
      --skip;
    } else if (status != 0) {
      message[have++] = b;
      if (have == ((status & 0xE0) == 0xC0 ? 1 : 2)) {
        if (have == 1) {
          event({status, message[0]}, nullptr);
        } else {
          event({status, message[0], message[1]}, nullptr);
        }
        have = 0;
      }
    }
  }
  if (first) state->carried += deltaValue;
}

// Walks the events of [at, limit), appending each whole one to `out` in a form the
// synthesiser's reader takes: every channel event with its status (running status is
// kept across exclusive and meta events, as the walk reads it), an escape event (0xF7)
// as writeEscape writes it, and tempo events as `form` says. Stops after the end of
// track, before an event cut by `limit` or one it does not know; `state` goes on from
// walk to walk of a track.
TrackWalk walkTrack(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t limit, const TrackForm& form,
                    std::vector<std::uint8_t>* out, TrackState* state) {
  const auto number = [&](std::size_t* pos, std::uint32_t* value) {  // a variable-length quantity
    *value = 0;
    for (int i = 0; i < 4 && *pos < limit; ++i) {
      const std::uint8_t b = bytes[(*pos)++];
      *value = *value << 7 | (b & 0x7F);
      if ((b & 0x80) == 0) return true;
    }
    return false;
  };
  TrackWalk walk;
  walk.end = at;
  for (std::size_t pos = at;;) {
    const std::size_t start = pos;
    std::uint32_t delta = 0, length = 0;
    if (!number(&pos, &delta) || pos >= limit) return walk;
    const std::size_t deltaEnd = pos;
    const std::uint8_t first = bytes[pos];
    std::uint8_t head[2] = {first, 0};
    int headBytes = 1;
    bool endOfTrack = false, tempo = false;
    if (first == 0xFF) {
      if (pos + 2 > limit) return walk;
      head[1] = bytes[pos + 1];
      headBytes = 2;
      endOfTrack = head[1] == 0x2F;
      tempo = head[1] == 0x51;
      pos += 2;
      if (!number(&pos, &length)) return walk;
    } else if (first == 0xF0 || first == 0xF7) {
      ++pos;
      if (!number(&pos, &length)) return walk;
    } else if (first >= 0xF0) {
      walk.stuck = true;
      return walk;
    } else {
      if (first & 0x80) {
        state->status = first;
        ++pos;
      } else if (state->status == 0) {
        walk.stuck = true;
        return walk;
      }
      head[0] = state->status;
      length = (state->status & 0xE0) == 0xC0 ? 1 : 2;  // program and channel pressure have one data byte
    }
    if (length > limit - pos) return walk;
    const std::uint8_t* data = bytes.data() + pos;
    if (first == 0xF7) {
      writeEscape(data, length, bytes.data() + start, deltaEnd - start, delta, out, state);
    } else {
      putDelta(out, state, bytes.data() + start, deltaEnd - start, delta);
      out->insert(out->end(), head, head + headBytes);
      // The length as it was written (an exclusive or meta event's), then the data.
      const std::size_t lengthStart = first >= 0xF0 ? deltaEnd + (first == 0xFF ? 2 : 1) : pos;
      if (tempo && form.tempo != 0 && length == 3) {
        out->insert(out->end(), {0x03, static_cast<std::uint8_t>(form.tempo >> 16),
                                 static_cast<std::uint8_t>(form.tempo >> 8), static_cast<std::uint8_t>(form.tempo)});
      } else {
        out->insert(out->end(), bytes.begin() + static_cast<std::ptrdiff_t>(lengthStart),
                    bytes.begin() + static_cast<std::ptrdiff_t>(pos + length));
      }
      if (first == 0xF0) {
        // The synthesiser takes the event as a whole message either way; one without its
        // 0xF7 may be the first packet of a divided message, which escapes go on with.
        state->open = length == 0 || data[length - 1] != 0xF7;
        state->exclusive.assign(data, data + length);
        if (!state->open) state->exclusive.clear();
      }
    }
    pos += length;
    walk.end = pos;
    if (endOfTrack) {
      walk.ended = true;
      return walk;
    }
  }
}

}  // namespace

const char* MidiSoundFontPath() {
  if (api() == nullptr || win::IsStandInMissing("soundfont")) return nullptr;
  for (const char* path : kSoundFonts) {
    if (access(path, R_OK) == 0) return path;
  }
  return nullptr;
}

void SetMidiFileReader(MidiFileReader reader) { fileReader.store(reader); }

bool ReadMidiFile(const char16_t* path, std::vector<std::uint8_t>* bytes) {
  if (path == nullptr || bytes == nullptr) return false;
  const MidiFileReader reader = fileReader.load();
  if (reader != nullptr && reader(path, bytes)) return true;
  return readFromDisk(path, bytes);
}

bool RepairMidiFile(std::vector<std::uint8_t>* file) {
  const std::vector<std::uint8_t>& bytes = *file;
  const auto be = [&](std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | bytes[at + i];
    return v;
  };
  const auto put = [](std::vector<std::uint8_t>* to, std::size_t v, int n) {
    for (int i = n - 1; i >= 0; --i) to->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const auto named = [&](std::size_t at, const char* id) {
    return at + 4 <= bytes.size() && std::equal(id, id + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at));
  };
  if (bytes.size() < 14 || !named(0, "MThd")) return false;
  const std::size_t header = be(4, 4);
  if (header < 6 || header > bytes.size() - 8) return false;
  // The synthesiser's reader trusts the chunk lengths and the track count (a chunk head
  // cut short by the end of the file made it read for ever), gives up on a track that
  // stops before its end-of-track event, and reads only the common form of the file:
  // a 6-byte header, tracks only, no escape events, time in ticks a quarter. Files cut
  // short, whose track lengths say more or less than their events take, or in the
  // other forms are common and play elsewhere, so the file is written anew:
  // - a track whose events run past its length (to the end of the file, or to an end of
  //   track beyond its length) keeps its whole events and gets an end of track and the
  //   length that makes; the file then goes on after that end of track, or ends;
  // - chunks of other kinds are dropped, and the header counts the tracks there are;
  // - the header is 6 bytes, and events are written as walkTrack writes them;
  // - SMPTE time (frames a second and ticks a frame) becomes ticks a quarter at a fixed
  //   tempo that gives the same ticks a second;
  // - a track holding an event the walk does not know is cut before it, as a track cut
  //   short is: the reader refuses the whole file for one such event.
  std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  put(&out, be(8, 2), 2);
  put(&out, 0, 2);  // the tracks, counted below
  TrackForm form;
  std::uint32_t division = be(12, 2);
  if ((division & 0x8000) != 0) {
    const int fps = 256 - static_cast<int>(division >> 8), ticks = static_cast<int>(division & 0xFF);
    if ((fps == 24 || fps == 25 || fps == 29 || fps == 30) && ticks > 0) {
      // 29 stands for 29.97 frames a second: 30 frames at 1.001 s a second.
      const int whole = fps == 29 ? 30 : fps;
      division = static_cast<std::uint32_t>(whole * ticks);
      form.tempo = fps == 29 ? 1001000 : 1000000;
    }
  }
  put(&out, division, 2);
  const std::uint32_t counted = be(10, 2);
  std::uint32_t tracks = 0;
  for (std::size_t at = 8 + header; tracks < counted && bytes.size() - at >= 8;) {
    const std::size_t stated = be(at + 4, 4);
    const bool fits = stated <= bytes.size() - at - 8;
    if (!named(at, "MTrk")) {
      if (!fits) break;
      at += 8 + stated;
      continue;
    }
    const std::size_t body = at + 8, end = fits ? body + stated : bytes.size();
    std::vector<std::uint8_t> events;
    if (tracks == 0 && form.tempo != 0) {
      events = {0x00, 0xFF, 0x51, 0x03};
      put(&events, form.tempo, 3);
    }
    TrackState state;
    TrackWalk walk = walkTrack(bytes, body, end, form, &events, &state);
    std::size_t next = end;
    if (!walk.ended && !walk.stuck && fits && !(walk.end == end && named(end, "MTrk"))) {
      // The events run on past the stated length: to an end of track, after which the
      // next chunk is looked for, or to the end of the file.
      walk = walkTrack(bytes, walk.end, bytes.size(), form, &events, &state);
      next = walk.ended ? walk.end : bytes.size();
    } else if (!fits) {
      next = bytes.size();
    }
    // A track cut short, or holding an event the walk does not know (which the
    // synthesiser's reader would refuse the whole file for), ends after its last
    // whole event; a track with a stated length that fits is followed by the next chunk.
    if (!walk.ended) {
      putNumber(&events, static_cast<std::uint32_t>(std::min<std::uint64_t>(state.carried, 0x0FFFFFFF)));
      events.insert(events.end(), {0xFF, 0x2F, 0x00});
    }
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    put(&out, events.size(), 4);
    out.insert(out.end(), events.begin(), events.end());
    ++tracks;
    at = next;
  }
  if (tracks == 0) return false;
  out[10] = static_cast<std::uint8_t>(tracks >> 8);
  out[11] = static_cast<std::uint8_t>(tracks);
  *file = std::move(out);
  return true;
}

std::unique_ptr<MidiSynth> MidiSynth::create() {
  const char* font = MidiSoundFontPath();
  if (font == nullptr) return nullptr;
  const fluid::Api& f = *fluid::TryApi();
  std::unique_ptr<MidiSynth> made(new MidiSynth());
  Engine engine = takeSpare(font);
  if (engine.synth == nullptr) {
    fluid_settings_t* settings = f.new_fluid_settings();
    if (settings == nullptr) return nullptr;
    made->settings_ = settings;
    f.fluid_settings_setnum(settings, "synth.sample-rate", kOutputRate);
    fluid_synth_t* synth = f.new_fluid_synth(settings);
    if (synth == nullptr) return nullptr;
    made->synth_ = synth;
    if (f.fluid_synth_sfload(synth, font, 1) == FLUID_FAILED) return nullptr;
  } else {
    made->settings_ = engine.settings;
    made->synth_ = engine.synth;
  }
  made->font_ = font;
  Mixer::instance().addDevice();
  Mixer::instance().addClient(made.get());
  made->inMixer_ = true;
  return made;
}

MidiSynth::~MidiSynth() {
  const fluid::Api* f = fluid::TryApi();
  if (f == nullptr) return;
  if (inMixer_) Mixer::instance().removeClient(this);
  if (synth_ != nullptr) {
    std::lock_guard<std::mutex> guard(mutex_);
    dropPlayer();
  }
  if (inMixer_) Mixer::instance().releaseDevice();
  auto* synth = static_cast<fluid_synth_t*>(synth_);
  auto* settings = static_cast<fluid_settings_t*>(settings_);
  if (font_ != nullptr && !spareKept() && quieten(*f, synth, written_)) {
    keepOrDelete(*f, Engine{settings, synth, font_});
    return;
  }
  if (synth != nullptr) f->delete_fluid_synth(synth);
  if (settings != nullptr) f->delete_fluid_settings(settings);
}

void MidiSynth::dropPlayer() {
  if (player_ == nullptr) return;
  const fluid::Api& f = *fluid::TryApi();
  f.fluid_player_stop(static_cast<fluid_player_t*>(player_));
  f.delete_fluid_player(static_cast<fluid_player_t*>(player_));
  player_ = nullptr;
  f.fluid_synth_all_sounds_off(static_cast<fluid_synth_t*>(synth_), -1);
  endPending_ = false;
}

bool MidiSynth::start(std::vector<std::uint8_t> midi, std::uint64_t fromFrames, std::function<void()> ended) {
  const fluid::Api& f = *fluid::TryApi();
  std::lock_guard<std::mutex> guard(mutex_);
  dropPlayer();
  midi_ = std::move(midi);
  fluid_player_t* player = f.new_fluid_player(static_cast<fluid_synth_t*>(synth_));
  if (player == nullptr) return false;
  player_ = player;
  // The player keeps a pointer to the data, which midi_ holds until the next start.
  if (f.fluid_player_add_mem(player, midi_.data(), midi_.size()) != FLUID_OK ||
      f.fluid_player_play(player) != FLUID_OK) {
    dropPlayer();
    return false;
  }
  ended_ = std::move(ended);
  paused_ = false;
  played_ = 0;
  tailFrames_ = 0;
  releaseFrames_ = 0;
  released_ = false;
  float discard[kQuantumFrames * kOutputChannels];
  while (played_ + kQuantumFrames <= fromFrames && renderQuantum(discard)) {
  }
  return true;
}

void MidiSynth::pause() {
  std::lock_guard<std::mutex> guard(mutex_);
  paused_ = true;
  ended_ = nullptr;
}

bool MidiSynth::resume(std::function<void()> ended) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (player_ == nullptr) return false;
  paused_ = false;
  ended_ = std::move(ended);
  return true;
}

void MidiSynth::stop() {
  std::lock_guard<std::mutex> guard(mutex_);
  dropPlayer();
}

bool MidiSynth::playing() {
  std::lock_guard<std::mutex> guard(mutex_);
  return player_ != nullptr && !paused_;
}

std::uint64_t MidiSynth::playedFrames() {
  std::lock_guard<std::mutex> guard(mutex_);
  return played_;
}

void MidiSynth::setVolume(long hundredths) { gain_.store(GainFromHundredthsDb(hundredths)); }

bool MidiSynth::renderQuantum(float* out) {
  const fluid::Api& f = *fluid::TryApi();
  auto* player = static_cast<fluid_player_t*>(player_);
  if (f.fluid_player_get_status(player) == FLUID_PLAYER_DONE) return false;
  // The player reports itself done only after a fixed tail past the last event. The
  // piece ends as soon as its last event has played and no voice sounds (none is left,
  // or what they still make is below the 16-bit output's last bits), so that a looping
  // piece starts again where its sound ends.
  // A note never released would sound for ever: at kMaxTailFrames after the last event
  // every note is released (pedals up first), and what still sounds fades out.
  // The player reads the file in the first quantum and counts no ticks before; a piece
  // whose every event is at its start has none after either.
  auto* synth = static_cast<fluid_synth_t*>(synth_);
  const int total = f.fluid_player_get_total_ticks(player);
  const bool lastEventPlayed = (total > 0 || played_ > 0) && f.fluid_player_get_current_tick(player) >= total;
  if (lastEventPlayed && (f.fluid_synth_get_active_voice_count(synth) == 0 || releaseFrames_ >= kReleaseFrames)) {
    return false;
  }
  if (lastEventPlayed && tailFrames_ >= kMaxTailFrames && !released_) {
    for (int channel = 0; channel < 16; ++channel) {
      f.fluid_synth_cc(synth, channel, 64, 0);  // sustain
      f.fluid_synth_cc(synth, channel, 66, 0);  // sostenuto
    }
    f.fluid_synth_all_notes_off(synth, -1);
    released_ = true;
  }
  f.fluid_synth_write_float(synth, kQuantumFrames, out, 0, 2, out, 1, 2);
  written_ += kQuantumFrames;
  if (released_) {
    // Linear to nothing at kReleaseFrames.
    const float step = 1.0f / static_cast<float>(kReleaseFrames);
    for (int i = 0; i < kQuantumFrames; ++i) {
      const float gain = std::max(0.0f, 1.0f - static_cast<float>(releaseFrames_ + i + 1) * step);
      out[2 * i] *= gain;
      out[2 * i + 1] *= gain;
    }
    releaseFrames_ += kQuantumFrames;
  }
  if (lastEventPlayed) {
    tailFrames_ += kQuantumFrames;
    constexpr float kSilent = 16.0f / 32768.0f;
    float peak = 0.0f;
    for (int i = 0; i < kQuantumFrames * kOutputChannels; ++i) peak = std::max(peak, std::abs(out[i]));
    if (peak < kSilent) return false;
  }
  played_ += kQuantumFrames;
  return true;
}

void MidiSynth::passStart() {
  std::lock_guard<std::mutex> guard(mutex_);
  haveQuantum_ = false;
  if (player_ == nullptr || paused_) return;
  haveQuantum_ = renderQuantum(quantum_);
  if (!haveQuantum_) {
    // The last event has played: the piece ends here, and its tail with it.
    dropPlayer();
    endPending_ = static_cast<bool>(ended_);
  }
}

void MidiSynth::render(float* mixed) {
  if (!haveQuantum_) return;
  // The synthesiser makes full scale 1.0; the mix is in 16-bit units.
  const float gain = gain_.load() * 32768.0f;
  for (int i = 0; i < kQuantumFrames * kOutputChannels; ++i) mixed[i] += quantum_[i] * gain;
}

void MidiSynth::passEnd() {
  std::function<void()> ended;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!endPending_) return;
    endPending_ = false;
    ended = std::move(ended_);
    ended_ = nullptr;
  }
  ended();
}

}  // namespace plat::audio
