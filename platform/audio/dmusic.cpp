// The DirectMusic classes over the software synthesiser: loader, segments, the
// performance and the port list.
#include "platform/audio/dmusic.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/midi_synth.h"

namespace plat::audio {

// Identifiers that the registration at the end binds to the factories, and that answer, GetObject
// and SetGlobalParam compare requests against; this file only tests them for equality.
const win::CLSID CLSID_DirectMusicLoader = {
    0xd2ac2892, 0xb39b, 0x11d1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xb1, 0xbd}};
const win::CLSID CLSID_DirectMusicPerformance = {
    0xd2ac2881, 0xb39b, 0x11d1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xb1, 0xbd}};
const win::CLSID CLSID_DirectMusic = {0x636b9f10, 0x0c7d, 0x11d1, {0x95, 0xb2, 0x00, 0x20, 0xaf, 0xdc, 0x74, 0x21}};
const win::CLSID CLSID_DirectMusicSegment = {
    0xd2ac2882, 0xb39b, 0x11d1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xb1, 0xbd}};
const IID IID_IDirectMusicLoader8 = {0x19e7c08c, 0x0a44, 0x4e6a, {0xa1, 0x16, 0x59, 0x5a, 0x7c, 0xd5, 0xde, 0x8c}};
const IID IID_IDirectMusicPerformance8 = {0x679c4137, 0xc62e, 0x4147, {0xb2, 0xb4, 0x9d, 0x56, 0x9a, 0xcb, 0x25, 0x4c}};
const IID IID_IDirectMusic = {0x6536115a, 0x7b2d, 0x11d2, {0xba, 0x18, 0x00, 0x00, 0xf8, 0x75, 0xac, 0x12}};
const IID IID_IDirectMusic8 = {0x2d3629f7, 0x813d, 0x4939, {0x85, 0x08, 0xf0, 0x5c, 0x6b, 0x75, 0xfd, 0x97}};
const IID IID_IDirectMusicSegment8 = {0xc6784488, 0x41a3, 0x418f, {0xaa, 0x15, 0xb3, 0x50, 0x93, 0xba, 0x42, 0xd4}};
const GUID GUID_PerfMasterVolume = {0xd2ac28b1, 0xb39b, 0x11d1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xb1, 0xbd}};

namespace {

// Reference counting shared by the four classes.
template <class Interface>
class Counted : public Interface {
 public:
  win::ULONG AddRef() override { return ++refs_; }
  // The result comes from the decrement itself, because after delete this no member may be read;
  // the object is deleted when the count reaches zero.
  win::ULONG Release() override {
    const win::ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // The destructor is protected and virtual, so only Release destroys an object, and it destroys
  // the whole derived class.
  virtual ~Counted() = default;
  // Every class's QueryInterface goes through here: IUnknown and each listed interface all get the
  // same pointer, cast to Interface, with one reference added; any other request leaves *object
  // null and fails with E_NOINTERFACE.
  HRESULT answer(const IID& iid, std::initializer_list<const IID*> known, void** object) {
    if (object == nullptr) return win::E_POINTER;
    *object = nullptr;
    if (!(iid == win::IID_IUnknown) &&
        std::none_of(known.begin(), known.end(), [&](const IID* k) { return iid == *k; }))
      return win::E_NOINTERFACE;
    AddRef();
    *object = static_cast<Interface*>(this);
    return win::S_OK;
  }

 private:
  // The count starts at 1 for the creator's reference, and is atomic so references can be taken
  // and dropped from different threads.
  std::atomic<win::ULONG> refs_{1};
};

// A segment is only the repaired file bytes; they are const after construction, so a performance
// reads them without taking a lock of the segment's.
class Segment final : public Counted<IDirectMusicSegment8> {
 public:
  explicit Segment(std::vector<std::uint8_t> midi) : midi(std::move(midi)) {}
  HRESULT QueryInterface(const IID& iid, void** object) override {
    return answer(iid, {&IID_IDirectMusicSegment8}, object);
  }
  // Unload frees nothing, because the bytes live exactly as long as the segment's references.
  HRESULT Unload(win::IUnknown*) override { return win::S_OK; }

  const std::vector<std::uint8_t> midi;
};

class Loader final : public Counted<IDirectMusicLoader8> {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override {
    return answer(iid, {&IID_IDirectMusicLoader8}, object);
  }
  // Only segments are made, from memory or a file name, and each one is repaired by RepairMidiFile
  // before it is wrapped; any other class or interface gives E_INVALIDARG.
  HRESULT GetObject(DMUS_OBJECTDESC* desc, const IID& iid, void** object) override {
    if (desc == nullptr || object == nullptr) return win::E_POINTER;
    *object = nullptr;
    if ((desc->dwValidData & DMUS_OBJ_CLASS) == 0 || !(desc->guidClass == CLSID_DirectMusicSegment) ||
        !(iid == IID_IDirectMusicSegment8)) {
      return win::E_INVALIDARG;
    }
    std::vector<std::uint8_t> midi;
    // When both memory and a file name are flagged, memory is used.
    if ((desc->dwValidData & DMUS_OBJ_MEMORY) != 0) {
      if (desc->pbMemData == nullptr || desc->llMemLength < 0) return win::E_POINTER;
      midi.assign(desc->pbMemData, desc->pbMemData + desc->llMemLength);
    } else if ((desc->dwValidData & DMUS_OBJ_FILENAME) != 0) {
      // The name is copied into a 260-character buffer and cut at its last character, so the path
      // passed on always ends.
      char16_t name[260];
      std::memcpy(name, desc->wszFileName, sizeof(name));
      name[259] = 0;
      if (!ReadMidiFile(name, &midi)) return DMUS_E_LOADER_FAILEDOPEN;
    } else {
      return win::E_INVALIDARG;
    }
    // A file with no header or no track fails here, before any object is made.
    if (!RepairMidiFile(&midi)) return DMUS_E_UNSUPPORTED_STREAM;
    auto* segment = new Segment(std::move(midi));
    std::lock_guard<std::mutex> guard(mutex_);
    cache_.push_back(segment);  // the cache keeps the reference `new` gave
    // This second reference belongs to the caller, so the count is 2 and the segment lives until
    // both the caller and the loader have released it.
    segment->AddRef();
    *object = static_cast<IDirectMusicSegment8*>(segment);
    return win::S_OK;
  }
  // Drops the loader's reference to a segment it made; an object not in the cache, for example one
  // already released this way, gives S_FALSE.
  HRESULT ReleaseObjectByUnknown(win::IUnknown* object) override {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto it = std::find_if(cache_.begin(), cache_.end(),
                                 [&](Segment* s) { return static_cast<win::IUnknown*>(s) == object; });
    if (it == cache_.end()) return win::S_FALSE;
    (*it)->Release();
    cache_.erase(it);
    return win::S_OK;
  }

 private:
  // Only the cache's references are released, so segments the caller still holds stay alive.
  ~Loader() override {
    for (Segment* s : cache_) s->Release();
  }
  std::mutex mutex_;
  std::vector<Segment*> cache_;
};

class Performance final : public Counted<IDirectMusicPerformance8> {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override {
    return answer(iid, {&IID_IDirectMusicPerformance8}, object);
  }
  // Makes this performance's one synthesiser; a second call gives DMUS_E_ALREADY_INITED. A
  // DirectSound device is created, initialised and handed back only when sound points to a null
  // slot, and every other parameter is ignored.
  HRESULT InitAudio(IDirectMusic**, IDirectSound** sound, HWND, DWORD, DWORD, DWORD, DMUS_AUDIOPARAMS*) override {
    std::lock_guard<std::mutex> guard(mutex_);
    if (synth_) return DMUS_E_ALREADY_INITED;
    IDirectSound* device = nullptr;
    if (sound != nullptr && *sound == nullptr) {
      void* made = nullptr;
      if (win::CoCreateInstance(CLSID_DirectSound, nullptr, win::CLSCTX_INPROC_SERVER, IID_IDirectSound, &made) < 0 ||
          made == nullptr) {
        return win::E_FAIL;
      }
      device = static_cast<IDirectSound*>(made);
      // Every failure after the device was made releases it, so a caller that gets an error holds
      // nothing.
      if (device->Initialize(nullptr) < 0) {
        device->Release();
        return win::E_FAIL;
      }
    }
    synth_ = MidiSynth::create();
    if (!synth_) {
      if (device != nullptr) device->Release();
      return win::E_FAIL;
    }
    // A volume set before InitAudio was kept in volume_ and is applied here.
    synth_->setVolume(volume_);
    if (device != nullptr) *sound = device;
    return win::S_OK;
  }
  // Only the master volume is taken. It is read as a 32-bit value through memcpy, so the data need
  // not be aligned, and it is kept as hundredths of a decibel.
  HRESULT SetGlobalParam(const GUID& type, void* data, DWORD size) override {
    if (!(type == GUID_PerfMasterVolume)) return win::E_INVALIDARG;
    if (data == nullptr || size < sizeof(std::int32_t)) return win::E_POINTER;
    std::int32_t volume = 0;
    std::memcpy(&volume, data, sizeof(volume));
    std::lock_guard<std::mutex> guard(mutex_);
    volume_ = volume;
    if (synth_) synth_->setVolume(volume_);
    return win::S_OK;
  }
  HRESULT PlaySegmentEx(win::IUnknown* source, const char16_t*, win::IUnknown*, DWORD, std::int64_t,
                        win::IUnknown** segmentState, win::IUnknown*, win::IUnknown*) override {
    if (segmentState != nullptr) *segmentState = nullptr;
    // Only segments made by this file's loader pass the cast; any other object gives E_INVALIDARG.
    auto* segment = dynamic_cast<Segment*>(source);
    if (segment == nullptr) return win::E_INVALIDARG;
    std::lock_guard<std::mutex> guard(mutex_);
    if (!synth_) return DMUS_E_NOT_INIT;
    // start takes the bytes by value, so the synthesiser plays its own copy from the start, with
    // no end callback.
    if (!synth_->start(segment->midi, 0, nullptr)) return win::E_FAIL;
    // The new segment is referenced before the old one is released, so playing the current segment
    // again never drops its count to zero.
    segment->AddRef();
    if (current_ != nullptr) current_->Release();
    current_ = segment;
    return win::S_OK;
  }
  // Gives S_OK only while the synthesiser plays and segment is null or the current one; a piece
  // that ended by itself gives S_FALSE even though current_ still holds it.
  HRESULT IsPlaying(IDirectMusicSegment8* segment, void*) override {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!synth_ || current_ == nullptr) return win::S_FALSE;
    if (segment != nullptr && segment != current_) return win::S_FALSE;
    return synth_->playing() ? win::S_OK : win::S_FALSE;
  }
  HRESULT Stop(IDirectMusicSegment8* segment, void*, std::int64_t, DWORD) override {
    std::lock_guard<std::mutex> guard(mutex_);
    // Stopping a segment that is not current, or stopping when nothing is current, succeeds and
    // changes nothing.
    if (current_ == nullptr || (segment != nullptr && segment != current_)) return win::S_OK;
    if (synth_) synth_->stop();
    current_->Release();
    current_ = nullptr;
    return win::S_OK;
  }
  // The synthesiser is moved out under the lock and destroyed when synth leaves scope, so its
  // destructor, which leaves the mixer and may render its tail away, runs without mutex_ held.
  HRESULT CloseDown() override {
    std::unique_ptr<MidiSynth> synth;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (current_ != nullptr) current_->Release();
      current_ = nullptr;
      synth = std::move(synth_);
    }
    return win::S_OK;
  }

 private:
  // Repeats CloseDown for a caller that never called it; after an earlier CloseDown it finds
  // nothing left to release.
  ~Performance() override { CloseDown(); }
  std::mutex mutex_;
  std::unique_ptr<MidiSynth> synth_;
  // Hundredths of a decibel; 0 until SetGlobalParam sets it.
  std::int32_t volume_ = 0;
  Segment* current_ = nullptr;
};

class PortList final : public Counted<IDirectMusic8> {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override {
    return answer(iid, {&IID_IDirectMusic, &IID_IDirectMusic8}, object);
  }
  // One output port: the synthesiser.
  HRESULT EnumPort(DWORD index, DMUS_PORTCAPS* caps) override {
    if (caps == nullptr) return win::E_POINTER;
    if (caps->dwSize != sizeof(DMUS_PORTCAPS)) return win::E_INVALIDARG;
    // Index 0 is the only port; any higher index gives S_FALSE, the end of the list.
    if (index > 0) return win::S_FALSE;
    caps->dwClass = DMUS_PC_OUTPUTCLASS;
    const char16_t description[] = u"Software synthesizer";
    // std::end includes the terminating zero, so it is copied with the text.
    std::copy(std::begin(description), std::end(description), caps->wszDescription);
    return win::S_OK;
  }
};

// The factory each class is registered with: aggregation is refused, and no object is made when no
// sound font is found.
template <class Made>
HRESULT createMusicObject(void* outer, const IID& iid, void** object) {
  if (object == nullptr) return win::E_POINTER;
  *object = nullptr;
  if (outer != nullptr) return win::CLASS_E_NOAGGREGATION;
  // Without the synthesiser the classes are as absent as on a system without them.
  if (MidiSoundFontPath() == nullptr) return win::REGDB_E_CLASSNOTREG;
  auto* made = new Made();
  const HRESULT hr = made->QueryInterface(iid, object);
  // The creator's reference is dropped after QueryInterface added its own, so the count goes 1, 2,
  // 1 and the caller holds the only reference, or on failure 1, 0 and the object is deleted here.
  made->Release();
  return hr;
}

// The comma expression registers the three classes during static initialisation; the bool exists
// only to make that run.
const bool dmusicRegistered =
    (win::RegisterComClass(CLSID_DirectMusicLoader, "dmusic", &createMusicObject<Loader>),
     win::RegisterComClass(CLSID_DirectMusicPerformance, "dmusic", &createMusicObject<Performance>),
     win::RegisterComClass(CLSID_DirectMusic, "dmusic", &createMusicObject<PortList>), true);

}  // namespace

}  // namespace plat::audio
