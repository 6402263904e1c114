// The SDL back end on a display: the window appears with its title and client size,
// and SDL's own events arrive as window messages.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "platform/win/win_window.h"
#include "platform/win/window_test.h"

namespace {
using namespace plat::win;

// Every message the window procedure sees is kept here; waitFor searches all of it, so a message
// recorded earlier still counts until the vector is cleared.
std::vector<MSG> got;

LRESULT proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  got.push_back(MSG{hwnd, msg, w, l, 0, {}});
  if (msg == WM_CLOSE) return 0;  // the test closes it itself
  return DefWindowProcW(hwnd, msg, w, l);
}

// Pumps until a message arrives; SDL's queue is read at most once a millisecond.
bool waitFor(UINT message) {
  // 20000 passes with a 1 ms sleep each bound the wait to roughly twenty seconds before giving up.
  for (int i = 0; i < 20000; ++i) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      // Translation is what turns the Escape WM_KEYDOWN into the WM_CHAR awaited later.
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    for (const MSG& m : got)
      if (m.message == message) return true;
    usleep(1000);
  }
  return false;
}

TEST(SdlWindow, AppearsAndDeliversSdlEventsAsMessages) {
  unsetenv("HALVORINE_HEADLESS");
  ASSERT_FALSE(IsHeadlessWindowSystem()) << "no display";
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = proc;
  cls.lpszClassName = u"DisplayTest";
  ASSERT_NE(RegisterClassExW(&cls), 0);
  RECT r{0, 0, 640, 480};
  // The client rectangle is grown to the outer size for the same style and extended style given to
  // CreateWindowExW, so the client area comes out 640 by 480.
  AdjustWindowRectEx(&r, 0x80CA0000, 0, 0x300);
  HWND hwnd = CreateWindowExW(0x300, u"DisplayTest", u"Halvorine 0.1.44", 0x80CA0000, 0, 0,
                              r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  PresentWindow(hwnd, nullptr, 0, 0, 0);

  // The test takes the SDL window with ID 1 to be the one its window created.
  SDL_Window* native = SDL_GetWindowFromID(1);
  ASSERT_NE(native, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(native), "Halvorine 0.1.44");
  int w, h;
  SDL_GetWindowSize(native, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);

  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = SDL_GetWindowID(native);
  e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  SDL_PushEvent(&e);
  ASSERT_TRUE(waitFor(WM_KEYDOWN));
  BYTE keys[256];
  GetKeyboardState(keys);
  // The high bit of a key's state byte is set while the key is down.
  EXPECT_TRUE(keys[VK_ESCAPE] & 0x80);
  EXPECT_TRUE(waitFor(WM_CHAR));  // Escape translates to 0x1B

  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = SDL_GetWindowID(native);
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 10, e.button.y = 20;
  SDL_PushEvent(&e);
  ASSERT_TRUE(waitFor(WM_LBUTTONDOWN));
  for (const MSG& m : got) {
    if (m.message == WM_LBUTTONDOWN) {
      // The low word of lParam holds x and the high word holds y, so 10 and 20 here.
      EXPECT_EQ(m.lParam, MAKELPARAM(10, 20));
    }
  }

  // A finger on the window, as a touch screen reports it: a share of the client size.
  ASSERT_TRUE(RegisterTouchWindow(hwnd, 0));
  // Touch positions are in screen coordinates, so the client origin is needed to check them.
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  for (Uint32 type : {SDL_FINGERDOWN, SDL_FINGERUP}) {
    // Cleared so only this event's WM_TOUCH messages are inspected.
    got.clear();
    e = SDL_Event{};
    e.type = type;
    e.tfinger.windowID = SDL_GetWindowID(native);
    e.tfinger.touchId = 77;
    e.tfinger.fingerId = 0x123456789LL;
    e.tfinger.x = 0.5f, e.tfinger.y = 0.25f;
    SDL_PushEvent(&e);
    ASSERT_TRUE(waitFor(WM_TOUCH));
    for (const MSG& m : got) {
      if (m.message != WM_TOUCH) continue;
      ASSERT_EQ(LOWORD(m.wParam), 1);
      TOUCHINPUT input;
      auto h = reinterpret_cast<HTOUCHINPUT>(m.lParam);
      ASSERT_TRUE(GetTouchInputInfo(h, 1, &input, sizeof input));
      // x is 0.5 of 640, so 320 pixels from the origin, and y is 0.25 of 480, so 120; TOUCHINPUT
      // counts hundredths of a pixel, hence the factor of 100.
      EXPECT_EQ(input.x, (origin.x + 320) * 100);
      EXPECT_EQ(input.y, (origin.y + 120) * 100);
      // The SDL finger id is not passed through; the first finger is expected as 0.
      EXPECT_EQ(input.dwID, 0u);
      EXPECT_NE(input.dwFlags & (type == SDL_FINGERDOWN ? TOUCHEVENTF_DOWN : TOUCHEVENTF_UP), 0u);
      CloseTouchInputHandle(h);
    }
  }

  e = SDL_Event{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(native);
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&e);
  EXPECT_TRUE(waitFor(WM_CLOSE));
  // proc kept WM_CLOSE from destroying the window, so it is destroyed here.
  DestroyWindow(hwnd);
  UnregisterClassW(u"DisplayTest", nullptr);
}

}  // namespace
