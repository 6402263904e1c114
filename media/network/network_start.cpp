// Starting the network: socket start-up, the network window, the handle type, and
// the listening and connecting handles that tests and tools open.
#include <cstring>

#include "media/base/log.h"
#include "media/network/network.h"
#include "media/network/network_record.h"
#include "media/system/winapi.h"

namespace ZaDod {

namespace {

namespace net = plat::net;
namespace win = plat::win;

// Name of the window class that StartNetwork registers, and of the hidden window that receives
// socket notifications.
constexpr char16_t kWindowClass[] = u"ZaDodNetworkWindow";
// WSAAsyncSelect posts this message to the network window for every socket that ListenNetwork and
// ConnectNetwork open.
constexpr win::UINT kSocketMessage = win::WM_USER + 0x105;

// Window procedure of the network window. Only kSocketMessage, the message registered with
// WSAAsyncSelect, goes to ProcessNetworkMessage; every other message gets the default handling.
win::LRESULT networkWindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == kSocketMessage) return ProcessNetworkMessage(hwnd, message, wParam, lParam);
  return win::DefWindowProcW(hwnd, message, wParam, lParam);
}

// Delete callback passed to InitializeHandleManage for network records. It shuts the socket down
// in both directions before closing it, then unmaps it, drops unread data and frees all four ring
// buffers.
int closeOnDelete(HandleEntryHeader* header) {
  auto* r = reinterpret_cast<NetworkHandleRecord*>(header);
  if (r->Socket != 0 && r->Socket != net::INVALID_SOCKET && WinAPI.closesocketFunc) {
    WinAPI.shutdownFunc(r->Socket, net::SD_BOTH);
    WinAPI.closesocketFunc(r->Socket);
  }
  NetworkUnmapSocket(r);
  r->Socket = net::INVALID_SOCKET;
  NetworkForgetUnread(r);
  RingBufferTerminate(&r->RecvBuffer);
  RingBufferTerminate(&r->SendBuffer);
  RingBufferTerminate(&r->MessageSizes);
  RingBufferTerminate(&r->SendSizes);
  // The global listen and last-accepted handles are reset to -1 when they name this record, so
  // they never keep naming a released handle.
  if (Network.ListenHandle == header->Handle) Network.ListenHandle = -1;
  if (Network.LastAccepted == header->Handle) Network.LastAccepted = -1;
  return 0;
}

// A new TCP handle on a new socket, or -1.
int newHandle(int ipv6Flag, NetworkHandleRecord** out) {
  // The length-prefix and auto-delete options are copied from the global Network settings at
  // creation, so changing those settings later affects only handles made afterwards.
  int handle = AddHandle(HANDLETYPE_NETWORK, 0, -1);
  if (handle == -1) return -1;
  auto* r = reinterpret_cast<NetworkHandleRecord*>(GetHandleInfo(handle));
  r->IsIPv6 = ipv6Flag ? 1 : 0;
  r->LengthPrefixFlag = Network.NoLengthPrefix ? 0 : 1;
  r->AutoDeleteFlag = Network.KeepClosedHandles ? 0 : 1;
  r->Socket = WinAPI.socketFunc(ipv6Flag ? net::AF_INET6 : net::AF_INET, net::SOCK_STREAM, net::IPPROTO_TCP);
  if (r->Socket == net::INVALID_SOCKET) {
    NetworkLog(u"socketに失敗しました");
    // Releasing the handle leaves no record behind; Socket holds INVALID_SOCKET, which
    // closeOnDelete does not try to close.
    SubHandle(handle);
    return -1;
  }
  NetworkMapSocket(r);
  *out = r;
  return handle;
}

// Set only by a successful RegisterClassExW, so a failed registration is tried again on the next
// StartNetwork.
bool windowClassRegistered = false;

}  // namespace

// Returns 0 at once if already started. Otherwise it needs the WinSock DLL, WSAStartup and
// WSAAsyncSelect, asks for WinSock 2.2, registers the class, makes the window and sets up the
// handle table. A failure undoes the earlier steps in reverse order.
int StartNetwork() {
  if (Network.Started) return 0;
  LoadWinAPI();
  if (!WinAPI.WS2_32DLL || !WinAPI.WSAStartupFunc || !WinAPI.WSAAsyncSelectFunc) {
    LogAddTextUtf16(u"ネットワーク機能は使えません\n");
    return -1;
  }
  net::WSADATA data;
  if (WinAPI.WSAStartupFunc(net::MAKEWORD(2, 2), &data) != 0) {
    NetworkLog(u"WSAStartupに失敗しました");
    return -1;
  }
  if (!windowClassRegistered) {
    win::WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = networkWindowProc;
    cls.lpszClassName = kWindowClass;
    windowClassRegistered = win::RegisterClassExW(&cls) != 0;
  }
  // A 1x1 window with no parent that is never shown; it exists only as the target of socket
  // messages.
  win::HWND window = win::CreateWindowExW(0, kWindowClass, u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  if (!window || InitializeHandleManage(HANDLETYPE_NETWORK, sizeof(NetworkHandleRecord), NetworkHandleMax, nullptr,
                                        closeOnDelete, u"Network") != 0) {
    if (window) win::DestroyWindow(window);
    WinAPI.WSACleanupFunc();
    LogAddTextUtf16(u"ネットワークの開始に失敗しました\n");
    return -1;
  }
  // Network is reset only after every step has succeeded, so a failed start leaves it as it was,
  // with Started still 0.
  Network = NetworkState{};
  Network.Window = window;
  Network.ListenHandle = -1;
  Network.LastAccepted = -1;
  Network.Started = 1;
  return 0;
}

int ListenNetwork(int port, int ipv6Flag, int anyAddress) {
  if (!Network.Started) return -1;
  NetworkLock lock(__LINE__);
  if (port < 0 || port > 0xFFFF || NetworkRecord(Network.ListenHandle)) return -1;
  NetworkHandleRecord* r = nullptr;
  int handle = newHandle(ipv6Flag, &r);
  if (handle == -1) return -1;
  net::sockaddr_in6 six{};
  net::sockaddr_in four{};
  const net::sockaddr* address;
  int length;
  if (ipv6Flag) {
    six.sin6_family = net::AF_INET6;
    six.sin6_port = WinAPI.htonsFunc(static_cast<uint16_t>(port));
    // Every other byte stays zero from the value-initialisation, so setting the last byte to 1
    // gives ::1.
    if (!anyAddress) six.sin6_addr.s6_addr[15] = 1;  // ::1
    address = reinterpret_cast<const net::sockaddr*>(&six);
    length = sizeof six;
  } else {
    four.sin_family = net::AF_INET;
    four.sin_port = WinAPI.htonsFunc(static_cast<uint16_t>(port));
    four.sin_addr.s_addr = anyAddress ? net::INADDR_ANY : WinAPI.inet_addrFunc("127.0.0.1");
    address = reinterpret_cast<const net::sockaddr*>(&four);
    length = sizeof four;
  }
  // Only FD_ACCEPT is requested on the listening socket; accept events reach networkWindowProc as
  // kSocketMessage.
  if (WinAPI.bindFunc(r->Socket, address, length) != 0 || WinAPI.listenFunc(r->Socket, net::SOMAXCONN) != 0 ||
      WinAPI.WSAAsyncSelectFunc(r->Socket, Network.Window, kSocketMessage, net::FD_ACCEPT) != 0) {
    NetworkLog(u"待ち受けの準備に失敗しました");
    SubHandle(handle);
    return -1;
  }
  r->IsValid = 1;
  // Stored in network byte order, the same way ConnectNetwork stores it.
  r->Port = WinAPI.htonsFunc(static_cast<uint16_t>(port));
  Network.ListenHandle = handle;
  return handle;
}

int GetLastAcceptedNetworkHandle() {
  if (!Network.Started) return -1;
  NetworkLock lock(__LINE__);
  // Gives -1 when no accepted handle is recorded or when the recorded one no longer resolves to a
  // record.
  return NetworkRecord(Network.LastAccepted) ? Network.LastAccepted : -1;
}

// Resolves address with no family hint, takes only the first result (IPv4 or IPv6) and starts a
// non-blocking TCP connect. It returns the handle at once; the result arrives later as FD_CONNECT.
// The port must be 1 to 65535.
int ConnectNetwork(const char* address, int port) {
  if (!Network.Started || !address || port <= 0 || port > 0xFFFF) return -1;
  NetworkLock lock(__LINE__);
  net::addrinfo hints{};
  hints.ai_socktype = net::SOCK_STREAM;
  net::addrinfo* found = nullptr;
  if (!WinAPI.getaddrinfoFunc || WinAPI.getaddrinfoFunc(address, nullptr, &hints, &found) != 0 || !found) {
    NetworkLog(u"接続先の名前を解決できませんでした");
    return -1;
  }
  int ipv6Flag = found->ai_family == net::AF_INET6 ? 1 : 0;
  net::sockaddr_in6 target{};
  // The copy is capped at sizeof(sockaddr_in6), so a longer address cannot overrun target. It must
  // happen before freeaddrinfo releases found.
  std::memcpy(&target, found->ai_addr, found->ai_addrlen < sizeof target ? found->ai_addrlen : sizeof target);
  // length keeps the size of the resolved address, for example 16 for IPv4, so connect reads only
  // that family's layout.
  int length = static_cast<int>(found->ai_addrlen);
  WinAPI.freeaddrinfoFunc(found);
  target.sin6_port = WinAPI.htonsFunc(static_cast<uint16_t>(port));  // the same place in both layouts

  NetworkHandleRecord* r = nullptr;
  int handle = newHandle(ipv6Flag, &r);
  if (handle == -1) return -1;
  // WSAAsyncSelect is set up before connect because it puts the socket in non-blocking mode.
  // connect then returns WSAEWOULDBLOCK while the connection is in progress instead of waiting.
  if (WinAPI.WSAAsyncSelectFunc(r->Socket, Network.Window, kSocketMessage,
                                net::FD_CONNECT | net::FD_READ | net::FD_WRITE | net::FD_CLOSE) != 0) {
    NetworkLog(u"WSAAsyncSelectのエラー in ConnectNetwork");
    SubHandle(handle);
    return -1;
  }
  r->IsValid = 1;
  r->ConnectingFlag = 1;
  r->Port = target.sin6_port;
  if (ipv6Flag) {
    std::memcpy(r->AddressV6, &target.sin6_addr, 16);
  } else {
    // For IPv4, the target bytes are read through a sockaddr_in to reach sin_addr.
    net::sockaddr_in four;
    std::memcpy(&four, &target, sizeof four);
    std::memcpy(r->AddressV4, &four.sin_addr, 4);
  }
  // WSAEWOULDBLOCK means the connect is under way, so only other errors release the handle.
  if (WinAPI.connectFunc(r->Socket, reinterpret_cast<const net::sockaddr*>(&target), length) != 0 &&
      WinAPI.WSAGetLastErrorFunc() != net::WSAEWOULDBLOCK) {
    NetworkLog(u"connectに失敗しました");
    SubHandle(handle);
    return -1;
  }
  return handle;
}

// Only a handle that resolves to a network record is released; SubHandle's result is returned.
int CloseNetworkHandle(int handle) {
  if (!Network.Started) return -1;
  NetworkLock lock(__LINE__);
  if (!NetworkRecord(handle)) return -1;
  return SubHandle(handle);
}

// Either output pointer may be null; both flags are read while the lock object is alive.
int GetNetworkHandleState(int handle, int* connected, int* error) {
  if (!Network.Started) return -1;
  NetworkLock lock(__LINE__);
  NetworkHandleRecord* r = NetworkRecord(handle);
  if (!r) return -1;
  if (connected) *connected = r->ConnectedFlag;
  if (error) *error = r->ErrorFlag;
  return 0;
}

}  // namespace ZaDod
