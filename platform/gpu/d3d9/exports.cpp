// The module registry's table of d3d9.dll, and the face's test switches.
#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "platform/gpu/d3d9/d3d9_internal.h"
#include "platform/gpu/journal.h"
#include "platform/gpu/shaders/vm/program.h"

namespace plat::gpu {

// The trailing pair of nulls ends the table, which carries no count of its own.
const plat::win::ModuleExport kD3D9Exports[] = {
    faceExport("Direct3DCreate9Ex", &Direct3DCreate9Ex),
    faceExport("Direct3DCreate9", &Direct3DCreate9),
    {nullptr, nullptr},
};

namespace {

// Test settings shared by all threads; every setter and query below reads or writes them only
// while holding lock.
struct Switches {
  std::mutex lock;
  bool capsSet = false;
  D3DCAPS9 caps{};
  // Keyed on the exact pair, so refusing a format for one usage leaves it accepted for any other
  // usage; only the presence of a key matters.
  std::map<std::pair<DWORD, DWORD>, bool> refused;  // (format, usage)
  bool create9ExFails = false;
  // A CreateDeviceEx behaviour fails when it shares any bit with this mask: a mask of 0x4 fails
  // behaviour 0x44 but not behaviour 0x40.
  DWORD deviceExFails = 0;
  int deviceFailures = 0;
};

Switches& switches() {
  static Switches s;
  return s;
}

}  // namespace

// Reported when no test override is set. Fields not assigned here stay zero, and both shader
// versions are 3.0, for example 0xFFFF0300 for the pixel stage.
D3DCAPS9 DefaultD3D9Caps() {
  D3DCAPS9 c{};
  c.DeviceType = D3DDEVTYPE_HAL;
  c.Caps2 = D3DCAPS2_DYNAMICTEXTURES;
  c.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
  c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  c.PrimitiveMiscCaps = D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_TSSARGTEMP | D3DPMISCCAPS_SEPARATEALPHABLEND;
  c.RasterCaps = D3DPRASTERCAPS_SCISSORTEST | D3DPRASTERCAPS_DEPTHBIAS;
  c.ZCmpCaps = c.AlphaCmpCaps = 0xFF;
  c.SrcBlendCaps = c.DestBlendCaps = 0x1FFF;
  c.TextureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP;
  c.TextureFilterCaps = c.CubeTextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                                                  D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  c.TextureAddressCaps = 0x1F;
  c.MaxTextureWidth = c.MaxTextureHeight = 16384;
  c.MaxTextureAspectRatio = 16384;
  c.MaxAnisotropy = 16;
  c.MaxTextureBlendStages = 8;
  c.MaxSimultaneousTextures = 8;
  c.MaxActiveLights = 8;
  c.MaxPrimitiveCount = 1048575;
  c.MaxVertexIndex = 16777215;
  c.MaxStreams = 1;
  c.MaxStreamStride = 255;
  c.VertexShaderVersion = shaderVersion(false, 3, 0);
  c.MaxVertexShaderConst = 256;
  c.PixelShaderVersion = shaderVersion(true, 3, 0);
  c.NumSimultaneousRTs = 4;
  c.StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                            D3DPTFILTERCAPS_MAGFLINEAR;
  c.MaxVShaderInstructionsExecuted = c.MaxPShaderInstructionsExecuted = vm::kMinExecutedInstructionLimit;
  return c;
}

// Null drops the override so currentCaps returns the defaults; otherwise the structure is copied.
void SetD3D9CapsForTest(const D3DCAPS9* caps) {
  Switches& s = switches();
  std::lock_guard hold(s.lock);
  s.capsSet = caps != nullptr;
  if (caps) s.caps = *caps;
}

// Repeating a pair changes nothing; only the reset removes refusals.
void RefuseD3D9FormatForTest(D3DFORMAT format, DWORD usage) {
  Switches& s = switches();
  std::lock_guard hold(s.lock);
  s.refused[{DWORD(format), usage}] = true;
}

void SetCreate9ExFailsForTest(bool fails) {
  Switches& s = switches();
  std::lock_guard hold(s.lock);
  s.create9ExFails = fails;
}

void SetCreateDeviceExFailsForTest(DWORD mask) {
  Switches& s = switches();
  std::lock_guard hold(s.lock);
  s.deviceExFails = mask;
}

// Zero or a negative n forces no failures.
void SetCreateDeviceFailuresForTest(int n) {
  Switches& s = switches();
  std::lock_guard hold(s.lock);
  s.deviceFailures = n;
}

// The stored caps stay, but with capsSet false currentCaps ignores them.
void ResetD3D9SwitchesForTest() {
  Switches& s = switches();
  std::lock_guard hold(s.lock);
  s.capsSet = false;
  s.refused.clear();
  s.create9ExFails = false;
  s.deviceExFails = 0;
  s.deviceFailures = 0;
}

namespace d3d9 {

// The defaults are built after the lock is released, since they need no shared state.
D3DCAPS9 currentCaps() {
  Switches& s = switches();
  {
    std::lock_guard hold(s.lock);
    if (s.capsSet) return s.caps;
  }
  return DefaultD3D9Caps();
}

bool formatRefused(D3DFORMAT f, DWORD usage) {
  Switches& s = switches();
  std::lock_guard hold(s.lock);
  return s.refused.count({DWORD(f), usage}) != 0;
}

bool create9ExFails() {
  Switches& s = switches();
  std::lock_guard hold(s.lock);
  return s.create9ExFails;
}

bool createDeviceExFails(DWORD behaviour) {
  Switches& s = switches();
  std::lock_guard hold(s.lock);
  return (behaviour & s.deviceExFails) != 0;
}

// Each true result spends one failure: after SetCreateDeviceFailuresForTest(2), two calls return
// true and the third returns false.
bool createDeviceFails() {
  Switches& s = switches();
  std::lock_guard hold(s.lock);
  if (s.deviceFailures <= 0) return false;
  --s.deviceFailures;
  return true;
}

// "CreateTexture" becomes "d3d9.CreateTexture", and countCall's result for that name is returned.
bool callAllowed(const char* method) {
  const std::string name = std::string("d3d9.") + method;
  return countCall(name.c_str());
}

}  // namespace d3d9
}  // namespace plat::gpu
